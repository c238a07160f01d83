// Recognising the device among the system's HID interfaces: by hardware id when searching, by interface name when
// the system reports an arrival or removal. Every product id and revision of the family compares equal.
#pragma once

#include "device/DeviceState.h"
#include "platform/WindowMessage.h"

#include <optional>
#include <string_view>

// The form in which a search found the device.
enum class ConnectionState : int
{
    NotConnected = 0,  // no interface of the device was found, or opening it failed
    Loader = 1,        // the single-collection interface: the firmware loader, or joystick mode
    Application = 2,   // the vendor collection "&Col01" of the running application
};

struct HardwareIdMatch
{
    ConnectionState Form;
    DeviceType Type;  // the product id of the interface
};

// Classifies the first hardware id of an interface ("HID\VID_xxxx&PID_xxxx&REV_xxxx[&ColNN]"); nothing when the
// interface is not one of the device's two forms (too short, a product id that is not 1 to 4, another vendor, another
// collection). Case is ignored.
std::optional<HardwareIdMatch> MatchHardwareId(std::string_view hardwareId);

// Classifies the interface name of an arrival or removal ("\\?\HID#VID_xxxx&PID_xxxx..."): Application for the
// vendor collection, Loader for the single collection, NotConnected for anything else. Case is ignored.
ConnectionState MatchInterfaceName(std::string_view interfaceName);

// Whether the system lists an interface of the device (either form) at this moment; nothing when the list cannot be
// had. A device that has gone is off the list before its removal notification reaches the main sheet.
std::optional<bool> IsDeviceListed();

// The window receives WM_DEVICECHANGE for every later arrival and removal of a HID interface, for as long as it exists.
void RegisterForDeviceNotifications(platform::WindowHandle window);
