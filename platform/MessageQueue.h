// Posting messages to windows. Posting is thread-safe and never waits for the receiver: the message is queued and
// delivered later on the UI thread by the queue in use (Qt's event loop in the program, a recording queue in tests).
#pragma once

#include "platform/WindowMessage.h"

namespace platform
{

class MessageQueue
{
public:
    virtual ~MessageQueue() = default;

    // Queues the message for later delivery through DeliverMessage; called from any thread, must not block on the
    // receiver.
    virtual void Enqueue(WindowHandle window, WindowMessage&& message) = 0;
};

// The queue in use; set it at start-up (or in a test's set-up) before any thread posts. The caller keeps it alive.
// nullptr: posted messages are dropped. Replacing the queue waits for the posts still inside the old one, so the
// old queue may be destroyed as soon as this returns.
void SetMessageQueue(MessageQueue* queue);

// Queues the message for the window. False, and the message (with its payload) is freed at once, when the window
// is not registered or no queue is set. A window that goes away before delivery drops the message then.
bool PostMessage(WindowHandle window, WindowMessage message);

}  // namespace platform
