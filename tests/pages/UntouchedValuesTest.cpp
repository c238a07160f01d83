// Values the user did not touch stay as the device holds them: every time the settings record can hold comes back
// unchanged through the Stick and Sip & Puff pages, and a stored time below what a page lets the user type neither
// keeps the page nor changes on Apply, while a typed value is checked on what was typed.
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "pages/SipAndPuffPage.h"
#include "pages/StickPage.h"
#include "res/Resource.h"
#include "tests/pages/support/JoystickSheetTest.h"
#include "tests/pages/support/PageUserActions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using emulator::DeviceModel;
using namespace pagetest;

namespace
{

class UntouchedValuesTest : public JoystickSheetTest
{
};

// --- Every time and tenths value, through the pages' own exchange

// The record's time fields that a page shows in seconds.
struct TimeField
{
    const char* Name;
    uint16_t DeviceSettings::*Field;
};

const TimeField MillisecondFields[] = {
    {"GestureHoldTime", &DeviceSettings::GestureHoldTime}, {"RecenterTime", &DeviceSettings::RecenterTime},
    {"EdgeActivationTime", &DeviceSettings::EdgeActivationTime}, {"IncompleteTime", &DeviceSettings::IncompleteTime},
    {"ResetTime", &DeviceSettings::ResetTime},           {"ScrollHoldTime", &DeviceSettings::ScrollHoldTime},
    {"HelpGestureTime", &DeviceSettings::HelpGestureTime},
};

TEST_F(UntouchedValuesTest, EveryMillisecondAndTenthsValueShownAndSavedUntouchedComesBackUnchanged)
{
    AddJoystick();
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
        // Both pages get their windows; the Stick page stays the active one.
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_StickPage));
        CDevicePropertyPage* const pages[] = {&sheet.m_StickPage, &sheet.m_SipAndPuffPage};

        std::vector<std::string> changed;
        for (unsigned value = 0; value <= 0xFFFF && changed.size() < 20; ++value)
        {
            DeviceSettings stored = g_Settings;
            for (const TimeField& time : MillisecondFields)
                stored.*time.Field = static_cast<uint16_t>(value);
            stored.InnerBandRepeatTime = static_cast<uint8_t>(value);
            for (CDevicePropertyPage* page : pages)
            {
                page->SettingsToPage(stored);
                page->LoadControls();
                ASSERT_TRUE(page->UpdateData(TRUE)) << value;
            }
            // Every field starts from a value it cannot come back as.
            DeviceSettings saved = stored;
            for (const TimeField& time : MillisecondFields)
                saved.*time.Field = static_cast<uint16_t>(value ^ 0x5555);
            saved.InnerBandRepeatTime = static_cast<uint8_t>(value ^ 0x55);
            for (CDevicePropertyPage* page : pages)
                page->PageToSettings(saved);

            for (const TimeField& time : MillisecondFields)
            {
                if (saved.*time.Field != value)
                    changed.push_back(std::string(time.Name) + " " + std::to_string(value) + " -> " +
                                      std::to_string(saved.*time.Field));
            }
            if (value <= 0xFF && saved.InnerBandRepeatTime != value)
                changed.push_back("InnerBandRepeatTime " + std::to_string(value) + " -> " +
                                  std::to_string(saved.InnerBandRepeatTime));
        }
        EXPECT_EQ(changed, std::vector<std::string>());
    });
    EXPECT_EQ(MessageBoxTexts(), QStringList());
}

// A typed time keeps only the digits up to the unit, exactly as written.
struct TypedCase
{
    const char* Name;
    int CheckId;  // ticked before typing; 0: none
    int EditId;
    const char* Typed;
    uint16_t DeviceSettings::*Field;  // null: the inner band repeat tenths
    int Expected;
};

void PrintTo(const TypedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class TypedTimeTest : public UntouchedValuesTest, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypedTimeTest, ReachesTheDeviceTruncatedAsWritten)
{
    const TypedCase& c = GetParam();
    auto device = AddJoystick();
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
        CDevicePropertyPage& page = c.EditId == IDC_GESTURE_HOLD_TIME || c.EditId == IDC_INNER_BAND_REPEAT_TIME
                                        ? static_cast<CDevicePropertyPage&>(sheet.m_StickPage)
                                        : sheet.m_SipAndPuffPage;
        ASSERT_TRUE(sheet.SetActivePage(&page));
        if (c.CheckId != 0)
            SetChecked(page, c.CheckId, true);
        Type(page, c.EditId, QString::fromUtf8(c.Typed));
        ASSERT_TRUE(PressApply(sheet));
    });
    const DeviceSettings written = DeviceBlock(*device);
    EXPECT_EQ(c.Field ? int(written.*c.Field) : int(written.InnerBandRepeatTime), c.Expected);
    EXPECT_EQ(MessageBoxTexts(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTimeTest,
    ::testing::Values(TypedCase{"GestureHold1005", 0, IDC_GESTURE_HOLD_TIME, "1.005", &DeviceSettings::GestureHoldTime, 1005},
                      TypedCase{"GestureHold10049", 0, IDC_GESTURE_HOLD_TIME, "1.0049", &DeviceSettings::GestureHoldTime, 1004},
                      TypedCase{"ScrollHold4007", 0, IDC_SCROLL_HOLD_TIME, "4.007", &DeviceSettings::ScrollHoldTime, 4007},
                      TypedCase{"ScrollHoldExponent", 0, IDC_SCROLL_HOLD_TIME, "4.0079e0", &DeviceSettings::ScrollHoldTime, 4007},
                      TypedCase{"InnerBand057", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "0.57", nullptr, 5},
                      TypedCase{"InnerBand07", IDC_INNER_BAND_REPEAT, IDC_INNER_BAND_REPEAT_TIME, "0.7", nullptr, 7}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Stored values the pages do not let the user type

// Every field whose page range is narrower than what the record accepts: the three times of 0.1 to 60 s, whose
// record takes any millisecond count up to 60000 (a stored 0 switches recenter and the help gesture off, so it
// shows as a clear box). No page range is narrower than the record's at the top.
struct StoredCase
{
    const char* Name;
    bool SipAndPuff;  // the page: Sip & Puff, else Stick
    uint16_t DeviceSettings::*Field;
    int EditId;
    uint16_t Stored;
    const char* Shown;
};

void PrintTo(const StoredCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StoredValueTest : public UntouchedValuesTest, public ::testing::WithParamInterface<StoredCase>
{
};

constexpr const char* SecondsMessage = "Please enter a number between 0.1 and 60.";

TEST_P(StoredValueTest, IsKeptUncheckedUntilTheUserChangesItAndTheEditIsChecked)
{
    const StoredCase& c = GetParam();
    auto device = AddJoystick([&](DeviceSettings& s) { s.*c.Field = c.Stored; });
    const char* const outOfRange[] = {"1e-300", "0.0999", "60.001", "-0"};
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
        CDevicePropertyPage& page =
            c.SipAndPuff ? static_cast<CDevicePropertyPage&>(sheet.m_SipAndPuffPage) : sheet.m_StickPage;
        ASSERT_TRUE(sheet.SetActivePage(&page));
        ASSERT_EQ(TextOf(page, c.EditId), QString::fromUtf8(c.Shown));

        // A page change and back, then Apply of another field's edit: nothing refused, the time stays.
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_TRUE(sheet.SetActivePage(&page));
        Type(page, c.SipAndPuff ? IDC_CROSS_RATE : IDC_RESET_ZONE, "7");
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_FALSE(ApplyEnabled(sheet));
        EXPECT_EQ(DeviceBlock(*device).*c.Field, c.Stored);
        EXPECT_EQ(TextOf(page, c.EditId), QString::fromUtf8(c.Shown));

        // Typed values are checked on what was typed, whatever the stored value was.
        for (const char* typed : outOfRange)
        {
            Type(page, c.EditId, QString::fromUtf8(typed));
            m_Prompts.ThenReturn(IDOK);
            EXPECT_FALSE(sheet.SetActivePage(&sheet.m_GeneralPage)) << typed;
            EXPECT_EQ(sheet.GetActivePage(), &page) << typed;
        }
        const std::size_t requests = device->Log().Entries().size();
        m_Prompts.ThenReturn(IDOK);
        EXPECT_FALSE(sheet.ApplySettings());
        EXPECT_EQ(device->Log().Entries().size(), requests);

        // The text the page showed, typed again, is the stored value again.
        Type(page, c.EditId, QString::fromUtf8(c.Shown));
        EXPECT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_TRUE(sheet.ApplySettings());
        EXPECT_EQ(DeviceBlock(*device).*c.Field, c.Stored);
    });
    QStringList expected;
    for (std::size_t i = 0; i < std::size(outOfRange) + 1; ++i)
        expected << SecondsMessage;
    EXPECT_EQ(MessageBoxTexts(), expected);
    for (const auto& prompt : m_Prompts.Prompts())
        EXPECT_EQ(prompt.Caption, QStringLiteral("Ostrelan")) << "the application's title, not the program's file";
}

const StoredCase StoredCases[] = {
    {"GestureHold0", false, &DeviceSettings::GestureHoldTime, IDC_GESTURE_HOLD_TIME, 0, "0"},
    {"GestureHold1", false, &DeviceSettings::GestureHoldTime, IDC_GESTURE_HOLD_TIME, 1, "0.001"},
    {"GestureHold50", false, &DeviceSettings::GestureHoldTime, IDC_GESTURE_HOLD_TIME, 50, "0.05"},
    {"GestureHold99", false, &DeviceSettings::GestureHoldTime, IDC_GESTURE_HOLD_TIME, 99, "0.099"},
    {"Recenter1", false, &DeviceSettings::RecenterTime, IDC_RECENTER_TIME, 1, "0.001"},
    {"Recenter50", false, &DeviceSettings::RecenterTime, IDC_RECENTER_TIME, 50, "0.05"},
    {"Recenter99", false, &DeviceSettings::RecenterTime, IDC_RECENTER_TIME, 99, "0.099"},
    {"HelpGesture1", true, &DeviceSettings::HelpGestureTime, IDC_HELP_GESTURE_TIME, 1, "0.001"},
    {"HelpGesture50", true, &DeviceSettings::HelpGestureTime, IDC_HELP_GESTURE_TIME, 50, "0.05"},
    {"HelpGesture99", true, &DeviceSettings::HelpGestureTime, IDC_HELP_GESTURE_TIME, 99, "0.099"},
};

INSTANTIATE_TEST_SUITE_P(Fields, StoredValueTest, ::testing::ValuesIn(StoredCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
