// The main sheet: the page set as the device state decides it, the device messages, Apply, the error dialog and
// the settings log copies.
#include "app/AppPropertySheet.h"
#include "device/DeviceState.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <algorithm>

using apptest::SheetTest;
using emulator::DeviceModel;
using emulator::Form;

namespace
{

// --- The page set

struct PageSetCase
{
    const char* Name;
    DeviceType Type;
    bool SerialKnown;
    bool JoystickMode;
    bool Loader;
    UpdateKind Update;
    bool ShowAll;
    QStringList Expected;  // in tab order; pages the program does not have are left out when comparing
};

// The titles as the templates give them: "&&" shows one ampersand on the tab.
const QStringList StandardSet = {"General", "Stick", "Sip && Puff", "Mouse Profile 1", "Mouse Profile 2", "Actions"};
QStringList WithMaintenance(QStringList pages)
{
    pages << "Maintenance";
    return pages;
}

const PageSetCase PageSetCases[] = {
    {"NoDevice", DeviceType::None, false, false, false, UpdateKind::None, false, {"General"}},
    {"NoDeviceShowAll", DeviceType::None, false, false, false, UpdateKind::None, true, {"General"}},
    {"Pv3Application", DeviceType::PV3, true, false, false, UpdateKind::None, false, StandardSet},
    {"Pv3ApplicationShowAll", DeviceType::PV3, true, false, false, UpdateKind::None, true, WithMaintenance(StandardSet)},
    {"Pv4Application", DeviceType::PV4, true, false, false, UpdateKind::None, false, StandardSet},
    {"Pv3JoystickMode", DeviceType::PV3, true, true, false, UpdateKind::None, false, {"General"}},
    {"Pv3JoystickModeShowAll", DeviceType::PV3, true, true, false, UpdateKind::None, true, {"General"}},
    {"HubDirect", DeviceType::ZTC, true, false, false, UpdateKind::None, false, {"General"}},
    {"HubDirectShowAll", DeviceType::ZTC, true, false, false, UpdateKind::None, true, {"General", "Maintenance"}},
    {"Yv4ShowAll", DeviceType::YV4, true, false, false, UpdateKind::None, true, {"General", "Maintenance"}},
    {"Pv3Loader", DeviceType::PV3, true, false, true, UpdateKind::None, false, {"General"}},
    {"Pv3LoaderShowAll", DeviceType::PV3, true, false, true, UpdateKind::None, true, {"General", "Maintenance"}},
    {"CoreUpdateRunning", DeviceType::PV3, true, false, false, UpdateKind::Core, false, {"General"}},
    {"CoreUpdateRunningShowAll", DeviceType::PV3, true, false, false, UpdateKind::Core, true, {"General"}},
    {"SerialUnknownShowAll", DeviceType::PV3, false, false, false, UpdateKind::None, true, {"General"}},
};

void PrintTo(const PageSetCase& state, std::ostream* out)
{
    *out << state.Name;
}

void SetDeviceState(const PageSetCase& state)
{
    g_DeviceType = state.Type;
    g_SerialNumber = state.SerialKnown ? "1234" : "";
    g_JoystickMode = state.JoystickMode;
    g_LoaderMode = state.Loader;
    g_UpdateKind = state.Update;
    theApp.m_AreAllFeaturesVisible = state.ShowAll;
}

class PageSetTest : public SheetTest, public ::testing::WithParamInterface<PageSetCase>
{
protected:
    // The expected titles less the pages the sheet does not own (yet).
    static QStringList Owned(CAppPropertySheet& sheet, const QStringList& expected)
    {
        QStringList owned;
        for (CDevicePropertyPage* page : sheet.AllPages())
            owned << page->GetTitle();
        QStringList result;
        for (const QString& title : expected)
        {
            if (owned.contains(title))
                result << title;
        }
        return result;
    }
};

// The set depends on the state alone, whatever the sheet showed before: every case starts from each of the others.
TEST_P(PageSetTest, FollowsTheDeviceStateFromEveryEarlierSet)
{
    const PageSetCase& wanted = GetParam();
    // Every open of the device (the General page's live stream among them) sets the loader flag from the form it
    // finds, so the loader states need a device in its loader.
    if (wanted.Loader)
        AddDevice(DeviceModel::PV3, Form::Loader);
    RunSheet([&](CAppPropertySheet& sheet) {
        // The states are set by hand with no device behind them: the General page's live stream, which a rebuild
        // starts, must not open the system's (empty) device list and so reset the loader state the case set.
        m_Backend.FailEnumerations(1 << 20);
        for (const PageSetCase& before : PageSetCases)
        {
            SetDeviceState(before);
            sheet.RebuildPages();
            SetDeviceState(wanted);
            sheet.RebuildPages();
            EXPECT_EQ(PageTitles(sheet), Owned(sheet, wanted.Expected)) << "after " << before.Name;
        }
        SetDeviceState(PageSetCases[0]);
        sheet.RebuildPages();
    });
}

INSTANTIATE_TEST_SUITE_P(States, PageSetTest, ::testing::ValuesIn(PageSetCases),
                         [](const ::testing::TestParamInfo<PageSetCase>& info) { return std::string(info.param.Name); });

// --- Start-up against the emulator

TEST_F(SheetTest, WithoutADeviceOnlyTheGeneralPageSaysSo)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        EXPECT_EQ(PageTitles(sheet), QStringList{"General"});
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_STATE_LINE), QStringLiteral("No Ostrelan device connected."));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_OVERVIEW_GROUP), QStringLiteral("Ostrelan device overview"));
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("sheet-no-device"));
    });
}

TEST_F(SheetTest, ReadsTheDeviceAtStartAndShowsItsOverview)
{
    AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return TextOf(sheet.m_GeneralPage, IDC_STATE_LINE) == "Serial number:"; }));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_OVERVIEW_GROUP), QStringLiteral("Pelvoro 3 overview"));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_SERIAL_NUMBER), QStringLiteral("EMU10001"));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_FIRMWARE_VERSION), QStringLiteral("1.9.10  "));
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("sheet-pv3"));
    });
}

// Cancel, Esc and the window's close button end the sheet; they must not reach the General page's Reset command,
// whose name the framework's own cancel notification once shared.
TEST_F(SheetTest, CancelEndsTheSheetWithoutAskingAnything)
{
    AddDevice(DeviceModel::PV3);
    std::size_t promptsBefore = 0;
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady(); }));
        Settle();
        promptsBefore = m_Prompts.Prompts().size();
        sheet.OnCmdMsg(BN_CLICKED, IDCANCEL);
        Settle();
    });
    // The Reset question would be one more prompt.
    EXPECT_EQ(m_Prompts.Prompts().size(), promptsBefore);
}

}  // namespace
