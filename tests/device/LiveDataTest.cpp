/*
 * Tests the live data stream: starting and stopping it, how reports from the emulated device are
 * queued and announced to a window, the keep-alive that resends the mode, paired host records, and
 * how broken reports, failed requests, removal and the loader form end the stream or leave it
 * open. Each case drives StartLiveData, StopLiveData or OnLiveReportReady, then inspects the
 * shared globals under g_DeviceLock, the posted messages and the device's transfer log. Reports
 * arrive on another thread, so cases wait with WaitUntil on a queue count, a posted message or the
 * stream state before they check anything.
 */
#include "device/LiveData.h"

#include "device/DeviceState.h"
#include "tests/device/DeviceLinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::LiveFields;
using emulator::Transfer;
using namespace std::chrono_literals;

// Takes g_DeviceLock because the stream can be closed from the reading side while the test thread
// looks at it, as EmitAndWaitForClose relies on.
bool LiveStreamOpen()
{
    std::lock_guard lock(g_DeviceLock);
    return g_LiveHandle.IsOpen();
}

// The stream marks its end with a report whose bytes are all zero. Checking the raw bytes covers
// every field and any padding at once.
bool IsEndMarker(const LiveReport& report)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&report);
    return std::all_of(bytes, bytes + sizeof report, [](uint8_t b) { return b == 0; });
}

// Gesture carries the sequence number, so cases can check the order of queued reports and which of
// them were dropped.
LiveFields Numbered(uint16_t sequence)
{
    LiveFields fields;
    fields.Target = 101;
    fields.Gesture = sequence;
    return fields;
}

class LiveDataTest : public DeviceLinkTest
{
protected:
    void SetUp() override
    {
        DeviceLinkTest::SetUp();
        // Every case in this fixture starts with one PV3 in application form plugged in.
        m_Device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    }

    // Emits live reports numbered first..first+count-1 and waits until the stream has queued `queued` reports.
    void EmitAndWait(uint16_t first, int count, std::size_t queued)
    {
        // Each emit must succeed. The wait is then on the exact total in the queue, so a caller
        // that left reports untaken passes the total it expects: EmitAndWait(2, 1, 3) after two
        // untaken reports.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(m_Device->EmitLive(Numbered(static_cast<uint16_t>(first + i))));
        // The streamed count shows how far the queue got when the wait times out.
        ASSERT_TRUE(WaitUntil([&] { return QueuedLiveReports() == queued; })) << QueuedLiveReports();
    }

    // Emits a report that ends the stream and waits until the stream is closed.
    void EmitAndWaitForClose(std::vector<uint8_t> report)
    {
        ASSERT_TRUE(m_Device->EmitInputReport(std::move(report)));
        ASSERT_TRUE(WaitUntil([] { return !LiveStreamOpen(); }));
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

TEST_F(LiveDataTest, ReadsEveryFieldOfALiveReport)
{
    // The handshake is off, so this case depends only on the report's contents and not on posting.
    StartLiveData(LiveMode::General, m_Window, false);
    LiveFields fields;
    fields.Target = 151;
    fields.Mode = 3;
    fields.Gesture = 0x1234;
    fields.StickX = -127;
    fields.StickY = 100;
    fields.Pressure = -5;
    // Every field gets a distinct value, including a negative stick value and LED bits spread over
    // several bytes, so a wrong offset, width or sign shows up as a mismatch.
    fields.Leds = (1ull << 0) | (1ull << 33) | (1ull << 40) | (1ull << 46);
    fields.Problems = LiveProblem::BluetoothDisconnected | LiveProblem::ContactDistributor;
    fields.InfoChanged = 1;
    ASSERT_TRUE(m_Device->EmitLive(fields));
    ASSERT_TRUE(WaitUntil([] { return QueuedLiveReports() == 1; }));

    std::vector<LiveReport> reports = TakeLiveReports();
    ASSERT_EQ(reports.size(), 1u);
    const LiveReport& report = reports[0];
    EXPECT_EQ(report.Command, CmdLiveData);
    EXPECT_EQ(report.Length, 20);
    EXPECT_EQ(report.Target, 151);
    EXPECT_EQ(report.Mode, 3);
    EXPECT_EQ(report.Gesture, 0x1234);
    EXPECT_EQ(report.StickX, -127);
    EXPECT_EQ(report.StickY, 100);
    EXPECT_EQ(report.Pressure, -5);
    for (int bit = 0; bit < LiveReport::LedBitCount; ++bit)
        EXPECT_EQ(report.LedBit(bit), bit == 0 || bit == 33 || bit == 40 || bit == 46) << bit;
    EXPECT_TRUE(report.InhibitMotion());
    EXPECT_EQ(uint32_t{report.Problems}, 0x22u);  // a copy: the packed field is not aligned for a reference
    EXPECT_EQ(report.InfoChanged, 1);
    // Bytes past the 253 read are zero.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&report);
    EXPECT_EQ(bytes[253] | bytes[254] | bytes[255], 0);
    // Taking the reports empties the queue, so a second take finds nothing.
    EXPECT_TRUE(TakeLiveReports().empty());
}

TEST_F(LiveDataTest, ASecondStartWithTheSameModeOnlyRetargets)
{
    // With the handshake on, the first report of the burst posts once to the window that was
    // given.
    StartLiveData(LiveMode::Stick, m_Window, true);
    EXPECT_EQ(LiveModesSent(*m_Device), std::vector<uint8_t>{10});
    EmitAndWait(0, 2, 2);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 1u);

    // The same mode again sends nothing to the device and keeps the two queued reports. Only the
    // target window and the handshake flag change.
    StartLiveData(LiveMode::Stick, m_OtherWindow, false);
    EXPECT_EQ(LiveModesSent(*m_Device), std::vector<uint8_t>{10});
    EXPECT_EQ(QueuedLiveReports(), 2u);
    // The new report goes to the queue behind the two kept ones (3 in all) and is announced to the
    // new window only.
    EmitAndWait(2, 1, 3);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_OtherWindow), 1u);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 0u);

    // A different mode is sent to the device and empties the queue.
    StartLiveData(LiveMode::SipAndPuff, m_OtherWindow, false);
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{10, 15}));
    EXPECT_EQ(QueuedLiveReports(), 0u);
}

struct BlockedCase
{
    const char* Name;
    UpdateKind Update;
    bool JoystickMode;
};

// While a firmware update runs, or while the device is in joystick mode, a start must not touch
// the device or the shared live parameters.
class LiveDataBlockedTest : public LiveDataTest, public ::testing::WithParamInterface<BlockedCase>
{
};

TEST_P(LiveDataBlockedTest, StartChangesNothing)
{
    // The blocking globals are set before the start. The fixture is expected to reset them between
    // cases.
    g_UpdateKind = GetParam().Update;
    g_JoystickMode = GetParam().JoystickMode;
    StartLiveData(LiveMode::Stick, m_Window, true);

    EXPECT_FALSE(LiveStreamOpen());
    EXPECT_TRUE(m_Device->Log().Entries().empty());
    std::lock_guard lock(g_DeviceLock);
    EXPECT_EQ(g_LiveParams.Window, platform::NoWindow);
    EXPECT_EQ(g_LiveParams.Mode, LiveMode::Off);
    EXPECT_FALSE(g_LiveConsumerReady);
}

INSTANTIATE_TEST_SUITE_P(Blocked, LiveDataBlockedTest,
                         ::testing::Values(BlockedCase{"FirmwareUpdate", UpdateKind::Hub, false},
                                           BlockedCase{"JoystickMode", UpdateKind::None, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LiveDataTest, StopOnAClosedStreamDoesNothing)
{
    // Stopping a stream that was never opened sends nothing and queues no end marker.
    StopLiveData();
    EXPECT_TRUE(m_Device->Log().Entries().empty());
    EXPECT_EQ(QueuedLiveReports(), 0u);
}

// Stopping sends the off mode after the start's mode, drops the queued reports and leaves only the
// end marker, so a consumer that takes the queue learns that the stream ended.
TEST_F(LiveDataTest, StopTellsTheDeviceOffAndLeavesOnlyTheEndMarker)
{
    StartLiveData(LiveMode::General, m_Window, false);
    EmitAndWait(0, 3, 3);
    StopLiveData();

    EXPECT_FALSE(LiveStreamOpen());
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{9, 0}));
    EXPECT_EQ(m_Device->LiveMode(), 0);
    std::vector<LiveReport> queue = TakeLiveReports();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(IsEndMarker(queue[0]));
    std::lock_guard lock(g_DeviceLock);
    EXPECT_EQ(g_LiveParams.Mode, LiveMode::Off);
}

TEST_F(LiveDataTest, AFailedOffIsSwallowedAndTheStreamStillCloses)
{
    StartLiveData(LiveMode::General, m_Window, false);
    // Makes the off request fail. StopLiveData must not pass the failure on, and it still closes
    // the stream and queues the end marker.
    m_Device->Inject(Fault::FailCall(Transfer::SetFeature, CmdLiveMode));
    StopLiveData();
    EXPECT_FALSE(LiveStreamOpen());
    std::vector<LiveReport> queue = TakeLiveReports();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(IsEndMarker(queue[0]));
}

// With the handshake, the first report of a burst posts one WM_DEVICEINPUT. Later reports only
// queue until g_LiveConsumerReady is set again, and the next report after that posts once.
TEST_F(LiveDataTest, WithTheHandshakeABurstGivesOneNotificationUntilThePageHasDrawn)
{
    StartLiveData(LiveMode::SipAndPuff, m_Window, true);
    EmitAndWait(0, 5, 5);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 1u);

    std::vector<LiveReport> taken = TakeLiveReports();
    ASSERT_EQ(taken.size(), 5u);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(taken[i].Gesture, i);

    // These two arrive after the take but before the page drew, so they queue without a post.
    EmitAndWait(5, 2, 2);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 0u);
    g_LiveConsumerReady = true;  // the page drew what it took
    // The queue now holds 3: the two held reports plus this one, which also posts.
    EmitAndWait(7, 1, 3);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 1u);
}

TEST_F(LiveDataTest, WithoutTheHandshakeEveryReportIsAnnounced)
{
    StartLiveData(LiveMode::General, m_Window, false);
    EmitAndWait(0, 5, 5);
    // Without the handshake, each of the five reports posts its own message.
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 5u);
}

// Fills the queue to one below LiveReportQueueLimit, then emits extra + 1 more, so limit + 6
// reports numbered 0 to limit + 5. The queue keeps the newest limit of them, so the first one kept
// is 6.
TEST_F(LiveDataTest, AnUntakenQueueKeepsTheNewestReports)
{
    StartLiveData(LiveMode::Stick, m_Window, true);
    const int extra = 6;
    EmitAndWait(0, static_cast<int>(LiveReportQueueLimit) - 1, LiveReportQueueLimit - 1);
    for (int i = 0; i <= extra; ++i)
        ASSERT_TRUE(m_Device->EmitLive(Numbered(static_cast<uint16_t>(LiveReportQueueLimit - 1 + i))));
    const auto newest = static_cast<uint16_t>(LiveReportQueueLimit + extra - 1);
    // Waits on the last gesture rather than on the count, because the count stays at the limit
    // once it is reached.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(g_DeviceLock);
        return !g_LiveReports.empty() && g_LiveReports.back().Gesture == newest;
    }));

    std::vector<LiveReport> taken = TakeLiveReports();
    ASSERT_EQ(taken.size(), LiveReportQueueLimit);
    EXPECT_EQ(taken.front().Gesture, extra);
    EXPECT_EQ(taken.back().Gesture, newest);
}

struct KeepAliveCase
{
    const char* Name;
    uint32_t Start;
    uint32_t Advance;
    bool Resent;
};

class KeepAliveTest : public LiveDataTest, public ::testing::WithParamInterface<KeepAliveCase>
{
};

// OnLiveReportReady(true) is called as if the outstanding read had timed out. The mode is resent
// only when at least 2500 ticks have passed since it was last sent.
TEST_P(KeepAliveTest, ATimeOutResendsTheModeOnceItIsDue)
{
    m_Clock.Set(GetParam().Start);
    StartLiveData(LiveMode::Stick, m_Window, true);
    // The elapsed time is an unsigned tick difference. Starting at 0xFFFFFF00 and advancing 2500
    // wraps the counter, yet it still counts as 2500 elapsed.
    m_Clock.Advance(GetParam().Advance);

    OnLiveReportReady(true);
    std::vector<uint8_t> expected{10};
    if (GetParam().Resent)
        expected.push_back(10);
    EXPECT_EQ(LiveModesSent(*m_Device), expected);

    // The re-send restarted the keep-alive clock.
    OnLiveReportReady(true);
    // In the cases that did not resend, the clock has not moved either, so the list is still
    // unchanged.
    EXPECT_EQ(LiveModesSent(*m_Device), expected);

    // The time-out left the outstanding read alone: it still delivers the next report.
    EXPECT_TRUE(LiveStreamOpen());
    EmitAndWait(0, 1, 1);
    EXPECT_TRUE(LiveStreamOpen());
}

INSTANTIATE_TEST_SUITE_P(Clock, KeepAliveTest,
                         ::testing::Values(KeepAliveCase{"JustBefore", 1000, 2499, false},
                                           KeepAliveCase{"Due", 1000, 2500, true},
                                           KeepAliveCase{"Late", 1000, 60000, true},
                                           KeepAliveCase{"AcrossTheTickWrap", 0xFFFFFF00u, 2500, true},
                                           KeepAliveCase{"JustBeforeAcrossTheWrap", 0xFFFFFF00u, 2000, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A report that arrives after the interval (2600 > 2500) also triggers the resend, not only a
// time-out. The resend happens on the reading side, so the case waits for the second mode.
TEST_F(LiveDataTest, AReportAfterTheIntervalAlsoKeepsTheModeAlive)
{
    StartLiveData(LiveMode::General, m_Window, false);
    m_Clock.Advance(2600);
    EmitAndWait(0, 1, 1);
    EXPECT_TRUE(WaitUntil([&] { return LiveModesSent(*m_Device).size() == 2; }));
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{9, 9}));
}

// Each paired host record is stored in g_PairedHosts under its slot and posts
// WM_PAIREDDEVICESCHANGED and WM_DEVICEINPUT, hence the wait for twice the record count of pending
// messages. Records are never queued as live reports.
TEST_F(LiveDataTest, PairedHostRecordsFillTheMapAndAreAnnounced)
{
    StartLiveData(LiveMode::General, m_Window, false);
    auto expectHosts = [&](std::map<uint8_t, std::string> expected, std::size_t records) {
        ASSERT_TRUE(WaitUntil(
            [&] { return m_Device->Log().Find(Transfer::Read, CmdPairedHost).size() == records; }));
        ASSERT_TRUE(WaitUntil([&] { return m_Queue.PendingCount() >= 2 * records; }));
        std::lock_guard lock(g_DeviceLock);
        EXPECT_EQ(g_PairedHosts, expected);
    };

    // Length 6: slot 1 and a five-byte name.
    ASSERT_TRUE(m_Device->EmitPairedHost(1, "Phone"));
    expectHosts({{1, "Phone"}}, 1);
    // A name with a zero byte and a high byte is kept byte for byte, with its full length of 5.
    ASSERT_TRUE(m_Device->EmitPairedHost(0, std::string("Ta\0b\xE9", 5)));
    expectHosts({{0, std::string("Ta\0b\xE9", 5)}, {1, "Phone"}}, 2);
    // A record for a slot that is already taken replaces its name.
    ASSERT_TRUE(m_Device->EmitPairedHost(1, "Laptop"));
    expectHosts({{0, std::string("Ta\0b\xE9", 5)}, {1, "Laptop"}}, 3);
    // Length 1 frees the slot.
    ASSERT_TRUE(m_Device->EmitPairedHost(0, ""));
    expectHosts({{1, "Laptop"}}, 4);

    // Four records give four posts of each kind.
    EXPECT_EQ(TakePosted(WM_PAIREDDEVICESCHANGED, m_Window), 4u);
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 4u);
    EXPECT_TRUE(LiveStreamOpen());
    EXPECT_EQ(QueuedLiveReports(), 0u);
}

struct BrokenCase
{
    const char* Name;
    std::vector<uint8_t> Report;
};

class BrokenReportTest : public LiveDataTest, public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(BrokenReportTest, EndsTheStreamAndStillTellsThePage)
{
    StartLiveData(LiveMode::Stick, m_Window, true);
    // The handshake is used up: the page has not drawn since.
    EmitAndWait(0, 1, 1);
    // The handshake is now spent, so the post checked after the broken report shows that the end
    // is announced even though the page has not drawn.
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 1u);
    {
        std::lock_guard lock(g_DeviceLock);
        // A host is set in advance, so a broken paired record that changed the map would show up.
        g_PairedHosts = {{2, "Tablet"}};
    }

    EmitAndWaitForClose(GetParam().Report);

    // The closing post arrives on the reading side, so the case waits for it before counting.
    ASSERT_TRUE(WaitUntil([&] { return m_Queue.PendingCount() > 0; }));
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), 1u);
    std::vector<LiveReport> queue = TakeLiveReports();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(IsEndMarker(queue[0]));
    // A broken record changes no paired host.
    std::lock_guard lock(g_DeviceLock);
    EXPECT_EQ(g_PairedHosts, (std::map<uint8_t, std::string>{{2, "Tablet"}}));
}

// Builds an input report with the given command and Length byte, one payload byte for slot 2,
// padded to size bytes. The default of 253 is the size the stream reads.
std::vector<uint8_t> Record(uint8_t command, uint8_t length, std::size_t size = 253)
{
    const uint8_t slot = 2;
    return emulator::MakeInputReport(command, 0, length, std::span(&slot, 1), size);
}

// Each case breaks one rule: a live report whose Length is 19, a paired record with Length 0 or
// with a name past the bytes read, an unknown command, or a report of only 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Reports, BrokenReportTest,
    ::testing::Values(BrokenCase{"LiveReportOfLength19", emulator::MakeLiveReport({}, 19)},
                      BrokenCase{"PairedHostOfLength0", Record(CmdPairedHost, 0)},
                      // A name that would run past the 253 bytes read.
                      BrokenCase{"PairedHostLongerThanTheReport", Record(CmdPairedHost, 250)},
                      BrokenCase{"AnotherCommand", Record(99, 20)},
                      BrokenCase{"AShortReport", Record(CmdLiveData, 20, 12)}),
    [](const auto& info) { return std::string(info.param.Name); });

// A failed mode request on start closes the stream at once and queues the end marker, but posts
// nothing to the window.
TEST_F(LiveDataTest, AFailedStartClosesTheStreamWithoutAPost)
{
    m_Device->Inject(Fault::FailCall(Transfer::SetFeature, CmdLiveMode));
    StartLiveData(LiveMode::General, m_Window, false);
    EXPECT_FALSE(LiveStreamOpen());
    EXPECT_EQ(m_Queue.PendingCount(), 0u);
    std::vector<LiveReport> queue = TakeLiveReports();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(IsEndMarker(queue[0]));
}

// A read that fails with NotConnected ends the reading, but the stream stays open until
// CloseLiveData runs, as removal handling would call it.
TEST_F(LiveDataTest, ARemovedDeviceEndsTheReadsButLeavesTheStreamToTheRemovalHandling)
{
    StartLiveData(LiveMode::General, m_Window, false);
    m_Device->Unplug();
    ASSERT_TRUE(WaitUntil([&] {
        auto entries = m_Device->Log().Entries();
        return std::any_of(entries.begin(), entries.end(), [](const emulator::LoggedTransfer& entry) {
            return entry.Kind == Transfer::Read && entry.Status == platform::HidStatus::NotConnected;
        });
    }));
    // No new read is issued (it would fail and close the stream), and nothing is posted.
    EXPECT_FALSE(WaitUntil([] { return !LiveStreamOpen(); }, 50ms));
    EXPECT_EQ(m_Queue.PendingCount(), 0u);

    CloseLiveData();
    EXPECT_FALSE(LiveStreamOpen());
}

// On a loader, a start opens the stream but sends nothing and records Off as the mode. A later,
// different mode is sent, the loader refuses it, and the stream closes without a post.
TEST_F(DeviceLinkTest, OnALoaderTheStreamStaysOpenWithoutReadingUntilAModeCannotBeSent)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Loader);
    StartLiveData(LiveMode::General, m_Window, false);
    EXPECT_TRUE(LiveStreamOpen());
    EXPECT_TRUE(device->Log().Entries().empty());
    {
        std::lock_guard lock(g_DeviceLock);
        EXPECT_EQ(g_LiveParams.Mode, LiveMode::Off);
    }

    // A changed mode is sent; the loader refuses feature reports, so the stream closes.
    StartLiveData(LiveMode::Stick, m_Window, false);
    EXPECT_FALSE(LiveStreamOpen());
    // The single logged transfer is the refused mode request.
    EXPECT_EQ(device->Log().Entries().size(), 1u);
    EXPECT_EQ(m_Queue.PendingCount(), 0u);
}

}  // namespace
