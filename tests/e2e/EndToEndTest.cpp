// The whole program, started as a person starts it, against the device emulator.
#include "tests/e2e/EmulatedProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using State = QMap<QString, QString>;

bool Shown(const State& state)
{
    return state.value(QStringLiteral("window")) == QStringLiteral("shown");
}

bool Updating(const State& state)
{
    return state.value(QStringLiteral("line")).startsWith(QStringLiteral("Updating Bluetooth firmware"));
}

// A program whose device has been read and which runs a Bluetooth module update whose every data report takes
// `reportTime` at the device, so the update is still running, and its worker busy, when the test acts.
void StartUpdating(EmulatedProgram& program, int reportTime)
{
    ASSERT_TRUE(program.Start({"--device", "pv3"}));
    ASSERT_EQ(program.WaitForState([](const State& s) { return s.value("line") == "Serial number:"; }).value("line"),
              QStringLiteral("Serial number:"));
    program.Command(QStringLiteral("fault delay 10 %1").arg(reportTime));
    program.Command(QStringLiteral("update bluetooth 20000"));
    ASSERT_TRUE(Updating(program.WaitForState(Updating)));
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

// Logout and a termination signal take the same road: the update is stopped as at any exit, nothing is asked (a
// question would hold the exit), and the program ends cleanly within the stop's bound.
TEST(SessionEndTest, ATerminationSignalStopsARunningUpdateWithoutAskingAndEndsCleanly)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    StartUpdating(program, 700);

    QElapsedTimer timer;
    timer.start();
    program.Process().terminate();
    EXPECT_EQ(program.WaitForExit(10000), 0) << "the program did not end by itself after SIGTERM";
    EXPECT_LT(timer.elapsed(), 10000);
    // An orderly exit gives the single-instance lock up.
    EXPECT_FALSE(QFileInfo::exists(QDir(folders.Runtime()).filePath(QStringLiteral("Ostrelan.app.lock"))));
}

// A hang-up or an interrupt that the program inherits as ignored (nohup, a background job) stays ignored; without the
// inherited ignore it ends the session as before, and SIGTERM always does.
struct SignalCase
{
    const char* Name;
    std::vector<int> Ignored;  // ignored when the program starts; the others have their default action
    int Sent;
    bool Ends;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class InheritedSignalTest : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(InheritedSignalTest, AnIgnoredHangUpOrInterruptStaysIgnored)
{
    const SignalCase& c = GetParam();
    UserFolders folders;
    EmulatedProgram program(folders);
    const std::vector<int> ignored = c.Ignored;
    program.Process().setChildProcessModifier([ignored] {
        for (int number : {SIGHUP, SIGINT})
            std::signal(number, std::find(ignored.begin(), ignored.end(), number) != ignored.end() ? SIG_IGN : SIG_DFL);
    });
    ASSERT_TRUE(program.Start({}));
    ASSERT_TRUE(Shown(program.WaitForState(Shown)));

    ASSERT_EQ(::kill(pid_t(program.Process().processId()), c.Sent), 0);
    if (c.Ends)
    {
        EXPECT_EQ(program.WaitForExit(10000), 0) << "the session did not end cleanly";
        return;
    }
    // The signal is handled, if at all, on the next turns of the event loop: by the second answer it has been.
    program.State();
    EXPECT_TRUE(Shown(program.State())) << "the window went";
    EXPECT_FALSE(program.Process().waitForFinished(0)) << "the program ended";
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedSignalTest,
    ::testing::Values(SignalCase{"HangUpIgnored", {SIGHUP}, SIGHUP, false},
                      SignalCase{"InterruptIgnored", {SIGINT}, SIGINT, false},
                      SignalCase{"BothIgnoredHangUp", {SIGHUP, SIGINT}, SIGHUP, false},
                      SignalCase{"HangUp", {}, SIGHUP, true},
                      SignalCase{"Interrupt", {}, SIGINT, true},
                      SignalCase{"InterruptWhileHangUpIgnored", {SIGHUP}, SIGINT, true},
                      SignalCase{"TerminateWhileBothIgnored", {SIGHUP, SIGINT}, SIGTERM, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.Name); });

// The first instance holds its lock while its firmware worker stops; a start meanwhile waits for it and then runs.
TEST(SingleInstanceTest, AStartWhileTheFirstIsClosingWaitsForItAndShowsAWindow)
{
    UserFolders folders;
    EmulatedProgram first(folders);
    StartUpdating(first, 1500);
    // The window closes at once, as after Yes to the question; the worker is in a report that takes 1.5 s.
    first.Command(QStringLiteral("quit"));

    EmulatedProgram second(folders);
    ASSERT_TRUE(second.Start({"--device", "pv3"}));
    const State state = second.WaitForState(Shown, 20000);
    EXPECT_TRUE(Shown(state)) << "the second start showed no window";
    EXPECT_EQ(first.WaitForExit(10000), 0);
    EXPECT_EQ(second.Process().state(), QProcess::Running);
}

// The lock's holder listens on the socket but never answers, and never ends.
class SilentInstance
{
public:
    explicit SilentInstance(const QString& runtime)
        : m_Lock(QDir(runtime).filePath(QStringLiteral("Ostrelan.app.lock")))
    {
        m_Lock.setStaleLockTime(0);
        m_Locked = m_Lock.tryLock(0);
        const QByteArray path = QFile::encodeName(QDir(runtime).filePath(QStringLiteral("Ostrelan.app.socket")));
        m_Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min(std::size_t(path.size()), sizeof address.sun_path - 1));
        m_Listening = m_Socket >= 0 && ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_Socket, 8) == 0;
    }
    ~SilentInstance()
    {
        if (m_Socket >= 0)
            ::close(m_Socket);
    }
    bool Ready() const { return m_Locked && m_Listening; }

private:
    QLockFile m_Lock;
    bool m_Locked = false;
    int m_Socket = -1;
    bool m_Listening = false;
};

TEST(SingleInstanceTest, AFirstThatNeitherAnswersNorEndsIsReportedAndTheStartFails)
{
    UserFolders folders;
    SilentInstance silent(folders.Runtime());
    ASSERT_TRUE(silent.Ready());

    EmulatedProgram second(folders);
    second.Process().setProcessChannelMode(QProcess::SeparateChannels);
    // The wait follows the reply time-out: 2 x 250 ms + 5 s here.
    ASSERT_TRUE(second.Start({"--device", "pv3", "--reply-timeout", "250"}));
    QString prompt;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && second.Process().state() == QProcess::Running)
    {
        prompt = second.Command(QStringLiteral("prompt"), 2000).value(0);
        if (!prompt.isEmpty() && prompt != QStringLiteral("prompt\tnone"))
            break;
        QThread::msleep(100);
    }
    const QStringList fields = prompt.split(u'\t');
    ASSERT_EQ(fields.size(), 3) << prompt.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("Ostrelan"));
    EXPECT_TRUE(fields[2].startsWith(QStringLiteral("Ostrelan is already running, but it neither came to the front "
                                                     "nor ended within 5 seconds.")))
        << fields[2].toStdString();
    EXPECT_GE(timer.elapsed(), 5000);
    second.Command(QStringLiteral("answer ok"));
    EXPECT_EQ(second.WaitForExit(10000), 1);
    const QString error = QString::fromUtf8(second.Process().readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("Ostrelan is already running, but it neither came to the front")))
        << error.toStdString();
}

}  // namespace
