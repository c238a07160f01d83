// The Stick page in the running sheet against the emulated joystick: its template, the exchange of its values with
// the settings record and the device, its checks and their messages, its lists, the controls its check boxes enable,
// and the live stick position.
#include "app/ScreenDpi.h"
#include "app/TimeConversion.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "pages/StickPage.h"
#include "res/Resource.h"
#include "tests/pages/support/JoystickSheetTest.h"
#include "tests/pages/support/PageUserActions.h"

#include <QImage>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <vector>

using emulator::DeviceModel;
using namespace pagetest;

namespace
{

// Fixture for every Stick page test that needs a running sheet; it adds a way to reach the Stick
// page and a check on whether a control is enabled.
class StickPageTest : public JoystickSheetTest
{
protected:
    // Runs the sheet once the device has been read and shows the Stick page.
    void RunOnStickPage(const std::function<void(CAppPropertySheet&, CStickPage&)>& body)
    {
        RunSheet([&](CAppPropertySheet& sheet) {
            // An ASSERT inside the lambda returns from the lambda only, so if the device never
            // gets ready or the sheet never gains more than one page, body is skipped and RunSheet
            // still finishes.
            ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
            // Activation must succeed before body runs, because body reads the page's controls,
            // which exist only once the page has been shown.
            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_StickPage));
            // Settle runs between activation and body so that body sees the page as it stands
            // after the activation's pending events.
            Settle();
            body(sheet, sheet.m_StickPage);
        });
    }

    // Returns false for an id with no control as well as for a disabled one, so a wrong id fails
    // an EXPECT_TRUE instead of dereferencing null.
    static bool Enabled(CWnd& page, int id)
    {
        CWnd* control = page.GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
};

// --- The template

TEST_F(StickPageTest, TheTemplateHasEveryControlWithItsText)
{
    // PV3 is the model whose mode list holds the two rows checked below.
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        EXPECT_EQ(page.GetTitle(), QStringLiteral("Stick"));
        // Each entry pairs a control id with its expected caption; a null Text means only that the
        // control exists (edits, up-downs, lists and the position control).
        const struct
        {
            int Id;
            const char* Text;
        } controls[] = {
            {IDC_RESET_ZONE, nullptr},           {IDC_RESET_ZONE_SPIN, nullptr},
            {IDC_FULL_RANGE, nullptr},           {IDC_FULL_RANGE_SPIN, nullptr},
            {IDC_CLICK_DEADBAND, nullptr},       {IDC_CLICK_DEADBAND_SPIN, nullptr},
            {IDC_RECENTER, "&Recenter:"},        {IDC_RECENTER_TIME, nullptr},
            {IDC_RECENTER_SPIN, nullptr},        {IDC_RECENTER_UNIT, "s"},
            {IDC_INNER_BAND_REPEAT, "Inner &band repeat:"},
            {IDC_INNER_BAND_REPEAT_TIME, nullptr}, {IDC_INNER_BAND_REPEAT_SPIN, nullptr},
            {IDC_INNER_BAND_REPEAT_UNIT, "s"},   {IDC_GESTURE_HOLD_TIME, nullptr},
            {IDC_GESTURE_HOLD_SPIN, nullptr},    {IDC_EDGE_ACTIVATION_TIME, nullptr},
            {IDC_EDGE_ACTIVATION_SPIN, nullptr}, {IDC_EDGE_ACTIVATION_DISTANCE, nullptr},
            {IDC_EDGE_DISTANCE_SPIN, nullptr},   {IDC_DEFAULT_TARGET_LABEL, "D&efault target:"},
            {IDC_DEFAULT_TARGET, nullptr},       {IDC_DEFAULT_MODE_LABEL, "Default &mode:"},
            {IDC_DEFAULT_MODE, nullptr},         {IDC_RESET_TO_DEFAULTS, "Reset &to defaults:"},
            {IDC_RESET_TO_DEFAULTS_TIME, nullptr}, {IDC_RESET_TO_DEFAULTS_SPIN, nullptr},
            {IDC_RESET_TO_DEFAULTS_UNIT, "min"}, {IDC_SLEEP_MODE, "S&leep mode"},
            {IDC_STICK_POSITION, nullptr},
        };
        for (const auto& control : controls)
        {
            // ASSERT stops the lambda at the first missing control, so TextOf is never called with
            // an id that has no window.
            ASSERT_NE(page.GetDlgItem(control.Id), nullptr) << control.Id;
            if (control.Text)
            {
                EXPECT_EQ(TextOf(page, control.Id), QString::fromUtf8(control.Text)) << control.Id;
            }
        }
        // Static labels all share IDC_STATIC and cannot be fetched by id, so their texts are
        // collected in child-window order and compared as one list; reordering the template's
        // labels changes this list.
        QStringList labels;
        for (CWnd* child : page.GetChildWindows())
        {
            if (child->GetDlgCtrlID() == IDC_STATIC)
                labels << child->GetWindowText();
        }
        EXPECT_EQ(labels, (QStringList{"Cursor", "Reset &zone:", "%", "&Full range of motion:", "%",
                                       "&Click deadband:", "%", "Gestures", "&Gesture hold time:", "s",
                                       "E&dge activation time:", "s", "Ed&ge activation distance:", "%",
                                       "Inactivity"}));
        // dynamic_cast yields null when the control is not a CComboBox, and the ASSERT catches
        // that before any list call.
        auto* modes = dynamic_cast<CComboBox*>(page.GetDlgItem(IDC_DEFAULT_MODE));
        ASSERT_NE(modes, nullptr);
        // The count is asserted before GetLBText(1), so a shorter list cannot be read past its
        // end.
        ASSERT_EQ(modes->GetCount(), 2);
        EXPECT_EQ(modes->GetLBText(0), QStringLiteral("(None)"));
        EXPECT_EQ(modes->GetLBText(1), QStringLiteral("Mouse 1"));
        // The snapshot is saved for inspection only; nothing here compares it.
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("stick-page"));
    });
}

TEST_F(StickPageTest, ThePositionIsASquareWhereTheTemplatePutsTheControl)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        QWidget* widget = page.m_StickPosition.GetWidget();
        ASSERT_NE(widget, nullptr);
        // The template's box is wider than high: the square takes its height and keeps its centre.
        QWidget* groupRight = nullptr;
        for (CWnd* child : page.GetChildWindows())
        {
            if (child->GetWindowText() == QStringLiteral("Inactivity"))
                groupRight = child->GetWidget();
        }
        ASSERT_NE(groupRight, nullptr);
        EXPECT_EQ(widget->width(), widget->height());
        // The tolerance of 1 allows for the rounding when the square's side is taken from the
        // box's height and centred in its width.
        const int templateCentre = groupRight->geometry().center().x();  // the group and the box share x and width
        EXPECT_NEAR(widget->geometry().center().x(), templateCentre, 1);
        // More than 100 pixels rules out a square that collapsed to a sliver while still being
        // square.
        EXPECT_GT(widget->height(), 100);
    });
}

// --- From the record to the page

struct ShownCase
{
    const char* Name;
    DeviceModel Model;
    // Runs on the emulator's settings before the sheet reads the device, so the page loads from
    // these stored values.
    std::function<void(DeviceSettings&)> Stored;
    // With 0 the test skips the check-box assertion, as for the fields without a box.
    int CheckId;        // 0: no check box
    bool Checked;
    int EditId;
    // Compared with the whole text of EditId, so "0.5" and "0.50" would count as different.
    const char* Shown;  // the edit's text
};

// gtest calls PrintTo to show a parameter in failure output and in test listings; only the name is
// printed, because the std::function members cannot be printed.
void PrintTo(const ShownCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StickShownTest : public StickPageTest, public ::testing::WithParamInterface<ShownCase>
{
};

TEST_P(StickShownTest, ShowsTheStoredValueOrTheDisplayDefaultOfAStoredZero)
{
    const ShownCase& c = GetParam();
    AddJoystick(c.Model, c.Stored);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        if (c.CheckId != 0)
        {
            // Comparing with BST_CHECKED turns the three-state result into a bool, so an
            // indeterminate state counts as unchecked.
            EXPECT_EQ(page.IsDlgButtonChecked(c.CheckId) == BST_CHECKED, c.Checked);
        }
        EXPECT_EQ(TextOf(page, c.EditId), QString::fromUtf8(c.Shown));
    });
}

// A stored zero time clears its box and shows the model's display default: recenter 0.2 s on PV4
// and 0.5 s on PV3, inner band 0.3 s, reset to defaults 5 min. Nonzero times are converted, e.g.
// 1500 ms is "1.5" and 4 tenths is "0.4". An edge activation time of 0 shows "0", since 0 lies
// within its range. The sleep box follows bit 0x04 of Flags (set in 0x16, clear in 0x12), while
// the reset zone shows the 14 the emulator starts with.
const ShownCase ShownCases[] = {
    {"RecenterZeroOnPv4", DeviceModel::PV4, [](DeviceSettings& s) { s.RecenterTime = 0; }, IDC_RECENTER, false,
     IDC_RECENTER_TIME, "0.2"},
    {"RecenterZeroOnPv3", DeviceModel::PV3, [](DeviceSettings& s) { s.RecenterTime = 0; }, IDC_RECENTER, false,
     IDC_RECENTER_TIME, "0.5"},
    {"Recenter1500", DeviceModel::PV3, [](DeviceSettings& s) { s.RecenterTime = 1500; }, IDC_RECENTER, true,
     IDC_RECENTER_TIME, "1.5"},
    {"InnerBand4", DeviceModel::PV3, [](DeviceSettings& s) { s.InnerBandRepeatTime = 4; }, IDC_INNER_BAND_REPEAT,
     true, IDC_INNER_BAND_REPEAT_TIME, "0.4"},
    {"InnerBandZero", DeviceModel::PV4, [](DeviceSettings& s) { s.InnerBandRepeatTime = 0; },
     IDC_INNER_BAND_REPEAT, false, IDC_INNER_BAND_REPEAT_TIME, "0.3"},
    {"ResetToDefaultsZero", DeviceModel::PV3, [](DeviceSettings& s) { s.ResetToDefaultsTime = 0; },
     IDC_RESET_TO_DEFAULTS, false, IDC_RESET_TO_DEFAULTS_TIME, "5"},
    {"ResetToDefaults30", DeviceModel::PV3, [](DeviceSettings& s) { s.ResetToDefaultsTime = 30; },
     IDC_RESET_TO_DEFAULTS, true, IDC_RESET_TO_DEFAULTS_TIME, "30"},
    {"GestureHold300", DeviceModel::PV3, [](DeviceSettings& s) { s.GestureHoldTime = 300; }, 0, false,
     IDC_GESTURE_HOLD_TIME, "0.3"},
    {"EdgeActivationZero", DeviceModel::PV3, [](DeviceSettings& s) { s.EdgeActivationTime = 0; }, 0, false,
     IDC_EDGE_ACTIVATION_TIME, "0"},
    {"EdgeActivation3000", DeviceModel::PV3, [](DeviceSettings& s) { s.EdgeActivationTime = 3000; }, 0, false,
     IDC_EDGE_ACTIVATION_TIME, "3"},
    {"ResetZone", DeviceModel::PV3, [](DeviceSettings& s) { s.ResetZone = 33; }, 0, false, IDC_RESET_ZONE, "33"},
    {"FullRange", DeviceModel::PV3, [](DeviceSettings& s) { s.FullRangeOfMotion = 81; }, 0, false, IDC_FULL_RANGE,
     "81"},
    {"ClickDeadband", DeviceModel::PV3, [](DeviceSettings& s) { s.ClickDeadband = 7; }, 0, false,
     IDC_CLICK_DEADBAND, "7"},
    {"EdgeDistance", DeviceModel::PV3, [](DeviceSettings& s) { s.EdgeActivationDistance = 64; }, 0, false,
     IDC_EDGE_ACTIVATION_DISTANCE, "64"},
    {"SleepBitSet", DeviceModel::PV3, [](DeviceSettings& s) { s.Flags = 0x16; }, IDC_SLEEP_MODE, true,
     IDC_RESET_ZONE, "14"},
    {"SleepBitClear", DeviceModel::PV3, [](DeviceSettings& s) { s.Flags = 0x12; }, IDC_SLEEP_MODE, false,
     IDC_RESET_ZONE, "14"},
};

// The generator makes each case's Name part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fields, StickShownTest, ::testing::ValuesIn(ShownCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StickPageTest, WithoutADeviceARecenterTimeOfZeroShowsHalfASecond)
{
    // No AddJoystick here: the sheet runs without a device and still gives a stored zero the 0.5 s
    // recenter default.
    RunSheet([&](CAppPropertySheet& sheet) {
        g_Settings.RecenterTime = 0;
        // SettingsToPages copies g_Settings into the page's member variables; the test reads those
        // members, not the controls, so no UpdateData is needed.
        sheet.SettingsToPages();
        EXPECT_EQ(sheet.m_StickPage.m_RecenterEnabled, 0);
        EXPECT_DOUBLE_EQ(sheet.m_StickPage.m_RecenterTime, 0.5);
        // A second copy after changing two more fields shows that the inner band default of 0.3 s
        // and the 5 min reset default are also applied without a device.
        g_Settings.InnerBandRepeatTime = 0;
        g_Settings.ResetToDefaultsTime = 0;
        sheet.SettingsToPages();
        EXPECT_DOUBLE_EQ(sheet.m_StickPage.m_InnerBandRepeatTime, 0.3);
        EXPECT_EQ(sheet.m_StickPage.m_ResetToDefaultsTime, 5);
    });
}

// --- From the page to the device

struct AppliedCase
{
    const char* Name;
    // Optional; an empty function leaves the emulator's starting values, which the cases with {}
    // rely on.
    std::function<void(DeviceSettings&)> Stored;
    std::function<void(CStickPage&)> Edit;
    // Receives the settings read back from the emulated device after the sheet has closed.
    std::function<void(const DeviceSettings&)> Check;
};

void PrintTo(const AppliedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StickAppliedTest : public StickPageTest, public ::testing::WithParamInterface<AppliedCase>
{
};

TEST_P(StickAppliedTest, ApplyGivesTheDeviceTheConvertedValue)
{
    const AppliedCase& c = GetParam();
    // The device is kept so that its stored block can be read once RunOnStickPage has returned.
    auto device = AddJoystick(DeviceModel::PV4, c.Stored);
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        c.Edit(page);
        // Apply must report success before the disabled Apply button is checked; a refused value
        // would have shown a message box instead.
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_FALSE(ApplyEnabled(sheet));
    });
    // An empty list confirms that no check refused the edited values along the way.
    EXPECT_EQ(MessageBoxTexts(), QStringList());
    // DeviceBlock reads what the emulated device holds, so the case checks what Apply actually
    // sent, not g_Settings.
    c.Check(DeviceBlock(*device));
}

// Seconds are truncated, not rounded: 1.0049 s gives 1004 ms and 1.005 s gives 1005 ms. This holds
// even though the double nearest 1.005 lies just below it, and scaling it by 1000 naively would
// lose a millisecond.
const AppliedCase AppliedCases[] = {
    {"RecenterOf10049SecondsGives1004Ms", {},
     [](CStickPage& p) {
         // The box is checked before typing, so the edit is enabled and its value is the one
         // applied.
         SetChecked(p, IDC_RECENTER, true);
         Type(p, IDC_RECENTER_TIME, "1.0049");
     },
     [](const DeviceSettings& s) { EXPECT_EQ(s.RecenterTime, 1004); }},
    {"RecenterOf1005SecondsGives1005Ms", {},
     [](CStickPage& p) {
         SetChecked(p, IDC_RECENTER, true);
         Type(p, IDC_RECENTER_TIME, "1.005");
     },
     [](const DeviceSettings& s) { EXPECT_EQ(s.RecenterTime, 1005); }},
    {"RecenterCheckedFromZeroOnPv4Gives200Ms", [](DeviceSettings& s) { s.RecenterTime = 0; },
     [](CStickPage& p) { SetChecked(p, IDC_RECENTER, true); },
     [](const DeviceSettings& s) { EXPECT_EQ(s.RecenterTime, 200); }},
    {"RecenterClearedGivesZeroWhateverTheEdit", [](DeviceSettings& s) { s.RecenterTime = 700; },
     [](CStickPage& p) {
         // The edit is changed first and the box cleared afterwards; a cleared box writes 0
         // whatever the edit holds.
         Type(p, IDC_RECENTER_TIME, "2");
         SetChecked(p, IDC_RECENTER, false);
     },
     [](const DeviceSettings& s) { EXPECT_EQ(s.RecenterTime, 0); }},
    {"InnerBandOf057SecondsGives5Tenths", {},
     [](CStickPage& p) {
         SetChecked(p, IDC_INNER_BAND_REPEAT, true);
         // 0.57 s becomes 5.7 tenths, truncated to 5.
         Type(p, IDC_INNER_BAND_REPEAT_TIME, "0.57");
     },
     [](const DeviceSettings& s) { EXPECT_EQ(s.InnerBandRepeatTime, 5); }},
    {"InnerBandOf10SecondsGives100Tenths", {},
     [](CStickPage& p) {
         SetChecked(p, IDC_INNER_BAND_REPEAT, true);
         // 10 s is the top of the inner band range and gives 100 tenths, which fits the byte.
         Type(p, IDC_INNER_BAND_REPEAT_TIME, "10");
     },
     [](const DeviceSettings& s) { EXPECT_EQ(s.InnerBandRepeatTime, 100); }},
    {"InnerBandClearedGivesZero", [](DeviceSettings& s) { s.InnerBandRepeatTime = 4; },
     [](CStickPage& p) { SetChecked(p, IDC_INNER_BAND_REPEAT, false); },
     [](const DeviceSettings& s) { EXPECT_EQ(s.InnerBandRepeatTime, 0); }},
    {"ResetToDefaultsCheckedFromZeroGives5Minutes", [](DeviceSettings& s) { s.ResetToDefaultsTime = 0; },
     [](CStickPage& p) { SetChecked(p, IDC_RESET_TO_DEFAULTS, true); },
     [](const DeviceSettings& s) { EXPECT_EQ(s.ResetToDefaultsTime, 5); }},
    {"ResetToDefaultsClearedGivesZero", [](DeviceSettings& s) { s.ResetToDefaultsTime = 30; },
     [](CStickPage& p) { SetChecked(p, IDC_RESET_TO_DEFAULTS, false); },
     [](const DeviceSettings& s) { EXPECT_EQ(s.ResetToDefaultsTime, 0); }},
    {"GestureHoldAndEdgeTimeInMilliseconds", {},
     [](CStickPage& p) {
         Type(p, IDC_GESTURE_HOLD_TIME, "0.75");
         // An edge activation time of 0 is within its 0 to 60 range and reaches the device as 0
         // ms.
         Type(p, IDC_EDGE_ACTIVATION_TIME, "0");
     },
     [](const DeviceSettings& s) {
         EXPECT_EQ(s.GestureHoldTime, 750);
         EXPECT_EQ(s.EdgeActivationTime, 0);
     }},
    {"WholeNumbersAsBytes", {},
     [](CStickPage& p) {
         // Both ends of the percent range, 0 and 100, are stored unchanged as bytes.
         Type(p, IDC_RESET_ZONE, "100");
         Type(p, IDC_FULL_RANGE, "0");
         Type(p, IDC_CLICK_DEADBAND, "42");
         Type(p, IDC_EDGE_ACTIVATION_DISTANCE, "99");
     },
     [](const DeviceSettings& s) {
         EXPECT_EQ(s.ResetZone, 100);
         EXPECT_EQ(s.FullRangeOfMotion, 0);
         EXPECT_EQ(s.ClickDeadband, 42);
         EXPECT_EQ(s.EdgeActivationDistance, 99);
     }},
    {"SleepReachesTheDevice", [](DeviceSettings& s) { s.ResetToDefaultsTime = 5; },
     [](CStickPage& p) { SetChecked(p, IDC_SLEEP_MODE, true); },
     [](const DeviceSettings& s) { EXPECT_EQ(s.Flags & SettingsFlag::SleepModeEnabled, SettingsFlag::SleepModeEnabled); }},
};

INSTANTIATE_TEST_SUITE_P(Fields, StickAppliedTest, ::testing::ValuesIn(AppliedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The sleep box sets or clears its bit of Flags alone; the copy into the record keeps every other bit.
TEST_F(StickPageTest, TheSleepBoxChangesOnlyItsBitOfTheFlags)
{
    // A nonzero reset time starts the Reset to defaults box checked, so the sleep box it enables
    // can be set.
    AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) { s.ResetToDefaultsTime = 5; });
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        const struct
        {
            uint8_t Stored;
            bool Sleep;
            uint8_t Expected;
        } cases[] = {{0x18, true, 0x1C}, {0x18, false, 0x18}, {0x1E, false, 0x1A}, {0x02, true, 0x06}, {0xFF, false, 0xFB}};
        for (const auto& c : cases)
        {
            // The record is written directly, so each round needs SettingsToPages and
            // UpdateData(FALSE) to reach the box, then UpdateData(TRUE) and PagesToSettings to
            // come back. Skipping UpdateData(TRUE) would copy the member's old value into the
            // flags.
            g_Settings.Flags = c.Stored;
            sheet.SettingsToPages();
            ASSERT_TRUE(page.UpdateData(FALSE));
            // Before the click, the box shows bit 0x04 of the stored flags.
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SLEEP_MODE) == BST_CHECKED, (c.Stored & 0x04) != 0);
            SetChecked(page, IDC_SLEEP_MODE, c.Sleep);
            ASSERT_TRUE(page.UpdateData(TRUE));
            sheet.PagesToSettings();
            EXPECT_EQ(g_Settings.Flags, c.Expected) << int(c.Stored) << " " << c.Sleep;
        }
    });
}

// --- The checks and their messages

struct RangeCase
{
    const char* Name;
    // Checking the box first enables the edit; a value under a clear box is not checked, as
    // StickDisabledFieldTest shows.
    int CheckId;  // checked before typing; 0: none
    int EditId;
    const char* Typed;
    // The exact text expected from the refusal's message box.
    const char* Message;  // null: accepted
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StickRangeTest : public StickPageTest, public ::testing::WithParamInterface<RangeCase>
{
};

// Leaving the page checks every value; a refused value keeps the page, with the framework's message.
TEST_P(StickRangeTest, LeavingThePageChecksTheValue)
{
    const RangeCase& c = GetParam();
    auto device = AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // The check box is set before typing, so the typed value is the one the page validates.
        if (c.CheckId != 0)
            SetChecked(page, c.CheckId, true);
        Type(page, c.EditId, QString::fromUtf8(c.Typed));
        // A refusal shows a message box, and the queued IDOK answers it so the test does not
        // block.
        if (c.Message)
            m_Prompts.ThenReturn(IDOK);
        // SetActivePage returns false when the Stick page refuses to be left.
        const bool left = sheet.SetActivePage(&sheet.m_GeneralPage);
        EXPECT_EQ(left, c.Message == nullptr);
        // The cast gives both arms of ?: one pointer type, since the two pages are of different
        // classes.
        EXPECT_EQ(sheet.GetActivePage(), left ? static_cast<CPropertyPage*>(&sheet.m_GeneralPage) : &page);
        if (!left)
        {
            // Apply stops as well and writes nothing.
            const auto writes = device->Log().Entries().size();
            // Apply meets the same refused value and shows the message a second time, which needs
            // its own answer.
            m_Prompts.ThenReturn(IDOK);
            EXPECT_FALSE(sheet.ApplySettings());
            EXPECT_EQ(device->Log().Entries().size(), writes);
        }
    });
    // A refused value shows its message twice, once for leaving the page and once for Apply; an
    // accepted value shows none.
    if (c.Message)
        EXPECT_EQ(MessageBoxTexts(), (QStringList{c.Message, c.Message}));
    else
        EXPECT_EQ(MessageBoxTexts(), QStringList());
}

// Shared by the reset zone, full range, click deadband and edge distance edits.
constexpr const char* Percent = "Please enter an integer between 0 and 100.";
constexpr const char* Minutes = "Please enter an integer between 1 and 100.";
// Used for the gesture hold and recenter times, both bounded by 0.1 s and 60 s inclusive.
constexpr const char* Seconds = "Please enter a number between 0.1 and 60.";
constexpr const char* InnerBand = "Please enter a number between 0.1 and 10.";
// Edge activation time alone takes 0 as its lower bound.
constexpr const char* EdgeTime = "Please enter a number between 0 and 60.";

// Each range is tried at and beyond its ends: 100 passes and 101 fails for percents, 0.1 and 60
// pass for gesture hold while 0.05 and 60.1 fail, and 1 passes for minutes while 0 and 101 fail.
// An empty edit and "1,5" draw the plain integer and number messages instead of the range ones.
const RangeCase RangeCases[] = {
    {"ResetZone101", 0, IDC_RESET_ZONE, "101", Percent},
    {"ResetZone100", 0, IDC_RESET_ZONE, "100", nullptr},
    {"ResetZoneEmpty", 0, IDC_RESET_ZONE, "", "Please enter an integer."},
    {"FullRange101", 0, IDC_FULL_RANGE, "101", Percent},
    {"ClickDeadband101", 0, IDC_CLICK_DEADBAND, "101", Percent},
    {"EdgeDistance101", 0, IDC_EDGE_ACTIVATION_DISTANCE, "101", Percent},
    {"GestureHold005", 0, IDC_GESTURE_HOLD_TIME, "0.05", Seconds},
    {"GestureHold01", 0, IDC_GESTURE_HOLD_TIME, "0.1", nullptr},
    {"GestureHold60", 0, IDC_GESTURE_HOLD_TIME, "60", nullptr},
    {"GestureHold601", 0, IDC_GESTURE_HOLD_TIME, "60.1", Seconds},
    {"GestureHoldNotANumber", 0, IDC_GESTURE_HOLD_TIME, "1,5", "Please enter a number."},
    {"Recenter005", IDC_RECENTER, IDC_RECENTER_TIME, "0.05", Seconds},
    {"Recenter61", IDC_RECENTER, IDC_RECENTER_TIME, "61", Seconds},
    {"InnerBand10", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "10", nullptr},
    // What the device's tenths byte cannot hold after its checks: refused here, not wrapped or dropped later.
    {"InnerBand101", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "10.1", InnerBand},
    {"InnerBand30", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "30", InnerBand},
    {"InnerBand60", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "60", InnerBand},
    {"EdgeTimeZero", 0, IDC_EDGE_ACTIVATION_TIME, "0", nullptr},
    {"EdgeTimeNegative", 0, IDC_EDGE_ACTIVATION_TIME, "-0.1", EdgeTime},
    {"EdgeTime61", 0, IDC_EDGE_ACTIVATION_TIME, "61", EdgeTime},
    {"ResetToDefaultsZero", IDC_RESET_TO_DEFAULTS, IDC_RESET_TO_DEFAULTS_TIME, "0", Minutes},
    {"ResetToDefaults101", IDC_RESET_TO_DEFAULTS, IDC_RESET_TO_DEFAULTS_TIME, "101", Minutes},
    {"ResetToDefaults1", IDC_RESET_TO_DEFAULTS, IDC_RESET_TO_DEFAULTS_TIME, "1", nullptr},
};

// The Name generator gives each value case its own test name, as for the other suites.
INSTANTIATE_TEST_SUITE_P(Values, StickRangeTest, ::testing::ValuesIn(RangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A gesture hold time the device holds below the edit's range (its own checks pass 0) does not keep the page or
// change on Apply; once the user types a value, the range applies to it.
class StickStoredTimeTest : public StickPageTest, public ::testing::WithParamInterface<uint16_t>
{
};

TEST_P(StickStoredTimeTest, AStoredGestureHoldTimeBelowTheRangeIsKeptUntilEdited)
{
    // The parameter is the stored gesture hold time in milliseconds, 0 or 50, both under the
    // edit's 0.1 s minimum.
    const uint16_t stored = GetParam();
    auto device = AddJoystick(DeviceModel::PV3, [&](DeviceSettings& s) { s.GestureHoldTime = stored; });
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // Leaving and coming back both succeed although the shown value lies below the range.
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_TRUE(sheet.SetActivePage(&page));
        // Another edit gives Apply something to write, so the gesture hold field goes out with the
        // rest of the block.
        Type(page, IDC_RESET_ZONE, "7");
        EXPECT_TRUE(PressApply(sheet));
        // The device still holds the stored milliseconds after Apply, unchanged by the
        // out-of-range display.
        EXPECT_EQ(DeviceBlock(*device).GestureHoldTime, stored);
        EXPECT_EQ(DeviceBlock(*device).ResetZone, 7);

        // Once the user types into the field, its range applies and 0.02 s is refused with the
        // Seconds message.
        Type(page, IDC_GESTURE_HOLD_TIME, "0.02");
        m_Prompts.ThenReturn(IDOK);
        EXPECT_FALSE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_EQ(sheet.GetActivePage(), &page);
    });
    // Exactly one message appears, because Apply is not tried after the refusal.
    EXPECT_EQ(MessageBoxTexts(), QStringList{Seconds});
}

// The names become Stored0 and Stored50.
INSTANTIATE_TEST_SUITE_P(Milliseconds, StickStoredTimeTest, ::testing::Values(uint16_t(0), uint16_t(50)),
                         [](const auto& info) { return "Stored" + std::to_string(info.param); });

// A value under a clear check box is not the user's to edit: it neither keeps the page nor reaches the device.
struct DisabledCase
{
    const char* Name;
    int CheckId;
    int EditId;
    const char* Typed;
};

void PrintTo(const DisabledCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StickDisabledFieldTest : public StickPageTest, public ::testing::WithParamInterface<DisabledCase>
{
};

TEST_P(StickDisabledFieldTest, ABadValueUnderAClearCheckBoxDoesNotKeepThePage)
{
    const DisabledCase& c = GetParam();
    // All three times are nonzero, so every box starts checked and its edit enabled.
    auto device = AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) {
        s.RecenterTime = 500;
        s.InnerBandRepeatTime = 3;
        s.ResetToDefaultsTime = 10;
    });
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // The bad value is typed while the edit is still enabled; only then is its box cleared.
        Type(page, c.EditId, QString::fromUtf8(c.Typed));
        SetChecked(page, c.CheckId, false);
        // Clearing the box disables its edit, which is what exempts the value from the checks.
        EXPECT_FALSE(Enabled(page, c.EditId));
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        // Apply succeeds with no message although the disabled edit still holds the bad text.
        EXPECT_TRUE(PressApply(sheet));
    });
    EXPECT_EQ(MessageBoxTexts(), QStringList());
    const DeviceSettings written = DeviceBlock(*device);
    // Only the cleared box's time becomes 0; the other two keep their stored 500 ms, 3 tenths and
    // 10 minutes.
    EXPECT_EQ(written.RecenterTime, c.CheckId == IDC_RECENTER ? 0 : 500);
    EXPECT_EQ(written.InnerBandRepeatTime, c.CheckId == IDC_INNER_BAND_REPEAT ? 0 : 3);
    EXPECT_EQ(written.ResetToDefaultsTime, c.CheckId == IDC_RESET_TO_DEFAULTS ? 0 : 10);
}

// Out-of-range, non-numeric and empty values are all ignored once their box is clear.
const DisabledCase DisabledCases[] = {
    {"RecenterOutOfRange", IDC_RECENTER, IDC_RECENTER_TIME, "0.05"},
    {"RecenterNotANumber", IDC_RECENTER, IDC_RECENTER_TIME, "soon"},
    {"InnerBandOutOfRange", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "30"},
    {"ResetToDefaultsZero", IDC_RESET_TO_DEFAULTS, IDC_RESET_TO_DEFAULTS_TIME, "0"},
    {"ResetToDefaultsEmpty", IDC_RESET_TO_DEFAULTS, IDC_RESET_TO_DEFAULTS_TIME, ""},
};

INSTANTIATE_TEST_SUITE_P(Fields, StickDisabledFieldTest, ::testing::ValuesIn(DisabledCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- The controls the check boxes enable

TEST_F(StickPageTest, EachCheckBoxEnablesItsControlsAndLeavesTheUpDownsEnabled)
{
    // Nonzero times start every box checked, which the check of the other boxes' controls relies
    // on.
    AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) {
        s.RecenterTime = 500;
        s.InnerBandRepeatTime = 3;
        s.ResetToDefaultsTime = 10;
    });
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        // Each rule names a box, the controls it enables (the sleep box is one of them for Reset
        // to defaults) and an up-down that stays enabled whatever the box says.
        const struct
        {
            int Check;
            std::vector<int> Controls;
            int UpDown;
        } rules[] = {
            {IDC_RECENTER, {IDC_RECENTER_TIME, IDC_RECENTER_UNIT}, IDC_RECENTER_SPIN},
            {IDC_INNER_BAND_REPEAT, {IDC_INNER_BAND_REPEAT_TIME, IDC_INNER_BAND_REPEAT_UNIT},
             IDC_INNER_BAND_REPEAT_SPIN},
            {IDC_RESET_TO_DEFAULTS, {IDC_RESET_TO_DEFAULTS_TIME, IDC_SLEEP_MODE, IDC_RESET_TO_DEFAULTS_UNIT},
             IDC_RESET_TO_DEFAULTS_SPIN},
        };
        for (const auto& rule : rules)
        {
            // The order false then true leaves each box checked after its rule, so the later rules
            // find the earlier boxes checked again.
            for (bool checked : {false, true})
            {
                SetChecked(page, rule.Check, checked);
                for (int id : rule.Controls)
                    EXPECT_EQ(Enabled(page, id), checked) << rule.Check << " -> " << id;
                // The up-down stays enabled even while its edit is disabled.
                EXPECT_TRUE(Enabled(page, rule.UpDown)) << rule.UpDown;
                // The other boxes' controls stay as their boxes say.
                for (const auto& other : rules)
                {
                    if (other.Check != rule.Check)
                    {
                        // Only the first control of each other rule is checked, and it must stay
                        // enabled because those boxes are checked at this point.
                        EXPECT_TRUE(Enabled(page, other.Controls.front())) << other.Check;
                    }
                }
            }
        }
    });
}

// --- Loading is not editing

TEST_F(StickPageTest, LoadingValuesIntoThePageLeavesApplyDisabled)
{
    AddJoystick(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        // The wait is the same as in RunOnStickPage, but the Stick page is not yet activated, so
        // its first load can be watched.
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
        // The General page's own loading is its business: start from a sheet with nothing modified.
        sheet.ClearModified();
        // Opening the page loads its controls for the first time.
        CStickPage& page = sheet.m_StickPage;
        // The first activation fills the controls from the settings; 14 is the reset zone the
        // emulator starts with.
        ASSERT_TRUE(sheet.SetActivePage(&page));
        EXPECT_EQ(TextOf(page, IDC_RESET_ZONE), QStringLiteral("14"));
        EXPECT_FALSE(ApplyEnabled(sheet));
        // New values in every edit, as after a device read.
        g_Settings.ResetZone = 3;
        g_Settings.FullRangeOfMotion = 4;
        g_Settings.ClickDeadband = 5;
        g_Settings.GestureHoldTime = 600;
        g_Settings.RecenterTime = 800;
        g_Settings.InnerBandRepeatTime = 9;
        g_Settings.EdgeActivationTime = 100;
        g_Settings.EdgeActivationDistance = 6;
        g_Settings.ResetToDefaultsTime = 7;
        // SettingsToPages followed by UpdateData(FALSE) puts new values in every edit, as a device
        // read would, and must not mark the sheet modified.
        sheet.SettingsToPages();
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(TextOf(page, IDC_RESET_ZONE), QStringLiteral("3"));
        // 9 stored tenths show as 0.9 seconds.
        EXPECT_EQ(TextOf(page, IDC_INNER_BAND_REPEAT_TIME), QStringLiteral("0.9"));
        EXPECT_FALSE(ApplyEnabled(sheet));
        // The user's edit still counts.
        Type(page, IDC_RESET_ZONE, "4");
        // A typed change marks the page modified and enables Apply.
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
}

// --- The default mode

struct ModeCase
{
    const char* Name;
    uint8_t Stored;
    // A row index of the mode list, or -1 when no row is selected.
    int Selection;  // what the list shows; -1: nothing
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StickDefaultModeTest : public StickPageTest, public ::testing::WithParamInterface<ModeCase>
{
};

// The list offers two of the device's modes: any other stored mode shows no choice and is kept as it is, and a
// choice the user makes is stored.
TEST_P(StickDefaultModeTest, AStoredModeIsKeptUntilTheUserChooses)
{
    const ModeCase& c = GetParam();
    // The stored mode byte is set before the sheet reads the device.
    auto device = AddJoystick(DeviceModel::PV3, [&](DeviceSettings& s) { s.DefaultMode = c.Stored; });
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // Selection returns -1 when the list shows nothing for the stored mode.
        EXPECT_EQ(Selection(page, IDC_DEFAULT_MODE), c.Selection);
        // Saved untouched, with another edit to apply.
        Type(page, IDC_RESET_ZONE, "15");
        // The reset zone edit gives Apply something to write; DefaultMode must come back as
        // stored, even 200.
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(DeviceBlock(*device).DefaultMode, c.Stored);

        // With rows "(None)" and "Mouse 1", row 0 stores mode 0 and row 1 stores mode 1.
        Choose(page, IDC_DEFAULT_MODE, 1);
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(DeviceBlock(*device).DefaultMode, 1);
        Choose(page, IDC_DEFAULT_MODE, 0);
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(DeviceBlock(*device).DefaultMode, 0);
    });
    EXPECT_EQ(MessageBoxTexts(), QStringList());
}

// Only modes 0 and 1 have rows in the list; every other stored value, including ones outside the
// mode table, shows no selection.
const ModeCase ModeCases[] = {
    {"None", 0, 0}, {"Mouse1", 1, 1}, {"Mouse2", 2, -1}, {"Joystick", 3, -1},
    {"NoRowHasIt", 4, -1}, {"Scroll", 5, -1}, {"Unknown200", 200, -1},
};

INSTANTIATE_TEST_SUITE_P(Stored, StickDefaultModeTest, ::testing::ValuesIn(ModeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The mode table has five rows mapping indices 0 to 4 to modes 0, 1, 3 and 5 among others. Mode 4
// has no row, and indices -1 and 5 fall outside the table and give 0.
TEST(StickPageModeMapping, IndexAndModeFollowTheModeTable)
{
    // Mode 5 sits at index 4 because mode 4 has no row.
    EXPECT_EQ(stick_page::IndexOfDefaultMode(5), 4);
    EXPECT_EQ(stick_page::IndexOfDefaultMode(1), 1);
    EXPECT_EQ(stick_page::IndexOfDefaultMode(0), 0);
    EXPECT_EQ(stick_page::IndexOfDefaultMode(4), -1);
    EXPECT_EQ(stick_page::DefaultModeOfIndex(0), 0);
    EXPECT_EQ(stick_page::DefaultModeOfIndex(3), 3);
    EXPECT_EQ(stick_page::DefaultModeOfIndex(4), 5);
    // Outside the table: never read beyond it.
    EXPECT_EQ(stick_page::DefaultModeOfIndex(-1), 0);
    EXPECT_EQ(stick_page::DefaultModeOfIndex(5), 0);
}

// The digits past the unit go, exactly as written: no binary rounding error takes a millisecond or a tenth.
TEST(TimeConversion, SecondsAreTruncatedToMillisecondsAndTenthsAsWritten)
{
    // 1.005 s gives 1005 ms although the double is just below it, and 0.1 + 0.2 gives 300.
    EXPECT_EQ(SecondsToMilliseconds(1.005), 1005);
    EXPECT_EQ(SecondsToMilliseconds(1.0049), 1004);
    EXPECT_EQ(SecondsToMilliseconds(4.007), 4007);
    EXPECT_EQ(SecondsToMilliseconds(0.3), 300);
    EXPECT_EQ(SecondsToMilliseconds(0.1 + 0.2), 300);  // 0.30000000000000004
    EXPECT_EQ(SecondsToMilliseconds(0.0009999), 0);
    // The result is a uint16_t, so -1004 wraps to 64532, and 70 s, which is 70000 ms, keeps its
    // low 16 bits as 4464.
    EXPECT_EQ(SecondsToMilliseconds(-1.0049), uint16_t(-1004));
    EXPECT_EQ(SecondsToMilliseconds(60.0), 60000);
    EXPECT_EQ(SecondsToMilliseconds(70.0), 70000 & 0xFFFF);  // low 16 bits
    // Values below one millisecond, down to the smallest subnormal, give 0.
    EXPECT_EQ(SecondsToMilliseconds(1e-300), 0);
    EXPECT_EQ(SecondsToMilliseconds(5e-324), 0);
    EXPECT_EQ(SecondsToTenths(0.57), 5);
    EXPECT_EQ(SecondsToTenths(0.7), 7);
    // Tenths go into one byte: 10 s gives 100, and 30 s, which is 300 tenths, keeps its low 8 bits
    // as 44.
    EXPECT_EQ(SecondsToTenths(10.0), 100);
    EXPECT_EQ(SecondsToTenths(30.0), 300 & 0xFF);  // low 8 bits
    // NaN and infinity give 0 rather than any leftover bits.
    EXPECT_EQ(SecondsToMilliseconds(std::nan("")), 0);
    EXPECT_EQ(SecondsToMilliseconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(SecondsToMilliseconds(1e300), 0);  // 10^303 has no low bits set
    // The reverse conversions are compared with ==, so 1005 ms must produce exactly the double
    // written as 1.005.
    EXPECT_EQ(MillisecondsToSeconds(1005), 1.005);
    EXPECT_EQ(TenthsToSeconds(7), 0.7);
}

// --- The default target

class StickDefaultTargetTest : public StickPageTest
{
protected:
    // Clears the paired hosts a test added, under the same g_DeviceLock the tests take to add
    // them. It then rebuilds the catalogue so later tests see only the unpaired targets, and calls
    // the base TearDown last.
    void TearDown() override
    {
        {
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts.clear();
        }
        RebuildActionCatalog();
        StickPageTest::TearDown();
    }

    // Reads every row of the target list; when the control is missing or not a combo box the list
    // comes back empty.
    static QStringList Items(CStickPage& page)
    {
        QStringList items;
        auto* list = dynamic_cast<CComboBox*>(page.GetDlgItem(IDC_DEFAULT_TARGET));
        for (int i = 0; list && i < list->GetCount(); ++i)
            items << list->GetLBText(i);
        return items;
    }
};

TEST_F(StickDefaultTargetTest, TheListIsNoneThenEveryTargetRow)
{
    // TV is stored, so the list should select the row holding TV.
    AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) { s.DefaultTarget = uint8_t(ActionTarget::TV); });
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        // Nothing paired: two Bluetooth targets are offered.
        EXPECT_EQ(Items(page), (QStringList{"(None)", "USB", "USB Aux", "Bluetooth 1", "Bluetooth 2",
                                            "Bluetooth Aux", "TV"}));
        EXPECT_EQ(Items(page).size(), int(g_ActionTargets.size()));  // the end row is not listed, "(None)" is
        // Row 6 is TV, counting "(None)" as row 0.
        EXPECT_EQ(Selection(page, IDC_DEFAULT_TARGET), 6);
    });
}

// The list was filled before another page rebuilt the catalogue with more Bluetooth rows: the chosen row's target
// is saved, not the target now at its position.
TEST_F(StickDefaultTargetTest, TheChosenTargetIsSavedWhateverTheCatalogueBecameSince)
{
    // USB is stored, so choosing TV below is a real change.
    auto device = AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) { s.DefaultTarget = uint8_t(ActionTarget::USB); });
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // Row 6 holds TV while the list was filled with nothing paired.
        Choose(page, IDC_DEFAULT_TARGET, 6);  // TV
        {
            std::lock_guard lock(g_DeviceLock);
            // Pairing host 4 and rebuilding adds a Bluetooth row, which shifts TV to a later place
            // in g_ActionTargets.
            g_PairedHosts[4] = "Tablet";
        }
        RebuildActionCatalog();
        ASSERT_EQ(g_ActionTargets[5].Usage, 4);  // position 6 of the list is Bluetooth 4 now
        // Apply writes the target of the row chosen when the list was filled, TV, not the target
        // that now stands at that place.
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(DeviceBlock(*device).DefaultTarget, uint8_t(ActionTarget::TV));
    });
}

TEST_F(StickDefaultTargetTest, AStoredTargetTheListDoesNotOfferIsKeptUntilTheUserChooses)
{
    // With nothing paired only Bluetooth 1 and 2 are offered, so the stored 3 has no row.
    auto device = AddJoystick(DeviceModel::PV3, [](DeviceSettings& s) { s.DefaultTarget = 3; });  // Bluetooth 3
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        EXPECT_FALSE(Items(page).contains(QStringLiteral("Bluetooth 3")));
        EXPECT_EQ(Selection(page, IDC_DEFAULT_TARGET), -1);
        Type(page, IDC_RESET_ZONE, "15");
        // Leaving and coming back reloads the page and must not replace the unlisted target with
        // an empty selection.
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        ASSERT_TRUE(sheet.SetActivePage(&page));
        ASSERT_TRUE(PressApply(sheet));
        // The stored 3 survives Apply because the user never chose a row.
        EXPECT_EQ(DeviceBlock(*device).DefaultTarget, 3);

        // Row 0, "(None)", stores 0.
        Choose(page, IDC_DEFAULT_TARGET, 0);
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(DeviceBlock(*device).DefaultTarget, 0);
    });
}

TEST_F(StickDefaultTargetTest, ChoosingATargetCopiesThePagesIntoTheSettingsAtOnce)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // Row 3 is Bluetooth 1: choosing it writes g_Settings.DefaultTarget at once and marks the
        // sheet modified, before any Apply.
        Choose(page, IDC_DEFAULT_TARGET, 3);  // Bluetooth 1
        EXPECT_EQ(g_Settings.DefaultTarget, 1);
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
}

// --- Live data

class StickLiveTest : public StickPageTest
{
protected:
    // Builds a live report with the fields these tests use (report id 1, CmdLiveData, length 20,
    // target, stick X and Y); all others stay zero.
    static LiveReport Report(uint8_t target, int8_t x, int8_t y)
    {
        LiveReport report{};
        report.ReportId = 1;
        report.Command = CmdLiveData;
        report.Length = 20;
        report.Target = target;
        report.StickX = x;
        report.StickY = y;
        return report;
    }

    // Appends under g_DeviceLock to the queue that the page drains when it handles WM_DEVICEINPUT.
    static void Queue(const std::vector<LiveReport>& reports)
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveReports.insert(g_LiveReports.end(), reports.begin(), reports.end());
    }

    // The control as the screen shows it, in device pixels.
    static QImage Shown(CStickPage& page) { return page.m_StickPosition.GetWidget()->grab().toImage(); }

    // Thresholds of 200 and 60 accept the dot's red with anti-aliasing, while the grey frame and
    // the green centre fail.
    static bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

    // Where a deflection puts the dot's centre, with the lengths at the screen's resolution.
    static QPoint DotCentre(const QImage& image, int x, int y)
    {
        // DotCentre follows StickPositionGeometry: a frame of round(2 px at 96 dpi) and a reach of
        // the centre less the frame less the 5 px dot radius. At side 200 and 96 dpi, x = 127
        // lands at 100 + 93 = 193.
        const int dpi = InitializeScreenDpi().Y;
        const int s = image.height();
        const int c = s / 2;
        const double p = std::lround(dpi * 2.0 / 96);
        const double k = (c - p) - dpi * 5.0 / 96;
        return QPoint(int(std::lround(c + x * k / 127)), int(std::lround(c + y * k / 127)));
    }
};

TEST_F(StickLiveTest, ActivationStartsTheStickStreamWithTheReadyHandshake)
{
    auto device = AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet& sheet, CStickPage& page) {
        // The test waits until the emulated device reports live mode 10 before reading the
        // parameters the page gave.
        ASSERT_TRUE(WaitUntil([&] { return device->LiveMode() == 10; }));
        {
            // g_LiveParams is read under g_DeviceLock: stick mode, the page's window as receiver,
            // and a request to be told when the page is ready.
            std::lock_guard lock(g_DeviceLock);
            EXPECT_EQ(g_LiveParams.Mode, LiveMode::Stick);
            EXPECT_EQ(g_LiveParams.Window, page.GetSafeHwnd());
            EXPECT_TRUE(g_LiveParams.NotifyWhenReady);
        }
        // The device's reports reach the drawing, one announced per drawing.
        ASSERT_TRUE(device->EmitLive({.Target = 101, .StickX = 127, .StickY = -127}));
        // The page's position control takes the first report's X of 127 once it has been drawn.
        ASSERT_TRUE(WaitUntil([&] { return page.m_StickPosition.StickX() == 127; }));
        // The second report is emitted only after the page announces it is ready again, following
        // the handshake that NotifyWhenReady asks for.
        ASSERT_TRUE(WaitUntil([] { return g_LiveConsumerReady.load(); }));
        ASSERT_TRUE(device->EmitLive({.Target = 101, .StickX = -20, .StickY = 30}));
        ASSERT_TRUE(WaitUntil([&] { return page.m_StickPosition.StickX() == -20; }));
        EXPECT_EQ(page.m_StickPosition.StickY(), 30);
        // The target of the last report, 101, is kept with the position.
        EXPECT_EQ(page.m_StickPosition.Target(), 101);
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("stick-page-live"));
    });
}

TEST_F(StickLiveTest, FiveQueuedReportsDrawOnlyTheLast)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        StopLiveData();  // the reports come from the test alone
        const std::vector<LiveReport> reports = {Report(101, -127, -127), Report(101, 127, -127),
                                                 Report(101, -127, 127), Report(101, 0, 0), Report(101, 127, 127)};
        Queue(reports);
        // The flag is cleared first, so the wait sees the flag set by handling this message and
        // not an earlier one.
        g_LiveConsumerReady = false;
        // One posted WM_DEVICEINPUT makes the page take everything queued.
        page.PostMessage(WM_DEVICEINPUT);
        ASSERT_TRUE(WaitUntil([] { return g_LiveConsumerReady.load(); }));
        {
            std::lock_guard lock(g_DeviceLock);
            // An empty queue afterwards shows that all five reports were consumed by the one
            // message.
            EXPECT_TRUE(g_LiveReports.empty());
        }
        const QImage image = Shown(page);
        uitest::SaveSnapshot(image, QStringLiteral("stick-position-last-of-five"));
        // Only the last report, at 127/127, is drawn in red; the earlier positions, including the
        // centre at 0/0, are not.
        EXPECT_TRUE(IsRed(image.pixel(DotCentre(image, 127, 127))));
        for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        {
            EXPECT_FALSE(IsRed(image.pixel(DotCentre(image, reports[i].StickX, reports[i].StickY))))
                << "report " << i;
        }
    });
}

TEST_F(StickLiveTest, AnEmptyQueueHidesTheDotAndStillSetsTheReadyFlag)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        StopLiveData();
        // A single report first puts a dot at 64/-64, which must be visible before the empty-queue
        // case is tried.
        Queue({Report(101, 64, -64)});
        page.PostMessage(WM_DEVICEINPUT);
        ASSERT_TRUE(WaitUntil([&] { return page.m_StickPosition.Target() == 101; }));
        Settle();
        // Shown grabs the widget twice, once for the size passed to DotCentre and once for the
        // pixel.
        ASSERT_TRUE(IsRed(Shown(page).pixel(DotCentre(Shown(page), 64, -64))));

        // The second message finds the queue empty; the flag is reset so its setting can be
        // observed.
        g_LiveConsumerReady = false;
        page.PostMessage(WM_DEVICEINPUT);
        ASSERT_TRUE(WaitUntil([] { return g_LiveConsumerReady.load(); }));
        // An empty queue resets the target to 0, and no red pixel may be left anywhere in the
        // control.
        EXPECT_EQ(page.m_StickPosition.Target(), 0);
        const QImage image = Shown(page);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += IsRed(image.pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(red, 0);
    });
}

// The end of live data (an all-zero report) hides the dot like an empty queue.
TEST_F(StickLiveTest, TheEndMarkerHidesTheDot)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        StopLiveData();
        // LiveReport{} is the all-zero report that follows a normal one in the same queue.
        Queue({Report(101, 64, -64), LiveReport{}});
        page.PostMessage(WM_DEVICEINPUT);
        Settle(50);
        // Once both have been handled, the target is 0.
        EXPECT_EQ(page.m_StickPosition.Target(), 0);
    });
}

// --- The drawing

struct GeometryCase
{
    int Side;
    int Dpi;
    // Frame, RangeWidth, RangeInset, CentreSize, DotRadius, Centre and Reach, in that order.
    StickPositionGeometry Expected;
};

TEST(StickPositionGeometryTest, LengthsFollowTheResolution)
{
    // Lengths scale by dpi/96 from 2, 10, 20, 20 and 5 pixels, and Centre is side/2 in integers
    // (201 gives 100). Reach is Centre less Frame less DotRadius, e.g. 100 - 3 - 7.5 = 89.5 at 144
    // dpi and 50 - 3 - 6.25 = 40.75 at 120 dpi.
    const GeometryCase cases[] = {
        {200, 96, {2, 10.0f, 20.0f, 20.0f, 5.0f, 100, 93.0f}},
        {200, 144, {3, 15.0f, 30.0f, 30.0f, 7.5f, 100, 89.5f}},
        {201, 192, {4, 20.0f, 40.0f, 40.0f, 10.0f, 100, 86.0f}},
        // 120 dpi: the frame's 2.5 pixels round up.
        {100, 120, {3, 12.5f, 25.0f, 25.0f, 6.25f, 50, 40.75f}},
    };
    for (const GeometryCase& c : cases)
    {
        const StickPositionGeometry g = StickPositionGeometry::For(c.Side, c.Dpi);
        EXPECT_EQ(g.Frame, c.Expected.Frame) << c.Dpi;
        EXPECT_FLOAT_EQ(g.RangeWidth, c.Expected.RangeWidth) << c.Dpi;
        EXPECT_FLOAT_EQ(g.RangeInset, c.Expected.RangeInset) << c.Dpi;
        EXPECT_FLOAT_EQ(g.CentreSize, c.Expected.CentreSize) << c.Dpi;
        EXPECT_FLOAT_EQ(g.DotRadius, c.Expected.DotRadius) << c.Dpi;
        EXPECT_EQ(g.Centre, c.Expected.Centre) << c.Dpi;
        EXPECT_FLOAT_EQ(g.Reach, c.Expected.Reach) << c.Dpi;
    }
    // Full deflection up and right touches the frame at the top right.
    const StickPositionGeometry g = StickPositionGeometry::For(200, 96);
    // At 96 dpi, DotX(127) = 100 + 93 = 193 and DotY(-127) = 100 - 93 = 7; adding the radius of 5
    // gives 198, the inner edge of the 2 px frame.
    EXPECT_FLOAT_EQ(g.DotX(127), 193.0f);
    EXPECT_FLOAT_EQ(g.DotY(-127), 7.0f);
    EXPECT_FLOAT_EQ(g.DotX(127) + g.DotRadius, 200.0f - g.Frame);
}

TEST_F(StickLiveTest, TheDrawingHasTheFrameTheRangeCircleTheCentreAndTheDot)
{
    AddJoystick(DeviceModel::PV3);
    RunOnStickPage([&](CAppPropertySheet&, CStickPage& page) {
        StopLiveData();
        // A full deflection to the top right puts the dot against the frame, where the frame check
        // below needs it.
        Queue({Report(101, 127, -127)});
        page.PostMessage(WM_DEVICEINPUT);
        ASSERT_TRUE(WaitUntil([&] { return page.m_StickPosition.Target() == 101; }));
        Settle();
        const QImage image = Shown(page);
        uitest::SaveSnapshot(image, QStringLiteral("stick-position-top-right"));
        const int dpi = InitializeScreenDpi().Y;
        const int s = image.height();
        const int c = s / 2;
        // These lengths repeat the geometry at the screen's dpi: p is the frame width and d is the
        // range circle's inset from the edge.
        const int p = int(std::lround(dpi * 2.0 / 96));
        const int d = dpi * 20 / 96;
        // A tolerance of 24 per channel allows for anti-aliasing at the sampled points.
        auto near = [](QRgb pixel, QRgb expected) {
            return std::abs(qRed(pixel) - qRed(expected)) <= 24 && std::abs(qGreen(pixel) - qGreen(expected)) <= 24 &&
                   std::abs(qBlue(pixel) - qBlue(expected)) <= 24;
        };
        EXPECT_EQ(image.width(), s);
        EXPECT_TRUE(near(image.pixel(0, 0), 0xFFFFFFFF)) << "white outside the frame";
        EXPECT_TRUE(near(image.pixel(p, c), 0xFF7F7F7F)) << "the frame, left";
        EXPECT_TRUE(near(image.pixel(c, d), 0xFF646464)) << "the range circle, top";
        EXPECT_TRUE(near(image.pixel(c, c), 0xFF006400)) << "the centre mark";
        // Halfway between the centre and the range circle on the right, nothing is drawn, so that
        // pixel is white.
        EXPECT_TRUE(near(image.pixel(c + (c - d) / 2, c), 0xFFFFFFFF)) << "inside the circle";
        const QPoint dot = DotCentre(image, 127, -127);
        EXPECT_TRUE(IsRed(image.pixel(dot)));
        // At 96 dpi with side 200 the bound is 200 - 4 - 10 = 186, and the dot centre sits at 193.
        EXPECT_GE(dot.x(), s - 2 * p - dpi * 10 / 96) << "against the frame";
    });
}

}  // namespace
