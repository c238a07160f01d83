/*
 * Builds the Windows-style hardware id and interface path strings of a HID device from its vendor,
 * product, revision and collection number, and reads such a path back into its parts. Hex4 and
 * CollectionSuffix format the fields that MakeHardwareId and MakeInterfacePath join together.
 * MakeHidInterfaces pairs one hardware id with one path per interface. ParseInterfacePath consumes
 * the same layout from left to right and matches the literal parts in any letter case.
 */
#include "platform/HidInterfaceNames.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace platform
{
namespace
{

constexpr std::string_view PathPrefix = "\\\\?\\HID#VID_";

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Only ASCII A–Z are folded, so the comparison does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::string Hex4(std::uint16_t value)
{
    char text[5];
    // Four digits plus the terminator fill the five chars, because a 16-bit value never needs more
    // than four hex digits: 0x3C72 gives "3C72" and 3 gives "0003".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

std::string CollectionSuffix(int collection)
{
    // Zero or a negative number means no suffix. Collection 3 gives "&Col03" and 12 gives
    // "&Col12".
    if (collection <= 0)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "&Col%02d", collection);
    return text;
}

}  // namespace

std::string MakeHardwareId(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t revision, int collection)
{
    return "HID\\VID_" + Hex4(vendorId) + "&PID_" + Hex4(productId) + "&REV_" + Hex4(revision) +
           CollectionSuffix(collection);
}

std::string MakeInterfacePath(std::uint16_t vendorId, std::uint16_t productId, int collection,
                              std::string_view instance)
{
    return std::string(PathPrefix) + Hex4(vendorId) + "&PID_" + Hex4(productId) + CollectionSuffix(collection) + "#" +
           std::string(instance);
}

std::vector<HidInterfaceInfo> MakeHidInterfaces(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t revision,
                                                int collectionCount, std::string_view instance)
{
    std::vector<HidInterfaceInfo> interfaces;
    // A count of exactly one gets unsuffixed names. A count of zero or less yields an empty
    // vector, because the loop below never runs.
    if (collectionCount == 1)
    {
        interfaces.push_back({MakeHardwareId(vendorId, productId, revision, 0),
                              MakeInterfacePath(vendorId, productId, 0, instance)});
        return interfaces;
    }
    for (int collection = 1; collection <= collectionCount; ++collection)
        interfaces.push_back({MakeHardwareId(vendorId, productId, revision, collection),
                              MakeInterfacePath(vendorId, productId, collection, instance)});
    return interfaces;
}

std::optional<InterfacePathParts> ParseInterfacePath(std::string_view path)
{
    // "\\?\HID#VID_" vvvv "&PID_" pppp ["&Col" digits] "#" instance
    auto eat = [&path](std::string_view expected) {
        // Input is consumed only on a match, so a failed optional "&Col" leaves the path untouched
        // for the "#" check.
        if (path.size() < expected.size() || !EqualsIgnoringCase(path.substr(0, expected.size()), expected))
            return false;
        path.remove_prefix(expected.size());
        return true;
    };
    auto eatHex4 = [&path](std::uint16_t& value) {
        if (path.size() < 4)
            return false;
        // Exactly four hex digits are required, in either case: "3C7G" or "3C7#" fails the end
        // check.
        auto [end, error] = std::from_chars(path.data(), path.data() + 4, value, 16);
        if (error != std::errc() || end != path.data() + 4)
            return false;
        path.remove_prefix(4);
        return true;
    };

    InterfacePathParts parts;
    if (!eat(PathPrefix) || !eatHex4(parts.VendorId) || !eat("&PID_") || !eatHex4(parts.ProductId))
        return std::nullopt;
    if (eat("&Col"))
    {
        // The collection number is decimal and runs up to the first non-digit, normally '#'. No
        // digits, "&Col00" and a negative number are all rejected.
        auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), parts.Collection);
        if (error != std::errc() || end == path.data() || parts.Collection <= 0)
            return std::nullopt;
        path.remove_prefix(static_cast<std::size_t>(end - path.data()));
    }
    // The instance must not be empty, and everything after the first '#' becomes the instance,
    // including any further '#'.
    if (!eat("#") || path.empty())
        return std::nullopt;
    parts.Instance = std::string(path);
    return parts;
}

}  // namespace platform
