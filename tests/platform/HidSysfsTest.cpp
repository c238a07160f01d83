/*
 * Tests the Linux code that reads HID devices from sysfs. It covers parsing a node's uevent text,
 * turning hidraw names into numbers, and ReadHidNode, which gathers the ids, revision, serial and
 * report collections of a node. FakeSysfs builds a throwaway tree in the temporary directory
 * shaped like the kernel's, so ReadHidNode runs against real files and links. The last tests carry
 * that into InterfacesOf, which gives Windows-form interface names for USB nodes and none for the
 * Bluetooth node.
 */
#include "platform/HidSysfs.h"
#include "platform/HidrawNodes.h"
#include "tests/platform/HidDescriptors.h"
#include "tests/support/VendorIdText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace platform;
namespace fs = std::filesystem;

TEST(HidSysfsTest, UeventGivesIdsNameAndSerial)
{
    // HID_ID holds bus, vendor and product as colon-separated hex fields, so
    // 0003:00003C72:00000003 gives bus 3, vendor 0x3C72 and product 3; the other keys do not stop
    // the parse.
    auto uevent = ParseHidUevent("DRIVER=hid-generic\n"
                                 "HID_ID=0003:00003C72:00000003\n"
                                 "HID_NAME=Maker Pelvoro 4\n"
                                 "HID_PHYS=usb-0000:00:14.0-2/input0\n"
                                 "HID_UNIQ=PV4-000123\n"
                                 "MODALIAS=hid:b0003g0001v00003C72p00000003\n");
    ASSERT_TRUE(uevent);
    EXPECT_EQ(uevent->Bus, 0x0003);
    EXPECT_EQ(uevent->VendorId, 0x3C72);
    EXPECT_EQ(uevent->ProductId, 0x0003);
    EXPECT_EQ(uevent->Name, "Maker Pelvoro 4");
    EXPECT_EQ(uevent->Uniq, "PV4-000123");

    // An empty HID_UNIQ still parses to an empty serial, and bus 0005 is kept as it is.
    auto noSerial = ParseHidUevent("HID_ID=0005:0000046D:0000B33D\nHID_UNIQ=\n");
    ASSERT_TRUE(noSerial);
    EXPECT_EQ(noSerial->Bus, 0x0005);
    EXPECT_EQ(noSerial->Uniq, "");
}

TEST(HidSysfsTest, UeventWithoutUsableIdIsRefused)
{
    // Each text lacks HID_ID, has too few fields, a non-hex digit, a field too wide, or an empty
    // bus, and must yield nothing.
    const char* const texts[] = {
        "",
        "HID_NAME=Keyboard\n",
        "HID_ID=0003:00003C72\n",
        "HID_ID=0003:00003C72:0000000G\n",
        "HID_ID=0003:00013C72:00000003\n",  // a vendor id beyond 16 bits
        "HID_ID=:00003C72:00000003\n",
    };
    for (const char* text : texts)
        EXPECT_FALSE(ParseHidUevent(text)) << text;
}

TEST(HidSysfsTest, HidrawNumbersOrderNodes)
{
    // Only "hidraw" followed by decimal digits alone gives a number; a bare prefix, trailing
    // letters, a sign, a path or another node name give none.
    EXPECT_EQ(HidrawNumber("hidraw0"), 0u);
    EXPECT_EQ(HidrawNumber("hidraw12"), 12u);
    EXPECT_FALSE(HidrawNumber("hidraw"));
    EXPECT_FALSE(HidrawNumber("hidraw1a"));
    EXPECT_FALSE(HidrawNumber("hidraw-1"));
    EXPECT_FALSE(HidrawNumber("../hidraw1"));
    EXPECT_FALSE(HidrawNumber("event3"));
}

// A sysfs tree laid out as the kernel does for a USB HID device:
//   devices/usb1/1-2                      the USB device (bcdDevice)
//   devices/usb1/1-2/1-2:1.0              its interface
//   devices/usb1/1-2/1-2:1.0/<hid>        the HID device (uevent, report_descriptor)
//   devices/usb1/1-2/1-2:1.0/<hid>/hidraw/hidrawN, whose "device" link points back at the HID device
class FakeSysfs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random suffix keeps separate runs from sharing one tree; TearDown removes the whole
        // tree.
        m_Root = fs::temp_directory_path() / ("ostrelan-sysfs-" + std::to_string(std::random_device()()));
        fs::create_directories(m_Root);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    static void Write(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Creates all the directory levels at once and returns the hidraw node directory, which is
    // what ReadHidNode is given.
    fs::path AddUsbNode(const std::string& hidName, const std::string& node, const std::string& uevent,
                        const std::vector<std::uint8_t>& descriptor, const char* bcdDevice)
    {
        fs::path usbDevice = m_Root / "devices/usb1/1-2";
        fs::path hidDevice = usbDevice / "1-2:1.0" / hidName;
        fs::path hidraw = hidDevice / "hidraw" / node;
        fs::create_directories(hidraw);
        // A null bcdDevice leaves the USB device without a revision file.
        if (bcdDevice != nullptr)
            Write(usbDevice / "bcdDevice", bcdDevice);
        Write(hidDevice / "uevent", uevent);
        Write(hidDevice / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        // Seen from hidraw/<node>, ../.. resolves to the HID device directory, the same target as
        // the kernel's device link.
        fs::create_directory_symlink("../..", hidraw / "device");
        return hidraw;
    }

    fs::path m_Root;
};

TEST_F(FakeSysfs, UsbNodeGivesIdsRevisionSerialAndCollections)
{
    // bcdDevice 0112 on the USB device above gives revision 0x0112, and the Application descriptor
    // yields its four collections, the vendor page first.
    fs::path node = AddUsbNode("0003:3C72:0003.0001", "hidraw3",
                               "HID_ID=0003:00003C72:00000003\nHID_UNIQ=PV4-000123\n",
                               hid_descriptors::Application, "0112\n");
    auto info = ReadHidNode(node);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->VendorId, 0x3C72);
    EXPECT_EQ(info->ProductId, 0x0003);
    EXPECT_EQ(info->Revision, 0x0112);
    EXPECT_EQ(info->SerialNumber, "PV4-000123");
    ASSERT_EQ(info->Collections.size(), 4u);
    EXPECT_EQ(info->Collections[0].UsagePage, 0xFF00);
}

TEST_F(FakeSysfs, OtherBusesHaveNoRevision)
{
    // A Bluetooth device: whatever bcdDevice lies above it is not its own.
    fs::path node = AddUsbNode("0005:046D:B33D.0002", "hidraw1", "HID_ID=0005:0000046D:0000B33D\n",
                               hid_descriptors::Joystick, "0112\n");
    // The bcdDevice file exists here too, yet bus 0005 gives revision 0; the missing HID_UNIQ
    // gives an empty serial, and the Joystick descriptor one collection.
    auto info = ReadHidNode(node);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Revision, 0);
    EXPECT_EQ(info->SerialNumber, "");
    EXPECT_EQ(info->Collections.size(), 1u);
}

// A computer paired with the device over Bluetooth has a hidraw node of the family's vendor id on bus 0005. Only the
// USB node may be named in the form the device search matches, or the Bluetooth link could be chosen as the device.
TEST_F(FakeSysfs, OnlyUsbNodesAreOfferedToTheDeviceSearch)
{
    const std::string ids = WithVendorId("0000VVVV:00000003\nHID_UNIQ=PV4-000123\n");
    fs::path usb = AddUsbNode("0003:VVVV:0003.0001", "hidraw3", "HID_ID=0003:" + ids, hid_descriptors::Application,
                              "0112\n");
    // Same ids and descriptor as the USB node; only the bus field differs.
    fs::path bluetooth = AddUsbNode("0005:VVVV:0003.0002", "hidraw4", "HID_ID=0005:" + ids,
                                    hid_descriptors::Application, "0112\n");

    auto usbInfo = ReadHidNode(usb);
    auto bluetoothInfo = ReadHidNode(bluetooth);
    ASSERT_TRUE(usbInfo);
    ASSERT_TRUE(bluetoothInfo);
    EXPECT_EQ(usbInfo->Bus, HidBusUsb);
    EXPECT_EQ(bluetoothInfo->Bus, 0x0005);

    // The USB node yields one interface per collection, with REV_0112 taken from bcdDevice, while
    // the bus 0005 node yields none.
    const auto usbInterfaces = InterfacesOf(HidrawNode{"hidraw3", "/dev/hidraw3", *usbInfo});
    ASSERT_EQ(usbInterfaces.size(), 4u);
    EXPECT_EQ(usbInterfaces[0].HardwareId, WithVendorId("HID\\VID_VVVV&PID_0003&REV_0112&Col01"));
    EXPECT_TRUE(InterfacesOf(HidrawNode{"hidraw4", "/dev/hidraw4", *bluetoothInfo}).empty());
}

TEST_F(FakeSysfs, UnreadableNodesAreRefused)
{
    // Four bytes that open a collection and never close it.
    fs::path malformed = AddUsbNode("0003:3C72:0001.0003", "hidraw5", "HID_ID=0003:00003C72:00000001\n",
                                    {0x05, 0x01, 0xA1, 0x01}, "0100\n");
    EXPECT_FALSE(ReadHidNode(malformed));  // a collection left open

    fs::path empty = AddUsbNode("0003:3C72:0001.0004", "hidraw6", "HID_ID=0003:00003C72:00000001\n", {}, "0100\n");
    EXPECT_FALSE(ReadHidNode(empty));  // no collection: nothing the system would list

    // A uevent without HID_ID is refused even though the descriptor is valid.
    fs::path badUevent = AddUsbNode("0003:3C72:0001.0005", "hidraw7", "HID_NAME=x\n", hid_descriptors::Loader,
                                    "0100\n");
    EXPECT_FALSE(ReadHidNode(badUevent));

    fs::path noDescriptor = AddUsbNode("0003:3C72:0001.0006", "hidraw8", "HID_ID=0003:00003C72:00000001\n",
                                       hid_descriptors::Loader, "0100\n");
    // Removed through the device link, so ReadHidNode finds the link but no descriptor behind it.
    fs::remove(noDescriptor / "device" / "report_descriptor");
    EXPECT_FALSE(ReadHidNode(noDescriptor));

    // A directory that was never created is refused.
    EXPECT_FALSE(ReadHidNode(m_Root / "devices" / "missing"));
}
