// Every built-in configuration, read from the emulated joystick, shown on the Stick and both Mouse Profile pages and
// applied unchanged, gives the device the bytes it had: only the customized mark that every Apply sets is new.
#include "device/ApplyConfiguration.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "model/Configurations.h"
#include "model/DeviceSettings.h"
#include "tests/app/support/SheetFixture.h"
#include "tests/pages/support/PageUserActions.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <string>
#include <vector>

using apptest::SheetTest;
using emulator::DeviceModel;
using namespace pagetest;

namespace
{

// Pairs a joystick model with one row of g_Configurations; Row points into that table and is not
// owned by the case.
struct RoundTripCase
{
    DeviceModel Model;
    const Configuration* Row;
};

// Lets the test framework print a case in failure messages as the model followed by the row's
// code, such as "PV3 " and then the code.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << (c.Model == DeviceModel::PV3 ? "PV3 " : "PV4 ") << c.Row->Code;
}

class StickAndMouseRoundTripTest : public SheetTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(StickAndMouseRoundTripTest, ApplyingThePagesUnchangedGivesTheDeviceTheSameBytes)
{
    const RoundTripCase& c = GetParam();
    auto device = AddDevice(c.Model);
    emulator::SettingsStore factory;
    // Writes at most four bytes of the row's code at offset 46; strnlen caps the count, so a
    // four-character code without a terminator still copies four bytes.
    std::memcpy(&factory.Block[46], c.Row->Code, strnlen(c.Row->Code, 4));
    device->SetSettings(factory);
    // The device as it leaves the factory: its built-in configuration written to it.
    ReadDevice();
    ApplyConfiguration({}, SettingsGroup::All);
    // Confirms the code written above was recognized as this row before its bytes become the
    // baseline.
    ASSERT_EQ(g_ConfigurationName, c.Row->Name);
    const emulator::SettingsStore before = device->GetSettings();

    RunSheet([&](CAppPropertySheet& sheet) {
        // The pages are only touched once the device is ready and the sheet has more than one
        // page.
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; }));
        // Clearing first means any modified mark seen later comes only from activating the pages
        // below.
        sheet.ClearModified();
        // Activating each page in turn runs its set-up code against the read settings, ending on
        // the General page.
        for (CPropertyPage* page : {static_cast<CPropertyPage*>(&sheet.m_StickPage), static_cast<CPropertyPage*>(&sheet.m_MousePages[0]),
                                    static_cast<CPropertyPage*>(&sheet.m_MousePages[1]),
                                    static_cast<CPropertyPage*>(&sheet.m_GeneralPage)})
        {
            ASSERT_TRUE(sheet.SetActivePage(page)) << page->GetTitle().toStdString();
        }
        EXPECT_FALSE(ApplyEnabled(sheet)) << "looking at the pages changes nothing";
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_StickPage));
        // Applies from the Stick page, so the write is made with every visited page loaded.
        ASSERT_TRUE(sheet.ApplySettings());
    });

    emulator::SettingsStore expected = before;
    // The Customized flag in byte 42 is the only difference the Apply may make.
    expected.Block[42] |= SettingsFlag::Customized;
    const emulator::SettingsStore after = device->GetSettings();
    // Each of the four stored parts is compared on its own, so a failure names the part that
    // changed.
    EXPECT_EQ(HexBytes(after.Block), HexBytes(expected.Block));
    EXPECT_EQ(after.Curves, expected.Curves);
    EXPECT_EQ(HexBytes(after.Table), HexBytes(expected.Table));
    EXPECT_EQ(HexBytes(after.Data), HexBytes(expected.Data));
}

std::vector<RoundTripCase> AllConfigurations()
{
    std::vector<RoundTripCase> cases;
    // Stops at the row whose Code is null, and adds each row once per model, so three rows give
    // six cases.
    for (DeviceModel model : {DeviceModel::PV3, DeviceModel::PV4})
        for (const Configuration* row = g_Configurations; row->Code != nullptr; ++row)
            cases.push_back({model, row});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Configurations, StickAndMouseRoundTripTest, ::testing::ValuesIn(AllConfigurations()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // Test names join the model and the row's code, for example PV4_
                             // followed by the code.
                             return std::string(info.param.Model == DeviceModel::PV3 ? "PV3_" : "PV4_") +
                                    info.param.Row->Code;
                         });

}  // namespace
