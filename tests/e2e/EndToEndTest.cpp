// The whole program, started as a person starts it, against the device emulator.
#include "tests/e2e/EmulatedProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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

// --- The test program's prompt command

const QString NoPrompt = QStringLiteral("prompt\tnone");

// Asks for the prompt until one is open or the time is up; the last answer.
QString WaitForPrompt(EmulatedProgram& program, int timeoutMilliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    QString prompt;
    do
    {
        prompt = program.Command(QStringLiteral("prompt"), 2000).value(0);
        if (!prompt.isEmpty() && prompt != NoPrompt)
            break;
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMilliseconds && program.Process().state() == QProcess::Running);
    return prompt;
}

// The main window is a dialog too, full of labels, but no prompt: a test can tell that no box came.
TEST(PromptCommandTest, TheMainWindowAloneIsNoPrompt)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    ASSERT_TRUE(program.Start({"--device", "pv3"}));
    ASSERT_EQ(program.WaitForState([](const State& s) { return s.value("line") == "Serial number:"; }).value("line"),
              QStringLiteral("Serial number:"));
    EXPECT_EQ(program.Command(QStringLiteral("prompt")).value(0).toStdString(), NoPrompt.toStdString());
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A Bluetooth update whose first data report finds the device gone ends in the error dialog: its title, then the
// texts it shows, the link's words rather than its markup.
TEST(PromptCommandTest, TheErrorDialogAnswersItsTitleAndTexts)
{
    UserFolders folders;
    EmulatedProgram program(folders);
    ASSERT_TRUE(program.Start({"--device", "pv3"}));
    ASSERT_EQ(program.WaitForState([](const State& s) { return s.value("line") == "Serial number:"; }).value("line"),
              QStringLiteral("Serial number:"));
    program.Command(QStringLiteral("fault disconnect 10"));
    program.Command(QStringLiteral("update bluetooth 2000"));
    EXPECT_EQ(WaitForPrompt(program).toStdString(),
              "prompt\tUpdate Firmware\tAn error occurred while updating the device firmware:  An error occurred when "
              "updating the device. Troubleshooting tips");
    // The test program presses only message boxes' buttons, and the open dialog holds the window's close.
    program.Kill();
}

// --- One instance per user

// How the runtime folder's file system takes the kernel's file locks. Where it refuses them, as NFS without a lock
// daemon does, a library loaded ahead of the program's makes each of its flock calls fail so.
enum class FileLocks
{
    Work,
    Refused,
};

std::string FileLocksName(FileLocks locks)
{
    return locks == FileLocks::Refused ? "FileLocksRefused" : "FileLocksWork";
}

void MeetFileLocks(EmulatedProgram& program, FileLocks locks)
{
    if (locks == FileLocks::Work)
        return;
    QProcessEnvironment environment = program.Process().processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OSTRELAN_REFUSE_FILE_LOCKS));
    // A sanitized program would want its runtime loaded first.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("verify_asan_link_order=0"));
    program.Process().setProcessEnvironment(environment);
}

class OneInstanceTest : public ::testing::TestWithParam<FileLocks>
{
};

TEST_P(OneInstanceTest, ASecondStartRaisesTheFirstAndEndsWithoutAWindow)
{
    UserFolders folders;
    EmulatedProgram first(folders);
    MeetFileLocks(first, GetParam());
    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(Shown(first.WaitForState(Shown)));
    first.Command(QStringLiteral("minimize"));
    ASSERT_EQ(first.State().value("minimized"), QStringLiteral("1"));

    EmulatedProgram second(folders);
    MeetFileLocks(second, GetParam());
    ASSERT_TRUE(second.Start({"--device", "pv3"}));
    EXPECT_EQ(second.WaitForExit(), 0);

    State state = first.WaitForState([](const State& s) { return s.value("minimized") == "0"; });
    EXPECT_EQ(state.value("minimized"), QStringLiteral("0"));
    EXPECT_TRUE(Shown(state));
}

TEST_P(OneInstanceTest, ALockLeftByACrashedInstanceDoesNotBlockTheNextStart)
{
    UserFolders folders;
    {
        EmulatedProgram crashed(folders);
        MeetFileLocks(crashed, GetParam());
        ASSERT_TRUE(crashed.Start({}));
        ASSERT_TRUE(Shown(crashed.WaitForState(Shown)));
        crashed.Kill();
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(folders.Runtime()).filePath(QStringLiteral("Ostrelan.app.lock"))));

    EmulatedProgram next(folders);
    MeetFileLocks(next, GetParam());
    ASSERT_TRUE(next.Start({}));
    EXPECT_TRUE(Shown(next.WaitForState(Shown)));

    // It holds the lock now: a start after it raises its window and ends.
    EmulatedProgram later(folders);
    MeetFileLocks(later, GetParam());
    ASSERT_TRUE(later.Start({}));
    EXPECT_EQ(later.WaitForExit(), 0);
    EXPECT_TRUE(Shown(next.State()));
}

INSTANTIATE_TEST_SUITE_P(Modes, OneInstanceTest, ::testing::Values(FileLocks::Work, FileLocks::Refused),
                         [](const ::testing::TestParamInfo<FileLocks>& info) { return FileLocksName(info.param); });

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

INSTANTIATE_TEST_SUITE_P(Signals, InheritedSignalTest,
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

std::string ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string BootId()
{
    return QString::fromStdString(ReadFile(QStringLiteral("/proc/sys/kernel/random/boot_id"))).trimmed().toStdString();
}

// The 22nd field of /proc/<pid>/stat, counted after the command's closing parenthesis.
std::string StartTime(qint64 process)
{
    const std::string stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(process));
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number)
    {
    }
    return field;
}

// What the program writes into the lock file it holds: process number, host, boot id, start time.
std::string HolderText(qint64 process)
{
    return std::to_string(process) + '\n' + QSysInfo::machineHostName().toStdString() + '\n' + BootId() + '\n' +
           StartTime(process) + '\n';
}

// A process that holds the lock as the program does (the kernel's lock on the file, the given text naming it in it)
// and listens on the socket. Silent, it never answers and never ends; closing, it answers every request with
// "closing", as the program does once its window has gone, until End().
class HeldLock
{
public:
    enum class Answer
    {
        None,
        Closing,
    };

    HeldLock(const QString& runtime, Answer answer, const std::string& text)
        : m_LockPath(QFile::encodeName(QDir(runtime).filePath(QStringLiteral("Ostrelan.app.lock")))),
          m_SocketPath(QFile::encodeName(QDir(runtime).filePath(QStringLiteral("Ostrelan.app.socket"))))
    {
        m_Lock = ::open(m_LockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_Locked = m_Lock >= 0 && ::flock(m_Lock, LOCK_EX | LOCK_NB) == 0 &&
                   ::write(m_Lock, text.data(), text.size()) == ssize_t(text.size());
        m_Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_SocketPath.constData(),
                    std::min(std::size_t(m_SocketPath.size()), sizeof address.sun_path - 1));
        m_Listening = m_Socket >= 0 && ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_Socket, 8) == 0;
        if (m_Listening && answer == Answer::Closing)
            m_Answering = std::jthread([this](std::stop_token stop) { AnswerClosing(stop); });
    }
    ~HeldLock() { End(); }
    bool Ready() const { return m_Locked && m_Listening; }

    // The processes that have been told "closing".
    std::set<pid_t> Answered() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Answered;
    }

    // Stops listening, then gives the lock up, as the program does at its end.
    void End()
    {
        if (m_Answering.joinable())
        {
            m_Answering.request_stop();
            m_Answering.join();
        }
        if (m_Socket >= 0)
        {
            ::close(m_Socket);
            ::unlink(m_SocketPath.constData());
            m_Socket = -1;
        }
        if (m_Lock >= 0)
        {
            ::unlink(m_LockPath.constData());
            ::close(m_Lock);
            m_Lock = -1;
        }
    }

private:
    void AnswerClosing(const std::stop_token& stop)
    {
        while (!stop.stop_requested())
        {
            pollfd listening{m_Socket, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int connection = ::accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ucred peer{};
            socklen_t size = sizeof peer;
            ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size);
            pollfd request{connection, POLLIN, 0};
            char buffer[16];
            if (::poll(&request, 1, 2000) > 0 && ::read(connection, buffer, sizeof buffer) > 0)
            {
                const char answer[] = "closing\n";
                if (::write(connection, answer, sizeof answer - 1) == ssize_t(sizeof answer - 1))
                {
                    std::lock_guard lock(m_Mutex);
                    m_Answered.insert(peer.pid);
                }
            }
            ::close(connection);
        }
    }

    QByteArray m_LockPath;
    QByteArray m_SocketPath;
    int m_Lock = -1;
    bool m_Locked = false;
    int m_Socket = -1;
    bool m_Listening = false;
    mutable std::mutex m_Mutex;
    std::set<pid_t> m_Answered;
    std::jthread m_Answering;
};

// Three starts while the first closes: both later starts are told "closing". The one that then takes the lock shows
// its window; the other asks again, now the one that runs, brings that window forward and ends without a message.
TEST(SingleInstanceTest, ThreeStartsWhileTheFirstIsClosingShowOneWindow)
{
    UserFolders folders;
    HeldLock first(folders.Runtime(), HeldLock::Answer::Closing, HolderText(::getpid()));
    ASSERT_TRUE(first.Ready());
    EmulatedProgram second(folders);
    EmulatedProgram third(folders);
    for (EmulatedProgram* program : {&second, &third})
    {
        program->Process().setProcessChannelMode(QProcess::SeparateChannels);
        ASSERT_TRUE(program->Start({"--device", "pv3"}));
    }
    const std::set<pid_t> later = {pid_t(second.Process().processId()), pid_t(third.Process().processId())};
    QElapsedTimer timer;
    timer.start();
    while (first.Answered() != later && timer.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_EQ(first.Answered(), later) << "the later starts did not both ask the closing first";
    first.End();

    // Whichever of the two got the lock runs; the other ends.
    timer.restart();
    while (timer.elapsed() < 20000 && !second.Process().waitForFinished(25) && !third.Process().waitForFinished(25))
    {
    }
    const bool secondEnded = second.Process().state() != QProcess::Running;
    EmulatedProgram& ended = secondEnded ? second : third;
    EmulatedProgram& running = secondEnded ? third : second;
    ASSERT_EQ(ended.WaitForExit(1000), 0) << "neither later start ended by itself";
    EXPECT_FALSE(QString::fromUtf8(ended.Process().readAllStandardError()).contains(QStringLiteral("already running")));
    EXPECT_TRUE(Shown(running.WaitForState(Shown))) << "the start that got the lock showed no window";
    EXPECT_FALSE(running.Process().waitForFinished(0)) << "the start that got the lock ended";
    running.Command(QStringLiteral("quit"));
    EXPECT_EQ(running.WaitForExit(), 0);
}

// A process number that nothing has any more: a child's that has been waited for.
qint64 DeadProcess()
{
    QProcess child;
    child.start(QStringLiteral("true"), {});
    if (!child.waitForStarted(10000))
        return 0;
    const qint64 pid = child.processId();
    child.waitForFinished(10000);
    return pid;
}

// What the lock file holds when the program starts. Only a living holder blocks a start: every file that no process
// holds, or whose holder no longer runs, whatever it contains, lets the start show its window at once and take the
// lock. Where file locks work, the kernel's lock tells; where they are refused, the file's text.
struct Facts
{
    qint64 Living;  // this test's process
    qint64 Dead;
    std::string Host;
    std::string BootId;
};

struct LockFileCase
{
    const char* Name;
    std::string (*Content)(const Facts& facts);
    // This test's process holds the file, with the kernel's lock where it can, and listens without ever answering.
    bool HeldBySilentProcess;
};

void PrintTo(const LockFileCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LockFileTest : public ::testing::TestWithParam<std::tuple<LockFileCase, FileLocks>>
{
};

TEST_P(LockFileTest, OnlyALivingHolderThatDoesNotAnswerBlocksAStart)
{
    const auto& [c, locks] = GetParam();
    UserFolders folders;
    const Facts facts{::getpid(), DeadProcess(), QSysInfo::machineHostName().toStdString(), BootId()};
    ASSERT_GT(facts.Dead, 0);
    const std::string content = c.Content(facts);
    std::unique_ptr<HeldLock> silent;
    if (!c.HeldBySilentProcess)
    {
        QFile file(QDir(folders.Runtime()).filePath(QStringLiteral("Ostrelan.app.lock")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content.data(), qint64(content.size())), qint64(content.size()));
        file.close();
    }
    else
    {
        silent = std::make_unique<HeldLock>(folders.Runtime(), HeldLock::Answer::None, content);
        ASSERT_TRUE(silent->Ready());
    }

    EmulatedProgram program(folders);
    MeetFileLocks(program, locks);
    program.Process().setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    if (!c.HeldBySilentProcess)
    {
        // A start that waits for the lock waits 15 s and then gives the message instead of a window; the window must
        // come sooner. (Unloaded it comes within half a second; a sanitized build on a busy machine has taken 7 s.)
        ASSERT_TRUE(program.Start({}));
        EXPECT_TRUE(Shown(program.WaitForState(Shown, 10000))) << "the start waited for a lock that nobody holds";
        EXPECT_LT(timer.elapsed(), 15000);
        // It holds the lock now: a start after it raises its window and ends.
        EmulatedProgram later(folders);
        MeetFileLocks(later, locks);
        ASSERT_TRUE(later.Start({}));
        EXPECT_EQ(later.WaitForExit(), 0) << "the start that went past the file took no lock";
        return;
    }

    // The wait follows the reply time-out: 2 x 250 ms + 5 s here.
    ASSERT_TRUE(program.Start({"--device", "pv3", "--reply-timeout", "250"}));
    QString prompt;
    while (timer.elapsed() < 20000 && program.Process().state() == QProcess::Running)
    {
        prompt = program.Command(QStringLiteral("prompt"), 2000).value(0);
        if (!prompt.isEmpty() && prompt != QStringLiteral("prompt\tnone"))
            break;
        QThread::msleep(100);
    }
    const QString message = QStringLiteral("Ostrelan is already running, but it neither came to the front nor ended "
                                           "within 5 seconds. Close the other Ostrelan, or end its process (process "
                                           "ID %1), and start Ostrelan again.")
                                .arg(::getpid());
    const QStringList fields = prompt.split(u'\t');
    ASSERT_EQ(fields.size(), 3) << prompt.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("Ostrelan"));
    EXPECT_EQ(fields[2].toStdString(), message.toStdString());
    EXPECT_GE(timer.elapsed(), 5000);
    program.Command(QStringLiteral("answer ok"));
    EXPECT_EQ(program.WaitForExit(10000), 1);
    const QString error = QString::fromUtf8(program.Process().readAllStandardError());
    EXPECT_TRUE(error.contains(message)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Contents, LockFileTest,
    ::testing::Combine(
        ::testing::Values(
            LockFileCase{"Empty", [](const Facts&) { return std::string(); }, false},
            LockFileCase{"DeadProcessOnThisHost",
                         [](const Facts& f) { return std::to_string(f.Dead) + "\n" + f.Host + "\n"; }, false},
            LockFileCase{"DeadProcessOnAnotherHost",
                         [](const Facts& f) { return std::to_string(f.Dead) + "\nostrelan\nrenamed-host.invalid\n"; },
                         false},
            LockFileCase{"OnlyANumber", [](const Facts& f) { return std::to_string(f.Dead); }, false},
            LockFileCase{"Garbage", [](const Facts&) { return std::string("\x01\xff not a lock\n\n-7\n"); }, false},
            LockFileCase{"HeldByALivingProcessThatDoesNotAnswer",
                         [](const Facts& f) { return HolderText(f.Living); }, true},
            // Process number, program name, host, machine id, boot id.
            LockFileCase{"HeldByAnEarlierVersionThatDoesNotAnswer",
                         [](const Facts& f) {
                             return std::to_string(f.Living) + "\nostrelan\n" + f.Host +
                                    "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + f.BootId + '\n';
                         },
                         true}),
        ::testing::Values(FileLocks::Work, FileLocks::Refused)),
    [](const ::testing::TestParamInfo<std::tuple<LockFileCase, FileLocks>>& info) {
        return std::string(std::get<0>(info.param).Name) + '_' + FileLocksName(std::get<1>(info.param));
    });

}  // namespace
