// The single-instance lock: the kernel's lock decides, the file's text only names the holder.
#include "platform/InstanceLock.h"
#include "tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

class InstanceLockTest : public FolderTest
{
protected:
    std::string LockPath() const { return (m_Folder / "Ostrelan.app.lock").string(); }
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheNextTakesItOverOnRelease)
{
    InstanceLock first(LockPath());
    InstanceLock second(LockPath());
    ASSERT_EQ(first.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(second.TryLock(), InstanceLock::State::Taken);

    // The holder names itself in the file.
    EXPECT_EQ(ReadFile(LockPath()), OwnText());

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    EXPECT_EQ(second.TryLock(), InstanceLock::State::Held);
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Taken);
    second.Release();
    EXPECT_EQ(first.TryLock(), InstanceLock::State::Held);
}

TEST_F(InstanceLockTest, AFileThatCannotBeOpenedFails)
{
    std::filesystem::create_directory(LockPath());
    InstanceLock lock(LockPath());
    EXPECT_EQ(lock.TryLock(), InstanceLock::State::Failed);
}

// What the file's text says of its holder. HolderHint names a process only when the file names one that runs on this
// host, other than the asking process itself.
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

const std::string OtherBoot = "00000000-0000-4000-8000-000000000000";

INSTANTIATE_TEST_SUITE_P(
    Texts, LockFileTextTest,
    ::testing::Values(
        LockFileCase{"Ours",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + f.BootId + '\n' + f.LivingStart +
                                '\n';
                     },
                     true},
        LockFileCase{"NumberAndHostOnly",
                     [](const Facts& f) { return std::to_string(f.Living) + '\n' + f.Host + '\n'; }, true},
        // Process number, program name, host, machine id, boot id.
        LockFileCase{"EarlierVersionsForm",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + f.BootId + '\n';
                     },
                     true},
        LockFileCase{"EarlierVersionsFormOfAnEarlierBoot",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + OtherBoot + '\n';
                     },
                     false},
        LockFileCase{"EarlierVersionsFormOfADeadProcess",
                     [](const Facts& f) {
                         return std::to_string(f.Dead) + "\nostrelan\n" + f.Host +
                                "\n3d1219c7c4c5404aaa1f6d2a48adfda4\n" + f.BootId + '\n';
                     },
                     false},
        // The boot id says it is this machine's running kernel, whatever the host is called now.
        LockFileCase{"HostRenamedSinceItStarted",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + "\nrenamed-host.invalid\n" + f.BootId + '\n' +
                                f.LivingStart + '\n';
                     },
                     true},
        LockFileCase{"NumberOfAnEarlierBoot",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + OtherBoot + '\n' + f.LivingStart +
                                '\n';
                     },
                     false},
        LockFileCase{"NumberGivenToAnotherProcessSince",
                     [](const Facts& f) {
                         return std::to_string(f.Living) + '\n' + f.Host + '\n' + f.BootId + '\n' +
                                std::to_string(std::stoull(f.LivingStart) + 1) + '\n';
                     },
                     false},
        LockFileCase{"LivingNumberOfAnotherHost",
                     [](const Facts& f) { return std::to_string(f.Living) + "\nrenamed-host.invalid\n"; }, false},
        LockFileCase{"DeadOnThisHost",
                     [](const Facts& f) { return std::to_string(f.Dead) + '\n' + f.Host + '\n' + f.BootId + "\n1\n"; },
                     false},
        LockFileCase{"TheAskingProcessItself",
                     [](const Facts& f) {
                         return std::to_string(::getpid()) + '\n' + f.Host + '\n' + f.BootId + '\n' +
                                StartTime(::getpid()) + '\n';
                     },
                     false},
        LockFileCase{"OnlyANumber", [](const Facts& f) { return std::to_string(f.Living); }, false},
        LockFileCase{"NumberWithLetters",
                     [](const Facts& f) { return std::to_string(f.Living) + "x\n" + f.Host + '\n'; }, false},
        LockFileCase{"Empty", [](const Facts&) { return std::string(); }, false},
        LockFileCase{"Garbage", [](const Facts&) { return std::string("\x01\xff\n\n-7\n"); }, false}),
    [](const ::testing::TestParamInfo<LockFileCase>& info) { return std::string(info.param.Name); });

TEST_F(InstanceLockTest, NoFileNamesNobody)
{
    EXPECT_EQ(InstanceLock(LockPath()).HolderHint(), 0);
}

}  // namespace
