// The program's cost of the Sip & Puff page's live data, from the queue to the painted image: the real sheet runs
// offscreen against the emulated joystick with the page active; each iteration queues a batch of live reports, lets
// the page take it (target, mode, gesture and action lines, LEDs, trace) and paints what changed, which sets the
// ready flag. Every report differs from the one before (pressure, gesture, LEDs), so every text and LED repaints.
//
// The figure per report is set against the device's report interval. The interval is the device's matter; the
// trace keeps 426 samples across its width, a few seconds at about 100 reports a second, so the share is given
// for 10 ms (share_at_100Hz); the goal is under 5% of one core.
#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "emulator/EmulatedHidBackend.h"
#include "model/Gestures.h"
#include "platform/HidBackend.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/QtMessageQueue.h"
#include "platform/ui/Resources.h"
#include "platform/WorkerThreads.h"
#include "res/ProgramResources.h"
#include "tests/ui/support/UiTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace
{

using uitest::EnsureApplication;
using uitest::ProcessEvents;

// A report that changes every text and LED (changing) or only the pressure (steady, as while nobody acts). The
// pressure ramps and drops back, or (noisy) jumps across the whole range from report to report, which makes the
// trace's outline as long as it gets.
LiveReport MakeReport(int sequence, bool changing, bool noisy = false)
{
    LiveReport report{};
    report.ReportId = 1;
    report.Command = CmdLiveData;
    report.Length = 20;
    const int step = changing ? sequence : 0;
    report.Target = step % 2 ? 101 : 102;
    report.Mode = step % 2 ? 1 : 2;
    report.Gesture = uint16_t(g_Gestures[step % 8].Slot);
    report.Pressure = noisy ? int8_t(uint32_t(sequence) * 2654435761u >> 24) : int8_t(sequence % 120 - 60);
    report.Leds[0] = uint8_t(1 << (step % 3));
    report.Leds[4] = uint8_t(1 << (step % 8));
    return report;
}

// Runs the body with the main sheet shown, the emulated joystick read and the Sip & Puff page active.
template <class Body>
void WithSipAndPuffPage(Body body)
{
    EnsureApplication();
    const ResourceTable* previousResources = ui::SetResourceTable(&GetProgramResources());
    emulator::EmulatedHidBackend backend;
    auto device = backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
    device->Log().SetRecording(false);
    platform::SetHidBackend(&backend);
    SetDeviceLinkHost(&theApp);
    {
        CAppPropertySheet sheet;
        theApp.m_Sheet = &sheet;
        ui::PromptAnswerer previous = ui::SetPromptAnswerer([&](ui::Prompt&) -> INT_PTR {
            sheet.GetWidget()->show();
            ProcessEvents(50);
            if (sheet.GetPageIndex(&sheet.m_SipAndPuffPage) < 0 || !sheet.SetActivePage(&sheet.m_SipAndPuffPage))
                throw std::runtime_error("the Sip & Puff page is not shown");
            ProcessEvents(50);
            body(sheet.m_SipAndPuffPage);
            return IDCANCEL;
        });
        sheet.DoModal();
        ui::SetPromptAnswerer(previous);
        theApp.m_Sheet = nullptr;
    }
    StopLiveData();
    platform::JoinWorkerThreads();
    CloseLiveData();
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveReports.clear();
    }
    SetDeviceLinkHost(nullptr);
    platform::SetHidBackend(nullptr);
    ui::SetResourceTable(previousResources);
}

void RunLiveReports(benchmark::State& state, int batchSize, bool changing, bool noisy)
{
    WithSipAndPuffPage([&](CSipAndPuffPage& page) {
        int sequence = 0;
        std::vector<LiveReport> batch(std::size_t(batchSize), LiveReport{});
        for (auto _ : state)
        {
            for (LiveReport& report : batch)
                report = MakeReport(sequence++, changing, noisy);
            {
                std::lock_guard lock(g_DeviceLock);
                g_LiveReports = batch;
            }
            g_LiveConsumerReady = false;
            page.SendMessage(WM_DEVICEINPUT);
            // The paint the page asked for: the trace's drawing sets the ready flag. The window system paces
            // paints, so this waits (without spinning) for its next frame.
            while (!g_LiveConsumerReady)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    });
    state.SetItemsProcessed(state.iterations() * batchSize);
    state.counters["per_report"] = benchmark::Counter(double(state.iterations()) * batchSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of one core per report over the 10 ms between reports.
    state.counters["share_at_100Hz"] = benchmark::Counter(double(state.iterations()) * batchSize * 0.010,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: reports per batch, and 1 when every report changes the texts and LEDs.
void BM_SipAndPuffLiveReport(benchmark::State& state)
{
    RunLiveReports(state, int(state.range(0)), state.range(1) != 0, false);
}
// One report per paint is the worst case; slower paints collect more reports per batch.
BENCHMARK(BM_SipAndPuffLiveReport)
    ->ArgNames({"batch", "changing"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMicrosecond);

// Steady texts under a pressure that jumps across the range with every report.
void BM_SipAndPuffNoisyLiveReport(benchmark::State& state)
{
    RunLiveReports(state, 1, false, true);
}
BENCHMARK(BM_SipAndPuffNoisyLiveReport)->Unit(benchmark::kMicrosecond);

}  // namespace
