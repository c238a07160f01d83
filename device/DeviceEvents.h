// The system's arrival and removal notifications of HID interfaces, as the main sheet forwards them.
#pragma once

#include "device/DeviceDiscovery.h"
#include "platform/DeviceNotifications.h"

#include <cstdint>

// For an interface of the device (application or loader form): closes the live-data stream for good, wakes a loader
// open that waits, reads the device on arrival (not during a firmware update) and resets the device state on removal
// (telling the main sheet). Returns the interface's form, NotConnected when the notification is not about the device.
// Never throws.
ConnectionState HandleDeviceChange(std::uintptr_t event, const platform::DeviceInterfaceNotification& record);
