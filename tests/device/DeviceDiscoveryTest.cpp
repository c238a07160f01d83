/*
 * Checks how discovery classifies the family's interfaces from their text, and how it follows them
 * through plug events. Table-driven cases pass hardware ids to MatchHardwareId and interface path
 * names to MatchInterfaceName, each through WithVendorId and named by TestNameOf. Two fixture
 * tests use the emulated backend. One reads the WM_DEVICECHANGE messages posted to a registered
 * window. The other polls IsDeviceListed across plugging, unplugging and a failing enumeration.
 */
#include "device/DeviceDiscovery.h"

#include "platform/DeviceNotifications.h"
#include "tests/device/DeviceLinkFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// One hardware id case. An empty Form means the id must not match, and Type is then not checked.
struct HardwareIdCase
{
    const char* Id;  // VVVV stands for the family's vendor id
    std::optional<ConnectionState> Form;
    DeviceType Type;
};

class MatchHardwareIdTest : public ::testing::TestWithParam<HardwareIdCase>
{
};

// A match must exist exactly when a form is expected, and its form and type are compared only in
// that case.
TEST_P(MatchHardwareIdTest, ClassifiesTheInterface)
{
    const HardwareIdCase& c = GetParam();
    std::optional<HardwareIdMatch> match = MatchHardwareId(WithVendorId(c.Id));
    ASSERT_EQ(match.has_value(), c.Form.has_value()) << c.Id;
    if (match)
    {
        EXPECT_EQ(match->Form, *c.Form) << c.Id;
        EXPECT_EQ(match->Type, c.Type) << c.Id;
    }
}

// Short aliases keep each row of the case table on one line.
constexpr auto App = ConnectionState::Application;
constexpr auto Loader = ConnectionState::Loader;

// An id ending in Col01 is the application form and one with no collection is the loader. The
// product id gives the type: 1 PV3, 2 ZTC, 3 PV4, 4 YV4. The rejected ids are Col02 and Col010,
// another vendor, product ids 0 or 5 or with letters, an id cut before its revision, and the empty
// string.
INSTANTIATE_TEST_SUITE_P(
    HardwareIds, MatchHardwareIdTest,
    ::testing::Values(
        HardwareIdCase{"HID\\VID_VVVV&PID_0001&REV_0000", Loader, DeviceType::PV3},
        HardwareIdCase{"HID\\VID_VVVV&PID_0003&REV_0102&Col01", App, DeviceType::PV4},
        // Every revision of the family compares equal.
        HardwareIdCase{"HID\\VID_VVVV&PID_0004&REV_ABCD", Loader, DeviceType::YV4},
        // Case is ignored: a lower-case collection suffix or hexadecimal digits still match.
        HardwareIdCase{"HID\\VID_VVVV&PID_0002&REV_0105&col01", App, DeviceType::ZTC},
        HardwareIdCase{"hid\\vid_VVVV&pid_0002&rev_00ff", Loader, DeviceType::ZTC},
        // Other collections of the device, and other vendors, are not the device.
        HardwareIdCase{"HID\\VID_VVVV&PID_0003&REV_0102&Col02", std::nullopt, DeviceType::None},
        HardwareIdCase{"HID\\VID_VVVV&PID_0003&REV_0102&Col010", std::nullopt, DeviceType::None},
        HardwareIdCase{"HID\\VID_0001&PID_0003&REV_0102&Col01", std::nullopt, DeviceType::None},
        // Product ids outside 1 to 4, or not beginning with a hexadecimal digit, are skipped.
        HardwareIdCase{"HID\\VID_VVVV&PID_0000&REV_0000", std::nullopt, DeviceType::None},
        HardwareIdCase{"HID\\VID_VVVV&PID_0005&REV_0000", std::nullopt, DeviceType::None},
        HardwareIdCase{"HID\\VID_VVVV&PID_XY03&REV_0000", std::nullopt, DeviceType::None},
        HardwareIdCase{"HID\\VID_VVVV&PID_0G01&REV_0000", std::nullopt, DeviceType::None},
        // Too short to hold a revision.
        HardwareIdCase{"HID\\VID_VVVV&PID_0001", std::nullopt, DeviceType::None},
        HardwareIdCase{"", std::nullopt, DeviceType::None}),
                         [](const auto& info) { return TestNameOf(info.param.Id); });

// One interface path name case. NotConnected marks a name that is not the device.
struct InterfaceNameCase
{
    const char* Name;
    ConnectionState State;
};

class MatchInterfaceNameTest : public ::testing::TestWithParam<InterfaceNameCase>
{
};

// MatchInterfaceName returns a ConnectionState directly, with NotConnected standing for no match.
TEST_P(MatchInterfaceNameTest, ClassifiesTheNotification)
{
    EXPECT_EQ(MatchInterfaceName(WithVendorId(GetParam().Name)), GetParam().State) << GetParam().Name;
}

// Path names separate their parts with # where hardware ids use a backslash. Col01 gives
// Application and no collection gives Loader. Col02, another vendor and a name cut inside the
// product id give NotConnected. The lower-case name with pid_00a3 still matches the application.
INSTANTIATE_TEST_SUITE_P(
    InterfaceNames, MatchInterfaceNameTest,
    ::testing::Values(
        InterfaceNameCase{"\\\\?\\HID#VID_VVVV&PID_0003&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                          ConnectionState::Application},
        InterfaceNameCase{"\\\\?\\hid#vid_VVVV&pid_00a3&col01#x", ConnectionState::Application},
        InterfaceNameCase{"\\\\?\\HID#VID_VVVV&PID_0001#6&2b3c4d5e&0&0000#{4d1e55b2}", ConnectionState::Loader},
        InterfaceNameCase{"\\\\?\\HID#VID_VVVV&PID_0001&Col02#x", ConnectionState::NotConnected},
        InterfaceNameCase{"\\\\?\\HID#VID_0001&PID_0003&Col01#x", ConnectionState::NotConnected},
        InterfaceNameCase{"\\\\?\\HID#VID_VVVV&PID_000", ConnectionState::NotConnected}),
                         [](const auto& info) { return TestNameOf(info.param.Name); });

}  // namespace

namespace
{

// Registers m_Window, unplugs and replugs a loader, and unregisters before reading the queue.
// Every posted message must be WM_DEVICECHANGE to that window carrying an interface notification.
// The expected list holds only the removal and the arrival, both read as the loader, so adding the
// device posted nothing.
TEST_F(DeviceLinkTest, ARegisteredWindowHearsOfArrivalsAndRemovals)
{
    RegisterForDeviceNotifications(m_Window);
    auto device = m_Backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Loader);
    device->Unplug();
    device->Plug(emulator::Form::Loader);
    platform::GetDeviceNotifications().Unregister(m_Window);

    std::vector<std::pair<std::uintptr_t, ConnectionState>> heard;
    for (auto& posted : m_Queue.TakePending())
    {
        ASSERT_EQ(posted.Window, m_Window);
        ASSERT_EQ(posted.Message.Message, WM_DEVICECHANGE);
        auto* notification = posted.Message.PayloadAs<platform::DeviceInterfaceNotification>();
        ASSERT_NE(notification, nullptr);
        heard.emplace_back(posted.Message.WParam, MatchInterfaceName(notification->InterfaceName));
    }
    EXPECT_EQ(heard, (std::vector<std::pair<std::uintptr_t, ConnectionState>>{
                         {DBT_DEVICEREMOVECOMPLETE, ConnectionState::Loader},
                         {DBT_DEVICEARRIVAL, ConnectionState::Loader}}));
}

// IsDeviceListed gives true while either form is listed, false when none is, and nullopt when
// enumeration fails. The false right after Unplug shows the answer comes from the backend's
// current list, with no notification handled.
TEST_F(DeviceLinkTest, TheDeviceIsListedInEitherFormFromItsArrivalToItsRemoval)
{
    EXPECT_EQ(IsDeviceListed(), false);
    auto device = m_Backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Loader);
    EXPECT_EQ(IsDeviceListed(), true);
    device->Unplug();
    EXPECT_EQ(IsDeviceListed(), false) << "before any notification is handled";
    device->Plug(emulator::Form::Application);
    EXPECT_EQ(IsDeviceListed(), true);
    m_Backend.FailEnumerations();
    EXPECT_EQ(IsDeviceListed(), std::nullopt);
}

}  // namespace
