#include "platform/UdevMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// Hot-plugging cannot be staged here; what can be checked is that watching ends promptly, so that exit never
// hangs on the monitor's thread, whether or not this system lets libudev watch at all.
TEST(UdevMonitorTest, StopsPromptlyWhenDestroyed)
{
    platform::DeviceNotifications notifications;
    auto start = std::chrono::steady_clock::now();
    {
        platform::UdevMonitor monitor(notifications);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
