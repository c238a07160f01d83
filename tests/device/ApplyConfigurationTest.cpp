/*
 * Checks `ApplyConfiguration` against an emulated device by inspecting the global settings,
 * configuration name, change counter and the requests the device logged. An empty path means a
 * factory reset: a reset request is sent, followed by the settings. The name comes from the
 * built-in configuration matching the stored code, or is "Home". A file path loads the settings,
 * sends them and names the configuration after the file. Partial group resets go through
 * `MarkConfigurationCustomized`. A file that fails to load, or whose actions do not fit, changes
 * nothing. A failed write keeps the new settings and throws `ConfigurationWriteError`.
 */
#include "device/ApplyConfiguration.h"

#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using Request = std::array<int, 3>;

// These command numbers are compared with the first element of the requests the emulated device
// logged.
constexpr int ResetSettingsCommand = 38;
constexpr int SettingsCommand = 2;

// The field is zeroed first, so a shorter code leaves no trailing bytes from an earlier one. At
// most the field's size is copied, so a code that fills the field has no terminator.
void SetCode(const char* code)
{
    std::memset(g_Settings.ConfigurationCode, 0, sizeof g_Settings.ConfigurationCode);
    std::memcpy(g_Settings.ConfigurationCode, code, strnlen(code, sizeof g_Settings.ConfigurationCode));
}

bool IsCustomized()
{
    return (g_Settings.Flags & SettingsFlag::Customized) != 0;
}

class ApplyConfigurationTest : public DeviceTransferTest
{
protected:
    // Each test gets its own emulated device and a fresh settings record. Its folder is named
    // after the suite and the test; `/`, which appears in parameterized test names, is replaced so
    // the name stays a single path component.
    void SetUp() override
    {
        DeviceTransferTest::SetUp();
        m_Device = AddDevice(DeviceModel::PV3);
        g_DeviceType = DeviceType::PV3;
        g_Settings = DeviceSettings();
        std::string name = std::string("ostrelan-apply-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_Folder = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::create_directories(m_Folder);
    }

    void TearDown() override
    {
        // The folder is removed before the base teardown runs.
        std::filesystem::remove_all(m_Folder);
        DeviceTransferTest::TearDown();
    }

    // The settings block the device received last.
    std::vector<uint8_t> SentBlock()
    {
        // Only the last settings transfer counts; with none sent the block is empty. Bytes 4 up to
        // 54 of that transfer form the 50-byte block, in which the tests read the flags at byte 42
        // and the configuration code at bytes 46 to 49.
        auto sent = m_Device->Log().Find(emulator::Transfer::SetFeature, emulator::command::Settings);
        if (sent.empty())
            return {};
        return {sent.back().Bytes.begin() + 4, sent.back().Bytes.begin() + 54};
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
    std::filesystem::path m_Folder;
};

TEST_F(ApplyConfigurationTest, AFactoryResetAppliesTheDevicesBuiltInConfiguration)
{
    SetCode("KPU");
    g_Settings.Flags |= SettingsFlag::Customized;
    g_Settings.Brightness = 7;
    g_ConfigurationName = "Bedroom";
    const int changes = g_SettingsChangeCount;

    // An empty path together with every group requests a factory reset.
    ApplyConfiguration({}, SettingsGroup::All);

    EXPECT_EQ(g_ConfigurationName, "KSV Portable USB");
    EXPECT_FALSE(IsCustomized());
    EXPECT_EQ(g_SettingsChangeCount, changes + 1);
    EXPECT_EQ(g_Settings.Brightness, DeviceSettings().Brightness);
    // The configuration code outlives the reset, and the sent block carries it along with a
    // cleared `Customized` bit.
    EXPECT_EQ(std::string(g_Settings.ConfigurationCode, 3), "KPU");

    std::vector<Request> requests = Requests(*m_Device);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], (Request{ResetSettingsCommand, 0, 0}));
    EXPECT_EQ(requests[1][0], SettingsCommand);
    std::vector<uint8_t> block = SentBlock();
    EXPECT_EQ(std::string(block.begin() + 46, block.begin() + 50), std::string("KPU\0", 4));
    EXPECT_EQ(block[42] & SettingsFlag::Customized, 0);
}

TEST_F(ApplyConfigurationTest, AFactoryResetWithoutMatchingConfigurationIsHome)
{
    // Matching is exact and case-sensitive: an empty code, an unknown one, an over-long one and a
    // lower-case one all give "Home". The code itself stays as it was set.
    for (const char* code : {"", "ZZZ", "KPUX", "kpu"})
    {
        SetCode(code);
        g_ConfigurationName = "Bedroom";
        ApplyConfiguration({}, SettingsGroup::All);

        EXPECT_EQ(g_ConfigurationName, "Home") << code;
        EXPECT_EQ(Requests(*m_Device).front(), (Request{ResetSettingsCommand, 0, 0})) << code;
        EXPECT_EQ(std::string(g_Settings.ConfigurationCode, strnlen(g_Settings.ConfigurationCode, 4)), code);
        // The log is cleared each round, so `front()` is always the current round's first request.
        m_Device->Log().Clear();
    }
}

TEST_F(ApplyConfigurationTest, AWholeSettingsFileNamesTheConfigurationAfterTheFile)
{
    g_Settings.Brightness = 33;
    // The file is saved while brightness is 33, and the live values are then changed so that the
    // checks show they were replaced by the file's values.
    const std::filesystem::path file = m_Folder / "Bedroom.pelvoro";
    g_Settings.Save(file);
    g_Settings.Brightness = 80;
    g_Settings.Flags |= SettingsFlag::Customized;
    SetCode("KPU");

    ApplyConfiguration(file, SettingsGroup::All);

    EXPECT_EQ(g_ConfigurationName, "Bedroom");
    EXPECT_FALSE(IsCustomized());
    EXPECT_EQ(g_Settings.Brightness, 33);
    // The code was set after saving, yet it survives, so the configuration code is not taken from
    // the file. No reset request comes before the settings.
    EXPECT_EQ(std::string(g_Settings.ConfigurationCode, 3), "KPU");
    EXPECT_EQ(Requests(*m_Device).front()[0], SettingsCommand);
}

struct PartialCase
{
    const char* Before;
    const char* After;
    bool Customized;
};

class ApplyPartialConfigurationTest : public ApplyConfigurationTest, public ::testing::WithParamInterface<PartialCase>
{
};

TEST_P(ApplyPartialConfigurationTest, APartialResetKeepsOrDropsTheNameAndMarksIt)
{
    const PartialCase& c = GetParam();
    g_ConfigurationName = c.Before;
    SetCode("KPU");
    g_Settings.Brightness = 7;
    g_Settings.ResetTime = 1234;

    // Resetting only some groups is not a full reset, so the name and the `Customized` bit follow
    // the rules that `MarkConfigurationCustomized` checks below.
    ApplyConfiguration({}, SettingsGroup::General | SettingsGroup::Stick);

    EXPECT_EQ(g_ConfigurationName, c.After);
    EXPECT_EQ(IsCustomized(), c.Customized);
    EXPECT_EQ(Requests(*m_Device).front()[0], SettingsCommand);
    EXPECT_EQ(SentBlock()[42] & SettingsFlag::Customized, c.Customized ? SettingsFlag::Customized : 0);
}

INSTANTIATE_TEST_SUITE_P(Names, ApplyPartialConfigurationTest,
                         ::testing::Values(PartialCase{"Home", "", false}, PartialCase{"Bedroom", "Bedroom", true},
                                           PartialCase{"", "", true}, PartialCase{"home", "home", true}),
                         [](const auto& info) {
                             // Builds the instance name from the starting name, with "FromNothing"
                             // for the empty one.
                             return "From" + (*info.param.Before ? TestNameOf(info.param.Before) : std::string("Nothing"));
                         });

TEST_F(ApplyConfigurationTest, AFileThatFailsToLoadChangesNeitherNameNorCounterNorDevice)
{
    const std::filesystem::path file = m_Folder / "Broken.pelvoro";
    // The text is not valid JSON, so loading the file fails before anything reaches the device.
    std::ofstream(file) << "{ not json";
    g_ConfigurationName = "Bedroom";
    const int changes = g_SettingsChangeCount;

    // Only the fact that something was thrown is checked, not its message.
    EXPECT_NE(ErrorOf([&] { ApplyConfiguration(file, SettingsGroup::All); }), "(nothing thrown)");

    EXPECT_EQ(g_ConfigurationName, "Bedroom");
    EXPECT_EQ(g_SettingsChangeCount, changes);
    EXPECT_TRUE(m_Device->Log().Entries().empty());
}

// Nothing is rolled back: the new settings and their name stay for the caller to show and write again, and the
// failure says that it was the write's.
TEST_F(ApplyConfigurationTest, AFailedDeviceWriteKeepsTheNewSettingsAndTheirName)
{
    g_Settings.Brightness = 33;
    const std::filesystem::path file = m_Folder / "Bedroom.pelvoro";
    g_Settings.Save(file);
    const uint8_t factory = DeviceSettings().Brightness;
    // The same fault is tried with a factory reset (empty path) and with a file.
    for (const std::filesystem::path& source : {std::filesystem::path(), file})
    {
        g_Settings.Brightness = 80;
        g_Settings.Flags |= SettingsFlag::Customized;
        g_ConfigurationName = "Kitchen";
        // The fault is injected again each round, so each write of the settings block fails.
        m_Device->Inject(emulator::Fault::FailCall(emulator::Transfer::SetFeature, emulator::command::Settings));

        bool writeError = false;
        try
        {
            ApplyConfiguration(source, SettingsGroup::All);
        }
        catch (const ConfigurationWriteError& e)
        {
            writeError = true;
            EXPECT_STREQ(e.what(), "An error occurred when updating the device.");
            // `ResetFirst` is true only for the factory reset, which sends a reset before the
            // settings; `AnythingSent` shows the device was reached before the failure.
            EXPECT_EQ(e.ResetFirst(), source.empty()) << source;
            EXPECT_TRUE(e.AnythingSent()) << source;
        }
        EXPECT_TRUE(writeError) << source;

        // The settings and name that were being applied stay in place: factory values and "Home"
        // after a reset, the file's values and "Bedroom" after a load.
        EXPECT_EQ(g_Settings.Brightness, source.empty() ? factory : 33) << source;
        EXPECT_FALSE(IsCustomized()) << source;
        EXPECT_EQ(g_ConfigurationName, source.empty() ? HomeConfigurationName : "Bedroom") << source;
    }
}

// Actions that cannot fit are refused before the device is opened: nothing reached it, so nothing stays replaced.
TEST_F(ApplyConfigurationTest, AFileWhoseActionsDoNotFitChangesNeitherSettingsNorNameNorCounterNorDevice)
{
    // Forty 100-character texts need 40 × 101 = 4040 bytes of payload, more than the device's
    // action room.
    for (std::size_t slot = 0; slot < 40; ++slot)
        g_Settings.Actions[slot] = std::string(100, 'a');
    const std::filesystem::path file = m_Folder / "Crowded.pelvoro";
    g_Settings.Save(file);
    g_Settings = DeviceSettings();
    g_Settings.Brightness = 80;
    const DeviceSettings before = g_Settings;
    g_ConfigurationName = "Kitchen";
    const int changes = g_SettingsChangeCount;

    bool writeError = false;
    std::string error;
    try
    {
        ApplyConfiguration(file, SettingsGroup::All);
    }
    catch (const ConfigurationWriteError&)
    {
        writeError = true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }

    // The refusal is a plain exception with the room message, not a write error, since nothing was
    // sent.
    EXPECT_FALSE(writeError);
    EXPECT_EQ(error, "There is not enough room to store all the gesture actions. Remove actions from gestures with two "
                     "or more actions assigned.");
    // Both the settings block and every action text must match the copy taken before the call.
    EXPECT_TRUE(std::equal(before.Block().begin(), before.Block().end(), g_Settings.Block().begin()));
    EXPECT_TRUE(std::equal(std::begin(before.Actions), std::end(before.Actions), std::begin(g_Settings.Actions)));
    EXPECT_EQ(g_ConfigurationName, "Kitchen");
    EXPECT_EQ(g_SettingsChangeCount, changes);
    EXPECT_TRUE(m_Device->Log().Entries().empty());
}

// This test has no fixture, so it saves the global name and flags first and restores them at the
// end.
TEST(MarkConfigurationCustomizedTest, OnlyTheExactHomeNameGivesWay)
{
    struct Case
    {
        const char* Before;
        const char* After;
        bool Customized;
    };
    // Only the exact name "Home" is cleared, and in that case `Customized` ends up clear; any
    // other name, including "home" and the empty name, is kept and `Customized` is set.
    const Case cases[] = {{"Home", "", false}, {"home", "home", true}, {"", "", true}, {"Bedroom", "Bedroom", true}};
    const std::string savedName = g_ConfigurationName;
    const uint8_t savedFlags = g_Settings.Flags;
    for (const Case& c : cases)
    {
        // Each case runs with and without `Customized` and another bit already set, to show that
        // only the `Customized` bit is changed.
        for (uint8_t flags : {uint8_t(0), uint8_t(SettingsFlag::Customized | SettingsFlag::SleepModeEnabled)})
        {
            g_ConfigurationName = c.Before;
            g_Settings.Flags = flags;
            MarkConfigurationCustomized();
            EXPECT_EQ(g_ConfigurationName, c.After) << c.Before;
            EXPECT_EQ(IsCustomized(), c.Customized) << c.Before;
            EXPECT_EQ(g_Settings.Flags & ~SettingsFlag::Customized, flags & ~SettingsFlag::Customized);
        }
    }
    g_ConfigurationName = savedName;
    g_Settings.Flags = savedFlags;
}

}  // namespace
