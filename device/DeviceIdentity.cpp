/*
 * Reads the device's identity block into g_DeviceInfo over an application-form handle. From that
 * block it derives the device and hub firmware versions and a displayable serial number, taken
 * from the raw bytes and sanitised. The expected firmware version is chosen per device type from
 * global values. The digits of the serial number decide whether a Bluetooth update is allowed.
 */
#include "device/DeviceIdentity.h"

#include "device/DeviceErrors.h"
#include "device/DeviceHandle.h"
#include "device/FeatureReports.h"
#include "model/Utf8.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

// Of the identity block's reply, the serial number is taken only from a reply that reaches into its field.
constexpr uint8_t MinimumInfoLength = 8;
constexpr uint8_t LengthBeforeSerialNumber = 20;
// The serial number buffer holds 256 characters with the terminator.
constexpr std::size_t MaxSerialNumberCharacters = 255;

bool IsControlCharacter(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

FirmwareVersion ExpectedFirmwareVersion(DeviceType type)
{
    // ZTC and YV4 share one expectation. Every other type gets g_ExpectedVersionPV3.
    switch (type)
    {
    case DeviceType::ZTC:
    case DeviceType::YV4:
        return g_ExpectedVersionZTC;
    case DeviceType::PV4:
        return g_ExpectedVersionPV4;
    default:
        return g_ExpectedVersionPV3;
    }
}

FirmwareVersion DeviceFirmwareVersion(const DeviceInfo& info)
{
    return {info.FirmwareMajor, info.FirmwareMinor, info.FirmwarePatch};
}

FirmwareVersion HubFirmwareVersion(const DeviceInfo& info)
{
    return {info.HubFirmwareMajor, info.HubFirmwareMinor, info.HubFirmwarePatch};
}

void ReadDeviceInfo()
{
    DeviceHandle handle;
    handle.OpenApplication(false);
    handle.SendFeature(CmdReadInfo);

    DeviceReport reply;
    // A wrong command, a nonzero Index or a reply shorter than 8 bytes is refused before
    // g_DeviceInfo is touched.
    if (!ReadFeatureReport(handle, reply) || reply.Command != CmdInfo || reply.Index != 0 ||
        reply.Length < MinimumInfoLength)
        throw std::runtime_error(UnexpectedReplyText);

    static_assert(sizeof(DeviceInfo) <= DeviceReport::MaxPayload);
    // The whole DeviceInfo is overwritten from the payload whatever Length says. Only the serial
    // number depends on Length exceeding 20.
    std::memcpy(&g_DeviceInfo, reply.Payload, sizeof g_DeviceInfo);
    // The serial number held before this read is kept in g_UsbSerialNumber. g_SerialNumber changes
    // only when the reply carries a non-empty field.
    g_UsbSerialNumber = g_SerialNumber;
    if (reply.Length > LengthBeforeSerialNumber && g_DeviceInfo.SerialNumber[0] != 0)
    {
        const char* field = g_DeviceInfo.SerialNumber;
        // strnlen stays within the field in case the device fills it without a terminator.
        const std::size_t length = strnlen(field, sizeof g_DeviceInfo.SerialNumber);
        g_SerialNumber = DeviceSerialNumberText(std::string_view(field, length));
    }
}

std::string DeviceSerialNumberText(std::string_view bytes)
{
    // Everything from the first zero byte on is dropped, so "AB\0CD" yields "AB".
    bytes = bytes.substr(0, bytes.find('\0'));
    std::wstring text = Utf8ToWide(bytes);
    // The limit counts wide characters after conversion, not bytes.
    if (text.size() > MaxSerialNumberCharacters)
        text.resize(MaxSerialNumberCharacters);
    // C0 controls, DEL and C1 controls each become U+FFFD, so a tab shows as the replacement
    // character.
    for (wchar_t& c : text)
        if (IsControlCharacter(c))
            c = L'\uFFFD';
    return WideToUtf8(text);
}

bool SerialAllowsBluetoothUpdate()
{
    // Only digits count, joined in order: "SN-01-2346" reads 12346 and allows the update. No
    // digits gives 0, which refuses it. The value stops at INT_MAX, so a long digit run cannot
    // overflow.
    long long number = 0;
    for (char c : g_SerialNumber)
    {
        if (c < '0' || c > '9')
            continue;
        number = number * 10 + (c - '0');
        if (number > INT_MAX)
        {
            number = INT_MAX;
            break;
        }
    }
    return number > 2345;
}

std::string FormatFirmwareVersion()
{
    return std::to_string(g_DeviceInfo.FirmwareMajor) + '.' + std::to_string(g_DeviceInfo.FirmwareMinor) + '.' +
           std::to_string(g_DeviceInfo.FirmwarePatch);
}
