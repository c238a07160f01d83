/*
 * Tests the two resets of the device globals. ResetDeviceState forgets the connected device (its
 * type, modes, serial, info, settings, configuration name and paired hosts) but keeps the USB
 * serial number and the state of a running update. ResetDeviceGlobals, the tests' own reset,
 * returns every global shown, live data and update history included, to its start-up value. Each
 * case first sets the globals to non-default values, so that any field a reset misses shows up.
 */
#include "device/DeviceStateReset.h"

#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "model/DeviceSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

class ResetDeviceStateTest : public GlobalStateTest
{
};

TEST_F(ResetDeviceStateTest, ForgetsTheDeviceButNotTheUpdateState)
{
    g_DeviceType = DeviceType::PV4;
    g_LoaderMode = true;
    g_JoystickMode = true;
    g_DeviceFirmwareNewer = true;
    g_SerialNumber = "A0012";
    g_UsbSerialNumber = "USB-7";
    // Filling every byte with 0x5A makes the later all-zero check prove that the whole record was
    // cleared.
    std::memset(&g_DeviceInfo, 0x5A, sizeof g_DeviceInfo);
    g_Settings = DeviceSettings();  // the PV4's defaults
    for (std::string& action : g_Settings.Actions)
        action = "[Joystick Mode]";
    g_SettingsChangeCount = 41;
    g_ConfigurationName = "Bedroom";
    g_UpdateKind = UpdateKind::Bluetooth;
    g_UpdateName = "Bluetooth";
    g_UpdateProgress = 37;
    g_ImageConfirmPending = true;
    {
        std::lock_guard lock(g_DeviceLock);
        // Paired hosts are shared under g_DeviceLock, so they are written under it here too.
        g_PairedHosts = {{0, "Phone"}, {2, "Tablet"}};
    }

    ResetDeviceState();

    EXPECT_EQ(g_DeviceType, DeviceType::None);
    EXPECT_FALSE(g_LoaderMode);
    EXPECT_FALSE(g_JoystickMode);
    EXPECT_FALSE(g_DeviceFirmwareNewer);
    EXPECT_EQ(g_SerialNumber, "");
    const auto* info = reinterpret_cast<const uint8_t*>(&g_DeviceInfo);
    EXPECT_TRUE(std::all_of(info, info + sizeof g_DeviceInfo, [](uint8_t b) { return b == 0; }));
    // ResetDeviceState counts as one settings change: 41 becomes 42.
    EXPECT_EQ(g_SettingsChangeCount, 42);
    EXPECT_EQ(g_ConfigurationName, "");
    EXPECT_TRUE(GetPairedHosts().empty());

    // The type is cleared first, so the settings hold the defaults of the other types, not the PV4's.
    EXPECT_TRUE(std::equal(g_Settings.Block().begin(), g_Settings.Block().end(), g_SettingsDefaults[0]));
    // The first two default tables differ, so the check above really tells table 0 apart from
    // table 1.
    EXPECT_FALSE(std::equal(g_SettingsDefaults[0], g_SettingsDefaults[0] + DeviceSettings::BlockSize,
                            g_SettingsDefaults[1]));
    // Every action is that of a fresh record; nothing of the old one is left.
    const DeviceSettings fresh;
    EXPECT_TRUE(std::equal(std::begin(g_Settings.Actions), std::end(g_Settings.Actions), std::begin(fresh.Actions)));

    // These survive the reset: the USB serial and the update kind, name, progress and pending
    // confirmation.
    EXPECT_EQ(g_UsbSerialNumber, "USB-7");
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Bluetooth);
    EXPECT_STREQ(g_UpdateName.load(), "Bluetooth");
    EXPECT_EQ(g_UpdateProgress.load(), 37);
    EXPECT_TRUE(g_ImageConfirmPending.load());
}

// The tests' own reset: a case that leaves any device state behind must not reach the next one.
TEST(ResetDeviceGlobalsTest, LeavesEveryGlobalAtItsStartUpValue)
{
    g_DeviceType = DeviceType::PV4;
    g_JoystickMode = true;
    g_LoaderMode = true;
    g_DeviceFirmwareNewer = true;
    g_SerialNumber = "A0012";
    g_UsbSerialNumber = "USB-7";
    std::memset(&g_DeviceInfo, 0x5A, sizeof g_DeviceInfo);
    std::memset(&g_DeviceInfoAtUpdateStart, 0x5A, sizeof g_DeviceInfoAtUpdateStart);
    g_LoaderModeAtUpdateStart = true;
    std::memset(g_ImageHash, 0x5A, sizeof g_ImageHash);
    g_SettingsChangeCount = 41;
    g_ConfigurationName = "Bedroom";
    g_UpdateKind = UpdateKind::Hub;
    g_UpdateName = "Zentrovac";
    g_UpdateProgress = 37;
    g_ImageConfirmPending = true;
    g_Settings = DeviceSettings();  // the PV4's defaults
    g_Settings.Actions[0] = "[Joystick Mode]";
    // Recording an automatic update as started for this serial makes the reset responsible for
    // clearing the history as well.
    g_AutomaticUpdateHistory.RecordStart(AutomaticUpdate::Core, "A0012");
    g_LiveConsumerReady = true;
    {
        std::lock_guard lock(g_DeviceLock);
        g_PairedHosts = {{0, "Phone"}};
        // Live parameters and queued live reports, like paired hosts, are only touched under
        // g_DeviceLock.
        g_LiveParams = {LiveMode::Stick, platform::WindowHandle{3}, true};
        g_SavedLiveParams = {LiveMode::General, platform::WindowHandle{4}, false};
        g_LiveReports.resize(3);
    }

    ResetDeviceGlobals();

    EXPECT_EQ(g_DeviceType, DeviceType::None);
    EXPECT_FALSE(g_JoystickMode);
    EXPECT_FALSE(g_LoaderMode);
    EXPECT_FALSE(g_DeviceFirmwareNewer);
    EXPECT_EQ(g_SerialNumber, "");
    EXPECT_EQ(g_UsbSerialNumber, "");
    const std::vector<uint8_t> zeroInfo(sizeof(DeviceInfo), 0);
    EXPECT_EQ(HexBytes({reinterpret_cast<const uint8_t*>(&g_DeviceInfo), sizeof g_DeviceInfo}), HexBytes(zeroInfo));
    EXPECT_EQ(HexBytes({reinterpret_cast<const uint8_t*>(&g_DeviceInfoAtUpdateStart), sizeof(DeviceInfo)}),
              HexBytes(zeroInfo));
    EXPECT_FALSE(g_LoaderModeAtUpdateStart);
    EXPECT_EQ(HexBytes(g_ImageHash), HexBytes(std::vector<uint8_t>(32, 0)));
    // Unlike ResetDeviceState, this reset puts the change count back to 0 instead of adding one.
    EXPECT_EQ(g_SettingsChangeCount, 0);
    EXPECT_EQ(g_ConfigurationName, "");
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    // The update name goes back to a null pointer, not an empty string.
    EXPECT_EQ(g_UpdateName.load(), nullptr);
    EXPECT_EQ(g_UpdateProgress.load(), 0);
    EXPECT_FALSE(g_ImageConfirmPending.load());
    EXPECT_TRUE(std::equal(g_Settings.Block().begin(), g_Settings.Block().end(), g_SettingsDefaults[0]));
    EXPECT_EQ(g_Settings.Actions[0], DeviceSettings().Actions[0]);
    EXPECT_FALSE(g_AutomaticUpdateHistory.WasStarted(AutomaticUpdate::Core, "A0012"));
    EXPECT_FALSE(g_LiveConsumerReady.load());
    // The lock is held to the end of the test while the shared containers are read.
    std::lock_guard lock(g_DeviceLock);
    EXPECT_TRUE(g_PairedHosts.empty());
    EXPECT_EQ(g_LiveParams.Mode, LiveMode::Off);
    EXPECT_EQ(g_LiveParams.Window, platform::NoWindow);
    EXPECT_EQ(g_SavedLiveParams.Mode, LiveMode::Off);
    EXPECT_EQ(g_SavedLiveParams.Window, platform::NoWindow);
    EXPECT_FALSE(g_SavedLiveParams.NotifyWhenReady);
    EXPECT_TRUE(g_LiveReports.empty());
}

}  // namespace
