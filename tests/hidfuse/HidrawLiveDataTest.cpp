// The live-data stream over a hidraw node: its repeating wait wakes for each report the device sends and, with no
// report, at the end of each period, when it keeps the device's live mode alive.
#include "device/LiveData.h"
#include "platform/DeviceTimeouts.h"
#include "tests/hidfuse/HidrawFuseFixture.h"

#include <gtest/gtest.h>

namespace
{

using emulator::DeviceModel;
using namespace std::chrono_literals;

class HidrawLiveDataTest : public HidrawFuseTest
{
protected:
    void SetUp() override
    {
        HidrawFuseTest::SetUp();
        if (IsSkipped())
            return;
        m_Device = Plug(DeviceModel::PV3);
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

TEST_F(HidrawLiveDataTest, EveryReportWakesTheStreamInOrder)
{
    StartLiveData(LiveMode::Stick, m_Window, false);
    ASSERT_EQ(LiveModesSent(*m_Device), std::vector<uint8_t>{10});

    constexpr int Count = 50;
    for (int i = 0; i < Count; ++i)
    {
        emulator::LiveFields fields;
        fields.Target = 101;
        fields.Gesture = static_cast<uint16_t>(i);
        fields.StickX = static_cast<int8_t>(i - 25);
        ASSERT_TRUE(m_Device->EmitLive(fields));
    }
    ASSERT_TRUE(WaitUntil([] { return QueuedLiveReports() == Count; }, 10s)) << QueuedLiveReports();

    std::vector<LiveReport> reports = TakeLiveReports();
    for (int i = 0; i < Count; ++i)
    {
        EXPECT_EQ(static_cast<int>(reports[i].Gesture), i);
        EXPECT_EQ(static_cast<int>(reports[i].StickX), i - 25);
    }
    EXPECT_EQ(TakePosted(WM_DEVICEINPUT, m_Window), static_cast<std::size_t>(Count));
}

TEST_F(HidrawLiveDataTest, AQuietPeriodWakesTheWaitToKeepTheModeAlive)
{
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.LiveWait = 20ms;
    platform::SetDeviceTimeouts(timeouts);
    StartLiveData(LiveMode::General, m_Window, false);

    // The keep-alive interval has passed on the program's clock; the next time-out of the wait sends the mode.
    m_Clock.Advance(2600);
    ASSERT_TRUE(WaitUntil([&] { return LiveModesSent(*m_Device).size() == 2; }, 10s));
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{9, 9}));

    // The time-outs left the outstanding read in place: a report still arrives.
    ASSERT_TRUE(m_Device->EmitLive({}));
    EXPECT_TRUE(WaitUntil([] { return QueuedLiveReports() == 1; }, 10s));
}

}  // namespace
