// The Linux HID backend's own cost through the kernel: the device is an emulated one answering at once behind a
// hidraw node served over FUSE, so every figure holds two crossings of the kernel per call (the backend's and the
// file system's). Compare with the USB link's floor of about 1 ms per report (link_floor_us).
#include "device/DeviceHandle.h"
#include "device/LiveData.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/DeviceTimeouts.h"
#include "platform/HidBackend.h"
#include "platform/HidrawNodes.h"
#include "platform/LinuxHidBackend.h"
#include "platform/MessageQueue.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/WindowRegistry.h"
#include "tests/hidfuse/HidrawFuse.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

constexpr double LinkFloorMicroseconds = 1000.0;

struct NoReceiver : platform::MessageReceiver
{
    void OnMessage(platform::WindowMessage&) override {}
};

// A Pelvoro 3 behind a hidraw node, installed as the system's only device, the Linux backend in use.
class KernelDevice
{
public:
    KernelDevice()
    {
        m_Fuse = std::make_unique<hidfuse::HidrawFuse>();
        if (!m_Fuse->IsMounted())
            return;
        m_Device = m_Emulated.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
        m_Device->Log().SetRecording(false);
        m_Fuse->Serve(m_Device);
        platform::SetHidrawRootsForTesting(m_Fuse->Roots());
        platform::SetHidBackend(&m_Linux);
    }
    ~KernelDevice()
    {
        platform::SetHidBackend(nullptr);
        platform::SetHidrawRootsForTesting(std::nullopt);
    }

    // Why the case cannot run; empty when it can.
    std::string Unavailable() const
    {
        return m_Fuse->IsMounted() ? std::string() : "hidraw nodes over FUSE: " + m_Fuse->Error();
    }
    emulator::EmulatedDevice& Device() { return *m_Device; }

private:
    emulator::EmulatedHidBackend m_Emulated;
    platform::LinuxHidBackend m_Linux;
    std::unique_ptr<hidfuse::HidrawFuse> m_Fuse;  // after the backends: unmounted first
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

// One bare request by feature report and its acknowledgement by poll and read: the unit of every settings write.
void BM_AcknowledgedReportThroughKernel(benchmark::State& state)
{
    KernelDevice system;
    if (std::string reason = system.Unavailable(); !reason.empty())
        return state.SkipWithError(reason.c_str());
    {
        DeviceHandle handle;
        if (handle.Open(false) != ConnectionState::Application)
            return state.SkipWithError("the device behind the node was not found");
        for (auto _ : state)
        {
            handle.SendFeature(CmdCalibrateRange);
            handle.ReadAck();
        }
    }
    state.counters["per_report"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["link_floor_us"] = LinkFloorMicroseconds;
}
BENCHMARK(BM_AcknowledgedReportThroughKernel)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From the device sending one live report to the page's announcement: the live stream's wait woken by poll, the
// read, the queueing and the post.
void BM_LiveWakeUpLatency(benchmark::State& state)
{
    KernelDevice system;
    if (std::string reason = system.Unavailable(); !reason.empty())
        return state.SkipWithError(reason.c_str());
    platform::RecordingMessageQueue queue;
    NoReceiver receiver;
    platform::WindowHandle page = platform::RegisterWindow(receiver);
    platform::SetMessageQueue(&queue);
    platform::DeviceTimeouts timeouts;
    timeouts.LiveWait = std::chrono::minutes(10);
    platform::SetDeviceTimeouts(timeouts);

    StartLiveData(LiveMode::General, page, false);
    if (system.Device().LiveMode() != static_cast<std::uint8_t>(LiveMode::General))
        state.SkipWithError("the live stream did not start");
    emulator::LiveFields fields;
    fields.Target = 101;
    for (auto _ : state)
    {
        system.Device().EmitLive(fields);
        // The stream's wait thread posts the announcement; a lost one ends the run rather than hanging it.
        if (!queue.WaitForPending(1, std::chrono::seconds(5)))
        {
            state.SkipWithError("a live report was not announced");
            break;
        }
        queue.TakePending();
        TakeLiveReports();
    }
    state.counters["link_floor_us"] = LinkFloorMicroseconds;
    StopLiveData();
    TakeLiveReports();

    platform::SetDeviceTimeouts({});
    platform::SetMessageQueue(nullptr);
    platform::UnregisterWindow(page);
}
BENCHMARK(BM_LiveWakeUpLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
