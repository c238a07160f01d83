#include "platform/MessageQueue.h"

#include "platform/WindowRegistry.h"

#include <mutex>
#include <shared_mutex>

namespace platform
{
namespace
{

// Posts hold the lock shared while they use the queue, so that taking the queue away (at exit) waits for the
// posts already inside it and the queue can then go; later posts find no queue and drop their message.
std::shared_mutex g_QueueLock;
MessageQueue* g_Queue = nullptr;

}  // namespace

void SetMessageQueue(MessageQueue* queue)
{
    std::unique_lock lock(g_QueueLock);
    g_Queue = queue;
}

bool PostMessage(WindowHandle window, WindowMessage message)
{
    std::shared_lock lock(g_QueueLock);
    if (g_Queue == nullptr || !IsWindow(window))
        return false;
    g_Queue->Enqueue(window, std::move(message));
    return true;
}

}  // namespace platform
