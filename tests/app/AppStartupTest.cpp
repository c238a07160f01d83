// The application object's start: the show-all and log switches from the command line and the user's profile.
#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "platform/ui/ProfileStore.h"
#include "tests/app/support/SheetFixture.h"

#include <QDir>
#include <QFile>

using apptest::SheetTest;

namespace
{

// One start-up case: the arguments and profile values set before InitInstance, and the switch
// values the application must then hold.
struct SwitchCase
{
    const char* Name;
    QStringList Arguments;
    int Registry;  // Layout/AreAllFeaturesVisible; -1: not there
    int LogSettings;  // -1: not there
    // The expected m_AreAllFeaturesVisible and m_LogSettings, checked while the sheet is open.
    bool ShowAll;
    int Log;
};

// Lets gtest name a failing case by Name instead of its bytes.
void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.Name;
}

class AppStartupTest : public SheetTest, public ::testing::WithParamInterface<SwitchCase>
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // Each test gets its own runtime folder under the test home, open to its owner only, and
        // XDG_RUNTIME_DIR points there until TearDown restores the saved value.
        m_Runtime = m_Home.path() + QStringLiteral("/runtime");
        QDir().mkpath(m_Runtime);
        QFile::setPermissions(m_Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_PreviousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_Runtime.toUtf8());
    }
    void TearDown() override
    {
        // The command line and environment are cleared so later tests start from none.
        qputenv("XDG_RUNTIME_DIR", m_PreviousRuntime);
        theApp.SetCommandLine({});
        theApp.SetEnvironment({});
        SheetTest::TearDown();
    }

    QString m_Runtime;
    QByteArray m_PreviousRuntime;
};

TEST_P(AppStartupTest, ReadsTheSwitchesFromTheCommandLineAndTheProfile)
{
    const SwitchCase& c = GetParam();
    ProfileStore profile("Halvorix");
    // A value of -1 writes nothing, so the profile lacks the entry.
    if (c.Registry >= 0)
    {
        ASSERT_TRUE(profile.WriteProfileInt("Layout", "AreAllFeaturesVisible", c.Registry));
    }
    if (c.LogSettings >= 0)
    {
        ASSERT_TRUE(profile.WriteProfileInt("Settings", "LogSettings", c.LogSettings));
    }

    theApp.SetCommandLine(c.Arguments);
    theApp.SetEnvironment(AppEnvironment{&m_Backend});
    bool sheetRan = false;
    // The sheet runs as this prompt: the switches are checked while it is open, and IDCANCEL ends
    // it.
    m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
        sheetRan = true;
        EXPECT_EQ(prompt.Kind, ui::PromptKind::PropertySheet);
        EXPECT_EQ(theApp.m_Sheet, prompt.Window);
        EXPECT_EQ(theApp.m_AreAllFeaturesVisible, c.ShowAll);
        EXPECT_EQ(theApp.m_LogSettings, c.Log);
        EXPECT_NE(theApp.MainSheetWindow(), platform::NoWindow);
        return IDCANCEL;
    });
    // InitInstance returns FALSE once the sheet has ended, and by then m_Sheet and the main window
    // are cleared.
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    EXPECT_TRUE(sheetRan);
    EXPECT_EQ(theApp.m_Sheet, nullptr);
    EXPECT_EQ(theApp.MainSheetWindow(), platform::NoWindow);
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

// Only an exact "--show-all" as the sole argument turns show-all on; otherwise a nonzero profile
// value (1 or 2) does.
INSTANTIATE_TEST_SUITE_P(
    Switches, AppStartupTest,
    ::testing::Values(SwitchCase{"Nothing", {}, -1, -1, false, 0},
                      SwitchCase{"ShowAllSwitch", {"--show-all"}, 0, -1, true, 0},
                      SwitchCase{"OtherCase", {"--Show-All"}, 0, -1, false, 0},
                      SwitchCase{"LeadingBlank", {" --show-all"}, 0, -1, false, 0},
                      SwitchCase{"FurtherArgument", {"--show-all", "x"}, 0, -1, false, 0},
                      SwitchCase{"OtherCaseProfileOn", {"--SHOW-ALL"}, 1, -1, true, 0},
                      SwitchCase{"ProfileTwo", {}, 2, -1, true, 0},
                      SwitchCase{"LogOn", {}, -1, 1, false, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
