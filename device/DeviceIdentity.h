// Who the connected device is: its identity block and serial number, the firmware versions this application
// expects of each device type, and the readings of both that the pages and the update decisions use.
#pragma once

#include "device/DeviceState.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct FirmwareVersion
{
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Patch = 0;

    // Major first, then minor, then patch.
    auto operator<=>(const FirmwareVersion&) const = default;
};

inline constexpr FirmwareVersion g_ExpectedVersionPV3{1, 9, 10};
// Also the Yovenda 4 and the hub behind a joystick.
inline constexpr FirmwareVersion g_ExpectedVersionZTC{1, 6, 6};
inline constexpr FirmwareVersion g_ExpectedVersionPV4{0, 6, 1};

// The version this application expects of the device type (the Pelvoro 3's for a type outside the family).
FirmwareVersion ExpectedFirmwareVersion(DeviceType type);
FirmwareVersion DeviceFirmwareVersion(const DeviceInfo& info);
FirmwareVersion HubFirmwareVersion(const DeviceInfo& info);

// Reads the identity block into g_DeviceInfo over its own handle, keeps the USB serial number in g_UsbSerialNumber
// and takes the block's serial number into g_SerialNumber when the device reports one. A missing or unexpected reply
// throws a plain std::exception; the opens throw their own texts.
void ReadDeviceInfo();

// A serial number as the device reported it, made fit to show and compare: it ends at the first zero byte, every
// malformed UTF-8 sequence and every control character becomes U+FFFD, and it keeps at most 255 characters.
std::string DeviceSerialNumberText(std::string_view bytes);

// True when the decimal digits of g_SerialNumber, read as one number (0 without digits, the largest int beyond the
// int range), exceed 2345: only devices made after that one take the automatic Bluetooth update.
bool SerialAllowsBluetoothUpdate();

// The firmware version of g_DeviceInfo, for example "1.9.10".
std::string FormatFirmwareVersion();
