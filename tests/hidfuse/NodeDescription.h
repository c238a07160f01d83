// What the kernel tells about one hidraw node through sysfs: the ids, revision and serial string of its device and
// its report descriptor, made for an emulated device in one of its forms or for a device of another maker.
#pragma once

#include "emulator/EmulatedDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hidfuse
{

struct NodeDescription
{
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::uint16_t Revision = 0;  // bcdDevice of the USB device
    std::string Serial;          // HID_UNIQ; empty when the device has none
    std::string Name;            // HID_NAME
    std::vector<std::uint8_t> ReportDescriptor;

    // The uevent file of the HID device.
    std::string Uevent() const;
};

// The device as it shows itself in this form: in its application a vendor collection (report id 1: 252-byte input,
// 255-byte output and feature reports) followed by collectionCount - 1 others; in its loader one vendor collection
// with 11-byte input reports and output reports; in joystick mode a plain joystick without report ids.
NodeDescription DescribeEmulatedDevice(const emulator::Identity& identity, emulator::Form form, int collectionCount);

// A plain joystick of another maker: one collection, no report ids, no output report.
NodeDescription DescribeForeignJoystick(std::uint16_t vendorId, std::uint16_t productId);

}  // namespace hidfuse
