/*
 * Exercises the platform's thread and time helpers: ManualResetEvent's waits and wake-ups, the
 * workers that StartWorkerThread starts and JoinWorkerThreads stops and waits for, the replaceable
 * clock behind GetTickCount, and the process-wide DeviceTimeouts. The clock and the timeouts are
 * global settings, so each case that changes them puts the real clock or the saved defaults back
 * before it ends.
 */
#include "platform/DeviceTimeouts.h"
#include "platform/ManualResetEvent.h"
#include "platform/TickClock.h"
#include "platform/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

TEST(ManualResetEventTest, WaitTimesOutUntilSetThenStaysSignalledUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(10ms));

    event.Set();
    // A zero timeout only polls, and it succeeds here because the event is already set.
    EXPECT_TRUE(event.WaitFor(0ms));
    EXPECT_TRUE(event.WaitFor(0ms));  // manual reset: a wait does not consume the signal
    event.Reset();
    EXPECT_FALSE(event.WaitFor(1ms));
}

TEST(ManualResetEventTest, SetFromAnotherThreadWakesEveryWaiter)
{
    ManualResetEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.WaitFor(10s))
                ++woken;
        });
    // The pause lets the waiters block first; a waiter that starts late still counts, because the
    // event stays set after Set.
    std::this_thread::sleep_for(5ms);
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(WorkerThreadsTest, JoinAsksEveryWorkerToStopAndWaitsForIt)
{
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 3; ++i)
        StartWorkerThread([&](std::stop_token stop) {
            ++running;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(5ms);  // joining must wait for this too
            ++finished;
        });
    // Joining only after all three are inside their loops checks that the stop request reaches
    // workers that are running.
    while (running.load() < 3)
        std::this_thread::yield();
    JoinWorkerThreads();
    EXPECT_EQ(finished.load(), 3);
}

TEST(WorkerThreadsTest, WorkersThatEndedByThemselvesAreJoinedToo)
{
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i)
        StartWorkerThread([&](std::stop_token) { ++done; });
    JoinWorkerThreads();
    EXPECT_EQ(done.load(), 20);
}

TEST(TickClockTest, GetTickCountFollowsTheClockInUse)
{
    // Starting 256 ticks below the 32-bit wrap, advancing by 2600 lands on 2344, and the unsigned
    // difference is still 2600.
    ManualTickClock clock(0xFFFFFF00u);
    SetTickClock(&clock);
    std::uint32_t start = GetTickCount();
    EXPECT_EQ(start, 0xFFFFFF00u);
    clock.Advance(2600);  // wraps past zero
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u + 2600u);
    EXPECT_EQ(static_cast<std::uint32_t>(GetTickCount() - start), 2600u);

    // Null puts the real clock back; the upper bound only catches a clock that jumps.
    SetTickClock(nullptr);
    std::uint32_t first = GetTickCount();
    std::this_thread::sleep_for(20ms);
    std::uint32_t elapsed = GetTickCount() - first;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 10'000u);
}

TEST(DeviceTimeoutsTest, DefaultsAreTheProgramsValuesAndTestsCanShrinkThem)
{
    DeviceTimeouts defaults = GetDeviceTimeouts();
    EXPECT_EQ(defaults.LoaderArrival, 40000ms);
    EXPECT_EQ(defaults.LiveWait, 2500ms);
    EXPECT_EQ(defaults.KeepAlive, 2500ms);
    EXPECT_GT(defaults.SyncRead, 0ms);

    // The aggregate's first field is read back as SyncRead and its second as LoaderArrival.
    DeviceTimeouts shrunk{5ms, 20ms, 10ms, 10ms};
    SetDeviceTimeouts(shrunk);
    EXPECT_EQ(GetDeviceTimeouts().LoaderArrival, 20ms);
    EXPECT_EQ(GetDeviceTimeouts().SyncRead, 5ms);
    SetDeviceTimeouts(defaults);
}
