#include "platform/MessageQueue.h"

#include "platform/WindowRegistry.h"

#include <atomic>

namespace platform
{
namespace
{

std::atomic<MessageQueue*> g_Queue{nullptr};

}  // namespace

void SetMessageQueue(MessageQueue* queue)
{
    g_Queue.store(queue);
}

bool PostMessage(WindowHandle window, WindowMessage message)
{
    MessageQueue* queue = g_Queue.load();
    if (queue == nullptr || !IsWindow(window))
        return false;
    queue->Enqueue(window, std::move(message));
    return true;
}

}  // namespace platform
