/*
 * Turns each posted window message into a custom Qt event aimed at one dispatcher object. When the
 * event is delivered, the dispatcher passes the handle and message to the platform's
 * DeliverMessage. InstalledQtMessageQueue ties the queue's lifetime to its registration as the
 * platform's queue.
 */
#include "platform/ui/QtMessageQueue.h"

#include "platform/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ui
{

namespace
{

// Registered once at static initialisation, giving a type distinct from the application's other
// custom events.
const QEvent::Type PostedMessageEvent = QEvent::Type(QEvent::registerEventType());

class PostedEvent : public QEvent
{
public:
    PostedEvent(platform::WindowHandle window, platform::WindowMessage&& message)
        : QEvent(PostedMessageEvent), Window(window), Message(std::move(message))
    {
    }

    platform::WindowHandle Window;
    platform::WindowMessage Message;
};

}  // namespace

class QtMessageQueue::Dispatcher : public QObject
{
public:
    // Runs on the thread the dispatcher lives in; every other event type goes to the base.
    bool event(QEvent* event) override
    {
        if (event->type() != PostedMessageEvent)
            return QObject::event(event);
        auto* posted = static_cast<PostedEvent*>(event);
        platform::DeliverMessage(posted->Window, posted->Message);
        return true;
    }
};

QtMessageQueue::QtMessageQueue() : m_Dispatcher(std::make_unique<Dispatcher>())
{
}

QtMessageQueue::~QtMessageQueue()
{
    // Messages still queued for the dispatcher go with it, payloads freed.
    QCoreApplication::removePostedEvents(m_Dispatcher.get(), PostedMessageEvent);
}

void QtMessageQueue::Enqueue(platform::WindowHandle window, platform::WindowMessage&& message)
{
    // postEvent is thread-safe and takes ownership of the event.
    QCoreApplication::postEvent(m_Dispatcher.get(), new PostedEvent(window, std::move(message)));
}

InstalledQtMessageQueue::InstalledQtMessageQueue()
{
    platform::SetMessageQueue(&m_Queue);
}

InstalledQtMessageQueue::~InstalledQtMessageQueue()
{
    // Unregistered in the body, before the m_Queue member is destroyed.
    platform::SetMessageQueue(nullptr);
}

}  // namespace ui
