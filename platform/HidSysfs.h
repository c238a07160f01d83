// Reading what the kernel tells about a hidraw node from sysfs: ids, serial string, revision and report
// descriptor. World-readable, so foreign devices can be listed without opening them.
#pragma once

#include "platform/ReportDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// The bus number of USB in a HID_ID; Bluetooth is 0x0005.
constexpr std::uint16_t HidBusUsb = 0x0003;

// The fields of a HID device's uevent that name it.
struct HidUevent
{
    std::uint16_t Bus = 0;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string Name;
    std::string Uniq;  // the serial-number string; empty when the device has none
};

// Parses "HID_ID=0003:00003C72:00000003" and its companions; nothing when HID_ID is missing or malformed.
std::optional<HidUevent> ParseHidUevent(std::string_view text);

struct HidNodeInfo
{
    std::uint16_t Bus = 0;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::uint16_t Revision = 0;  // bcdDevice of the USB device; 0 on other buses
    std::string SerialNumber;
    std::vector<TopLevelCollection> Collections;
};

// Reads the node whose sysfs folder is hidrawDir (the folder of /sys/class/hidraw/hidrawN): the HID device it
// links to as "device", and for USB the USB device above it. Nothing when a file is missing or malformed, or the
// descriptor has no top-level collection.
std::optional<HidNodeInfo> ReadHidNode(const std::filesystem::path& hidrawDir);

// The minor number in a node name such as "hidraw12", for ordering nodes; nothing for other names.
std::optional<unsigned> HidrawNumber(std::string_view nodeName);

}  // namespace platform
