/*
 * Tests HandleDeviceChange, which handles WM_DEVICECHANGE notifications and updates the shared
 * device globals. A removal of one of the device's interfaces closes the live stream, sets the
 * saved live mode to Off, clears type and serial, and reports one state change. An arrival reads
 * the device's identity, but while an update runs it only closes the stream. A removal naming the
 * loader form signals g_LoaderArrived, and events about any other device leave everything as it
 * was.
 */
#include "device/DeviceEvents.h"

#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "device/LoaderArrivalEvent.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

namespace
{

using emulator::DeviceModel;
using emulator::Form;

// Builds a notification from a name passed through WithVendorId, so the tables can write VVVV.
platform::DeviceInterfaceNotification Named(const char* name)
{
    return {WithVendorId(name)};
}

struct NameCase
{
    const char* Name;  // VVVV is the family's vendor id
    ConnectionState State;
};

class InterfaceNameTest : public DeviceTransferTest, public ::testing::WithParamInterface<NameCase>
{
};

// Every case is delivered as a removal while a PV3 with serial PV3-1 is known. Only a name that is
// the device clears the serial and produces one state change; any other name leaves both
// untouched.
TEST_P(InterfaceNameTest, TellsTheDevicesInterfacesFromAllOthers)
{
    const NameCase& c = GetParam();
    // A removal of something that is not the device must leave a known device alone.
    g_DeviceType = DeviceType::PV3;
    g_SerialNumber = "PV3-1";

    EXPECT_EQ(HandleDeviceChange(DBT_DEVICEREMOVECOMPLETE, Named(c.Name)), c.State);

    const bool aboutDevice = c.State != ConnectionState::NotConnected;
    EXPECT_EQ(g_SerialNumber.empty(), aboutDevice);
    EXPECT_EQ(TakeStateChanges().size(), aboutDevice ? 1u : 0u);
}

// PID_00ab with col01 still counts as the application form. PID_0004 followed by # counts as the
// loader, while PID_0001 with nothing after it does not. A name cut inside the product id, or an
// empty name, is not the device either.
INSTANTIATE_TEST_SUITE_P(
    Names, InterfaceNameTest,
    ::testing::Values(NameCase{"\\\\?\\HID#VID_VVVV&PID_0003&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb}",
                               ConnectionState::Application},
                      NameCase{"\\\\?\\HID#VID_VVVV&PID_0001&Col01#x", ConnectionState::Application},
                      NameCase{"\\\\?\\hid#vid_VVVV&pid_00ab&col01#x", ConnectionState::Application},
                      NameCase{"\\\\?\\HID#VID_VVVV&PID_0001#8&2b3c&0&0000#{guid}", ConnectionState::Loader},
                      NameCase{"\\\\?\\HID#VID_VVVV&PID_0004#", ConnectionState::Loader},
                      NameCase{"\\\\?\\HID#VID_VVVV&PID_0001&Col02#x", ConnectionState::NotConnected},
                      NameCase{"\\\\?\\HID#VID_0000&PID_0001&Col01#x", ConnectionState::NotConnected},
                      NameCase{"\\\\?\\HID#VID_VVVV&PID_0001", ConnectionState::NotConnected},
                      NameCase{"\\\\?\\HID#VID_VVVV&PI", ConnectionState::NotConnected},
                      NameCase{"", ConnectionState::NotConnected}),
                         [](const auto& info) { return TestNameOf(info.param.Name); });

class DeviceEventsTest : public DeviceTransferTest
{
protected:
    // Reads the saved live mode under g_DeviceLock, the same lock the tests take when they set it.
    LiveMode SavedLiveMode()
    {
        std::lock_guard lock(g_DeviceLock);
        return g_SavedLiveParams.Mode;
    }
};

// A General stream is running and Stick is saved for a later restart. Removing the device's own
// interface must close the stream and reset the saved mode to Off, so nothing restarts it. It must
// also clear type and serial and report a single empty state change.
TEST_F(DeviceEventsTest, RemovalClosesTheStreamForGoodAndForgetsTheDevice)
{
    auto device = AddDevice(DeviceModel::PV3);
    StartLiveData(LiveMode::General, m_Window, false);
    ASSERT_TRUE(g_LiveHandle.IsOpen());
    {
        std::lock_guard lock(g_DeviceLock);
        g_SavedLiveParams.Mode = LiveMode::Stick;
    }
    g_SerialNumber = "PV3-1";
    g_DeviceType = DeviceType::PV3;
    // Taken before Unplug, while the interface is still listed, so the notification carries the
    // device's real path.
    const std::string name = device->Interfaces().front().InterfacePath;
    device->Unplug();

    EXPECT_EQ(HandleDeviceChange(DBT_DEVICEREMOVECOMPLETE, {name}), ConnectionState::Application);

    EXPECT_FALSE(g_LiveHandle.IsOpen());
    EXPECT_EQ(SavedLiveMode(), LiveMode::Off);
    EXPECT_EQ(g_DeviceType, DeviceType::None);
    EXPECT_EQ(g_SerialNumber, "");
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// No type or serial is set beforehand, so PV3-77 and PV3 must come from reading the device when
// its arrival is handled.
TEST_F(DeviceEventsTest, ArrivalReadsTheDevice)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Serial("PV3-77"));

    EXPECT_EQ(HandleDeviceChange(DBT_DEVICEARRIVAL, {device->Interfaces().front().InterfacePath}),
              ConnectionState::Application);

    EXPECT_EQ(g_SerialNumber, "PV3-77");
    EXPECT_EQ(g_DeviceType, DeviceType::PV3);
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// The log is cleared after the stream starts so that only traffic caused by the event is seen.
// With a core update running, the arrival closes the stream but sends no ReadInfo and reports no
// state change.
TEST_F(DeviceEventsTest, ArrivalDuringAnUpdateOnlyClosesTheStream)
{
    auto device = AddDevice(DeviceModel::PV4);
    StartLiveData(LiveMode::General, m_Window, false);
    ASSERT_TRUE(g_LiveHandle.IsOpen());
    device->Log().Clear();
    g_UpdateKind = UpdateKind::Core;

    EXPECT_EQ(HandleDeviceChange(DBT_DEVICEARRIVAL, {device->Interfaces().front().InterfacePath}),
              ConnectionState::Application);

    EXPECT_FALSE(g_LiveHandle.IsOpen());
    EXPECT_TRUE(device->Log().Find(emulator::Transfer::SetFeature, emulator::command::ReadInfo).empty());
    EXPECT_TRUE(TakeStateChanges().empty());
}

// A removal naming the loader form, with no collection, signals the event made by
// g_LoaderArrived.Create. A zero wait shows it is already set when HandleDeviceChange returns.
TEST_F(DeviceEventsTest, ALoaderEventWakesAWaitingLoaderOpen)
{
    auto arrived = g_LoaderArrived.Create();

    HandleDeviceChange(DBT_DEVICEREMOVECOMPLETE, Named("\\\\?\\HID#VID_VVVV&PID_0002#x"));

    EXPECT_TRUE(arrived->WaitFor(std::chrono::milliseconds(0)));
    g_LoaderArrived.Close();
}

// The same product with Col01 is the application form, so the loader event stays unset.
TEST_F(DeviceEventsTest, AnApplicationEventDoesNotWakeALoaderOpen)
{
    auto arrived = g_LoaderArrived.Create();

    HandleDeviceChange(DBT_DEVICEREMOVECOMPLETE, Named("\\\\?\\HID#VID_VVVV&PID_0002&Col01#x"));

    EXPECT_FALSE(arrived->WaitFor(std::chrono::milliseconds(0)));
    g_LoaderArrived.Close();
}

// An arrival naming another vendor's device returns NotConnected. The running stream, the saved
// Stick mode and the state changes all stay as they were.
TEST_F(DeviceEventsTest, AnEventAboutAnotherDeviceChangesNothing)
{
    AddDevice(DeviceModel::PV3);
    StartLiveData(LiveMode::General, m_Window, false);
    ASSERT_TRUE(g_LiveHandle.IsOpen());
    {
        std::lock_guard lock(g_DeviceLock);
        g_SavedLiveParams.Mode = LiveMode::Stick;
    }

    EXPECT_EQ(HandleDeviceChange(DBT_DEVICEARRIVAL, Named("\\\\?\\HID#VID_046D&PID_C52B&Col01#x")),
              ConnectionState::NotConnected);

    EXPECT_TRUE(g_LiveHandle.IsOpen());
    EXPECT_EQ(SavedLiveMode(), LiveMode::Stick);
    EXPECT_TRUE(TakeStateChanges().empty());
}

}  // namespace
