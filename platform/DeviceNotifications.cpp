/*
 * Keeps the windows that want device notifications, plus an optional listener, all under one
 * mutex. Notify calls the listener while holding the lock. It then copies the window list and
 * posts one WM_DEVICECHANGE to each window outside the lock.
 */
#include "platform/DeviceNotifications.h"

#include "platform/MessageQueue.h"

#include <algorithm>

namespace platform
{

void DeviceNotifications::Register(WindowHandle window)
{
    std::lock_guard lock(m_Mutex);
    // A second registration of the same window is ignored, so each window gets one message per
    // event.
    if (std::find(m_Windows.begin(), m_Windows.end(), window) == m_Windows.end())
        m_Windows.push_back(window);
}

void DeviceNotifications::Unregister(WindowHandle window)
{
    std::lock_guard lock(m_Mutex);
    std::erase(m_Windows, window);
}

void DeviceNotifications::SetListener(Listener listener)
{
    std::lock_guard lock(m_Mutex);
    m_Listener = std::move(listener);
}

void DeviceNotifications::Notify(std::uintptr_t event, const std::string& interfaceName)
{
    std::vector<WindowHandle> windows;
    {
        std::lock_guard lock(m_Mutex);
        if (m_Listener)
            m_Listener(event, interfaceName);
        // Posting works from this copy, after the lock is released. A window unregistered after
        // the copy may still receive this one message.
        windows = m_Windows;
    }
    for (WindowHandle window : windows)
    {
        WindowMessage message;
        message.Message = WM_DEVICECHANGE;
        message.WParam = event;
        message.Payload = DeviceInterfaceNotification{interfaceName};
        PostMessage(window, std::move(message));
    }
}

DeviceNotifications& GetDeviceNotifications()
{
    // A function-local static, created on the first call; C++ makes that first initialisation
    // thread-safe.
    static DeviceNotifications notifications;
    return notifications;
}

}  // namespace platform
