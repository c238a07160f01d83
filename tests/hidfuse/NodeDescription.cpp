#include "tests/hidfuse/NodeDescription.h"

#include <cstdio>

namespace hidfuse
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Vendor page 0xFF00, report id 1, 8-bit fields: inputCount input bytes, 255 output bytes, and 255 feature bytes
// when withFeature.
Bytes VendorCollection(std::uint8_t inputCount, bool withFeature)
{
    Bytes bytes = {
        0x06, 0x00, 0xFF,  // Usage Page (0xFF00)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x85, 0x01,        //   Report ID (1)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, inputCount,  //   Report Count
        0x09, 0x01,        //   Usage (1)
        0x81, 0x02,        //   Input (Data, Variable, Absolute)
        0x95, 0xFF,        //   Report Count (255)
        0x09, 0x02,        //   Usage (2)
        0x91, 0x02,        //   Output (Data, Variable, Absolute)
    };
    if (withFeature)
        Append(bytes, {0x09, 0x03, 0xB1, 0x02});  // Usage (3), Feature (Data, Variable, Absolute)
    bytes.push_back(0xC0);                         // End Collection
    return bytes;
}

// One of the other collections the device presents beside its vendor collection: a consumer control with its own
// report id and a 16-bit input.
Bytes ConsumerCollection(std::uint8_t reportId)
{
    return {
        0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,  // Usage Page (Consumer), Usage (Consumer Control), Collection
        0x85, reportId,                      //   Report ID
        0x15, 0x00, 0x26, 0x9C, 0x02,        //   Logical Minimum (0), Logical Maximum (668)
        0x19, 0x00, 0x2A, 0x9C, 0x02,        //   Usage Minimum (0), Usage Maximum (668)
        0x75, 0x10, 0x95, 0x01, 0x81, 0x00,  //   Report Size (16), Report Count (1), Input (Array)
        0xC0,                                // End Collection
    };
}

Bytes Joystick()
{
    return {
        0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,                          // Generic Desktop, Joystick, Collection
        0x09, 0x30, 0x09, 0x31,                                      //   Usage (X), Usage (Y)
        0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,  //   Input
        0x05, 0x09, 0x19, 0x01, 0x29, 0x08,                          //   Buttons 1 to 8
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   Input
        0xC0,                                                        // End Collection
    };
}

}  // namespace

std::string NodeDescription::Uevent() const
{
    char id[64];
    std::snprintf(id, sizeof id, "HID_ID=0003:%08X:%08X\n", VendorId, ProductId);
    return "DRIVER=hid-generic\n" + std::string(id) + "HID_NAME=" + Name + "\nHID_PHYS=usb-0000:00:14.0-2/input0\n" +
           "HID_UNIQ=" + Serial + "\n";
}

NodeDescription DescribeEmulatedDevice(const emulator::Identity& identity, emulator::Form form, int collectionCount)
{
    NodeDescription node;
    node.VendorId = identity.VendorId;
    node.ProductId = static_cast<std::uint16_t>(identity.Model);
    node.Revision = identity.Revision;
    node.Serial = identity.UsbSerial.value_or("");
    node.Name = "Emulated device " + std::to_string(node.ProductId);
    switch (form)
    {
    case emulator::Form::Application:
        node.ReportDescriptor = VendorCollection(252, true);
        for (int collection = 2; collection <= collectionCount; ++collection)
            Append(node.ReportDescriptor, ConsumerCollection(static_cast<std::uint8_t>(collection)));
        break;
    case emulator::Form::Loader:
        node.ReportDescriptor = VendorCollection(11, false);
        break;
    case emulator::Form::Joystick:
    case emulator::Form::Absent:
        node.ReportDescriptor = Joystick();
        break;
    }
    return node;
}

NodeDescription DescribeForeignJoystick(std::uint16_t vendorId, std::uint16_t productId)
{
    NodeDescription node;
    node.VendorId = vendorId;
    node.ProductId = productId;
    node.Revision = 0x0200;
    node.Name = "Other maker's joystick";
    node.ReportDescriptor = Joystick();
    return node;
}

}  // namespace hidfuse
