/*
 * Keeps posted messages in a deque under a mutex. Enqueue appends a message and wakes
 * WaitForPending. TakePending empties the deque without delivering, while DispatchPending delivers
 * the messages one at a time.
 */
#include "platform/RecordingMessageQueue.h"

#include "platform/WindowRegistry.h"

namespace platform
{

void RecordingMessageQueue::Enqueue(WindowHandle window, WindowMessage&& message)
{
    {
        std::lock_guard lock(m_Mutex);
        m_Queue.push_back(PostedMessage{window, std::move(message)});
    }
    m_Posted.notify_all();
}

std::vector<PostedMessage> RecordingMessageQueue::TakePending()
{
    std::lock_guard lock(m_Mutex);
    std::vector<PostedMessage> taken(std::make_move_iterator(m_Queue.begin()), std::make_move_iterator(m_Queue.end()));
    m_Queue.clear();
    return taken;
}

std::size_t RecordingMessageQueue::DispatchPending()
{
    std::size_t delivered = 0;
    for (;;)
    {
        // Each message is popped under the lock and delivered without it, so a receiver may post;
        // what it posts is delivered in the same call.
        PostedMessage next;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Queue.empty())
                return delivered;
            next = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        if (DeliverMessage(next.Window, next.Message))
            ++delivered;
    }
}

bool RecordingMessageQueue::WaitForPending(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    // The predicate is checked before waiting, so count 0 returns true at once.
    return m_Posted.wait_for(lock, timeout, [&] { return m_Queue.size() >= count; });
}

std::size_t RecordingMessageQueue::PendingCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Queue.size();
}

}  // namespace platform
