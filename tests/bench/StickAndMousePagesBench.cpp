// The program's own cost on the Stick and Mouse Profile pages, in the real sheet against an emulated Pelvoro 3 with
// zero latency, offscreen:
// - a live report from the queue to the painted stick position (WM_DEVICEINPUT, then the control's drawing), set
//   beside the time between two live reports of the device;
// - Apply from the pages up to the bytes for the device (exchange from the active page's controls, its checks, the
//   copy into the record, the encoding of the actions and the two velocity-curve tables), set beside the wire time
//   of the write those bytes make (its transfers at about 1 ms each on the USB link);
// - the whole Apply against the emulator, transfers included, for reference.
#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "device/ActionEncoding.h"
#include "device/ApplyConfiguration.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "device/ReadDevice.h"
#include "emulator/EmulatedHidBackend.h"
#include "model/DeviceSettings.h"
#include "model/VelocityCurve.h"
#include "platform/HidBackend.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/QtMessageQueue.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>

namespace
{

constexpr double LinkMicrosecondsPerTransfer = 1000.0;
// The time between two live reports of the device while a live mode is set, taken as the 10 ms polling interval of
// a full-speed HID interrupt endpoint: the device's own figure is not part of its protocol.
constexpr double AssumedReportIntervalMicroseconds = 10000.0;

void EnsureQt()
{
    static const bool ready = [] {
        if (!QApplication::instance())
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "ostrelan-bench";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        return true;
    }();
    (void)ready;
}

void ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the program's sheet modally against a Pelvoro 3 that carries the KSV Bed TV LG configuration (many actions);
// body runs while the sheet is shown, once the device has been read.
void RunSheetWithDevice(benchmark::State& state,
                        const std::function<void(CAppPropertySheet&, emulator::EmulatedDevice&)>& body)
{
    EnsureQt();
    // The other benchmarks install queues of their own: this one lives as long as the sheet.
    ui::InstalledQtMessageQueue queue;
    emulator::EmulatedHidBackend backend;
    platform::SetHidBackend(&backend);
    SetDeviceLinkHost(&theApp);
    const ResourceTable* previousResources = ui::SetResourceTable(&GetProgramResources());

    auto device = backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application);
    emulator::SettingsStore store;
    std::memcpy(&store.Block[46], "KBTL", 4);
    device->SetSettings(store);
    ReadDevice();
    ApplyConfiguration({}, SettingsGroup::All);

    {
        CAppPropertySheet sheet;
        theApp.m_Sheet = &sheet;
        ui::PromptAnswerer previous = ui::SetPromptAnswerer([&](ui::Prompt& prompt) -> INT_PTR {
            if (prompt.Kind != ui::PromptKind::PropertySheet)
            {
                state.SkipWithError(("unexpected prompt: " + prompt.Text.toStdString()).c_str());
                return IDOK;
            }
            sheet.GetWidget()->show();
            ProcessEventsUntil([&] { return IsDeviceReady() && sheet.GetPageCount() > 1; });
            if (sheet.GetPageCount() <= 1)
                state.SkipWithError("the device was not read");
            else
                body(sheet, *device);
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
    QCoreApplication::processEvents();
    ui::SetResourceTable(previousResources);
    SetDeviceLinkHost(nullptr);
    platform::SetHidBackend(nullptr);
}

// The calling thread's processor time: the work of both measured flows runs on the UI thread, so this is their
// share of one core, whatever else the machine runs.
double ThreadCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto microseconds = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
}

void SetShare(benchmark::State& state, double microsecondsPerIteration, double budgetMicroseconds, const char* name)
{
    state.counters[name] = budgetMicroseconds;
    state.counters["share_%"] = 100.0 * microsecondsPerIteration / budgetMicroseconds;
}

// One WM_DEVICEINPUT with one queued report, to the painted image; the stream of the page itself is stopped, so
// that only the reports of the benchmark arrive.
void BM_StickLiveReportToPaintedImage(benchmark::State& state)
{
    RunSheetWithDevice(state, [&](CAppPropertySheet& sheet, emulator::EmulatedDevice&) {
        CStickPage& page = sheet.m_StickPage;
        if (!sheet.SetActivePage(&page))
        {
            state.SkipWithError("the Stick page could not be shown");
            return;
        }
        ProcessEventsUntil([] { return false; }, 50);
        StopLiveData();
        QWidget* position = page.m_StickPosition.GetWidget();

        LiveReport report{};
        report.ReportId = 1;
        report.Command = CmdLiveData;
        report.Length = 20;
        report.Target = 101;
        std::int64_t n = 0;
        const double start = ThreadCpuMicroseconds();
        for (auto _ : state)
        {
            report.StickX = static_cast<int8_t>(n % 255 - 127);
            report.StickY = static_cast<int8_t>(127 - n % 255);
            ++n;
            {
                std::lock_guard lock(g_DeviceLock);
                g_LiveReports.push_back(report);
            }
            g_LiveConsumerReady = false;
            page.SendMessage(WM_DEVICEINPUT);
            position->repaint();
            if (!g_LiveConsumerReady)
            {
                state.SkipWithError("the drawing did not announce itself ready");
                break;
            }
        }
        const double elapsed = ThreadCpuMicroseconds() - start;
        state.SetLabel("UI thread time as a share of an assumed 10 ms report interval");
        if (n > 0)
            SetShare(state, elapsed / double(n), AssumedReportIntervalMicroseconds, "interval_us");
        state.counters["side_px"] = position->height() * position->devicePixelRatioF();
    });
}
BENCHMARK(BM_StickLiveReportToPaintedImage)->Unit(benchmark::kMicrosecond);

// What Apply does before the first transfer, from the Stick page with both Mouse Profile pages visited: the data
// exchange from the active page (with its checks), the copy of every page into the record, and the encoding of the
// actions and of both velocity-curve tables.
void BM_ApplyFromPagesUpToTheWire(benchmark::State& state)
{
    RunSheetWithDevice(state, [&](CAppPropertySheet& sheet, emulator::EmulatedDevice& device) {
        for (CPropertyPage* page : {static_cast<CPropertyPage*>(&sheet.m_MousePages[0]),
                                    static_cast<CPropertyPage*>(&sheet.m_MousePages[1]),
                                    static_cast<CPropertyPage*>(&sheet.m_StickPage)})
        {
            if (!sheet.SetActivePage(page))
            {
                state.SkipWithError("a page could not be shown");
                return;
            }
        }
        // The write these bytes make, counted once.
        device.Log().Clear();
        if (!sheet.ApplySettings())
        {
            state.SkipWithError("Apply failed");
            return;
        }
        const double transfers = double(device.Log().Entries().size());

        CPropertyPage* active = sheet.GetActivePage();
        std::int64_t n = 0;
        const double start = ThreadCpuMicroseconds();
        for (auto _ : state)
        {
            if (!active->UpdateData(TRUE))
            {
                state.SkipWithError("the page's values failed their checks");
                break;
            }
            sheet.PagesToSettings();
            MarkConfigurationCustomized();
            DeviceSettings copy = g_Settings;
            DeviceActionBlocks blocks = EncodeDeviceActions(copy, g_ConfigurationName);
            benchmark::DoNotOptimize(blocks);
            for (int profile = 0; profile < 2; ++profile)
            {
                VelocityCurve curve{};
                const VelocityCurvePoints points = GetVelocityCurvePoints(profile);
                BuildVelocityCurve(points.C, points.E, curve);
                benchmark::DoNotOptimize(curve);
            }
            ++n;
        }
        const double elapsed = ThreadCpuMicroseconds() - start;
        state.SetLabel("UI thread time as a share of the write's wire time (transfers at 1 ms each)");
        state.counters["transfers"] = transfers;
        if (n > 0)
            SetShare(state, elapsed / double(n), transfers * LinkMicrosecondsPerTransfer, "link_us");
    });
}
BENCHMARK(BM_ApplyFromPagesUpToTheWire)->Unit(benchmark::kMicrosecond);

// The whole Apply against the emulator with zero latency: the above, the transfers as the program makes them, and
// the live stream's stop and restart around the write.
void BM_ApplyFromPagesToTheEmulator(benchmark::State& state)
{
    RunSheetWithDevice(state, [&](CAppPropertySheet& sheet, emulator::EmulatedDevice& device) {
        if (!sheet.SetActivePage(&sheet.m_StickPage))
        {
            state.SkipWithError("the Stick page could not be shown");
            return;
        }
        device.Log().Clear();
        std::int64_t n = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            if (!sheet.ApplySettings())
            {
                state.SkipWithError("Apply failed");
                break;
            }
            ++n;
        }
        const double elapsed =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (n > 0)
        {
            const double transfers = double(device.Log().Entries().size()) / double(n);
            state.counters["transfers"] = transfers;
            state.SetLabel("elapsed time as a share of the write's wire time (transfers at 1 ms each)");
            SetShare(state, elapsed / double(n), transfers * LinkMicrosecondsPerTransfer, "link_us");
        }
    });
}
BENCHMARK(BM_ApplyFromPagesToTheEmulator)->Unit(benchmark::kMicrosecond);

}  // namespace
