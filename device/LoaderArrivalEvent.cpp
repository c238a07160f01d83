/*
 * Keeps the event that a loader open waits on, behind one mutex so that Create, Signal, Close and
 * Exists can run on different threads. Create stores the event first and then installs a
 * device-notification listener that signals it when a loader interface appears. Close removes that
 * listener before it drops the event.
 */
#include "device/LoaderArrivalEvent.h"

#include "device/DeviceDiscovery.h"
#include "platform/DeviceNotifications.h"

LoaderArrivalEvent g_LoaderArrived;

std::shared_ptr<platform::ManualResetEvent> LoaderArrivalEvent::Create()
{
    auto event = std::make_shared<platform::ManualResetEvent>();
    {
        std::lock_guard lock(m_Mutex);
        m_Event = event;
    }
    // The listener captures this, so the object must outlive the listener. Only the interface name
    // decides whether to signal; the first argument is ignored.
    platform::GetDeviceNotifications().SetListener([this](std::uintptr_t, const std::string& interfaceName) {
        if (MatchInterfaceName(interfaceName) == ConnectionState::Loader)
            Signal();
    });
    return event;
}

void LoaderArrivalEvent::Close()
{
    // The listener runs under the notifications' own lock and takes ours: remove it before taking ours.
    platform::GetDeviceNotifications().SetListener({});
    std::lock_guard lock(m_Mutex);
    m_Event.reset();
}

void LoaderArrivalEvent::Signal()
{
    std::lock_guard lock(m_Mutex);
    if (m_Event)
        m_Event->Set();
}

bool LoaderArrivalEvent::Exists() const
{
    std::lock_guard lock(m_Mutex);
    return m_Event != nullptr;
}
