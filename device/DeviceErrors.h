// The user-facing texts of device-link failures, shared by every operation that can raise them.
#pragma once

// A transfer failed, the device's answer was missing or unexpected, or the device is not in the needed form.
inline constexpr const char* DeviceUpdateErrorText = "An error occurred when updating the device.";
// The list of the system's HID interfaces could not be had.
inline constexpr const char* DeviceConnectErrorText = "An error occurred while connecting to the device.";
inline constexpr const char* UpdateInProgressText =
    "Cannot perform a device operation while a firmware update is in progress.";
inline constexpr const char* NoDeviceText = "No device is connected.";
