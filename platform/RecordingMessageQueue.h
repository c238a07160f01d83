// A message queue that tests pump themselves: posts are kept in order until the test takes or delivers them.
#pragma once

#include "platform/MessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace platform
{

struct PostedMessage
{
    WindowHandle Window = NoWindow;
    WindowMessage Message;
};

class RecordingMessageQueue : public MessageQueue
{
public:
    void Enqueue(WindowHandle window, WindowMessage&& message) override;

    // Removes and returns every queued message, oldest first, without delivering them.
    std::vector<PostedMessage> TakePending();
    // Delivers every queued message on the calling thread, oldest first (messages posted meanwhile included);
    // returns how many reached a window.
    std::size_t DispatchPending();
    // Waits at most timeout until at least count messages are queued; true when they are.
    bool WaitForPending(std::size_t count, std::chrono::milliseconds timeout);
    std::size_t PendingCount() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::deque<PostedMessage> m_Queue;
};

}  // namespace platform
