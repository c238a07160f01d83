// The program's message queue: posts from any thread become Qt events, delivered on the UI thread to the window
// that the handle names, if it still exists. Create it on the UI thread after the application object.
#pragma once

#include "platform/MessageQueue.h"

#include <memory>

namespace ui
{

class QtMessageQueue : public platform::MessageQueue
{
public:
    QtMessageQueue();
    ~QtMessageQueue() override;
    QtMessageQueue(const QtMessageQueue&) = delete;
    QtMessageQueue& operator=(const QtMessageQueue&) = delete;

    void Enqueue(platform::WindowHandle window, platform::WindowMessage&& message) override;

private:
    class Dispatcher;
    std::unique_ptr<Dispatcher> m_Dispatcher;
};

// Makes a queue and installs it as the platform's queue for as long as the returned object lives.
class InstalledQtMessageQueue
{
public:
    InstalledQtMessageQueue();
    ~InstalledQtMessageQueue();

private:
    QtMessageQueue m_Queue;
};

}  // namespace ui
