// The user-facing texts of device-link failures, shared by every operation that can raise them.
#pragma once

// A transfer failed, the device's answer was missing or unexpected, or the device is not in the needed form.
inline constexpr const char* DeviceUpdateErrorText = "An error occurred when updating the device.";
// The list of the system's HID interfaces could not be had.
inline constexpr const char* DeviceConnectErrorText = "An error occurred while connecting to the device.";
inline constexpr const char* UpdateInProgressText =
    "Cannot perform a device operation while a firmware update is in progress.";
inline constexpr const char* NoDeviceText = "No device is connected.";
// The device answered a request, but not with the reply the request asks for.
inline constexpr const char* UnexpectedReplyText = "The device sent an unexpected reply.";
inline constexpr const char* SerialNumberReadErrorText = "The serial number of the device could not be read.";
// The action data the device holds does not decode.
inline constexpr const char* ActionDataTooLongText = "The device reports more action data than it can send.";
inline constexpr const char* ActionDataEndsEarlyText = "The action data of the device ends in the middle of an action.";
inline constexpr const char* ActionDataTooDeepText = "The action data of the device nests sequences too deeply.";
