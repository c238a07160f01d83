/*
 * Recognises the device by string comparison against patterns built once from DeviceVendorId. A
 * candidate's product id and revision fields are overwritten with zeros, so any product id and
 * revision of the family equals the pattern, and the comparison ignores ASCII case. Hardware ids
 * classify interfaces while searching the list, and interface names classify arrival and removal
 * notifications. The pattern strings are function-local statics built on first use.
 */
#include "device/DeviceDiscovery.h"

#include "platform/DeviceNotifications.h"
#include "platform/DeviceVendorId.h"
#include "platform/HidBackend.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

// Positions inside a hardware id: the product id and the revision, each four hexadecimal digits.
constexpr std::size_t ProductIdAt = 17;
// In "HID\VID_xxxx&PID_pppp&REV_rrrr", the product id sits at 17 to 20 and the revision at 26 to
// 29.
constexpr std::size_t RevisionAt = 26;
constexpr std::size_t IdDigits = 4;
// Position of the product id inside an interface name.
constexpr std::size_t NameProductIdAt = 21;

std::string FormatWithVendorId(const char* format)
{
    char text[64];
    // %04X writes four uppercase hex digits, which keeps the fixed field positions valid. The
    // uppercase form is matched anyway, since comparison ignores case.
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(DeviceVendorId));
    return text;
}

// "HID\VID_xxxx&PID_0000&REV_0000": 30 characters.
const std::string& LoaderHardwareId()
{
    static const std::string pattern = FormatWithVendorId("HID\\VID_%04X&PID_0000&REV_0000");
    return pattern;
}

const std::string& ApplicationHardwareId()
{
    // The application pattern is the loader pattern followed by the first collection, 36
    // characters in all.
    static const std::string pattern = LoaderHardwareId() + "&Col01";
    return pattern;
}

// "\\?\HID#VID_xxxx&PID_0000": 25 characters.
const std::string& InterfaceNameBase()
{
    static const std::string pattern = FormatWithVendorId("\\\\?\\HID#VID_%04X&PID_0000");
    return pattern;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiUpper(c);
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The hexadecimal number that the field begins with, read up to its first non-digit; nothing when it does not
// begin with a digit.
std::optional<unsigned> LeadingHexNumber(std::string_view field)
{
    unsigned value = 0;
    std::size_t digits = 0;
    for (char c : field)
    {
        int digit = HexDigitValue(c);
        if (digit < 0)
            break;
        // Callers pass at most four characters, so the value stays below 0x10000.
        value = value * 16 + static_cast<unsigned>(digit);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<HardwareIdMatch> MatchHardwareId(std::string_view hardwareId)
{
    // An id of at least 30 characters holds both four-digit fields, so the substr and replace
    // calls below stay in range.
    if (hardwareId.size() < LoaderHardwareId().size())
        return std::nullopt;
    std::optional<unsigned> productId = LeadingHexNumber(hardwareId.substr(ProductIdAt, IdDigits));
    // "0003" gives 3 and is accepted. "00G1" stops at G, reads as 0 and is refused.
    if (!productId || *productId < 1 || *productId > 4)
        return std::nullopt;

    // Zeroing turns "...PID_0002&REV_0105&Col01" into the application pattern, so equality then
    // tests only the vendor, the layout and the suffix.
    std::string normalised(hardwareId);
    normalised.replace(ProductIdAt, IdDigits, IdDigits, '0');
    normalised.replace(RevisionAt, IdDigits, IdDigits, '0');

    DeviceType type = static_cast<DeviceType>(*productId);
    // Whole-string equality means any text after "&Col01", or another collection number, matches
    // neither form.
    if (EqualsIgnoringCase(normalised, ApplicationHardwareId()))
        return HardwareIdMatch{ConnectionState::Application, type};
    if (EqualsIgnoringCase(normalised, LoaderHardwareId()))
        return HardwareIdMatch{ConnectionState::Loader, type};
    return std::nullopt;
}

ConnectionState MatchInterfaceName(std::string_view interfaceName)
{
    const std::string& base = InterfaceNameBase();
    // The length check keeps the replace below within the name.
    if (interfaceName.size() < base.size())
        return ConnectionState::NotConnected;

    std::string normalised(interfaceName);
    normalised.replace(NameProductIdAt, IdDigits, IdDigits, '0');
    // The character after the product id decides the form: "&Col01#" is the vendor collection and
    // "#" directly is the single collection. The rest of the name is not checked.
    if (StartsWithIgnoringCase(normalised, base + "&Col01#"))
        return ConnectionState::Application;
    if (StartsWithIgnoringCase(normalised, base + "#"))
        return ConnectionState::Loader;
    return ConnectionState::NotConnected;
}

std::optional<bool> IsDeviceListed()
{
    const auto interfaces = platform::GetHidBackend().EnumerateInterfaces();
    // A failed listing gives nothing rather than false, so callers can tell "unknown" from
    // "absent".
    if (!interfaces)
        return std::nullopt;
    return std::any_of(interfaces->begin(), interfaces->end(), [](const platform::HidInterfaceInfo& info) {
        return MatchHardwareId(info.HardwareId).has_value();
    });
}

void RegisterForDeviceNotifications(platform::WindowHandle window)
{
    platform::GetDeviceNotifications().Register(window);
}
