// The Windows forms of HID interface names, made from a device's ids, so that every backend (the hidraw backend,
// the device emulator) names its interfaces the same way and the device link matches them as written.
#pragma once

#include "platform/HidBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// "HID\VID_xxxx&PID_xxxx&REV_xxxx", plus "&ColNN" when collection is not 0 (upper-case hexadecimal).
std::string MakeHardwareId(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t revision, int collection);
// "\\?\HID#VID_xxxx&PID_xxxx#<instance>", or with "&ColNN" before the '#' when collection is not 0.
std::string MakeInterfacePath(std::uint16_t vendorId, std::uint16_t productId, int collection,
                              std::string_view instance);

// The interfaces the system lists for one HID device with collectionCount top-level collections: one without a
// collection suffix when it has one, else one per collection, "&Col01" first.
std::vector<HidInterfaceInfo> MakeHidInterfaces(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t revision,
                                                int collectionCount, std::string_view instance);

struct InterfacePathParts
{
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    int Collection = 0;  // 0 = no collection suffix
    std::string Instance;
};
// Reads back the parts of a name made by MakeInterfacePath (in any letter case); nothing for any other text.
std::optional<InterfacePathParts> ParseInterfacePath(std::string_view path);

}  // namespace platform
