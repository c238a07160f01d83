// The General page: what it shows for each device state, its texts, and the live reports.
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"
#include "pages/GeneralPage.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <cstring>
#include <mutex>
#include <set>

using apptest::SheetTest;
// Tests of the General page that set the globals describing the connected device, then call
// UpdateOverview, OnTimer, OnDeviceInput or OnPairedDevicesChanged and read back control texts,
// visibility and list contents. Each page test runs inside RunSheet, so the sheet is open while
// the checks run. The pure text builders in general_page are checked with GlobalStateTest without
// any sheet. Live reports reach the page either from an emulated device or by being pushed
// straight into g_LiveReports under g_DeviceLock before the input handler is called.
class GeneralPageTest : public SheetTest
{
};
using emulator::DeviceModel;

namespace
{

// --- What the page shows for each state

enum Shown
{
    // Each flag is a distinct power of two, so a case can OR them into one Visible mask and the
    // test can check each group on its own.
    SerialShown = 1,
    FirmwareShown = 2,
    // The details group is checked as one block: every control listed in the test loop must be
    // shown or hidden together.
    DetailsShown = 4,  // labels, target and mode, brightness, status, paired devices, Reset, Import, Export
};

// One row per device state: the globals to set before refreshing, the expected group title and
// state line, and the Shown mask of control groups that must be visible.
struct StateCase
{
    const char* Name;
    DeviceType Type;
    const char* Serial;
    bool JoystickMode;
    bool Loader;
    UpdateKind Update;
    bool Maintenance;
    const char* Title;
    const char* StateLine;
    int Visible;
};

// Joystick mode hides every group even when a serial is known. Loader mode shows only the serial,
// and maintenance adds the firmware version. Hub and YV4 devices connected directly show serial
// and firmware but never the details. A running core update hides everything and reports its
// progress instead.
const StateCase StateCases[] = {
    {"NoDevice", DeviceType::None, "", false, false, UpdateKind::None, false, "Ostrelan device overview",
     "No Ostrelan device connected.", 0},
    {"NoDeviceMaintenance", DeviceType::None, "", false, false, UpdateKind::None, true, "Ostrelan device overview",
     "No Ostrelan device connected. Maintenance mode.", 0},
    {"JoystickMode", DeviceType::PV3, "1234", true, false, UpdateKind::None, false, "Pelvoro 3 overview",
     "Ostrelan connected in Joystick Mode.", 0},
    {"JoystickModeWithoutSerial", DeviceType::PV3, "", true, false, UpdateKind::None, false, "Pelvoro 3 overview",
     "Ostrelan connected in Joystick Mode.", 0},
    {"Pv3Ready", DeviceType::PV3, "1234", false, false, UpdateKind::None, false, "Pelvoro 3 overview",
     "Serial number:", SerialShown | FirmwareShown | DetailsShown},
    {"Pv4Ready", DeviceType::PV4, "1234", false, false, UpdateKind::None, false, "Pelvoro 4 overview",
     "Serial number:", SerialShown | FirmwareShown | DetailsShown},
    {"Pv3Loader", DeviceType::PV3, "1234", false, true, UpdateKind::None, false, "Pelvoro 3 overview",
     "Serial number:", SerialShown},
    {"Pv3LoaderMaintenance", DeviceType::PV3, "1234", false, true, UpdateKind::None, true, "Pelvoro 3 overview",
     "Serial number:", SerialShown | FirmwareShown},
    {"HubDirect", DeviceType::ZTC, "1234", false, false, UpdateKind::None, false, "Zentrovac overview",
     "Serial number:", SerialShown | FirmwareShown},
    {"Yv4Direct", DeviceType::YV4, "1234", false, false, UpdateKind::None, false, "Yovenda 4 overview",
     "Serial number:", SerialShown | FirmwareShown},
    {"CoreUpdate", DeviceType::PV3, "1234", false, false, UpdateKind::Core, true, "Pelvoro 3 overview",
     "Updating core firmware... (42% complete)", 0},
};

// gtest calls this to print a parameter in failure output, so a failing case is reported by its
// Name rather than as a raw byte dump.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.Name;
}

class GeneralPageStateTest : public SheetTest, public ::testing::WithParamInterface<StateCase>
{
};

// A control counts as shown only if it exists, its widget is not hidden and it is enabled; a
// missing id yields false instead of a null dereference.
bool IsShown(CWnd& page, int id)
{
    CWnd* control = page.GetDlgItem(id);
    return control && !control->GetWidget()->isHidden() && control->IsWindowEnabled();
}

TEST_P(GeneralPageStateTest, ShowsTheTitleStateLineAndControlsOfTheState)
{
    const StateCase& c = GetParam();
    // The name and progress set below are shared by all cases. Only the CoreUpdate row has an
    // update kind, so only it turns them into "core" and "42% complete".
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        g_DeviceType = c.Type;
        g_SerialNumber = c.Serial;
        g_JoystickMode = c.JoystickMode;
        g_LoaderMode = c.Loader;
        g_UpdateKind = c.Update;
        g_UpdateName = "core";
        g_UpdateProgress = 42;
        // The maintenance column is applied through the app-wide flag that makes all features
        // visible.
        theApp.m_AreAllFeaturesVisible = c.Maintenance;
        page.UpdateOverview();

        EXPECT_EQ(TextOf(page, IDC_OVERVIEW_GROUP), QString::fromUtf8(c.Title));
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QString::fromUtf8(c.StateLine));
        EXPECT_EQ(IsShown(page, IDC_SERIAL_NUMBER), bool(c.Visible & SerialShown));
        EXPECT_EQ(IsShown(page, IDC_FIRMWARE_VERSION), bool(c.Visible & FirmwareShown));
        EXPECT_EQ(IsShown(page, IDC_FIRMWARE_LABEL), bool(c.Visible & FirmwareShown));
        for (int id : {IDC_TARGET_LABEL, IDC_TARGET, IDC_MODE_LABEL, IDC_MODE, IDC_BRIGHTNESS, IDC_BRIGHTNESS_SPIN,
                       IDC_STATUS_GROUP, IDC_DEVICE_STATUS, IDC_PAIRED_GROUP, IDC_PAIRED_HOSTS, IDC_RESET,
                       IDC_IMPORT_SETTINGS, IDC_EXPORT_SETTINGS})
            EXPECT_EQ(IsShown(page, id), bool(c.Visible & DetailsShown)) << "control " << id;
        // Never touched by the overview.
        EXPECT_TRUE(IsShown(page, IDC_ABOUT));
        EXPECT_TRUE(IsShown(page, IDC_STATE_LINE));
        // The update link stays hidden in every state listed here.
        EXPECT_TRUE(page.GetDlgItem(IDC_UPDATE_LINK)->GetWidget()->isHidden());
        // One snapshot is saved per state, named after the case, for visual comparison.
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("general-") + QString::fromUtf8(c.Name));

        // Clearing the update kind and refreshing again takes the page out of the update state
        // before the sheet closes.
        g_UpdateKind = UpdateKind::None;
        page.UpdateOverview();
    });
}

// The name generator reuses Name so each instantiated test is named after its state, for example
// States/GeneralPageStateTest/Pv4Ready/…
INSTANTIATE_TEST_SUITE_P(States, GeneralPageStateTest, ::testing::ValuesIn(StateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// During an update the state line is refreshed on its own, roughly every second, without further
// UpdateOverview calls.
TEST_F(GeneralPageTest, TheProgressLineFollowsTheUpdateEverySecondUntilItEnds)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV3;
        g_UpdateKind = UpdateKind::Bluetooth;
        g_UpdateName = "Bluetooth";
        g_UpdateProgress = 5;
        page.UpdateOverview();
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QStringLiteral("Updating Bluetooth firmware... (5% complete)"));
        g_UpdateProgress = 60;
        // A 3000 ms limit leaves slack over the one-second refresh for the change from 5% to 60%
        // to appear.
        EXPECT_TRUE(WaitUntil([&] { return TextOf(page, IDC_STATE_LINE).contains("(60% complete)"); }, 3000));

        g_UpdateKind = UpdateKind::None;
        page.UpdateOverview();
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QStringLiteral("Serial number:"));
        g_UpdateProgress = 70;
        // Progress changes after the update has ended and the wait is longer than one period. The
        // unchanged line proves the periodic refresh stopped along with the update.
        Settle(1200);
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QStringLiteral("Serial number:"));
    });
}

TEST_F(GeneralPageTest, TheCountdownLineCountsToZeroAndStaysThere)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV4;
        g_ImageConfirmPending = true;
        page.UpdateOverview();
        const QString prefix = QStringLiteral("Firmware transfering internally on device, please wait ");
        // The countdown starts at 60 seconds whenever a confirm is pending.
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), prefix + QStringLiteral("60 seconds"));
        // Sixty ticks of timer 1 bring it from 60 to 0, and the 61st tick must not go below zero.
        for (int tick = 0; tick < 61; ++tick)
            page.OnTimer(1);
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), prefix + QStringLiteral("0 seconds"));
        page.OnTimer(1);
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), prefix + QStringLiteral("0 seconds"));
        // Every refresh in this state starts the count again.
        page.UpdateOverview();
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), prefix + QStringLiteral("60 seconds"));
        g_ImageConfirmPending = false;
        page.UpdateOverview();
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QStringLiteral("Serial number:"));
    });
}

// --- The texts

void SetCode(const char* code)
{
    // The buffer is zeroed first so a shorter code leaves no bytes from an earlier case. The copy
    // is capped at the buffer size, so a code that fills it is stored without a terminator.
    std::memset(g_Settings.ConfigurationCode, 0, sizeof g_Settings.ConfigurationCode);
    std::memcpy(g_Settings.ConfigurationCode, code, std::min(std::strlen(code), sizeof g_Settings.ConfigurationCode));
}

class GeneralTextsTest : public GlobalStateTest
{
};

// The owner suffix appears only when the device sets ShowConfigurationOwner; other option bits
// such as SkipBluetoothUpdate do not suppress it. A code with no known owner, like "X9", gets the
// dash but no name in parentheses.
TEST_F(GeneralTextsTest, SerialTextNamesTheConfigurationOwnerOnlyWhenTheDeviceAsks)
{
    struct Case
    {
        uint16_t Options;
        const char* Code;
        const char* Text;
    };
    const Case cases[] = {
        {0, "KPU", "1234"},
        {DeviceOption::ShowConfigurationOwner, "KPU", "1234-KPU (Kestavian)"},
        {DeviceOption::ShowConfigurationOwner, "", "1234-K (Kestavian)"},
        {DeviceOption::ShowConfigurationOwner, "X9", "1234-X9"},
        {DeviceOption::ShowConfigurationOwner, "NBUA", "1234-NBUA (Norvanter)"},
        {DeviceOption::ShowConfigurationOwner | DeviceOption::SkipBluetoothUpdate, "J", "1234-J (Joystick)"},
    };
    g_SerialNumber = "1234";
    for (const Case& c : cases)
    {
        g_DeviceInfo.Options = c.Options;
        SetCode(c.Code);
        EXPECT_EQ(general_page::SerialText(), QString::fromUtf8(c.Text)) << c.Code;
    }
}

// The expected format is "major.minor.patch BT<n> <hub>:<hub version> BT<n>". A zero Bluetooth
// version leaves its slot empty but keeps the separators. The hub part appears only when HubMajor
// is non-zero, and its name is empty for an unnamed HubType. Loader mode prefixes "BL".
TEST_F(GeneralTextsTest, FirmwareTextJoinsTheVersionsOfDeviceAndHub)
{
    struct Case
    {
        bool Loader;
        uint16_t Bluetooth;
        uint8_t HubType;
        uint16_t HubMajor;
        uint16_t HubBluetooth;
        const char* Text;
    };
    const Case cases[] = {
        {false, 12, 2, 1, 3, "1.9.10 BT12 ZTC:1.6.6 BT3"},
        {false, 0, 0, 0, 0, "1.9.10  "},
        {true, 0, 0, 0, 0, "BL1.9.10  "},
        {false, 0, 0, 1, 0, "1.9.10 :1.6.6 "},
        {false, 0, 4, 1, 7, "1.9.10 YV4:1.6.6 BT7"},
        {false, 12, 2, 0, 0, "1.9.10 BT12  "},
    };
    for (const Case& c : cases)
    {
        // The whole info block is reset each iteration so fields set by an earlier case cannot
        // leak into the next.
        g_DeviceInfo = DeviceInfo{};
        g_DeviceInfo.FirmwareMajor = 1;
        g_DeviceInfo.FirmwareMinor = 9;
        g_DeviceInfo.FirmwarePatch = 10;
        g_DeviceInfo.BluetoothVersion = c.Bluetooth;
        g_DeviceInfo.HubType = c.HubType;
        g_DeviceInfo.HubFirmwareMajor = c.HubMajor;
        g_DeviceInfo.HubFirmwareMinor = 6;
        g_DeviceInfo.HubFirmwarePatch = 6;
        g_DeviceInfo.HubBluetoothVersion = c.HubBluetooth;
        g_LoaderMode = c.Loader;
        EXPECT_EQ(general_page::FirmwareText(), QString::fromUtf8(c.Text));
    }
}

// With a configuration name, a "Configuration:" line and a blank line come before the problems. A
// "(customized)" mark is added when the Customized flag is set. Problem lines name the hub by
// HubType, so one mask reads ZTC or YV4. The final case expects an empty text, not "No problems
// detected.", even though its mask is non-zero.
TEST_F(GeneralTextsTest, StatusTextListsTheConfigurationAndEveryProblem)
{
    struct Case
    {
        const char* Configuration;
        bool Customized;
        uint8_t HubType;
        uint32_t Problems;
        const char* Text;
    };
    const Case cases[] = {
        {"KSV Bed USB", true, 2, 0x05,
         "Configuration: KSV Bed USB (customized)\r\n\r\nOstrelan USB disconnected.\r\nZTC disconnected.\r\n"},
        {"KSV Bed USB", false, 4, 0x05,
         "Configuration: KSV Bed USB\r\n\r\nOstrelan USB disconnected.\r\nYV4 disconnected.\r\n"},
        {"", false, 0, 0, "No problems detected."},
        {"Home", false, 0, 0, "Configuration: Home\r\n\r\nNo problems detected."},
        {"", false, 0, 0x3A,
         "Ostrelan bluetooth disconnected.\r\nZTC USB disconnected.\r\nZTC bluetooth disconnected.\r\n"
         "Contact distributor.\r\n"},
        {"", false, 0, 0x40, ""},
    };
    for (const Case& c : cases)
    {
        g_ConfigurationName = c.Configuration;
        g_Settings.Flags = c.Customized ? SettingsFlag::Customized : 0;
        g_DeviceInfo.HubType = c.HubType;
        EXPECT_EQ(general_page::StatusText(c.Problems), QString::fromUtf8(c.Text)) << c.Problems;
    }
}

TEST_F(GeneralTextsTest, OverviewTitlesAndShortNamesByDeviceType)
{
    const char* titles[] = {"Ostrelan device overview", "Pelvoro 3 overview", "Zentrovac overview",
                            "Pelvoro 4 overview", "Yovenda 4 overview", "Ostrelan device overview"};
    const char* names[] = {"", "PV3", "ZTC", "PV4", "YV4", ""};
    // Types 0 and 5 both fall back to the generic title and an empty short name; 1 to 4 have their
    // own.
    for (int type = 0; type <= 5; ++type)
    {
        EXPECT_EQ(general_page::OverviewTitle(type), QString::fromUtf8(titles[type]));
        EXPECT_EQ(general_page::ShortDeviceName(type), QString::fromUtf8(names[type]));
    }
}

// --- Live reports

TEST_F(GeneralPageTest, LiveReportsShowTargetModeAndStatus)
{
    // The emulated device is added before the sheet opens, so the page finds it when it starts.
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        // Waits until the page has put the device into the General live mode, so the fields
        // emitted next are reported in that mode.
        ASSERT_TRUE(WaitUntil([&] { return device->LiveMode() == uint8_t(LiveMode::General); }));
        emulator::LiveFields fields;
        fields.Target = 101;  // USB
        fields.Mode = 2;
        fields.Problems = LiveProblem::UsbDisconnected;
        ASSERT_TRUE(device->EmitLive(fields));
        // Mode 2 is shown as "Mouse 2". Waiting on the mode text ensures the whole report was
        // handled before target and status are read.
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page, IDC_MODE) == "Mouse 2"; }));
        EXPECT_EQ(TextOf(page, IDC_TARGET), QStringLiteral("USB"));
        EXPECT_TRUE(TextOf(page, IDC_DEVICE_STATUS).endsWith(QStringLiteral("Ostrelan USB disconnected.\r\n")));
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("general-live"));

        // A mode without a name shows nothing.
        fields.Mode = 4;
        ASSERT_TRUE(device->EmitLive(fields));
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page, IDC_MODE).isEmpty(); }));
    });
}

TEST_F(GeneralPageTest, ABatchWithOnlyTheEndMarkerChangesNothing)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        // The texts are preset so that any overwrite by the end-marker batch would be visible.
        page.m_TargetText.SetWindowText(QStringLiteral("USB"));
        page.m_StatusEdit.SetWindowText(QStringLiteral("No problems detected."));
        {
            std::lock_guard lock(g_DeviceLock);
            // A default-constructed report is pushed under the device lock as the batch's only
            // entry and acts as its end marker.
            g_LiveReports.push_back(LiveReport{});
        }
        // The handler returns 0 and leaves both preset texts untouched.
        EXPECT_EQ(page.OnDeviceInput(0, 0), 0);
        EXPECT_EQ(TextOf(page, IDC_TARGET), QStringLiteral("USB"));
        EXPECT_EQ(TextOf(page, IDC_DEVICE_STATUS), QStringLiteral("No problems detected."));
    });
}

TEST_F(GeneralPageTest, AnIdentityChangeThatCannotBeReadIsLeftToTheDevicesNextEvent)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        // No device: reading the identity block fails.
        LiveReport report{};
        // The report carries a target together with a changed-identity flag. With no device
        // connected, re-reading the identity fails.
        report.Command = CmdLiveData;
        report.Length = 20;
        report.Target = 101;
        report.InfoChanged = 1;
        {
            std::lock_guard lock(g_DeviceLock);
            g_LiveReports.push_back(report);
        }
        EXPECT_NO_THROW(page.OnDeviceInput(0, 0));
        // The target from the same report is still applied even though the identity read failed.
        EXPECT_EQ(TextOf(page, IDC_TARGET), QStringLiteral("USB"));
    });
    // Counted after the sheet has closed: the sheet's own prompt is the only one recorded, so the
    // failed read raised no message box.
    EXPECT_EQ(m_Prompts.Prompts().size(), 1u);  // the sheet alone: no error box
}

TEST_F(GeneralPageTest, PairedHostsAreListedBySlotAndTheHubNamesUnpairBt)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV3;
        g_DeviceInfo.HubType = uint8_t(DeviceType::ZTC);
        {
            std::lock_guard lock(g_DeviceLock);
            // Hosts are given out of slot order and under the device lock, as the device side
            // would supply them.
            g_PairedHosts = {{2, "Tablet"}, {0, "Laptop"}};
        }
        page.UpdateOverview();
        page.OnPairedDevicesChanged(0, 0);
        ASSERT_EQ(page.m_PairedHostList.GetCount(), 2);
        // The list is sorted by slot and each label shows the slot plus one, so slot 0 becomes
        // "1." and slot 2 becomes "3.".
        EXPECT_EQ(page.m_PairedHostList.GetText(0), QStringLiteral("1. Laptop"));
        EXPECT_EQ(page.m_PairedHostList.GetText(1), QStringLiteral("3. Tablet"));
        // The item data keeps the raw slot, not the displayed number.
        EXPECT_EQ(page.m_PairedHostList.GetItemData(1), 2u);
        EXPECT_FALSE(page.GetDlgItem(IDC_UNPAIR)->IsWindowEnabled());
        // The Unpair-all button is labelled with the hub's short name, here ZTC.
        EXPECT_EQ(TextOf(page, IDC_UNPAIR_ALL), QStringLiteral("ZTC Unpair BT"));
        EXPECT_TRUE(page.GetDlgItem(IDC_UNPAIR_ALL)->IsWindowEnabled());

        // A hub type without a name disables the button and leaves its text.
        g_DeviceInfo.HubType = 0;
        page.UpdateOverview();
        // With HubType 0 the button is disabled, but its earlier ZTC label stays.
        EXPECT_FALSE(page.GetDlgItem(IDC_UNPAIR_ALL)->IsWindowEnabled());
        EXPECT_EQ(TextOf(page, IDC_UNPAIR_ALL), QStringLiteral("ZTC Unpair BT"));

        // Without a device the list is emptied.
        g_SerialNumber.clear();
        page.UpdateOverview();
        // An empty serial counts as no device, and the refresh empties the paired list.
        EXPECT_EQ(page.m_PairedHostList.GetCount(), 0);
        // The shared host list is cleared under the lock so later tests start without these
        // entries.
        std::lock_guard lock(g_DeviceLock);
        g_PairedHosts.clear();
    });
}

}  // namespace
