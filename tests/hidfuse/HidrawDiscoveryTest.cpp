// Finding and opening the device through hidraw nodes and their sysfs tree: the interfaces the Linux backend lists
// for each form, and the opens the device link makes of them.
#include "device/DeviceHandle.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "tests/hidfuse/HidrawFuseFixture.h"

#include <gtest/gtest.h>

namespace
{

using emulator::DeviceModel;
using emulator::Form;

// This helper and Paths each take one field from every listed interface, keeping the enumeration
// order.
std::vector<std::string> HardwareIds(const std::vector<platform::HidInterfaceInfo>& interfaces)
{
    std::vector<std::string> ids;
    for (const auto& info : interfaces)
        ids.push_back(info.HardwareId);
    return ids;
}

std::vector<std::string> Paths(const std::vector<platform::HidInterfaceInfo>& interfaces)
{
    std::vector<std::string> paths;
    for (const auto& info : interfaces)
        paths.push_back(info.InterfacePath);
    return paths;
}

class HidrawDiscoveryTest : public HidrawFuseTest
{
};

TEST_F(HidrawDiscoveryTest, EveryCollectionIsListedAndTheVendorCollectionIsOpened)
{
    // The foreign joystick is added before the device, so it takes hidraw0 and the device gets
    // hidraw1.
    m_Fuse->AddForeignNode(hidfuse::DescribeForeignJoystick(0x046D, 0xC215));
    IdentityBuilder identity(DeviceModel::PV4);
    identity.Identity.Revision = 0x0112;
    auto device = AddDevice(identity);
    // Four collections give four interfaces that share one hidraw node and differ only by Col01 to
    // Col04.
    device->SetCollectionCount(4);
    m_Fuse->Serve(device);

    auto interfaces = m_Linux.EnumerateInterfaces();
    ASSERT_TRUE(interfaces);
    // Expected strings for the device pass through WithVendorId, while the foreign node keeps its
    // literal ids.
    EXPECT_EQ(HardwareIds(*interfaces),
              (std::vector<std::string>{"HID\\VID_046D&PID_C215&REV_0200", WithVendorId("HID\\VID_VVVV&PID_0003&REV_0112&Col01"),
                                        WithVendorId("HID\\VID_VVVV&PID_0003&REV_0112&Col02"),
                                        WithVendorId("HID\\VID_VVVV&PID_0003&REV_0112&Col03"),
                                        WithVendorId("HID\\VID_VVVV&PID_0003&REV_0112&Col04")}));
    EXPECT_EQ(Paths(*interfaces),
              (std::vector<std::string>{"\\\\?\\HID#VID_046D&PID_C215#hidraw0",
                                        WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col01#hidraw1"),
                                        WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col02#hidraw1"),
                                        WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col03#hidraw1"),
                                        WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col04#hidraw1")}));

    DeviceHandle handle;
    // Opening reports the application form and sets the device type. Exactly one connection
    // reaches the device.
    EXPECT_EQ(handle.Open(false), ConnectionState::Application);
    EXPECT_EQ(g_DeviceType, DeviceType::PV4);
    EXPECT_FALSE(g_LoaderMode);
    ASSERT_TRUE(handle.IsOpen());
    EXPECT_EQ(device->OpenConnections(), 1u);
    EXPECT_EQ(handle.Handle->GetSerialNumberString(), identity.Identity.UsbSerial);
}

TEST_F(HidrawDiscoveryTest, TheLoaderIsOneInterfaceReadInTwelveByteReports)
{
    // Plugged in its loader form, the device shows a single interface with product id 0001.
    auto device = Plug(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 2), Form::Loader);

    auto interfaces = m_Linux.EnumerateInterfaces();
    ASSERT_TRUE(interfaces);
    EXPECT_EQ(Paths(*interfaces), std::vector<std::string>{WithVendorId("\\\\?\\HID#VID_VVVV&PID_0001#hidraw0")});

    // The loader is asked by output report and answers with a 12-byte input report.
    ReadDevice();
    EXPECT_TRUE(g_LoaderMode);
    EXPECT_EQ(g_DeviceType, DeviceType::PV3);
    EXPECT_EQ(static_cast<int>(g_DeviceInfo.FirmwareMinor), 9);
    EXPECT_EQ(static_cast<int>(g_DeviceInfo.FirmwarePatch), 2);
    // Detecting the loader starts exactly one automatic update, Core.
    EXPECT_EQ(m_Starter.Started, std::vector<AutomaticUpdate>{AutomaticUpdate::Core});
}

TEST_F(HidrawDiscoveryTest, JoystickModeIsToldByItsRefusedOutputReport)
{
    auto device = Plug(DeviceModel::PV3, Form::Joystick);

    ReadDevice();

    EXPECT_TRUE(g_JoystickMode);
    EXPECT_FALSE(g_LoaderMode);
    // Refused by the node's own collection, which has no output report: nothing reached the device.
    EXPECT_TRUE(Requests(*device).empty());
    // Exactly one state change is recorded, and its text is empty.
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

TEST_F(HidrawDiscoveryTest, ANodeThatCameBackInAnotherFormNoLongerOpensByItsOldName)
{
    auto device = Plug(DeviceModel::PV3);
    auto before = m_Linux.EnumerateInterfaces();
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->empty());
    const std::string applicationPath = before->front().InterfacePath;

    // The form change is requested with no delay, and WaitForForm bounds the wait at two seconds.
    device->Reenumerate(Form::Loader, std::chrono::milliseconds(0));
    ASSERT_TRUE(device->WaitForForm(Form::Loader, std::chrono::seconds(2)));

    // The kernel gives the lowest free number again: the same node name now stands for the loader.
    auto after = m_Linux.EnumerateInterfaces();
    ASSERT_TRUE(after);
    EXPECT_EQ(Paths(*after), std::vector<std::string>{WithVendorId("\\\\?\\HID#VID_VVVV&PID_0001#hidraw0")});
    // The node number is the same, but the old path carries PID_0003 and the loader is now
    // PID_0001, so the old path no longer opens.
    EXPECT_EQ(m_Linux.Open(applicationPath), nullptr);
    EXPECT_NE(m_Linux.Open(after->front().InterfacePath), nullptr);

    // After unplugging, nothing is listed and even the loader's path fails to open.
    device->Unplug();
    auto gone = m_Linux.EnumerateInterfaces();
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->empty());
    EXPECT_EQ(m_Linux.Open(after->front().InterfacePath), nullptr);
}

}  // namespace
