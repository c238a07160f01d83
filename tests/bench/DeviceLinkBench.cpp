// The application's own cost of the device link, measured against the emulator answering at once. Compare each
// figure with the wire time of the USB link: about 1 ms per transfer, where a request and its acknowledgement are two.
#include "device/DeviceHandle.h"
#include "device/LiveData.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/DeviceTimeouts.h"
#include "platform/HidBackend.h"
#include "platform/MessageQueue.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace
{

struct NoReceiver : platform::MessageReceiver
{
    void OnMessage(platform::WindowMessage&) override {}
};

// One request and its acknowledgement through the handle, the HID layer and the emulated device.
void BM_AcknowledgedReport(benchmark::State& state)
{
    emulator::EmulatedHidBackend backend;
    auto device = backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
    device->Log().SetRecording(false);
    platform::SetHidBackend(&backend);
    {
        DeviceHandle handle;
        if (handle.Open(false) != ConnectionState::Application)
            throw std::runtime_error("the emulated device was not found");
        for (auto _ : state)
        {
            handle.SendFeature(CmdCalibrateRange);
            handle.ReadAck();
        }
        // Each iteration puts two transfers on the link: the request and the acknowledgement.
        state.SetLabel("per_transfer: request and acknowledgement count one each");
        state.counters["per_transfer"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
    }
    platform::SetHidBackend(nullptr);
}
BENCHMARK(BM_AcknowledgedReport)->Unit(benchmark::kMicrosecond);

// 10,000 live reports from the device to the page: read on the wait thread, queued, announced, taken.
void BM_LiveDataRun(benchmark::State& state)
{
    constexpr int Reports = 10000;
    emulator::EmulatedHidBackend backend;
    auto device = backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
    device->Log().SetRecording(false);
    platform::RecordingMessageQueue queue;
    NoReceiver receiver;
    platform::WindowHandle page = platform::RegisterWindow(receiver);
    platform::SetHidBackend(&backend);
    platform::SetMessageQueue(&queue);
    platform::DeviceTimeouts timeouts;
    timeouts.LiveWait = std::chrono::minutes(10);
    platform::SetDeviceTimeouts(timeouts);

    StartLiveData(LiveMode::General, page, false);
    emulator::LiveFields fields;
    fields.Target = 101;
    // The page takes the queue as the announcements come, in batches well below the queue's limit.
    constexpr int Batch = 250;
    for (auto _ : state)
    {
        int taken = 0;
        for (int sent = 0; sent < Reports; sent += Batch)
        {
            for (int i = 0; i < Batch; ++i)
                device->EmitLive(fields);
            while (taken < sent + Batch)
            {
                if (queue.TakePending().empty())
                    queue.WaitForPending(1, std::chrono::milliseconds(100));
                taken += static_cast<int>(TakeLiveReports().size());
            }
        }
    }
    // Live reports arrive unasked: one transfer each.
    state.SetLabel("per_transfer: one live report each");
    state.counters["per_transfer"] = benchmark::Counter(static_cast<double>(state.iterations()) * Reports,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    StopLiveData();
    TakeLiveReports();

    platform::SetDeviceTimeouts({});
    platform::SetMessageQueue(nullptr);
    platform::SetHidBackend(nullptr);
    platform::UnregisterWindow(page);
}
BENCHMARK(BM_LiveDataRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
