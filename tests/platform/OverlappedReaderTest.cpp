/*
 * Tests OverlappedReader, which turns a blocking read into a start-and-collect form: BeginRead
 * starts one read, a wait from RegisterReadWait runs its callback on another thread with false
 * when the read completes or true when its period passes, and GetReadResult copies the report and
 * ends the read. ReportSource stands behind the blocking read, handing out reports pushed by the
 * test and giving up on time-out or when stopped. Calls records callback arguments so the test
 * thread can wait for them. The tests also cover Unregister's waiting rules and destroying the
 * reader during a read.
 */
#include "platform/OverlappedReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace
{

// Input reports that a test feeds in, read by the blocking read the reader is built on.
class ReportSource
{
public:
    void Push(std::vector<std::uint8_t> report)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Reports.push_back(std::move(report));
        }
        m_Arrived.notify_all();
    }

    // Waits up to the time-out for a report, waking early when stop is requested, which yields
    // Failed instead of TimedOut. It copies no more than the buffer holds but returns the report's
    // full length.
    HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::stop_token stop)
    {
        std::unique_lock lock(m_Mutex);
        // This condition_variable_any overload also returns when stop is requested, giving the
        // predicate's value then.
        if (!m_Arrived.wait_for(lock, stop, timeout, [this] { return !m_Reports.empty(); }))
            return {stop.stop_requested() ? HidStatus::Failed : HidStatus::TimedOut, 0};
        std::vector<std::uint8_t> report = std::move(m_Reports.front());
        m_Reports.pop_front();
        std::copy_n(report.begin(), std::min(report.size(), buffer.size()), buffer.begin());
        return {HidStatus::Ok, report.size()};
    }

    // The lambda captures this, so the source must outlive any reader built on it.
    OverlappedReader::BlockingRead Reader()
    {
        return [this](std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::stop_token stop) {
            return Read(buffer, timeout, stop);
        };
    }

private:
    std::mutex m_Mutex;
    std::condition_variable_any m_Arrived;
    std::deque<std::vector<std::uint8_t>> m_Reports;
};

// Callback calls, waited for from the test thread.
class Calls
{
public:
    void Add(bool timedOut)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Calls.push_back(timedOut);
        }
        m_Changed.notify_all();
    }
    // Returns false if fewer than count calls have been made within the time-out.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] { return m_Calls.size() >= count; });
    }
    std::vector<bool> Get()
    {
        std::lock_guard lock(m_Mutex);
        return m_Calls;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<bool> m_Calls;
};

// Filled with 0xEE after byte 0 (set to 1) and byte 1 (the command), so tests tell reports apart
// by buffer[1] and see where a copy ends by the 0xEE run.
std::vector<std::uint8_t> Report(std::size_t size, std::uint8_t command)
{
    std::vector<std::uint8_t> report(size, 0xEE);
    report[0] = 1;
    report[1] = command;
    return report;
}

}  // namespace

TEST(OverlappedReaderTest, CompletedReadWakesTheWaitOnceAndIsCollectedWithItsLength)
{
    ReportSource source;
    OverlappedReader reader(source.Reader());
    Calls calls;
    auto wait = reader.RegisterReadWait([&](bool timedOut) { calls.Add(timedOut); }, 10s);

    ASSERT_EQ(reader.BeginRead(253).Status, HidStatus::Ok);
    // While one read is outstanding, a second BeginRead fails.
    EXPECT_EQ(reader.BeginRead(253).Status, HidStatus::Failed);  // one read at a time
    std::array<std::uint8_t, 256> buffer;
    // Prefilled with 0xAA, so zeros after a 253-byte report, at indexes 253 to 255, show that the
    // reader cleared the rest of the buffer.
    buffer.fill(0xAA);
    EXPECT_EQ(reader.GetReadResult(buffer).Status, HidStatus::Pending);

    source.Push(Report(253, 7));
    ASSERT_TRUE(calls.WaitFor(1));
    HidResult result = reader.GetReadResult(buffer);
    EXPECT_EQ(result.Status, HidStatus::Ok);
    EXPECT_EQ(result.Bytes, 253u);
    EXPECT_EQ(buffer[1], 7);
    EXPECT_EQ(buffer[252], 0xEE);
    EXPECT_EQ(buffer[253], 0);  // past the report: zero
    EXPECT_EQ(buffer[255], 0);
    // Collecting the result ended the read, so a second collect fails.
    EXPECT_EQ(reader.GetReadResult(buffer).Status, HidStatus::Failed);  // collected: no read outstanding

    // A second report waits in the source until the next read is begun.
    source.Push(Report(253, 36));
    // Time for the wait to fire if it read without a begun read; the calls must still be the
    // single completion.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls.Get(), std::vector<bool>{false});
    ASSERT_EQ(reader.BeginRead(253).Status, HidStatus::Ok);
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(reader.GetReadResult(buffer).Status, HidStatus::Ok);
    EXPECT_EQ(buffer[1], 36);
    wait->Unregister();
}

TEST(OverlappedReaderTest, LongReportIsSeenWithItsFullLength)
{
    ReportSource source;
    OverlappedReader reader(source.Reader());
    Calls calls;
    auto wait = reader.RegisterReadWait([&](bool timedOut) { calls.Add(timedOut); }, 10s);
    // Begun with 12 bytes, but the report has 253: only 12 land in the buffer (index 11 holds
    // 0xEE, index 12 is zero) while Bytes still says 253.
    ASSERT_EQ(reader.BeginRead(12).Status, HidStatus::Ok);
    source.Push(Report(253, 13));
    ASSERT_TRUE(calls.WaitFor(1));
    std::array<std::uint8_t, 256> buffer{};
    HidResult result = reader.GetReadResult(buffer);
    EXPECT_EQ(result.Bytes, 253u);  // so that a caller expecting 12 bytes sees the mismatch
    EXPECT_EQ(buffer[11], 0xEE);
    EXPECT_EQ(buffer[12], 0);
}

TEST(OverlappedReaderTest, TimeOutsRepeatAndLeaveTheReadPending)
{
    ReportSource source;
    OverlappedReader reader(source.Reader());
    Calls calls;
    auto wait = reader.RegisterReadWait([&](bool timedOut) { calls.Add(timedOut); }, 15ms);

    // The 15 ms wait fires even with no read outstanding.
    ASSERT_TRUE(calls.WaitFor(1));  // no read outstanding: the wait times out all the same
    ASSERT_EQ(reader.BeginRead(253).Status, HidStatus::Ok);
    ASSERT_TRUE(calls.WaitFor(3));
    std::vector<bool> early = calls.Get();
    // Every call made before the report was pushed is a time-out.
    EXPECT_EQ(early, std::vector<bool>(early.size(), true));
    std::array<std::uint8_t, 256> buffer{};
    EXPECT_EQ(reader.GetReadResult(buffer).Status, HidStatus::Pending);

    source.Push(Report(253, 7));
    auto completed = [&] {
        for (bool timedOut : calls.Get())
            if (!timedOut)
                return true;
        return false;
    };
    // Polls for a completion call for up to about 1 s (500 × 2 ms), since time-out calls keep
    // arriving alongside it.
    for (int i = 0; i < 500 && !completed(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(completed());
    EXPECT_EQ(reader.GetReadResult(buffer).Status, HidStatus::Ok);
    wait->Unregister();
}

TEST(OverlappedReaderTest, UnregisterFromAnotherThreadWaitsForTheRunningCallback)
{
    ReportSource source;
    OverlappedReader reader(source.Reader());
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> callbackDone{false};
    std::atomic<int> callbacks{0};
    // The first call blocks until the test releases it; later calls are only counted.
    auto wait = reader.RegisterReadWait(
        [&](bool) {
            if (callbacks++ == 0)
            {
                entered.set_value();
                released.wait();
                callbackDone = true;
            }
        },
        10s);
    reader.BeginRead(253);
    source.Push(Report(253, 7));
    entered.get_future().wait();

    auto unregistered = std::async(std::launch::async, [&] { wait->Unregister(); });
    // Unregister is still blocked after 30 ms because the callback is running.
    EXPECT_EQ(unregistered.wait_for(30ms), std::future_status::timeout);
    release.set_value();
    ASSERT_EQ(unregistered.wait_for(5s), std::future_status::ready);
    // callbackDone is already set when Unregister returns, so Unregister waited for the callback
    // to end.
    EXPECT_TRUE(callbackDone.load());

    // Nothing runs once Unregister has returned.
    std::array<std::uint8_t, 256> buffer{};
    // Ends the read and starts another one; a wait that were still active would get a second
    // callback when the next report arrives.
    reader.GetReadResult(buffer);
    reader.BeginRead(253);
    source.Push(Report(253, 7));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(callbacks.load(), 1);
}

TEST(OverlappedReaderTest, UnregisterFromWithinTheCallbackReturnsAtOnceAndEndsTheWait)
{
    ReportSource source;
    OverlappedReader reader(source.Reader());
    std::unique_ptr<ReadWait> wait;
    std::mutex waitMutex;
    std::atomic<int> callbacks{0};
    std::promise<void> returned;
    {
        // Held while registering, so a callback that fires early blocks on the mutex until wait
        // has been assigned.
        std::lock_guard lock(waitMutex);
        wait = reader.RegisterReadWait(
            [&](bool) {
                ++callbacks;
                std::lock_guard lock(waitMutex);
                wait->Unregister();
                wait.reset();  // the wait object may even be destroyed from its own callback
                returned.set_value();
            },
            5ms);
    }
    ASSERT_EQ(returned.get_future().wait_for(5s), std::future_status::ready);
    // Six 5 ms periods pass with no further call, so the wait ended inside its own callback.
    std::this_thread::sleep_for(30ms);  // several time-out periods
    EXPECT_EQ(callbacks.load(), 1);
}

TEST(OverlappedReaderTest, DestroyingTheReaderEndsAWaitBlockedInARead)
{
    ReportSource source;
    Calls calls;
    std::unique_ptr<ReadWait> wait;
    auto start = std::chrono::steady_clock::now();
    {
        OverlappedReader reader(source.Reader());
        wait = reader.RegisterReadWait([&](bool timedOut) { calls.Add(timedOut); }, 10s);
        reader.BeginRead(253);
        std::this_thread::sleep_for(10ms);  // the wait thread is now inside the blocking read
    }
    // Destruction must not wait out the 10 s period: stopping the blocking read ends the wait
    // thread.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    source.Push(Report(253, 7));
    std::this_thread::sleep_for(10ms);
    // A report pushed after the reader is gone draws no callback.
    EXPECT_TRUE(calls.Get().empty());
    wait->Unregister();  // harmless after the reader ended it
}
