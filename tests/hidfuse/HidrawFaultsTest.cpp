// What the kernel can do to a transfer: the node goes in the middle of it, no report ever comes, a wait is
// interrupted by a signal, a read must be repeated, a report is shorter than the device's, reports of the device's
// other collections come in between.
#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "device/WriteSettings.h"
#include "emulator/Faults.h"
#include "platform/DeviceTimeouts.h"
#include "model/DeviceSettings.h"
#include "tests/hidfuse/HidrawFuseFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <future>
#include <thread>

#include <pthread.h>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using namespace std::chrono_literals;
namespace cmd = emulator::command;

class HidrawFaultsTest : public HidrawFuseTest
{
protected:
    void SetUp() override
    {
        HidrawFuseTest::SetUp();
        if (IsSkipped())
            return;
        m_Device = Plug(DeviceModel::PV3);
        g_DeviceType = DeviceType::PV3;
        g_Settings = DeviceSettings();
    }

    static std::vector<std::uint8_t> Ack()
    {
        std::uint8_t ok = 0;
        return emulator::MakeInputReport(cmd::Ack, 0, 1, std::span(&ok, 1), emulator::wire::ApplicationInputSize);
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

TEST_F(HidrawFaultsTest, NodeRemovedAfterTheRequestEndsTheWriteWithTheUpdateError)
{
    m_Device->Inject(Fault::Disconnect(cmd::Settings));

    EXPECT_EQ(ErrorOf([] { WriteSettingsToDevice(false); }), DeviceUpdateErrorText);

    // Nothing after the settings block was sent, and nothing is left open on the device (the kernel releases a
    // closed file a little after close() has returned).
    EXPECT_EQ(Requests(*m_Device), (std::vector<std::array<int, 3>>{{cmd::Settings, 0, 50}}));
    EXPECT_TRUE(WaitUntil([&] { return m_Device->OpenConnections() == 0; }));
}

TEST_F(HidrawFaultsTest, NodeRemovedDuringATransferRequestFailsItAsNotConnected)
{
    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    m_Device->Inject(Fault::FailCall(emulator::Transfer::SetFeature, cmd::Settings, platform::HidStatus::NotConnected));

    std::array<std::uint8_t, 256> report{1, cmd::Settings};
    EXPECT_EQ(connection->SetFeature(report).Status, platform::HidStatus::NotConnected);

    // Once the node is gone, every transfer on the open file says so.
    m_Device->Unplug();
    EXPECT_EQ(connection->SetFeature(report).Status, platform::HidStatus::NotConnected);
    EXPECT_EQ(connection->GetFeature(report).Status, platform::HidStatus::NotConnected);
    EXPECT_EQ(connection->SetOutputReport(report).Status, platform::HidStatus::NotConnected);
}

TEST_F(HidrawFaultsTest, NodeRemovedWhileAReadWaitsWakesItAsNotConnected)
{
    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    auto read = std::async(std::launch::async, [&] {
        std::array<std::uint8_t, 256> buffer{};
        return connection->Read(std::span(buffer.data(), 253), 60s);
    });
    // Whether the wait has begun or not, the removal must end it.
    std::this_thread::sleep_for(20ms);
    m_Device->Unplug();

    ASSERT_EQ(read.wait_for(30s), std::future_status::ready) << "the read still waits for a node that went";
    EXPECT_EQ(read.get().Status, platform::HidStatus::NotConnected);
}

TEST_F(HidrawFaultsTest, ReportsThatCameBeforeTheRemovalAreStillRead)
{
    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(m_Device->EmitInputReport(Ack()));
    std::array<std::uint8_t, 256> buffer{};
    // The report has reached the node's queue once the node says it is readable.
    ASSERT_TRUE(WaitUntil([&] { return m_Device->Log().Find(emulator::Transfer::Read, cmd::Ack).size() == 1; }));
    m_Device->Unplug();

    platform::HidResult first = connection->Read(std::span(buffer.data(), 253), 5s);
    EXPECT_EQ(first.Status, platform::HidStatus::Ok);
    EXPECT_EQ(buffer[1], cmd::Ack);
    EXPECT_EQ(connection->Read(std::span(buffer.data(), 253), 5s).Status, platform::HidStatus::NotConnected);
}

TEST_F(HidrawFaultsTest, AnAcknowledgementThatNeverComesEndsTheWriteAtTheBound)
{
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.SyncRead = 200ms;
    platform::SetDeviceTimeouts(timeouts);
    m_Device->Inject(Fault::NoReply(cmd::Settings));

    EXPECT_EQ(ErrorOf([] { WriteSettingsToDevice(false); }), DeviceUpdateErrorText);
    EXPECT_EQ(Requests(*m_Device), (std::vector<std::array<int, 3>>{{cmd::Settings, 0, 50}}));

    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    std::array<std::uint8_t, 256> buffer{};
    EXPECT_EQ(connection->Read(std::span(buffer.data(), 253), 50ms).Status, platform::HidStatus::TimedOut);
}

TEST_F(HidrawFaultsTest, AShortAcknowledgementFailsTheWrite)
{
    m_Device->Inject(Fault::ReplySize(cmd::Settings, 100));

    EXPECT_EQ(ErrorOf([] { WriteSettingsToDevice(false); }), DeviceUpdateErrorText);
    EXPECT_EQ(Requests(*m_Device).size(), 1u);
}

TEST_F(HidrawFaultsTest, ReportsOfTheOtherCollectionsAreSkipped)
{
    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(m_Device->EmitInputReport({2, 0x34, 0x12}));  // the consumer-control collection
    ASSERT_TRUE(m_Device->EmitInputReport(Ack()));

    std::array<std::uint8_t, 256> buffer{};
    platform::HidResult result = connection->Read(std::span(buffer.data(), 253), 5s);
    EXPECT_EQ(result.Status, platform::HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], cmd::Ack);
}

// A read() the kernel ends early and that must be repeated: the report that follows is still read.
class RepeatedReadTest : public HidrawFaultsTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RepeatedReadTest, TheReportAfterTheFailedReadArrives)
{
    auto connection = OpenFirstInterface();
    ASSERT_NE(connection, nullptr);
    m_Fuse->FailNextReads(GetParam());
    ASSERT_TRUE(m_Device->EmitInputReport(Ack()));

    std::array<std::uint8_t, 256> buffer{};
    platform::HidResult result = connection->Read(std::span(buffer.data(), 253), 5s);
    EXPECT_EQ(result.Status, platform::HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_EQ(buffer[1], cmd::Ack);
}

INSTANTIATE_TEST_SUITE_P(Errors, RepeatedReadTest, ::testing::Values(EINTR, EAGAIN), [](const auto& info) {
    return std::string(info.param == EINTR ? "Interrupted" : "NothingYet");
});

std::atomic<int> g_Signals{0};

void CountSignal(int)
{
    ++g_Signals;
}

// Signals to the waiting thread (handled, not restarted): the wait goes on to the report, or to its bound.
class SignalledWaitTest : public HidrawFaultsTest
{
protected:
    void SetUp() override
    {
        HidrawFaultsTest::SetUp();
        struct sigaction action{};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: poll and read give EINTR
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &m_Saved), 0);
        g_Signals = 0;
    }
    void TearDown() override
    {
        ::sigaction(SIGUSR1, &m_Saved, nullptr);
        HidrawFaultsTest::TearDown();
    }

    // Reads on a thread of its own while that thread is signalled until the read ends; emits the report after
    // signalsBeforeReport signals when given.
    platform::HidResult ReadWhileSignalled(std::chrono::milliseconds bound, std::optional<int> signalsBeforeReport)
    {
        auto connection = OpenFirstInterface();
        EXPECT_NE(connection, nullptr);
        if (!connection)
            return {};
        std::promise<pthread_t> started;
        std::atomic<bool> done = false;
        auto read = std::async(std::launch::async, [&] {
            started.set_value(::pthread_self());
            std::array<std::uint8_t, 256> buffer{};
            platform::HidResult result = connection->Read(std::span(buffer.data(), 253), bound);
            done = true;
            return result;
        });
        pthread_t reader = started.get_future().get();
        bool emitted = false;
        while (!done)
        {
            ::pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(2ms);
            if (signalsBeforeReport && !emitted && g_Signals >= *signalsBeforeReport)
                emitted = m_Device->EmitInputReport(Ack());
        }
        return read.get();
    }

private:
    struct sigaction m_Saved{};
};

TEST_F(SignalledWaitTest, ReportAfterInterruptedWaitsIsRead)
{
    platform::HidResult result = ReadWhileSignalled(10s, 20);
    EXPECT_EQ(result.Status, platform::HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_GE(g_Signals.load(), 20);
}

TEST_F(SignalledWaitTest, InterruptedWaitWithoutReportEndsAsATimeOut)
{
    platform::HidResult result = ReadWhileSignalled(150ms, std::nullopt);
    EXPECT_EQ(result.Status, platform::HidStatus::TimedOut);
    EXPECT_GT(g_Signals.load(), 0);
}

}  // namespace
