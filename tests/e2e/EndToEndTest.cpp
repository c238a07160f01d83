// The whole program, started as a person starts it, against the device emulator.
#include "tests/e2e/EmulatedProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace
{

using State = QMap<QString, QString>;

bool Shown(const State& state)
{
    return state.value(QStringLiteral("window")) == QStringLiteral("shown");
}

TEST(EndToEndTest, ReadsTheDeviceFollowsItsRemovalAndReadsItAgainWhenItComesBack)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    ASSERT_TRUE(program.Start({"--device", "pv3"}));

    State state = program.WaitForState([](const State& s) { return s.value("line") == "Serial number:"; });
    EXPECT_TRUE(Shown(state));
    EXPECT_EQ(state.value("title"), QStringLiteral("Pelvoro 3 overview"));
    EXPECT_EQ(state.value("serial"), QStringLiteral("EMU10001"));
    EXPECT_TRUE(state.value("pages").startsWith(QStringLiteral("General")));
    program.Command(QStringLiteral("snapshot e2e-pv3"));

    program.Command(QStringLiteral("unplug"));
    state = program.WaitForState([](const State& s) { return s.value("line") == "No Ostrelan device connected."; });
    EXPECT_EQ(state.value("line"), QStringLiteral("No Ostrelan device connected."));
    EXPECT_EQ(state.value("title"), QStringLiteral("Ostrelan device overview"));
    EXPECT_EQ(state.value("pages"), QStringLiteral("General"));
    program.Command(QStringLiteral("snapshot e2e-unplugged"));

    program.Command(QStringLiteral("plug"));
    state = program.WaitForState([](const State& s) { return s.value("line") == "Serial number:"; });
    EXPECT_EQ(state.value("line"), QStringLiteral("Serial number:"));
    EXPECT_EQ(state.value("serial"), QStringLiteral("EMU10001"));

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(EndToEndTest, WithoutADeviceTheWindowSaysSoAndTheProgramEndsCleanly)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    ASSERT_TRUE(program.Start({}));
    State state = program.WaitForState(Shown);
    EXPECT_EQ(state.value("line"), QStringLiteral("No Ostrelan device connected."));
    EXPECT_EQ(state.value("pages"), QStringLiteral("General"));
    program.Command(QStringLiteral("snapshot e2e-no-device"));
    // The end of the input closes the window like the person would.
    program.Process().closeWriteChannel();
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(EndToEndTest, ShowAllOnTheCommandLineSaysMaintenanceMode)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    ASSERT_TRUE(program.Start({"--show-all"}));
    State state = program.WaitForState(Shown);
    EXPECT_EQ(state.value("line"), QStringLiteral("No Ostrelan device connected. Maintenance mode."));
}

// --- One instance per user

TEST(SingleInstanceTest, ASecondStartRaisesTheFirstAndEndsWithoutAWindow)
{
    UserFolders folders;
    EmulatedProgram first(folders);
    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(Shown(first.WaitForState(Shown)));
    first.Command(QStringLiteral("minimize"));
    ASSERT_EQ(first.State().value("minimized"), QStringLiteral("1"));

    EmulatedProgram second(folders);
    ASSERT_TRUE(second.Start({"--device", "pv3"}));
    EXPECT_EQ(second.WaitForExit(), 0);

    State state = first.WaitForState([](const State& s) { return s.value("minimized") == "0"; });
    EXPECT_EQ(state.value("minimized"), QStringLiteral("0"));
    EXPECT_TRUE(Shown(state));
}

TEST(SingleInstanceTest, ALockLeftByACrashedInstanceDoesNotBlockTheNextStart)
{
    UserFolders folders;
    {
        EmulatedProgram crashed(folders);
        ASSERT_TRUE(crashed.Start({}));
        ASSERT_TRUE(Shown(crashed.WaitForState(Shown)));
        crashed.Kill();
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(folders.Runtime()).filePath(QStringLiteral("Ostrelan.app.lock"))));

    EmulatedProgram next(folders);
    ASSERT_TRUE(next.Start({}));
    EXPECT_TRUE(Shown(next.WaitForState(Shown)));
}

}  // namespace
