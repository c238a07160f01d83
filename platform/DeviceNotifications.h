// Arrival and removal of HID interfaces, delivered to the registered windows as posted WM_DEVICECHANGE messages:
// WParam DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE, Payload a DeviceInterfaceNotification whose name has the
// same form as HidInterfaceInfo::InterfacePath (a removal carries the name its interface had when it arrived).
// Sources (the udev monitor, the device emulator) call Notify from their own threads.
#pragma once

#include "platform/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

constexpr std::uintptr_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uintptr_t DBT_DEVICEREMOVECOMPLETE = 0x8004;

namespace platform
{

struct DeviceInterfaceNotification
{
    std::string InterfaceName;
};

class DeviceNotifications
{
public:
    using Listener = std::function<void(std::uintptr_t event, const std::string& interfaceName)>;

    // The window receives every later notification for as long as it is registered here and exists.
    void Register(WindowHandle window);
    void Unregister(WindowHandle window);

    // Runs on the notifying thread, before the messages are posted, for every notification: for a waiter that
    // cannot rely on the UI thread handling the message. Must be quick and must not block. Empty to remove.
    void SetListener(Listener listener);

    // Posts one WM_DEVICECHANGE per registered window. event is DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE.
    void Notify(std::uintptr_t event, const std::string& interfaceName);

private:
    std::mutex m_Mutex;
    std::vector<WindowHandle> m_Windows;
    Listener m_Listener;
};

// The program's one instance.
DeviceNotifications& GetDeviceNotifications();

}  // namespace platform
