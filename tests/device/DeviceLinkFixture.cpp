/*
 * Implements the device-link fixture: SetUp installs the emulated HID backend, the recording queue
 * and the manual clock as the platform's globals, sets short device time-outs and registers two
 * windows on one receiver. TearDown closes live data and the loader-arrival event, then undoes
 * each SetUp step in reverse. TakePosted drains the queue into a kept list, so posts for another
 * id or window stay there for a later call.
 */
#include "tests/device/DeviceLinkFixture.h"

#include "device/LoaderArrivalEvent.h"
#include "platform/DeviceTimeouts.h"
#include "platform/DeviceVendorId.h"
#include "platform/HidBackend.h"
#include "platform/MessageQueue.h"
#include "platform/WindowRegistry.h"

#include <algorithm>
#include <mutex>
#include <thread>

// The condition is checked before the clock, so a condition that already holds returns true even
// with a zero timeout; otherwise it polls about every millisecond until steady time passes the
// deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DeviceLinkTest::SetUp()
{
    GlobalStateTest::SetUp();
    platform::SetHidBackend(&m_Backend);
    platform::SetMessageQueue(&m_Queue);
    platform::SetTickClock(&m_Clock);
    platform::DeviceTimeouts timeouts;
    timeouts.SyncRead = std::chrono::milliseconds(100);
    timeouts.LoaderArrival = std::chrono::milliseconds(300);
    timeouts.DeviceReadReply = std::chrono::milliseconds(100);
    timeouts.DeviceReadTotal = std::chrono::milliseconds(400);
    // Long enough that no time-out fires by itself during a case: the cases that need one call the callback.
    timeouts.LiveWait = std::chrono::minutes(10);
    platform::SetDeviceTimeouts(timeouts);
    m_Window = platform::RegisterWindow(m_Receiver);
    m_OtherWindow = platform::RegisterWindow(m_Receiver);
}

void DeviceLinkTest::TearDown()
{
    CloseLiveData();
    g_LoaderArrived.Close();
    platform::UnregisterWindow(m_Window);
    platform::UnregisterWindow(m_OtherWindow);
    // Empty braces put back default-constructed time-outs, so the short values set here do not
    // reach the next test.
    platform::SetDeviceTimeouts({});
    platform::SetTickClock(nullptr);
    platform::SetMessageQueue(nullptr);
    platform::SetHidBackend(nullptr);
    GlobalStateTest::TearDown();
}

std::size_t DeviceLinkTest::TakePosted(std::uint32_t message, platform::WindowHandle window)
{
    for (auto& posted : m_Queue.TakePending())
        m_Taken.push_back(std::move(posted));
    std::size_t count = 0;
    for (auto it = m_Taken.begin(); it != m_Taken.end();)
    {
        if (it->Message.Message == message && it->Window == window)
        {
            ++count;
            // erase returns the element after the removed one, so the iterator is advanced only in
            // the else branch.
            it = m_Taken.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return count;
}

std::vector<std::uint8_t> DeviceLinkTest::LiveModesSent(emulator::EmulatedDevice& device)
{
    std::vector<std::uint8_t> modes;
    for (const auto& sent : device.Log().Find(emulator::Transfer::SetFeature, emulator::command::LiveMode))
        modes.push_back(sent.PayloadByte(0));
    return modes;
}

std::size_t DeviceLinkTest::QueuedLiveReports()
{
    // g_LiveReports is shared with the device code, so even its size is read under g_DeviceLock.
    std::lock_guard lock(g_DeviceLock);
    return g_LiveReports.size();
}
