/*
 * Exercises HidrawConnection over a socket pair, and LinuxHidBackend's opening and listing of
 * interfaces. Adopt is given the descriptor, a list of report ids and a serial string. With {1}
 * only report id 1 is read and output report 1 may be sent; with an empty list, output reports are
 * refused. Reads come either from a blocking Read with a time-out, or from BeginRead plus a
 * registered wait whose callback fires before GetReadResult copies the report. Each result carries
 * a status and the report's full length.
 */
#include "platform/HidrawConnection.h"
#include "platform/LinuxHidBackend.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace
{

// A connection over one end of a packet socket pair: the test plays the device on the other end, and each write
// stays one report, as on a hidraw node. Only the ioctls (feature reports) have no counterpart here.
class HidrawConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        // SOCK_SEQPACKET keeps every write a separate message, so each read returns exactly one
        // report.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        m_Device = fds[1];
        // The test keeps only fds[1], as the device end; fds[0] is handed to the connection.
        m_Connection = HidrawConnection::Adopt(fds[0], {1}, "PV4-000123");
        ASSERT_NE(m_Connection, nullptr);
    }
    void TearDown() override
    {
        m_Connection.reset();
        CloseDevice();
    }

    // Asserts that the whole report went out in a single write.
    void Send(std::vector<std::uint8_t> report) { ASSERT_EQ(::write(m_Device, report.data(), report.size()), static_cast<ssize_t>(report.size())); }
    void CloseDevice()
    {
        // Resetting to -1 keeps a device end closed early in a test from being closed again in
        // TearDown.
        if (m_Device >= 0)
            ::close(m_Device);
        m_Device = -1;
    }

    static std::vector<std::uint8_t> Report(std::uint8_t id, std::uint8_t command, std::size_t size)
    {
        // The 0x5A filler makes copied bytes stand out in a zeroed buffer; byte 0 is the report id
        // and byte 1 the command.
        std::vector<std::uint8_t> report(size, 0x5A);
        report[0] = id;
        report[1] = command;
        return report;
    }

    int m_Device = -1;
    std::unique_ptr<HidrawConnection> m_Connection;
};

}  // namespace

TEST_F(HidrawConnectionTest, ReadSkipsOtherCollectionsReportsAndGivesTheReportLength)
{
    Send(Report(2, 0x11, 4));    // the mouse collection's report
    Send(Report(4, 0x22, 3));    // consumer control
    Send(Report(1, 13, 253));    // the device's acknowledgement
    std::array<std::uint8_t, 256> buffer{};
    // The two reports sent before this one have other ids and are passed over, so the read returns
    // the id 1 report.
    HidResult result = m_Connection->Read(std::span(buffer.data(), 253), 1s);
    EXPECT_EQ(result.Status, HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 13);
}

TEST_F(HidrawConnectionTest, ReadOfAShorterBufferStillReportsTheFullLength)
{
    Send(Report(1, 7, 253));
    std::array<std::uint8_t, 256> buffer{};
    // Only 12 bytes fit, yet Bytes is 253: the length reported is the report's, not the amount
    // copied.
    HidResult result = m_Connection->Read(std::span(buffer.data(), 12), 1s);
    EXPECT_EQ(result.Status, HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    // Byte 11 is the last one copied, so it still holds the 0x5A filler.
    EXPECT_EQ(buffer[11], 0x5A);
    EXPECT_EQ(buffer[12], 0);  // nothing copied past the buffer given
}

TEST_F(HidrawConnectionTest, ReadIsBoundedByItsTimeOut)
{
    Send(Report(3, 0x33, 8));  // only another collection's report arrives
    std::array<std::uint8_t, 256> buffer{};
    auto start = std::chrono::steady_clock::now();
    // The id 3 report is skipped, so the read waits out its full 30 ms; the 5 s bound catches a
    // read that ignores its time-out.
    EXPECT_EQ(m_Connection->Read(std::span(buffer.data(), 253), 30ms).Status, HidStatus::TimedOut);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 30ms);
    EXPECT_LT(elapsed, 5s);
}

TEST_F(HidrawConnectionTest, DeviceGoneIsNotConnected)
{
    // With the peer end closed before the read, the connection finds the device gone.
    CloseDevice();
    std::array<std::uint8_t, 256> buffer{};
    EXPECT_EQ(m_Connection->Read(std::span(buffer.data(), 253), 1s).Status, HidStatus::NotConnected);
}

TEST_F(HidrawConnectionTest, OutputReportGoesOutWholeOnlyWhenTheCollectionHasIt)
{
    std::array<std::uint8_t, 256> report{};
    report[0] = 1;
    report[1] = 16;
    HidResult sent = m_Connection->SetOutputReport(report);
    EXPECT_EQ(sent.Status, HidStatus::Ok);
    EXPECT_EQ(sent.Bytes, 256u);
    std::array<std::uint8_t, 300> received{};
    // The 300-byte buffer has room for extra bytes, yet exactly 256 arrive as one packet.
    ASSERT_EQ(::read(m_Device, received.data(), received.size()), 256);
    EXPECT_EQ(received[1], 16);

    // A collection without output report 1 (joystick mode) refuses it, and nothing reaches the device.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    auto joystick = HidrawConnection::Adopt(fds[0], {}, "");
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(joystick->SetOutputReport(report).Status, HidStatus::InvalidFunction);
    // A non-blocking recv on the other end fails because nothing was sent.
    EXPECT_EQ(::recv(fds[1], received.data(), received.size(), MSG_DONTWAIT), -1);
    // The empty serial given to Adopt yields no serial number.
    EXPECT_FALSE(joystick->GetSerialNumberString());
    ::close(fds[1]);
}

TEST_F(HidrawConnectionTest, FailedFeatureTransfersAreReportedAsFailures)
{
    std::array<std::uint8_t, 256> report{};
    report[0] = 1;
    EXPECT_EQ(m_Connection->SetFeature(report).Status, HidStatus::Failed);  // a socket knows no HID ioctl
    EXPECT_EQ(m_Connection->GetFeature(report).Status, HidStatus::Failed);
    // The serial comes from the string given to Adopt.
    EXPECT_EQ(m_Connection->GetSerialNumberString(), "PV4-000123");
}

TEST_F(HidrawConnectionTest, RegisteredWaitDeliversReportsAndStopsPromptlyWhileAReadIsPending)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> calls;
    // The callback records, under the mutex, whether each completion was a time-out, and wakes the
    // waiting test.
    auto wait = m_Connection->RegisterReadWait(
        [&](bool timedOut) {
            std::lock_guard lock(mutex);
            calls.push_back(timedOut);
            changed.notify_all();
        },
        10s);
    // BeginRead starts the read that the wait watches; the id 2 report is dropped, so the single
    // callback comes from the id 1 report.
    ASSERT_EQ(m_Connection->BeginRead(253).Status, HidStatus::Ok);
    Send(Report(2, 0x11, 4));  // dropped: not the device's report id
    Send(Report(1, 7, 253));
    {
        std::unique_lock lock(mutex);
        // Waits up to 5 s for the callback instead of assuming it has already run.
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !calls.empty(); }));
        EXPECT_EQ(calls, std::vector<bool>{false});
    }
    std::array<std::uint8_t, 256> buffer{};
    // Copies out the report that the finished read holds.
    HidResult result = m_Connection->GetReadResult(buffer);
    EXPECT_EQ(result.Status, HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_EQ(buffer[1], 7);

    // The next read blocks in poll() with a long time-out; unregistering must not wait for it.
    ASSERT_EQ(m_Connection->BeginRead(253).Status, HidStatus::Ok);
    // The short sleep gives the read time to reach its wait before Unregister is timed.
    std::this_thread::sleep_for(10ms);
    auto start = std::chrono::steady_clock::now();
    // Unregister must return within 2 s even though the pending read's time-out is 10 s.
    wait->Unregister();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::lock_guard lock(mutex);
    // No second callback arrives after unregistering.
    EXPECT_EQ(calls.size(), 1u);
}

TEST(LinuxHidBackendTest, OpenRefusesNamesThatAreNotHidrawInterfaces)
{
    LinuxHidBackend backend;
    // A raw device path, an instance that climbs out with ../, an absolute instance, a node not
    // named hidraw, and a hidraw node that does not exist must all fail to open.
    const char* const paths[] = {
        "/dev/hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003&Col01#../../dev/sda",
        "\\\\?\\HID#VID_3C72&PID_0003&Col01#/dev/hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003&Col01#sda",
        "\\\\?\\HID#VID_3C72&PID_0003&Col01#hidraw99999",  // no such node
    };
    for (const char* path : paths)
        EXPECT_EQ(backend.Open(path), nullptr) << path;
}

TEST(LinuxHidBackendTest, EveryListedInterfaceIsNamedInTheWindowsForms)
{
    LinuxHidBackend backend;
    auto interfaces = backend.EnumerateInterfaces();
    // The loop also passes on a machine with no hidraw nodes; the assert only requires the listing
    // itself to succeed.
    ASSERT_TRUE(interfaces);  // libudev can list hidraw nodes even where there are none
    for (const HidInterfaceInfo& info : *interfaces)
    {
        EXPECT_TRUE(info.HardwareId.starts_with("HID\\VID_")) << info.HardwareId;
        EXPECT_TRUE(info.InterfacePath.starts_with("\\\\?\\HID#VID_")) << info.InterfacePath;
    }
}
