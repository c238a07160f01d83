// The two Mouse Profile pages in the running sheet against the emulated joystick: each edits its own profile, the
// sliders write g_Settings at once and redraw the curve, the edits go through the exchange with their checks.
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "model/VelocityCurve.h"
#include "pages/MousePage.h"
#include "res/Resource.h"
#include "tests/pages/support/JoystickSheetTest.h"
#include "tests/pages/support/PageUserActions.h"

#include <QImage>
#include <QSlider>

#include <functional>

using emulator::DeviceModel;
using namespace pagetest;

namespace
{

// Its joystick is a model 3 with the defaults (profile 1: threshold 0, deadband 2, speed 8, acceleration 8; profile 2:
// threshold 100, deadband 0, speed 7, acceleration 9), changed as the case gives.
class MousePageTest : public JoystickSheetTest
{
protected:
    // Runs the sheet and calls the body only after the device reports ready and the sheet holds
    // more than one page, so the mouse pages can be reached. If the wait times out, ASSERT_TRUE
    // returns from the lambda and the body never runs.
    void RunWithDevice(const std::function<void(CAppPropertySheet&)>& body)
    {
        RunSheet([&](CAppPropertySheet& sheet) {
            ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
            body(sheet);
        });
    }

    // Moves the slider as the user does.
    static void Slide(CMousePage& page, int id, int position)
    {
        // The control's widget must be a QSlider. setValue emits valueChanged just as a drag does,
        // so the page's own handler runs and writes g_Settings.
        auto* slider = qobject_cast<QSlider*>(page.GetDlgItem(id)->GetWidget());
        ASSERT_NE(slider, nullptr);
        slider->setValue(position);
    }

    // Grabs the curve widget's rendered pixels so that two renders can be compared. The tests call
    // Settle() before each grab so that pending paints have finished.
    static QImage Curve(CMousePage& page) { return page.m_Curve.GetWidget()->grab().toImage(); }
};

// indexOf returns -1 for a missing title, so the first check both requires Mouse Profile 1 and
// places it after Stick. m_Profile counts from 0, so the second page and its curve carry 1.
TEST_F(MousePageTest, TheSheetShowsBothProfilesAfterTheStickPage)
{
    AddJoystick();
    RunWithDevice([&](CAppPropertySheet& sheet) {
        const QStringList titles = PageTitles(sheet);
        const qsizetype first = titles.indexOf(QStringLiteral("Mouse Profile 1"));
        ASSERT_GT(first, titles.indexOf(QStringLiteral("Stick")));
        ASSERT_EQ(titles.value(first + 1), QStringLiteral("Mouse Profile 2"));
        EXPECT_EQ(sheet.m_MousePages[0].m_Profile, 0);
        EXPECT_EQ(sheet.m_MousePages[1].m_Profile, 1);
        EXPECT_EQ(sheet.m_MousePages[1].m_Curve.m_Profile, 1);

        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_MousePages[1]));
        CMousePage& page = sheet.m_MousePages[1];
        // The labels are collected in child order, and the list comparison depends on that order,
        // so it also fixes their layout order.
        QStringList labels;
        for (CWnd* child : page.GetChildWindows())
        {
            if (child->GetDlgCtrlID() == IDC_STATIC)
                labels << child->GetWindowText();
        }
        EXPECT_EQ(labels, (QStringList{"Pointer &speed:", "Slow", "Fast", "Pointer a&cceleration:", "Soft", "Sharp",
                                       "Absolute movement &threshold:", "%", "&Deadband:"}));
        // Each listed control must exist on the page, and the failure names the missing id.
        for (int id : {IDC_POINTER_SPEED, IDC_POINTER_ACCELERATION, IDC_ABSOLUTE_THRESHOLD, IDC_ABSOLUTE_THRESHOLD_SPIN,
                       IDC_POINTER_DEADBAND, IDC_POINTER_DEADBAND_SPIN, IDC_VELOCITY_CURVE})
            EXPECT_NE(page.GetDlgItem(id), nullptr) << id;
        // Speed runs from 1 to 10 and acceleration from 0 to 9. The stored-speed test depends on
        // the speed minimum of 1.
        EXPECT_EQ(page.m_SpeedSlider.GetRangeMin(), 1);
        EXPECT_EQ(page.m_SpeedSlider.GetRangeMax(), 10);
        EXPECT_EQ(page.m_AccelerationSlider.GetRangeMin(), 0);
        EXPECT_EQ(page.m_AccelerationSlider.GetRangeMax(), 9);
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("mouse-profile-2"));
    });
}

// Each page shows and applies its own profile, from the first copy of the settings on: profile 2 is not given
// profile 1's values by visiting it.
TEST_F(MousePageTest, EachPageEditsItsOwnProfile)
{
    // Every field differs between the two profiles, so a page that showed or wrote the other
    // profile's value would fail a check.
    auto device = AddJoystick([](DeviceSettings& s) {
        s.AbsoluteMovementThreshold[0] = 10;
        s.AbsoluteMovementThreshold[1] = 90;
        s.PointerDeadband[0] = 3;
        s.PointerDeadband[1] = 4;
        s.PointerSpeed[0] = 2;
        s.PointerSpeed[1] = 9;
        s.PointerAcceleration[0] = 1;
        s.PointerAcceleration[1] = 6;
    });
    RunWithDevice([&](CAppPropertySheet& sheet) {
        // Clearing here lets the Apply check below see only what loading the pages did.
        sheet.ClearModified();
        const struct
        {
            int Profile;
            const char* Threshold;
            const char* Deadband;
            int Speed;
            int Acceleration;
        } shown[] = {{0, "10", "3", 2, 1}, {1, "90", "4", 9, 6}};
        for (const auto& s : shown)
        {
            CMousePage& page = sheet.m_MousePages[s.Profile];
            ASSERT_TRUE(sheet.SetActivePage(&page));
            EXPECT_EQ(TextOf(page, IDC_ABSOLUTE_THRESHOLD), QString::fromUtf8(s.Threshold)) << s.Profile;
            EXPECT_EQ(TextOf(page, IDC_POINTER_DEADBAND), QString::fromUtf8(s.Deadband)) << s.Profile;
            EXPECT_EQ(page.m_SpeedSlider.GetPos(), s.Speed) << s.Profile;
            EXPECT_EQ(page.m_AccelerationSlider.GetPos(), s.Acceleration) << s.Profile;
        }
        EXPECT_FALSE(ApplyEnabled(sheet)) << "showing the values is not editing them";

        // Profile 2 is edited first, then profile 1. Apply must write both edits (threshold[0] 25,
        // deadband[1] 55) and keep the untouched fields (threshold[1] 90, deadband[0] 3).
        Type(sheet.m_MousePages[1], IDC_POINTER_DEADBAND, "55");
        EXPECT_TRUE(ApplyEnabled(sheet));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_MousePages[0]));
        Type(sheet.m_MousePages[0], IDC_ABSOLUTE_THRESHOLD, "25");
        ASSERT_TRUE(PressApply(sheet));
    });
    // Reads the block the emulated device holds after Apply, not g_Settings.
    const DeviceSettings written = DeviceBlock(*device);
    EXPECT_EQ(written.AbsoluteMovementThreshold[0], 25);
    EXPECT_EQ(written.AbsoluteMovementThreshold[1], 90);
    EXPECT_EQ(written.PointerDeadband[0], 3);
    EXPECT_EQ(written.PointerDeadband[1], 55);
    EXPECT_EQ(written.PointerSpeed[1], 9);
    EXPECT_EQ(written.PointerAcceleration[1], 6);
}

TEST_F(MousePageTest, MovingASliderOfProfile2WritesOnlyThatProfileAndRedrawsItsCurve)
{
    auto device = AddJoystick();
    RunWithDevice([&](CAppPropertySheet& sheet) {
        CMousePage& page = sheet.m_MousePages[1];
        ASSERT_TRUE(sheet.SetActivePage(&page));
        // Settling first makes the "before" picture the fully drawn default curve (speed 7) rather
        // than a half-painted one.
        Settle();
        const QImage before = Curve(page);
        Slide(page, IDC_POINTER_SPEED, 3);
        // The slider writes profile 2's speed at once, before Apply. Profile 2's acceleration
        // keeps its default 9, and profile 1's speed keeps 8.
        EXPECT_EQ(g_Settings.PointerSpeed[1], 3);
        EXPECT_EQ(g_Settings.PointerAcceleration[1], 9);
        EXPECT_EQ(g_Settings.PointerSpeed[0], 8);
        EXPECT_TRUE(ApplyEnabled(sheet));
        Settle();
        EXPECT_NE(Curve(page), before) << "the curve follows the speed";
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("mouse-profile-2-speed-3"));
        ASSERT_TRUE(PressApply(sheet));
    });
    const DeviceSettings written = DeviceBlock(*device);
    EXPECT_EQ(written.PointerSpeed[1], 3);
    EXPECT_EQ(written.PointerSpeed[0], 8);
    // The profile's velocity curve was computed from the new speed.
    VelocityCurve expected{};
    // The expected curve is built with the same functions from speed 3 and profile 2's unchanged
    // acceleration 9, then compared with the device's curve for profile 2.
    const VelocityCurvePoints points = GetVelocityCurvePoints(uint8_t(3), uint8_t(9));
    BuildVelocityCurve(points.C, points.E, expected);
    EXPECT_EQ(device->GetSettings().Curves[1], expected);
}

// A stored speed below the slider's range shows at its end, and stays stored until a slider moves; moving either
// slider stores both positions.
TEST_F(MousePageTest, AStoredSpeedOfZeroStaysUntilASliderMoves)
{
    AddJoystick();
    RunWithDevice([&](CAppPropertySheet& sheet) {
        CMousePage& page = sheet.m_MousePages[0];
        ASSERT_TRUE(sheet.SetActivePage(&page));
        // A record the device would not give (its checks put 8 there), as a settings file might leave it.
        g_Settings.PointerSpeed[0] = 0;
        // The stored 0 reaches the slider, which clamps it to its minimum of 1.
        sheet.SettingsToPages();
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(page.m_SpeedSlider.GetPos(), 1);
        // Reading the page back does not store the clamped 1, because no slider has moved.
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(g_Settings.PointerSpeed[0], 0);
        // Moving the acceleration slider stores both positions, so speed takes the 1 that its
        // slider shows.
        Slide(page, IDC_POINTER_ACCELERATION, 4);
        EXPECT_EQ(g_Settings.PointerAcceleration[0], 4);
        EXPECT_EQ(g_Settings.PointerSpeed[0], 1);
    });
}

// With no device, the slider still writes g_Settings at once, but Apply stays off.
TEST_F(MousePageTest, WithoutADeviceASliderChangesTheSettingsButNotApply)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        // The page is not in the sheet without a joystick; its window is made as the sheet would make it.
        g_Settings.PointerSpeed[1] = 5;
        sheet.AddPage(&sheet.m_MousePages[1]);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_MousePages[1]));
        CMousePage& page = sheet.m_MousePages[1];
        EXPECT_EQ(page.m_SpeedSlider.GetPos(), 5);
        Slide(page, IDC_POINTER_SPEED, 7);
        EXPECT_EQ(g_Settings.PointerSpeed[1], 7);
        EXPECT_FALSE(ApplyEnabled(sheet));
        // The general page is made active first, so the page being removed is not the one shown.
        sheet.SetActivePage(&sheet.m_GeneralPage);
        sheet.RemovePage(&page);
    });
}

TEST_F(MousePageTest, TheRangesAreSetOnlyByTheFirstExchangeOfAWindow)
{
    AddJoystick();
    RunWithDevice([&](CAppPropertySheet& sheet) {
        CMousePage& page = sheet.m_MousePages[0];
        ASSERT_TRUE(sheet.SetActivePage(&page));
        // The range is narrowed after the page's first exchange. The later exchanges in both
        // directions leave the maximum at 5, so the 1–10 range is set only on a window's first
        // exchange.
        page.m_SpeedSlider.SetRange(1, 5);
        ASSERT_TRUE(page.UpdateData(FALSE));
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.m_SpeedSlider.GetRangeMax(), 5);
    });
}

// Message holds the warning text that leaving the page should show.
struct MouseRangeCase
{
    const char* Name;
    int EditId;
    const char* Typed;
    const char* Message;  // null: accepted
};

class MouseRangeTest : public MousePageTest, public ::testing::WithParamInterface<MouseRangeCase>
{
};

// Types the case's text into an edit on profile 1, then tries to leave for the general page.
// Leaving must fail exactly when a message is expected.
TEST_P(MouseRangeTest, LeavingThePageChecksTheValue)
{
    const MouseRangeCase& c = GetParam();
    AddJoystick();
    RunWithDevice([&](CAppPropertySheet& sheet) {
        CMousePage& page = sheet.m_MousePages[0];
        ASSERT_TRUE(sheet.SetActivePage(&page));
        Type(page, c.EditId, QString::fromUtf8(c.Typed));
        // Queues the answer to the warning box before the leave that shows it.
        if (c.Message)
            m_Prompts.ThenReturn(IDOK);
        EXPECT_EQ(bool(sheet.SetActivePage(&sheet.m_GeneralPage)), c.Message == nullptr);
    });
    // MessageBoxTexts covers the whole run, so there is exactly one expected text or none at all.
    EXPECT_EQ(MessageBoxTexts(), c.Message ? QStringList{c.Message} : QStringList());
}

// The bounds are 100 accepted and 101 rejected for the threshold, and 0 accepted for the deadband.
// An empty edit gets the plain integer message, not the range message.
const MouseRangeCase MouseRangeCases[] = {
    {"Threshold100", IDC_ABSOLUTE_THRESHOLD, "100", nullptr},
    {"Threshold101", IDC_ABSOLUTE_THRESHOLD, "101", "Please enter an integer between 0 and 100."},
    {"ThresholdEmpty", IDC_ABSOLUTE_THRESHOLD, "", "Please enter an integer."},
    {"Deadband0", IDC_POINTER_DEADBAND, "0", nullptr},
    {"Deadband250", IDC_POINTER_DEADBAND, "250", "Please enter an integer between 0 and 100."},
};

// Each instance is named by the case's Name field.
INSTANTIATE_TEST_SUITE_P(Values, MouseRangeTest, ::testing::ValuesIn(MouseRangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
