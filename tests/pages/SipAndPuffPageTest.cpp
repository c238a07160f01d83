// The Sip & Puff page in the real sheet against the emulated joystick: its rows of the exchange with the settings,
// its checks and their messages, the modified rule while values are loaded, its live data and Apply to the device.
#include "app/AppPropertySheet.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "device/ReadDevice.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "pages/SipAndPuffPage.h"
#include "platform/ui/DataExchange.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <QLabel>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using apptest::SheetTest;
using emulator::DeviceModel;

namespace
{

// These are the colour values the LED indicators are compared against, and Off is an unlit LED.
// The combined colours in the LED cases are bitwise ORs of these values.
constexpr uint32_t Blue = 0xff2c6ebb;
constexpr uint32_t Red = 0xffc64e47;
constexpr uint32_t Green = 0xff4bbb4c;
constexpr uint32_t Off = 0xffd3d3d3;

// Returns false both when the sheet has no Apply button and when it is disabled.
bool ApplyEnabled(CAppPropertySheet& sheet)
{
    CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
    return apply && apply->IsWindowEnabled();
}

// Builds one live-data report. The 64-bit LED mask is packed into six bytes, low byte first: bit n
// goes to Leds[n / 8], bit n % 8. For example, bit 40 gives Leds[5] = 0x01. Bits above 47 are
// dropped.
LiveReport Live(uint16_t gesture, uint64_t leds = 0, int8_t pressure = 0, uint8_t target = 101, uint8_t mode = 1)
{
    LiveReport report{};
    report.ReportId = 1;
    report.Command = CmdLiveData;
    report.Length = 20;
    report.Target = target;
    report.Mode = mode;
    report.Gesture = gesture;
    report.Pressure = pressure;
    for (int i = 0; i < 6; ++i)
        report.Leds[i] = uint8_t(leds >> (8 * i));
    return report;
}

// Returns a value-initialised report with every field zero. The end-marker test shows how the page
// treats it at the end of a batch.
LiveReport EndMarker()
{
    return LiveReport{};
}

// Bit(40) sets the bit that Live packs into the lowest bit of Leds[5].
constexpr uint64_t Bit(int n)
{
    return uint64_t(1) << n;
}

// A gesture value that names no row of the gesture table: what the device reports while none was recognised.
uint16_t NoGesture()
{
    // Counts down from 0xFFFF to the first value FindGestureBySlot does not find. If 0xFFFF names
    // no row, it is returned at once.
    uint16_t value = 0xFFFF;
    while (FindGestureBySlot(value))
        --value;
    return value;
}

class SipAndPuffTest : public SheetTest
{
protected:
    // Runs the sheet with an emulated joystick and the Sip & Puff page active.
    void RunPage(const std::function<void(CAppPropertySheet&, CSipAndPuffPage&)>& body,
                 DeviceModel model = DeviceModel::PV3, const std::function<void(DeviceSettings&)>& change = {})
    {
        // Keeps the first 4 bytes of the emulated device's block and overwrites the rest with the
        // model's default row. PV4 uses row 1, and every other model uses row 0.
        m_Device = AddDevice(model);
        // The device as it leaves the factory: the model's default block, no actions.
        emulator::SettingsStore store = m_Device->GetSettings();
        const uint8_t* defaults = g_SettingsDefaults[model == DeviceModel::PV4 ? 1 : 0];
        std::copy(defaults + 4, defaults + DeviceSettings::BlockSize, store.Block.begin() + 4);
        // The change runs on a DeviceSettings copy of the block, so a case edits named fields. The
        // result is copied back byte for byte.
        if (change)
        {
            DeviceSettings settings;
            std::copy(store.Block.begin(), store.Block.end(), settings.Block().begin());
            change(settings);
            std::copy(settings.Block().begin(), settings.Block().end(), store.Block.begin());
        }
        // The settings are set before the sheet runs, so the sheet's first read of the device sees
        // them.
        m_Device->SetSettings(store);
        RunSheet([&](CAppPropertySheet& sheet) {
            // The page is in the sheet only once the device is known. After activating it, Settle
            // lets activation's work finish before the body runs.
            ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&sheet.m_SipAndPuffPage) >= 0; }));
            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
            Settle();
            body(sheet, sheet.m_SipAndPuffPage);
        });
    }

    // Queues the batch and lets the page take it, as the live stream announces it.
    static void Deliver(CSipAndPuffPage& page, const std::vector<LiveReport>& batch)
    {
        {
            // The batch replaces g_LiveReports under g_DeviceLock, the same lock the page's reader
            // takes. SendMessage returns only after the page has handled WM_DEVICEINPUT, so the
            // checks that follow see the result.
            std::lock_guard lock(g_DeviceLock);
            g_LiveReports = batch;
        }
        page.SendMessage(WM_DEVICEINPUT);
    }

    // Sets the text directly. As the modified-rule test shows, this alone turns Apply on.
    static void SetText(CWnd& page, int id, const QString& text) { page.GetDlgItem(id)->SetWindowText(text); }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

// --- The page's rows of the exchange with the settings

struct LoadCase
{
    // Name is what PrintTo and the instance name use.
    const char* Name;
    // Writes the case's value into the settings record before the page is loaded.
    std::function<void(DeviceSettings&)> Set;
    int Id;
    // Shown is the exact text the control must hold after the load.
    const char* Shown;
};

// gtest prints a failing parameter with this overload. Only the name is printed, because the
// struct holds a std::function.
void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Times are stored in milliseconds and shown in seconds without trailing zeros: 1500 gives "1.5",
// 300 gives "0.3", 1234 gives "1.234". A help gesture time of 0 shows "1", the second offered when
// the box is ticked again.
const LoadCase LoadCases[] = {
    {"PuffHigh", [](DeviceSettings& s) { s.PuffHighPressure = 61; }, IDC_PUFF_HIGH_PRESSURE, "61"},
    {"PuffLow", [](DeviceSettings& s) { s.PuffLowPressure = 17; }, IDC_PUFF_LOW_PRESSURE, "17"},
    {"Deadband", [](DeviceSettings& s) { s.ModeSelectDeadband = 4; }, IDC_MODE_SELECT_DEADBAND, "4"},
    {"SipLow", [](DeviceSettings& s) { s.SipLowPressure = 19; }, IDC_SIP_LOW_PRESSURE, "19"},
    {"SipHigh", [](DeviceSettings& s) { s.SipHighPressure = 70; }, IDC_SIP_HIGH_PRESSURE, "70"},
    {"CrossRateFullByte", [](DeviceSettings& s) { s.CrossRate = 255; }, IDC_CROSS_RATE, "255"},
    {"IncompleteTime", [](DeviceSettings& s) { s.IncompleteTime = 1500; }, IDC_INCOMPLETE_TIME, "1.5"},
    {"ResetTimeShortestForm", [](DeviceSettings& s) { s.ResetTime = 300; }, IDC_SIPANDPUFF_RESET_TIME, "0.3"},
    {"ScrollHoldTimeMilliseconds", [](DeviceSettings& s) { s.ScrollHoldTime = 1234; }, IDC_SCROLL_HOLD_TIME,
     "1.234"},
    {"ScrollRate", [](DeviceSettings& s) { s.ScrollRate = 9; }, IDC_SCROLL_RATE, "9"},
    {"HelpGestureTime", [](DeviceSettings& s) { s.HelpGestureTime = 2500; }, IDC_HELP_GESTURE_TIME, "2.5"},
    {"HelpGestureOffShowsOneSecond", [](DeviceSettings& s) { s.HelpGestureTime = 0; }, IDC_HELP_GESTURE_TIME, "1"},
};

class SipAndPuffLoadTest : public SipAndPuffTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(SipAndPuffLoadTest, ShowsTheSettingsFieldInItsControl)
{
    const LoadCase& c = GetParam();
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        // The settings are changed after the page is already shown. SettingsToPages fills the
        // members, and UpdateData(FALSE) pushes them into the controls.
        c.Set(g_Settings);
        sheet.SettingsToPages();
        page.UpdateData(FALSE);
        EXPECT_EQ(TextOf(page, c.Id), QString::fromUtf8(c.Shown));
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, SipAndPuffLoadTest, ::testing::ValuesIn(LoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.Name); });

struct SaveCase
{
    const char* Name;
    int Id;
    const char* Typed;
    // Reads the stored field as an int so that every case compares alike.
    std::function<int(const DeviceSettings&)> Field;
    int Stored;
};

void PrintTo(const SaveCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Seconds are typed and milliseconds stored, truncated rather than rounded. "1.0049" stores 1004,
// not 1005, while "1.005" stores exactly 1005. "60" is the longest time and stores 60000, and
// "0.1" stores 100.
const SaveCase SaveCases[] = {
    {"PuffHigh", IDC_PUFF_HIGH_PRESSURE, "80", [](const DeviceSettings& s) { return int(s.PuffHighPressure); }, 80},
    {"PuffLow", IDC_PUFF_LOW_PRESSURE, "21", [](const DeviceSettings& s) { return int(s.PuffLowPressure); }, 21},
    {"Deadband", IDC_MODE_SELECT_DEADBAND, "0", [](const DeviceSettings& s) { return int(s.ModeSelectDeadband); }, 0},
    {"SipLow", IDC_SIP_LOW_PRESSURE, "22", [](const DeviceSettings& s) { return int(s.SipLowPressure); }, 22},
    {"SipHigh", IDC_SIP_HIGH_PRESSURE, "100", [](const DeviceSettings& s) { return int(s.SipHighPressure); }, 100},
    {"CrossRate", IDC_CROSS_RATE, "254", [](const DeviceSettings& s) { return int(s.CrossRate); }, 254},
    {"ScrollRate", IDC_SCROLL_RATE, "7", [](const DeviceSettings& s) { return int(s.ScrollRate); }, 7},
    {"IncompleteTimeTruncated", IDC_INCOMPLETE_TIME, "1.0049",
     [](const DeviceSettings& s) { return int(s.IncompleteTime); }, 1004},
    {"IncompleteTimeAsWritten", IDC_INCOMPLETE_TIME, "1.005",
     [](const DeviceSettings& s) { return int(s.IncompleteTime); }, 1005},
    {"ResetTimeHundredths", IDC_SIPANDPUFF_RESET_TIME, "0.57", [](const DeviceSettings& s) { return int(s.ResetTime); },
     570},
    {"ScrollHoldTimeLongest", IDC_SCROLL_HOLD_TIME, "60", [](const DeviceSettings& s) { return int(s.ScrollHoldTime); },
     60000},
    {"HelpGestureTime", IDC_HELP_GESTURE_TIME, "0.1", [](const DeviceSettings& s) { return int(s.HelpGestureTime); },
     100},
};

class SipAndPuffSaveTest : public SipAndPuffTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(SipAndPuffSaveTest, StoresTheTypedValueInItsSettingsField)
{
    const SaveCase& c = GetParam();
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        // Values that pass the cross checks, whichever field the case types.
        SetText(page, IDC_PUFF_HIGH_PRESSURE, "50");
        SetText(page, IDC_PUFF_LOW_PRESSURE, "20");
        SetText(page, IDC_MODE_SELECT_DEADBAND, "5");
        SetText(page, IDC_SIP_LOW_PRESSURE, "20");
        SetText(page, IDC_SIP_HIGH_PRESSURE, "50");
        // The box is ticked so the help gesture time is in force, and the HelpGestureTime case is
        // stored rather than replaced by 0.
        page.CheckDlgButton(IDC_HELP_GESTURE, BST_CHECKED);
        SetText(page, c.Id, QString::fromUtf8(c.Typed));
        // UpdateData(TRUE) runs the page's checks, and PagesToSettings then copies the members
        // into g_Settings.
        ASSERT_TRUE(page.UpdateData(TRUE));
        sheet.PagesToSettings();
        EXPECT_EQ(c.Field(g_Settings), c.Stored);
        EXPECT_TRUE(m_Prompts.Prompts().size() == 1) << "no message but the sheet's own run";
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, SipAndPuffSaveTest, ::testing::ValuesIn(SaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.Name); });

TEST_F(SipAndPuffTest, TheHelpGestureBoxStandsForAStoredZero)
{
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        g_Settings.HelpGestureTime = 0;
        sheet.SettingsToPages();
        page.UpdateData(FALSE);
        // A stored 0 shows the box cleared, with its time edit and unit label disabled.
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_HELP_GESTURE), UINT(BST_UNCHECKED));
        EXPECT_FALSE(page.GetDlgItem(IDC_HELP_GESTURE_TIME)->IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_HELP_GESTURE_UNIT)->IsWindowEnabled());

        // Ticking the box offers the shown second, which is then stored.
        static_cast<CButton*>(page.GetDlgItem(IDC_HELP_GESTURE))->Click();
        EXPECT_TRUE(page.GetDlgItem(IDC_HELP_GESTURE_TIME)->IsWindowEnabled());
        EXPECT_TRUE(page.GetDlgItem(IDC_HELP_GESTURE_UNIT)->IsWindowEnabled());
        ASSERT_TRUE(page.UpdateData(TRUE));
        sheet.PagesToSettings();
        // The second shown while the box was cleared is stored as 1000 ms.
        EXPECT_EQ(g_Settings.HelpGestureTime, 1000);

        // Clearing it stores 0, whatever the edit holds.
        static_cast<CButton*>(page.GetDlgItem(IDC_HELP_GESTURE))->Click();
        SetText(page, IDC_HELP_GESTURE_TIME, "2.5");
        ASSERT_TRUE(page.UpdateData(TRUE));
        sheet.PagesToSettings();
        EXPECT_EQ(g_Settings.HelpGestureTime, 0);
    });
}

// --- Checks and their messages

struct CrossCheckCase
{
    const char* Name;
    int PuffHigh;
    int PuffLow;
    int Deadband;
    int SipLow;
    int SipHigh;
    // Message points at the page's message that the leave must show.
    const QString* Message;  // null: the values pass
};

void PrintTo(const CrossCheckCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The deadband must be below both lows: 20 equal to a low of 20 fails, and 19 passes. Each high
// must be at least 3 above its low: 22 over 20 fails, 23 passes. When both rules fail, the
// deadband text is shown.
const CrossCheckCase CrossCheckCases[] = {
    {"DeadbandEqualsPuffLow", 50, 20, 20, 30, 60, &sip_and_puff_page::DeadbandOverlapMessage},
    {"DeadbandEqualsSipLow", 50, 30, 20, 20, 60, &sip_and_puff_page::DeadbandOverlapMessage},
    {"DeadbandAboveALow", 50, 20, 25, 30, 60, &sip_and_puff_page::DeadbandOverlapMessage},
    {"DeadbandOneBelowBothLows", 50, 20, 19, 20, 60, nullptr},
    {"PuffHighTwoAboveLow", 22, 20, 5, 20, 60, &sip_and_puff_page::HighPressureMessage},
    {"SipHighTwoAboveLow", 60, 20, 5, 20, 22, &sip_and_puff_page::HighPressureMessage},
    {"SipHighBelowLow", 60, 20, 5, 20, 10, &sip_and_puff_page::HighPressureMessage},
    {"BothHighsThreeAboveLows", 23, 20, 5, 20, 23, nullptr},
    {"BothRulesFailShowsTheDeadbandText", 21, 20, 20, 20, 21, &sip_and_puff_page::DeadbandOverlapMessage},
};

// Pressures the device holds that fail the checks (its own checks pass them) do not keep the page or change on
// Apply; once the user changes one, the checks apply.
TEST_F(SipAndPuffTest, StoredPressuresFailingTheChecksAreKeptUntilEdited)
{
    // The device holds a deadband of 20, equal to the puff low. Leaving the page unedited must
    // pass, and Apply after editing only the scroll rate must write the other fields unchanged.
    RunPage(
        [&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
            // Leaving and coming back without an edit must not be blocked by the stored values.
            EXPECT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
            EXPECT_TRUE(sheet.SetActivePage(&page));
            SetText(page, IDC_SCROLL_RATE, "9");
            EXPECT_TRUE(sheet.ApplySettings());
            // The device's block is copied into a record so the written fields can be read by
            // name.
            const emulator::SettingsStore store = m_Device->GetSettings();
            DeviceSettings written;
            std::copy(store.Block.begin(), store.Block.end(), written.Block().begin());
            EXPECT_EQ(written.ModeSelectDeadband, 20);
            EXPECT_EQ(written.PuffLowPressure, 20);
            EXPECT_EQ(written.ScrollRate, 9);

            // Editing a pressure brings the checks back, so the stored deadband now keeps the
            // page.
            SetText(page, IDC_SIP_HIGH_PRESSURE, "61");
            m_Prompts.ThenReturn(IDOK);
            EXPECT_FALSE(sheet.SetActivePage(&sheet.m_GeneralPage));
            EXPECT_EQ(sheet.GetActivePage(), &page);
        },
        DeviceModel::PV3,
        [](DeviceSettings& s) {
            s.PuffHighPressure = 50;
            s.PuffLowPressure = 20;
            s.ModeSelectDeadband = 20;
            s.SipLowPressure = 30;
            s.SipHighPressure = 60;
        });
    // The whole run shows one box, from the edited pressures, so the unedited leave and the Apply
    // showed none.
    EXPECT_EQ(MessageBoxTexts(), QStringList{sip_and_puff_page::DeadbandOverlapMessage});
}

class SipAndPuffCrossCheckTest : public SipAndPuffTest, public ::testing::WithParamInterface<CrossCheckCase>
{
};

TEST_P(SipAndPuffCrossCheckTest, WarnsWithTheFirstFailingRuleAndKeepsThePage)
{
    const CrossCheckCase& c = GetParam();
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        SetText(page, IDC_PUFF_HIGH_PRESSURE, QString::number(c.PuffHigh));
        SetText(page, IDC_PUFF_LOW_PRESSURE, QString::number(c.PuffLow));
        SetText(page, IDC_MODE_SELECT_DEADBAND, QString::number(c.Deadband));
        SetText(page, IDC_SIP_LOW_PRESSURE, QString::number(c.SipLow));
        SetText(page, IDC_SIP_HIGH_PRESSURE, QString::number(c.SipHigh));
        // The count is taken before leaving, since the sheet's run may already have shown prompts.
        const std::size_t before = m_Prompts.Prompts().size();
        if (c.Message)
            m_Prompts.ThenReturn(IDOK);

        const BOOL left = sheet.SetActivePage(&sheet.m_GeneralPage);

        if (!c.Message)
        {
            EXPECT_TRUE(left);
            EXPECT_EQ(sheet.GetActivePage(), &sheet.m_GeneralPage);
            EXPECT_EQ(m_Prompts.Prompts().size(), before);
            return;
        }
        EXPECT_FALSE(left);
        EXPECT_EQ(sheet.GetActivePage(), &page);
        ASSERT_EQ(m_Prompts.Prompts().size(), before + 1);
        const auto& box = m_Prompts.Prompts().back();
        EXPECT_EQ(box.Text, *c.Message);
        // The warning carries the application caption and an OK button with a warning icon.
        EXPECT_EQ(box.Caption, QStringLiteral("Ostrelan"));
        EXPECT_EQ(box.Type, UINT(MB_OK | MB_ICONWARNING));
        // Every member was stored before the check failed.
        EXPECT_EQ(page.m_PuffHighPressure, c.PuffHigh);
        EXPECT_EQ(page.m_SipHighPressure, c.SipHigh);
        // The focus goes to the scroll rate edit, the last one exchanged, not to the pressure edit
        // that failed.
        CWnd* focus = CWnd::GetFocus();
        EXPECT_TRUE(focus && focus->GetDlgCtrlID() == IDC_SCROLL_RATE) << "the last exchanged edit takes the focus";
    });
}

INSTANTIATE_TEST_SUITE_P(Rules, SipAndPuffCrossCheckTest, ::testing::ValuesIn(CrossCheckCases),
                         [](const ::testing::TestParamInfo<CrossCheckCase>& info) {
                             return std::string(info.param.Name);
                         });

struct RangeCase
{
    const char* Name;
    int Id;
    const char* Typed;
    bool HelpChecked;
    // Message is the expected warning text.
    const char* Message;  // null: passes
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The upper bounds are 100 for pressures and the scroll rate, 255 for the cross rate, and 60
// seconds for times. A ticked help gesture needs at least 0.1 seconds.
const RangeCase RangeCases[] = {
    {"PressureAbove100", IDC_PUFF_HIGH_PRESSURE, "101", true, "Please enter an integer between 0 and 100."},
    {"CrossRateAbove255", IDC_CROSS_RATE, "256", true, "Please enter an integer between 0 and 255."},
    {"ScrollRateAbove100", IDC_SCROLL_RATE, "101", true, "Please enter an integer between 0 and 100."},
    {"IncompleteTimeAbove60", IDC_INCOMPLETE_TIME, "60.5", true, "Please enter a number between 0 and 60."},
    {"ResetTimeNotANumber", IDC_SIPANDPUFF_RESET_TIME, "soon", true, "Please enter a number."},
    {"HelpGestureZeroWhileTicked", IDC_HELP_GESTURE_TIME, "0", true, "Please enter a number between 0.1 and 60."},
    // The time of a help gesture that is off is not in force and cannot be edited: it blocks nothing.
    {"HelpGestureZeroWhileCleared", IDC_HELP_GESTURE_TIME, "0", false, nullptr},
    {"HelpGestureTextWhileCleared", IDC_HELP_GESTURE_TIME, "off", false, nullptr},
};

class SipAndPuffRangeTest : public SipAndPuffTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(SipAndPuffRangeTest, LeavingThePageChecksOnlyWhatIsInForce)
{
    const RangeCase& c = GetParam();
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        SetText(page, IDC_PUFF_HIGH_PRESSURE, "50");
        SetText(page, IDC_PUFF_LOW_PRESSURE, "20");
        SetText(page, IDC_MODE_SELECT_DEADBAND, "5");
        SetText(page, IDC_SIP_LOW_PRESSURE, "20");
        SetText(page, IDC_SIP_HIGH_PRESSURE, "50");
        // The box is clicked only when its state differs from the case's, because Click toggles
        // it.
        if ((page.IsDlgButtonChecked(IDC_HELP_GESTURE) == BST_CHECKED) != c.HelpChecked)
            static_cast<CButton*>(page.GetDlgItem(IDC_HELP_GESTURE))->Click();
        SetText(page, c.Id, QString::fromUtf8(c.Typed));
        const std::size_t before = m_Prompts.Prompts().size();
        if (c.Message)
            m_Prompts.ThenReturn(IDOK);

        const BOOL left = sheet.SetActivePage(&sheet.m_GeneralPage);

        if (!c.Message)
        {
            EXPECT_TRUE(left);
            EXPECT_EQ(m_Prompts.Prompts().size(), before);
            // Every passing case has the box cleared, so the stored help time must be 0 whatever
            // the edit holds.
            sheet.PagesToSettings();
            EXPECT_EQ(g_Settings.HelpGestureTime, 0);
            return;
        }
        EXPECT_FALSE(left);
        ASSERT_EQ(m_Prompts.Prompts().size(), before + 1);
        EXPECT_EQ(m_Prompts.Prompts().back().Text, QString::fromUtf8(c.Message));
        CWnd* focus = CWnd::GetFocus();
        // A range failure, unlike a cross check, puts the focus on the edit that failed.
        EXPECT_TRUE(focus && focus->GetDlgCtrlID() == c.Id);
    });
}

INSTANTIATE_TEST_SUITE_P(Fields, SipAndPuffRangeTest, ::testing::ValuesIn(RangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.Name); });

// --- The modified rule

TEST_F(SipAndPuffTest, LoadingValuesLeavesApplyOffWhileTheUsersEditsTurnItOn)
{
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        // ClearModified turns Apply off, and the check confirms it before the load.
        sheet.ClearModified();
        ASSERT_FALSE(ApplyEnabled(sheet));
        // Every edit of the page gets a new value from the record, on the page shown and through a rebuild.
        g_Settings.PuffHighPressure = 77;
        g_Settings.PuffLowPressure = 31;
        g_Settings.ModeSelectDeadband = 9;
        g_Settings.SipLowPressure = 33;
        g_Settings.SipHighPressure = 79;
        g_Settings.CrossRate = 123;
        g_Settings.IncompleteTime = 4321;
        g_Settings.ResetTime = 555;
        g_Settings.ScrollHoldTime = 666;
        g_Settings.ScrollRate = 44;
        g_Settings.HelpGestureTime = 7700;
        // RebuildPages loads every field into a page that is already shown. Apply must stay off,
        // and 4321 ms must show as "4.321".
        sheet.RebuildPages();
        Settle();
        EXPECT_EQ(TextOf(page, IDC_INCOMPLETE_TIME), QStringLiteral("4.321"));
        EXPECT_FALSE(ApplyEnabled(sheet));

        // One edit by the user is enough to turn Apply on.
        SetText(page, IDC_SCROLL_RATE, "45");
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
}

// --- Live data

TEST_F(SipAndPuffTest, ActivationStartsTheSipAndPuffStreamWithTheHandshakeAndAFreshTrace)
{
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        {
            // g_LiveParams is read under the same lock the stream uses. It must name the
            // sip-and-puff mode, this page's window and a request for ready notification.
            std::lock_guard lock(g_DeviceLock);
            EXPECT_EQ(g_LiveParams.Mode, LiveMode::SipAndPuff);
            EXPECT_EQ(g_LiveParams.Window, page.GetSafeHwnd());
            EXPECT_TRUE(g_LiveParams.NotifyWhenReady);
        }
        EXPECT_EQ(m_Device->LiveMode(), uint8_t(LiveMode::SipAndPuff));

        // Leaving and coming back must clear the two traced samples.
        Deliver(page, {Live(NoGesture(), 0, 10), Live(NoGesture(), 0, 20)});
        ASSERT_EQ(page.m_PressureGraph.m_Samples.size(), 2u);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        ASSERT_TRUE(sheet.SetActivePage(&page));
        EXPECT_TRUE(page.m_PressureGraph.m_Samples.empty());
    });
}

TEST_F(SipAndPuffTest, FiveQueuedReportsDrawOnlyTheLastButTraceEverySample)
{
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        g_Settings.Actions[g_Gestures[4].Slot] = "[Keyboard A]";
        std::vector<LiveReport> batch;
        for (int i = 0; i < 5; ++i)
            batch.push_back(Live(uint16_t(g_Gestures[i].Slot), Bit(i), int8_t(10 * (i + 1)), 101, 1));
        // The last report differs in target, mode and LEDs, so showing any earlier report's values
        // would fail.
        batch.back().Target = 102;
        batch.back().Mode = 5;
        std::memset(batch.back().Leds, 0, sizeof batch.back().Leds);
        batch.back().Leds[5] = 0x01;  // bit 40: the top left LED's blue

        Deliver(page, batch);

        // Had each report been drawn, the line would name the fourth gesture as the previous one.
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_GESTURE), QString::fromUtf8(g_Gestures[4].Name) + " ");
        // The target 102 and mode 5 of the last report show as "USB Aux" and "Scroll". The LEDs
        // lit only by earlier reports (bits 0 to 3) must be off.
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_ACTION), QStringLiteral("[Keyboard A] "));
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_TARGET), QStringLiteral("USB Aux"));
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_MODE), QStringLiteral("Scroll"));
        EXPECT_EQ(page.m_TopLeftLed.m_Color, Blue);
        EXPECT_EQ(page.m_TopRightLed.m_Color, Off);
        // Every pressure in the batch is traced in order, though only the last report is drawn.
        EXPECT_EQ(std::vector<int8_t>(page.m_PressureGraph.m_Samples.begin(), page.m_PressureGraph.m_Samples.end()),
                  (std::vector<int8_t>{10, 20, 30, 40, 50}));
        std::lock_guard lock(g_DeviceLock);
        // The page empties the queue when it takes the batch.
        EXPECT_TRUE(g_LiveReports.empty());
    });
}

TEST_F(SipAndPuffTest, AnEmptyBatchOnlySetsTheReadyFlag)
{
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        Deliver(page, {Live(uint16_t(g_Gestures[0].Slot), Bit(0), 33)});
        const QString gesture = TextOf(page, IDC_SIPANDPUFF_GESTURE);
        const QString target = TextOf(page, IDC_SIPANDPUFF_TARGET);
        const std::size_t samples = page.m_PressureGraph.m_Samples.size();
        // The flag is cleared so the check below shows that the empty batch set it again.
        g_LiveConsumerReady = false;

        Deliver(page, {});

        EXPECT_TRUE(g_LiveConsumerReady);
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_GESTURE), gesture);
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_TARGET), target);
        // Bit 0 of the first report made the top right LED green, and the empty batch must not
        // change that.
        EXPECT_EQ(page.m_TopRightLed.m_Color, Green);
        EXPECT_EQ(page.m_PressureGraph.m_Samples.size(), samples);
    });
}

TEST_F(SipAndPuffTest, ABatchEndingWithTheEndMarkerUpdatesOnlyTargetModeAndTrace)
{
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        Deliver(page, {Live(uint16_t(g_Gestures[0].Slot), Bit(0), 5, 101, 1)});
        const QString gesture = TextOf(page, IDC_SIPANDPUFF_GESTURE);

        // A batch ending with the marker updates target (151, "TV"), mode (3, "Joystick") and the
        // trace. Bit 1 alone would turn the top right LED red, so it staying green shows the LEDs
        // kept the earlier report.
        Deliver(page, {Live(uint16_t(g_Gestures[1].Slot), Bit(1), 6, 151, 3), EndMarker()});

        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_TARGET), QStringLiteral("TV"));
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_MODE), QStringLiteral("Joystick"));
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_GESTURE), gesture);
        EXPECT_EQ(page.m_TopRightLed.m_Color, Green);
        EXPECT_EQ(page.m_PressureGraph.m_Samples.size(), 2u);

        // Values that name nothing give empty texts.
        Deliver(page, {Live(NoGesture(), 0, 0, 200, 4)});
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_TARGET), QString());
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_MODE), QString());
    });
}

struct LedCase
{
    const char* Name;
    uint64_t Bits;
    uint32_t TopLeft;
    uint32_t TopRight;
    uint32_t BottomLeft;
    uint32_t BottomRight;
};

void PrintTo(const LedCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The bit layout is: top left 40, 39, 38; top right 2, 1, 0; bottom left 34, 33, 32; bottom right
// 37, 36, 35, each in the order blue, red, green. Bit 46 is the inhibit bit and lights no LED.
const LedCase LedCases[] = {
    {"AllClearIsLightGrey", 0, Off, Off, Off, Off},
    {"TopLeftBlue", Bit(40), Blue, Off, Off, Off},
    {"TopLeftRed", Bit(39), Red, Off, Off, Off},
    {"TopLeftGreen", Bit(38), Green, Off, Off, Off},
    {"TopRightBlue", Bit(2), Off, Blue, Off, Off},
    {"TopRightRedAndGreenCombine", Bit(1) | Bit(0), Off, Red | Green, Off, Off},
    {"BottomLeftAllThree", Bit(34) | Bit(33) | Bit(32), Off, Off, Blue | Red | Green, Off},
    {"BottomRightBlueAndRed", Bit(37) | Bit(36), Off, Off, Off, Blue | Red},
    {"BottomRightGreen", Bit(35), Off, Off, Off, Green},
    {"InhibitBitLightsNoLed", Bit(46), Off, Off, Off, Off},
};

class SipAndPuffLedTest : public SipAndPuffTest, public ::testing::WithParamInterface<LedCase>
{
};

TEST_P(SipAndPuffLedTest, TheLastReportsBitsColourTheFourLeds)
{
    const LedCase& c = GetParam();
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        // From a state where every LED is lit, so that each case has to change them.
        Deliver(page, {Live(NoGesture(), Bit(40) | Bit(1) | Bit(33) | Bit(36))});
        Deliver(page, {Live(NoGesture(), c.Bits)});
        EXPECT_EQ(page.m_TopLeftLed.m_Color, c.TopLeft);
        EXPECT_EQ(page.m_TopRightLed.m_Color, c.TopRight);
        EXPECT_EQ(page.m_BottomLeftLed.m_Color, c.BottomLeft);
        EXPECT_EQ(page.m_BottomRightLed.m_Color, c.BottomRight);
    });
}

INSTANTIATE_TEST_SUITE_P(Bits, SipAndPuffLedTest, ::testing::ValuesIn(LedCases),
                         [](const ::testing::TestParamInfo<LedCase>& info) { return std::string(info.param.Name); });

// The gesture and action lines over a run of reports.
struct LineStep
{
    int Gesture;  // a row of g_Gestures, or -1 for none
    // Inhibit sets bit 46 in the step's report.
    bool Inhibit;
    // In both lines, #n stands for the name of row n of g_Gestures.
    const char* GestureLine;
    const char* ActionLine;
};

struct LineCase
{
    const char* Name;
    std::vector<LineStep> Steps;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Rows 0 and 1 carry the same action, row 2 another, rows 3 and 4 none (set by the test).
const LineCase LineCases[] = {
    {"FirstGestureWithoutAction",
     {{3, false, "#3 ", "(none) "}, {-1, false, "Previous: #3", ""}}},
    {"SameGestureRepeatedHasNoPrevious",
     {{0, false, "#0 ", "[Keyboard A] "}, {0, false, "#0 ", "[Keyboard A] "}}},
    {"AnotherGestureNamesThePreviousOne",
     {{0, false, "#0 ", "[Keyboard A] "}, {2, false, "#2 - Previous: #0", "[Keyboard B] - Previous: [Keyboard A]"}}},
    {"SameActionIsNotRepeatedAsPrevious",
     {{0, false, "#0 ", "[Keyboard A] "}, {1, false, "#1 - Previous: #0", "[Keyboard A] "}}},
    {"NoGestureAfterOneWithAnAction",
     {{2, false, "#2 ", "[Keyboard B] "}, {-1, false, "Previous: #2", "Previous: [Keyboard B]"},
      {-1, false, "Previous: #2", "Previous: [Keyboard B]"}}},
    {"EmptyActionAfterAnAction",
     {{0, false, "#0 ", "[Keyboard A] "}, {3, false, "#3 - Previous: #0", "(none) - Previous: [Keyboard A]"}}},
    {"InhibitWithoutGesture",
     {{0, false, "#0 ", "[Keyboard A] "},
      {-1, true, "(Inhibit Motion) - Previous: #0", "(none)- Previous: [Keyboard A]"}}},
    {"InhibitWithoutGestureAfterAnEmptyAction",
     {{3, false, "#3 ", "(none) "}, {-1, true, "(Inhibit Motion) - Previous: #3", "(none)"}}},
    {"InhibitWithAGesture", {{2, true, "#2 (Inhibit Motion) ", "(none)"}}},
    {"PreviousIsTheLastRecognisedGesture",
     {{0, false, "#0 ", "[Keyboard A] "}, {3, false, "#3 - Previous: #0", "(none) - Previous: [Keyboard A]"},
      {-1, false, "Previous: #3", ""}, {4, false, "#4 - Previous: #3", "(none) "}}},
};

class SipAndPuffLineTest : public SipAndPuffTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(SipAndPuffLineTest, GestureAndActionLinesFollowThePreviousGestureRules)
{
    const LineCase& c = GetParam();
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        g_Settings.Actions[g_Gestures[0].Slot] = "[Keyboard A]";
        g_Settings.Actions[g_Gestures[1].Slot] = "[Keyboard A]";
        g_Settings.Actions[g_Gestures[2].Slot] = "[Keyboard B]";
        g_Settings.Actions[g_Gestures[3].Slot] = "";
        g_Settings.Actions[g_Gestures[4].Slot] = "";
        // Replaces #0 to #4 with the rows' names, so a line containing any other #n keeps it as
        // written.
        auto expand = [](const char* line) {
            QString text = QString::fromUtf8(line);
            for (int row = 0; row <= 4; ++row)
                text.replace(QStringLiteral("#%1").arg(row), QString::fromUtf8(g_Gestures[row].Name));
            return text;
        };
        int step = 0;
        for (const LineStep& s : c.Steps)
        {
            // Failures are tagged with the step's index.
            SCOPED_TRACE(testing::Message() << "step " << step++);
            // Each step sends one report, with the default pressure, target and mode.
            LiveReport report = Live(s.Gesture < 0 ? NoGesture() : uint16_t(g_Gestures[s.Gesture].Slot),
                                     s.Inhibit ? Bit(46) : 0);
            Deliver(page, {report});
            EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_GESTURE), expand(s.GestureLine));
            EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_ACTION), expand(s.ActionLine));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Sequences, SipAndPuffLineTest, ::testing::ValuesIn(LineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Name); });

// Unlike the other live tests, the reports go through the emulated device and the stream, not
// through Deliver.
TEST_F(SipAndPuffTest, ReportsFromTheDeviceReachThePageThroughTheHandshake)
{
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        g_Settings.Actions[g_Gestures[5].Slot] = "[Keyboard Enter]";
        // Waits until the page's activation has put the device into a live mode before emitting.
        ASSERT_TRUE(WaitUntil([&] { return m_Device->LiveMode() != 0; }));
        for (int i = 0; i < 3; ++i)
        {
            emulator::LiveFields fields;
            fields.Target = 101;
            fields.Mode = 2;
            fields.Gesture = uint16_t(g_Gestures[5].Slot);
            fields.Pressure = int8_t(-20 - i);
            fields.Leds = Bit(35);
            ASSERT_TRUE(m_Device->EmitLive(fields));
            // Each report is drawn before the next is announced: one that comes while the graph is still being
            // drawn waits for the report after it.
            ASSERT_TRUE(WaitUntil([&] {
                return !page.m_PressureGraph.m_Samples.empty() && page.m_PressureGraph.m_Samples.back() == -20 - i &&
                       g_LiveConsumerReady.load();
            }));
        }
        // Mode 2 shows "Mouse 2", and bit 35 lights the bottom right LED green.
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_MODE), QStringLiteral("Mouse 2"));
        EXPECT_EQ(TextOf(page, IDC_SIPANDPUFF_ACTION), QStringLiteral("[Keyboard Enter] "));
        EXPECT_EQ(page.m_BottomRightLed.m_Color, Green);
        uitest::SaveSnapshot(page.GetWidget(), QStringLiteral("sip-and-puff-page"));
    });
}

TEST_F(SipAndPuffTest, PressureLabelsTakeTheColoursOfTheThresholdLines)
{
    RunPage([&](CAppPropertySheet&, CSipAndPuffPage& page) {
        // Both high labels share one colour and both low labels another. Each is read from the
        // label's WindowText palette role.
        const struct
        {
            int Id;
            QColor Color;
        } labels[] = {
            {IDC_PUFF_HIGH_LABEL, QColor(255, 0, 0)},
            {IDC_SIP_HIGH_LABEL, QColor(255, 0, 0)},
            {IDC_PUFF_LOW_LABEL, QColor(255, 165, 0)},
            {IDC_SIP_LOW_LABEL, QColor(255, 165, 0)},
        };
        for (const auto& label : labels)
        {
            auto* widget = qobject_cast<QLabel*>(page.GetDlgItem(label.Id)->GetWidget());
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->palette().color(QPalette::WindowText), label.Color) << label.Id;
        }
    });
}

// --- End to end

TEST_F(SipAndPuffTest, EditedValuesReachTheDeviceAndReadBackTheSame)
{
    RunPage([&](CAppPropertySheet& sheet, CSipAndPuffPage& page) {
        const struct
        {
            int Id;
            const char* Typed;
        } edits[] = {
            {IDC_PUFF_HIGH_PRESSURE, "64"}, {IDC_PUFF_LOW_PRESSURE, "23"},    {IDC_MODE_SELECT_DEADBAND, "7"},
            {IDC_SIP_LOW_PRESSURE, "24"},   {IDC_SIP_HIGH_PRESSURE, "66"},    {IDC_CROSS_RATE, "211"},
            {IDC_INCOMPLETE_TIME, "1.25"},  {IDC_SIPANDPUFF_RESET_TIME, "0.57"}, {IDC_SCROLL_HOLD_TIME, "2.2"},
            {IDC_SCROLL_RATE, "13"},        {IDC_HELP_GESTURE_TIME, "3.3"},
        };
        // The box is ticked so the help gesture time is in force and reaches the device.
        if (page.IsDlgButtonChecked(IDC_HELP_GESTURE) != BST_CHECKED)
            static_cast<CButton*>(page.GetDlgItem(IDC_HELP_GESTURE))->Click();
        for (const auto& edit : edits)
            SetText(page, edit.Id, QString::fromUtf8(edit.Typed));
        ASSERT_TRUE(ApplyEnabled(sheet));
        // Apply is pressed as the user does. Settle lets the write finish, after which Apply must
        // be off again.
        static_cast<CButton*>(sheet.GetDlgItem(ID_APPLY_NOW))->Click();
        Settle();
        EXPECT_FALSE(ApplyEnabled(sheet));

        // The device's block, little-endian, at the record's offsets.
        const auto block = m_Device->GetSettings().Block;
        // Reads a 16-bit value, low byte first: 1250 is stored as 0xE2 then 0x04.
        auto u16 = [&](std::size_t at) { return int(block[at] | block[at + 1] << 8); };
        EXPECT_EQ(u16(offsetof(DeviceSettings, IncompleteTime)), 1250);
        EXPECT_EQ(u16(offsetof(DeviceSettings, ResetTime)), 570);
        EXPECT_EQ(u16(offsetof(DeviceSettings, ScrollHoldTime)), 2200);
        EXPECT_EQ(u16(offsetof(DeviceSettings, HelpGestureTime)), 3300);
        EXPECT_EQ(block[offsetof(DeviceSettings, PuffHighPressure)], 64);
        EXPECT_EQ(block[offsetof(DeviceSettings, PuffLowPressure)], 23);
        EXPECT_EQ(block[offsetof(DeviceSettings, ModeSelectDeadband)], 7);
        EXPECT_EQ(block[offsetof(DeviceSettings, SipLowPressure)], 24);
        EXPECT_EQ(block[offsetof(DeviceSettings, SipHighPressure)], 66);
        EXPECT_EQ(block[offsetof(DeviceSettings, CrossRate)], 211);
        EXPECT_EQ(block[offsetof(DeviceSettings, ScrollRate)], 13);

        // Read again from the device, the page shows what was typed.
        ReadDevice();
        sheet.SettingsToPages();
        page.UpdateData(FALSE);
        for (const auto& edit : edits)
            EXPECT_EQ(TextOf(page, edit.Id), QString::fromUtf8(edit.Typed)) << edit.Id;
        // Reading back must leave the device's block unchanged.
        EXPECT_EQ(m_Device->GetSettings().Block, block);
    });
}

}  // namespace
