// The single-instance lock: the kernel's lock decides where the file system takes it; where it refuses it, the file
// itself is the lock and its text decides, so that only a holder that still runs on this host keeps a start out.
#include "platform/InstanceLock.h"
#include "tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;

namespace
{

std::string HostName()
{
    std::array<char, 256> name{};
    ::gethostname(name.data(), name.size() - 1);
    return name.data();
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string BootId()
{
    std::string id = ReadFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}

// The 22nd field of /proc/<pid>/stat, counted after the command's closing parenthesis.
std::string StartTime(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number)
    {
    }
    return field;
}

// What this process writes into the file it holds.
std::string OwnText()
{
    return std::to_string(::getpid()) + '\n' + HostName() + '\n' + BootId() + '\n' + StartTime(::getpid()) + '\n';
}

// A process number that nothing has any more: a child's that has been waited for.
pid_t DeadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file system that takes no file locks, as NFS without a lock daemon.
int RefuseFileLocks(int, int)
{
    errno = ENOLCK;
    return -1;
}

enum class FileLocks
{
    Work,
    Refused,
};

InstanceLock::FileLockCall FileLockCall(FileLocks locks)
{
    return locks == FileLocks::Refused ? RefuseFileLocks : ::flock;
}

std::string FileLocksName(const ::testing::TestParamInfo<FileLocks>& info)
{
    return info.param == FileLocks::Refused ? "FileLocksRefused" : "FileLocksWork";
}

class InstanceLockTest : public FolderTest
{
protected:
    std::string LockPath() const { return (m_Folder / "Ostrelan.app.lock").string(); }

    // The names in the folder: nothing but the lock file may be left behind.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

class InstanceLockModeTest : public InstanceLockTest, public ::testing::WithParamInterface<FileLocks>
{
protected:
    InstanceLock::FileLockCall Call() const { return FileLockCall(GetParam()); }
};

TEST_P(InstanceLockModeTest, OneHolderAtATimeAndTheNextTakesItOverOnRelease)
{
    InstanceLock first(LockPath(), Call());
    InstanceLock second(LockPath(), Call());
    ASSERT_EQ(first.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(second.TryLock(), InstanceLock::State::Taken);

    // The holder names itself in the file, and nothing else is left in the folder.
    EXPECT_EQ(ReadFile(LockPath()), OwnText());
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Ostrelan.app.lock"});

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    EXPECT_EQ(second.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Taken);
    second.Release();
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Held);
}

// A file that took the holder's place (another start's) is not the holder's to remove.
TEST_P(InstanceLockModeTest, ReleaseLeavesAFileThatIsNotItsOwn)
{
    InstanceLock lock(LockPath(), Call());
    ASSERT_EQ(lock.TryLock(), InstanceLock::State::Held);
    std::filesystem::rename(LockPath(), m_Folder / "moved");
    Write("Ostrelan.app.lock", "another\n");
    lock.Release();
    EXPECT_EQ(ReadFile(LockPath()), "another\n");
}

// The holder that ends without giving the lock up, as in a crash, leaves its file behind; it keeps nobody out.
TEST_P(InstanceLockModeTest, AFileLeftByAHolderThatDiedDoesNotBlock)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        InstanceLock lock(LockPath(), Call());
        ::_exit(lock.TryLock() == InstanceLock::State::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not take the lock";
    ASSERT_TRUE(std::filesystem::exists(LockPath()));

    InstanceLock lock(LockPath(), Call());
    EXPECT_EQ(lock.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(ReadFile(LockPath()), OwnText());
}

INSTANTIATE_TEST_SUITE_P(Modes, InstanceLockModeTest, ::testing::Values(FileLocks::Work, FileLocks::Refused),
                         FileLocksName);

TEST_F(InstanceLockTest, AFileThatCannotBeOpenedFails)
{
    std::filesystem::create_directory(LockPath());
    InstanceLock lock(LockPath());
    EXPECT_EQ(lock.TryLock(), InstanceLock::State::Failed);
}

// Starts at the same moment, with a stale file in the way that each of them would remove: one, and only one, gets
// the lock. (The kernel's lock needs no such care.)
TEST_F(InstanceLockTest, WithFileLocksRefusedStartsAtTheSameMomentNeverBothHoldIt)
{
    constexpr int Starts = 4;
    for (int round = 0; round < 100; ++round)
    {
        Write("Ostrelan.app.lock", std::to_string(DeadProcess()) + '\n' + HostName() + '\n');
        std::array<int, 2> go{}, results{}, hold{};
        ASSERT_EQ(::pipe(go.data()), 0);
        ASSERT_EQ(::pipe(results.data()), 0);
        ASSERT_EQ(::pipe(hold.data()), 0);
        std::vector<pid_t> children;
        for (int start = 0; start < Starts; ++start)
        {
            const pid_t child = ::fork();
            if (child == 0)
            {
                ::close(go[1]);
                ::close(hold[1]);
                char byte = 0;
                [[maybe_unused]] ssize_t io = ::read(go[0], &byte, 1);
                InstanceLock lock(LockPath(), RefuseFileLocks);
                byte = lock.TryLock() == InstanceLock::State::Held ? 'H' : 'T';
                io = ::write(results[1], &byte, 1);
                // Holds on until the parent has every answer, then ends as a crash would.
                io = ::read(hold[0], &byte, 1);
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(results[1]);
        ::close(hold[0]);
        ::close(go[1]);  // all at once
        std::string answers;
        char byte = 0;
        while (answers.size() < std::size_t(Starts) && ::read(results[0], &byte, 1) == 1)
            answers += byte;
        ::close(hold[1]);
        ::close(results[0]);
        for (pid_t child : children)
            ::waitpid(child, nullptr, 0);
        ASSERT_EQ(answers.size(), std::size_t(Starts));
        ASSERT_EQ(std::count(answers.begin(), answers.end(), 'H'), 1) << "round " << round << ": " << answers;
        ASSERT_EQ(FolderEntries(), std::vector<std::string>{"Ostrelan.app.lock"}) << "round " << round;
    }
}

// Where the lock is the file itself, something else at its path is left as it is.
TEST_F(InstanceLockTest, WithFileLocksRefusedAFolderAtThePathFailsAndStays)
{
    InstanceLock holder(LockPath(), RefuseFileLocks);
    InstanceLock later(LockPath(), RefuseFileLocks);
    ASSERT_EQ(holder.TryLock(), InstanceLock::State::Held);
    ASSERT_EQ(later.TryLock(), InstanceLock::State::Taken);
    holder.Release();
    std::filesystem::create_directory(LockPath());
    EXPECT_EQ(later.TryLock(), InstanceLock::State::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(LockPath()));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Ostrelan.app.lock"});
}

// What the file's text says of its holder. HolderHint names a process only when the file names one that runs on this
// host, other than the asking process itself; where file locks are refused, that same holder, or the asking process,
// keeps a start out, and any other file is taken over.
struct Facts
{
    pid_t Living;  // a process that runs, not this one
    pid_t Dead;
    std::string Host;
    std::string BootId;
    std::string LivingStart;  // when the living process started
};

struct LockFileCase
{
    const char* Name;
    std::string (*Text)(const Facts& facts);
    bool NamesTheLivingProcess;
    bool KeepsAStartOut;
};

void PrintTo(const LockFileCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LockFileTextTest : public InstanceLockTest, public ::testing::WithParamInterface<LockFileCase>
{
protected:
    Facts Known() const
    {
        const pid_t living = ::getppid();
        return Facts{living, DeadProcess(), HostName(), BootId(), StartTime(living)};
    }
};

TEST_P(LockFileTextTest, HolderHintNamesOnlyAProcessThatRunsOnThisHost)
{
    const LockFileCase& c = GetParam();
    const Facts facts = Known();
    ASSERT_FALSE(facts.BootId.empty() || facts.LivingStart.empty());
    Write("Ostrelan.app.lock", c.Text(facts));
    EXPECT_EQ(InstanceLock(LockPath()).HolderHint(), c.NamesTheLivingProcess ? facts.Living : 0);
}

TEST_P(LockFileTextTest, WithFileLocksRefusedOnlyAHolderThatRunsKeepsAStartOut)
{
    const LockFileCase& c = GetParam();
    const Facts facts = Known();
    ASSERT_FALSE(facts.BootId.empty() || facts.LivingStart.empty());
    const std::string text = c.Text(facts);
    Write("Ostrelan.app.lock", text);

    InstanceLock lock(LockPath(), RefuseFileLocks);
    EXPECT_EQ(lock.TryLock(), c.KeepsAStartOut ? InstanceLock::State::Taken : InstanceLock::State::Held);
    EXPECT_EQ(ReadFile(LockPath()), c.KeepsAStartOut ? text : OwnText());
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Ostrelan.app.lock"});
}

const std::string OtherBoot = "00000000-0000-4000-8000-000000000000";

INSTANTIATE_TEST_SUITE_P(
    Texts, LockFileTextTest,
    ::testing::Values(
        LockFileCase{"Ours",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + f.BootId + '\n' + f.LivingStart +
                                '\n';
                     },
                     true, true},
        LockFileCase{"NumberAndHostOnly",
                     [](const Facts& f) { return std::to_string(f.Living) + '\n' + f.Host + '\n'; }, true, true},
        // Process number, program name, host, machine id, boot id.
        LockFileCase{"EarlierVersionsForm",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + f.BootId + '\n';
                     },
                     true, true},
        LockFileCase{"EarlierVersionsFormOfAnEarlierBoot",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + OtherBoot + '\n';
                     },
                     false, false},
        LockFileCase{"EarlierVersionsFormOfADeadProcess",
                     [](const Facts& f) {
                         return std::to_string(f.Dead) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + f.BootId + '\n';
                     },
                     false, false},
        // The boot id says it is this machine's running kernel, whatever the host is called now.
        LockFileCase{"HostRenamedSinceItStarted",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nrenamed-host.invalid\n" + f.BootId + '\n' +
                                f.LivingStart + '\n';
                     },
                     true, true},
        LockFileCase{"NumberOfAnEarlierBoot",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + OtherBoot + '\n' + f.LivingStart +
                                '\n';
                     },
                     false, false},
        LockFileCase{"NumberGivenToAnotherProcessSince",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + f.BootId + '\n' +
                                std::to_string(std::stoull(f.LivingStart) + 1) + '\n';
                     },
                     false, false},
        LockFileCase{"LivingNumberOfAnotherHost",
                     [](const Facts& f) { return std::to_string(f.Living) + "\nrenamed-host.invalid\n"; }, false,
                     false},
        LockFileCase{"DeadOnThisHost",
                     [](const Facts& f) { return std::to_string(f.Dead) + '\n' + f.Host + '\n' + f.BootId + "\n1\n"; },
                     false, false},
        LockFileCase{"TheAskingProcessItself",
                     [](const Facts& f) {
                         return std::to_string(::getpid()) + '\n' + f.Host + '\n' + f.BootId + '\n' +
                                StartTime(::getpid()) + '\n';
                     },
                     false, true},
        LockFileCase{"OnlyANumber", [](const Facts& f) { return std::to_string(f.Living); }, false, false},
        LockFileCase{"NumberWithLetters",
                     [](const Facts& f) { return std::to_string(f.Living) + "x\n" + f.Host + '\n'; }, false, false},
        LockFileCase{"Empty", [](const Facts&) { return std::string(); }, false, false},
        LockFileCase{"Garbage", [](const Facts&) { return std::string("\x01\xff\n\n-7\n"); }, false, false}),
    [](const ::testing::TestParamInfo<LockFileCase>& info) { return std::string(info.param.Name); });

TEST_F(InstanceLockTest, NoFileNamesNobody)
{
    EXPECT_EQ(InstanceLock(LockPath()).HolderHint(), 0);
}

}  // namespace
