// The program's start and its page set. The start is measured twice: as a process of its own (started with the
// device emulator, offscreen, ending as soon as its window is shown and the device read), which includes loading
// the program and Qt; and in this process, the sheet alone from its construction to the shown, read window.
#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/HidBackend.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/QtMessageQueue.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <stdexcept>

namespace
{

// --- As a process

void RunProgramUntilReady(benchmark::State& state, const QStringList& arguments)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OSTRELAN_QUIT_WHEN_READY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    for (auto _ : state)
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(OSTRELAN_EMULATED_PROGRAM), arguments);
        if (!program.waitForFinished(30000) || program.exitCode() != 0)
            throw std::runtime_error("the program did not start and end");
    }
}

void BM_ProcessStartToShownWindow_NoDevice(benchmark::State& state)
{
    RunProgramUntilReady(state, {});
}
BENCHMARK(BM_ProcessStartToShownWindow_NoDevice)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProcessStartToShownWindow_EmulatedPv3(benchmark::State& state)
{
    RunProgramUntilReady(state, {QStringLiteral("--device"), QStringLiteral("pv3")});
}
BENCHMARK(BM_ProcessStartToShownWindow_EmulatedPv3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- In this process

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ostrelan-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    static ui::InstalledQtMessageQueue queue;
    ui::SetResourceTable(&GetProgramResources());
}

// Runs the sheet until the General page shows what is wanted, then closes it.
void ShowSheetUntil(const QString& stateLine)
{
    CAppPropertySheet sheet;
    theApp.m_Sheet = &sheet;
    ui::PromptAnswerer previous = ui::SetPromptAnswerer([&](ui::Prompt& prompt) -> INT_PTR {
        if (prompt.Kind != ui::PromptKind::PropertySheet)
            return IDCANCEL;
        sheet.GetWidget()->show();
        for (int round = 0; round < 100000; ++round)
        {
            QCoreApplication::processEvents();
            if (sheet.m_GeneralPage.GetDlgItemText(IDC_STATE_LINE) == stateLine)
                return IDCANCEL;
        }
        throw std::runtime_error("the sheet never showed the device");
    });
    sheet.DoModal();
    ui::SetPromptAnswerer(std::move(previous));
    theApp.m_Sheet = nullptr;
}

void ShowSheet(benchmark::State& state, bool withDevice)
{
    EnsureApplication();
    emulator::EmulatedHidBackend backend;
    if (withDevice)
        backend.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application)->Log().SetRecording(false);
    platform::SetHidBackend(&backend);
    SetDeviceLinkHost(&theApp);
    const QString line = withDevice ? QStringLiteral("Serial number:") : QStringLiteral("No Ostrelan device connected.");
    for (auto _ : state)
        ShowSheetUntil(line);
    StopLiveData();
    platform::JoinWorkerThreads();
    CloseLiveData();
    SetDeviceLinkHost(nullptr);
    platform::SetHidBackend(nullptr);
}

void BM_SheetToShownWindow_NoDevice(benchmark::State& state)
{
    ShowSheet(state, false);
}
BENCHMARK(BM_SheetToShownWindow_NoDevice)->Unit(benchmark::kMillisecond);

void BM_SheetToShownWindow_EmulatedPv3(benchmark::State& state)
{
    ShowSheet(state, true);
}
BENCHMARK(BM_SheetToShownWindow_EmulatedPv3)->Unit(benchmark::kMillisecond);

// A page-set rebuild on a device state change, alternating between an identified joystick and no device.
void BM_RebuildPages(benchmark::State& state)
{
    EnsureApplication();
    emulator::EmulatedHidBackend backend;
    platform::SetHidBackend(&backend);
    CAppPropertySheet sheet;
    theApp.m_Sheet = &sheet;
    ui::PromptAnswerer previous = ui::SetPromptAnswerer([&](ui::Prompt&) -> INT_PTR {
        sheet.GetWidget()->show();
        QCoreApplication::processEvents();
        bool identified = false;
        for (auto _ : state)
        {
            identified = !identified;
            g_SerialNumber = identified ? "1234" : "";
            g_DeviceType = identified ? DeviceType::PV3 : DeviceType::None;
            sheet.RebuildPages();
            // What the rebuild asked to be drawn is drawn within the same frame.
            QCoreApplication::processEvents();
        }
        return IDCANCEL;
    });
    sheet.DoModal();
    ui::SetPromptAnswerer(std::move(previous));
    theApp.m_Sheet = nullptr;
    g_SerialNumber.clear();
    g_DeviceType = DeviceType::None;
    StopLiveData();
    CloseLiveData();
    platform::SetHidBackend(nullptr);
}
BENCHMARK(BM_RebuildPages)->Unit(benchmark::kMicrosecond);

}  // namespace
