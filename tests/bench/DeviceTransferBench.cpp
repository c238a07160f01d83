// The application's own cost of reading the whole device and of writing the whole settings record, against the
// emulator with zero latency. The USB link needs about 1 ms per transfer; the counters give the number of transfers of
// one flow and that link time, to set beside the measured time. Every transfer that crosses the link counts: each
// request, each feature read and each input report read (acknowledgements and replies), as the device logs them.
#include "device/ApplyConfiguration.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "device/WriteSettings.h"
#include "emulator/EmulatedHidBackend.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "platform/HidBackend.h"
#include "platform/MessageQueue.h"
#include "platform/RecordingMessageQueue.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{

constexpr double LinkMicrosecondsPerTransfer = 1000.0;

// A Pelvoro 3 that carries a built-in configuration with many actions, installed as the system's only device.
class TransferBench
{
public:
    TransferBench()
    {
        platform::SetHidBackend(&m_Backend);
        platform::SetMessageQueue(&m_Queue);
        m_Device = m_Backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
        emulator::SettingsStore store;
        std::memcpy(&store.Block[46], "KBTL", 4);
        m_Device->SetSettings(store);
        RebuildActionCatalog();
        ReadDevice();
        ApplyConfiguration({}, SettingsGroup::All);
        m_Device->Log().Clear();
    }

    ~TransferBench()
    {
        platform::SetMessageQueue(nullptr);
        platform::SetHidBackend(nullptr);
    }

    // The transfers on the link since the last call (requests, feature reads and input reports read).
    std::size_t TakeTransferCount()
    {
        std::size_t count = m_Device->Log().Entries().size();
        m_Device->Log().Clear();
        m_Queue.TakePending();
        return count;
    }

private:
    emulator::EmulatedHidBackend m_Backend;
    platform::RecordingMessageQueue m_Queue;
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

void ReportLinkTime(benchmark::State& state, std::size_t transfers)
{
    state.SetLabel("transfers = requests + feature reads + input reports read, from the device's log; 1 ms each");
    state.counters["transfers"] = static_cast<double>(transfers);
    state.counters["link_us"] = static_cast<double>(transfers) * LinkMicrosecondsPerTransfer;
}

void BM_ReadDevice(benchmark::State& state)
{
    TransferBench bench;
    std::size_t transfers = 0;
    for (auto _ : state)
    {
        ReadDevice();
        state.PauseTiming();
        transfers = bench.TakeTransferCount();
        state.ResumeTiming();
    }
    ReportLinkTime(state, transfers);
}
BENCHMARK(BM_ReadDevice)->Unit(benchmark::kMicrosecond);

void BM_WriteSettingsToDevice(benchmark::State& state)
{
    TransferBench bench;
    std::size_t transfers = 0;
    for (auto _ : state)
    {
        WriteSettingsToDevice(false);
        state.PauseTiming();
        transfers = bench.TakeTransferCount();
        state.ResumeTiming();
    }
    ReportLinkTime(state, transfers);
}
BENCHMARK(BM_WriteSettingsToDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
