// The single-instance lock: the kernel's lock decides, the file's text only names the holder.
#include "platform/InstanceLock.h"
#include "tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    std::ifstream file(LockPath());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, std::to_string(::getpid()) + '\n' + HostName() + '\n');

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

// What HolderHint makes of the file: a process only when the file names a living one on this host, other than the
// asking process itself.
struct HintCase
{
    const char* Name;
    std::string (*Text)(pid_t living, pid_t dead, const std::string& host);
    bool NamesTheLivingProcess;
};

void PrintTo(const HintCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HolderHintTest : public InstanceLockTest, public ::testing::WithParamInterface<HintCase>
{
};

TEST_P(HolderHintTest, NamesOnlyALivingProcessOfThisHost)
{
    const HintCase& c = GetParam();
    const pid_t living = ::getppid();
    Write("Ostrelan.app.lock", c.Text(living, DeadProcess(), HostName()));
    EXPECT_EQ(InstanceLock(LockPath()).HolderHint(), c.NamesTheLivingProcess ? living : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HolderHintTest,
    ::testing::Values(
        HintCase{
            "LivingOnThisHost",
            [](pid_t living, pid_t, const std::string& host) { return std::to_string(living) + '\n' + host + '\n'; },
            true},
        HintCase{"EarlierVersionsForm",
                 [](pid_t living, pid_t, const std::string& host) {
                     return std::to_string(living) + "\nostrelan\n" + host + '\n';
                 },
                 true},
        HintCase{
            "LivingNumberOfAnotherHost",
            [](pid_t living, pid_t, const std::string&) { return std::to_string(living) + "\nrenamed-host.invalid\n"; },
            false},
        HintCase{"DeadOnThisHost",
                 [](pid_t, pid_t dead, const std::string& host) { return std::to_string(dead) + '\n' + host + '\n'; },
                 false},
        HintCase{"TheAskingProcessItself",
                 [](pid_t, pid_t, const std::string& host) { return std::to_string(::getpid()) + '\n' + host + '\n'; },
                 false},
        HintCase{"OnlyANumber", [](pid_t living, pid_t, const std::string&) { return std::to_string(living); }, false},
        HintCase{
            "NumberWithLetters",
            [](pid_t living, pid_t, const std::string& host) { return std::to_string(living) + "x\n" + host + '\n'; },
            false},
        HintCase{"Empty", [](pid_t, pid_t, const std::string&) { return std::string(); }, false},
        HintCase{"Garbage", [](pid_t, pid_t, const std::string&) { return std::string("\x01\xff\n\n-7\n"); }, false}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.Name); });

TEST_F(InstanceLockTest, NoFileNamesNobody)
{
    EXPECT_EQ(InstanceLock(LockPath()).HolderHint(), 0);
}

}  // namespace
