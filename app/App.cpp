#include "app/App.h"

#include "app/AppPropertySheet.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/LiveData.h"
#include "online/OnlineProfile.h"
#include "platform/DeviceNotifications.h"
#include "platform/HidBackend.h"
#include "platform/LinuxHidBackend.h"
#include "platform/UdevMonitor.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProfileStore.h"
#include "platform/ui/SessionEnd.h"
#include "platform/ui/SingleInstance.h"

#include <iostream>

CApp theApp;

namespace
{
// The running instance's main window.
const QString MainWindowTitle = QStringLiteral("Ostrelan");

// How long a later start waits for a running instance that is closing: longer than its firmware worker may take to
// stop (twice, for a device call the kernel holds as long again), with time left for the rest of its exit.
std::chrono::milliseconds ClosingInstanceWait()
{
    return 2 * FirmwareUpdateStopBound() + std::chrono::seconds(5);
}
}  // namespace

CApp::CApp() = default;

CApp::~CApp() = default;

bool CApp::ConfirmWarning(const std::string& caption, const std::string& text)
{
    return ui::ShowMessageBox(m_Sheet, QString::fromStdString(text), QString::fromStdString(caption),
                              MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

BOOL CApp::InitInstance()
{
    m_Mutex = std::make_unique<ui::SingleInstance>(QStringLiteral("Ostrelan.app"));
    // A running instance comes to the front; one that is closing is waited for, and this start then runs.
    const ui::SingleInstance::Result instance = m_Mutex->Acquire(
        [this] {
            // A sheet not shown yet (a question before it) still comes; only one that has ended is closing.
            return ui::BringWindowToForeground(MainWindowTitle) || (m_Sheet && !m_Sheet->HasEnded());
        },
        ClosingInstanceWait());
    if (instance == ui::SingleInstance::Result::AlreadyRunning || instance == ui::SingleInstance::Result::NotAnswering)
    {
        // Nothing else is read or started.
        const qint64 holder = m_Mutex->HolderProcess();
        m_Mutex.reset();
        if (instance == ui::SingleInstance::Result::NotAnswering)
            ReportInstanceNotAnswering(holder);
        return FALSE;
    }
    m_SessionEnd = std::make_unique<ui::SessionEnd>();

    SetRegistryKey("Halvorix");
    m_AreAllFeaturesVisible = CommandLineIs(QStringLiteral("--show-all")) ||
                              GetProfileInt("Layout", "AreAllFeaturesVisible", 0) != 0;
    m_LogSettings = int(GetProfileInt("Settings", "LogSettings", 0));

    CWinApp::InitInstance();

    StartDeviceLink();
    InitCryptography();

    {
        CAppPropertySheet sheet;
        m_Sheet = &sheet;
        sheet.DoModal();
        m_Sheet = nullptr;
    }
    // The lock stays until the workers have ended; a later start meanwhile waits for it instead of asking a window
    // that is gone.
    m_Mutex->StopListening();
    return FALSE;
}

int CApp::ExitInstance()
{
    StopDeviceLink();
    m_SessionEnd.reset();
    m_Mutex.reset();
    return CWinApp::ExitInstance();
}

bool CApp::IsSessionEnding() const
{
    return m_SessionEnd && m_SessionEnd->IsEnding();
}

void CApp::ReportInstanceNotAnswering(qint64 process)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(ClosingInstanceWait()).count();
    const QString which = process > 0 ? QStringLiteral(" (process ID %1)").arg(process) : QString();
    const QString text = QStringLiteral("Ostrelan is already running, but it neither came to the front nor ended "
                                        "within %1 seconds. Close the other Ostrelan, or end its process%2, and start "
                                        "Ostrelan again.")
                             .arg(seconds)
                             .arg(which);
    std::cerr << "ostrelan: " << text.toStdString() << std::endl;
    ui::ShowMessageBox(nullptr, text, MainWindowTitle, MB_OK | MB_ICONERROR);
    SetExitCode(1);
}

void CApp::StartDeviceLink()
{
    platform::HidBackend* backend = m_Environment.Backend;
    if (!backend)
    {
        m_SystemBackend = std::make_unique<platform::LinuxHidBackend>();
        backend = m_SystemBackend.get();
        // Arrivals and removals of hidraw nodes reach the registered windows (the main sheet).
        m_Monitor = std::make_unique<platform::UdevMonitor>(platform::GetDeviceNotifications());
    }
    platform::SetHidBackend(backend);
    SetDeviceLinkHost(this);
    SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());
    // The update check (started by the General page) reads and writes the user's profile through this.
    SetOnlineProfile(std::make_shared<OnlineProfileOver<ProfileStore>>(ProfileStore("Halvorix")));
    m_DeviceLinkStarted = true;
}

void CApp::StopDeviceLink()
{
    if (!m_DeviceLinkStarted)
        return;
    m_DeviceLinkStarted = false;
    m_Monitor.reset();
    // Nothing may restart the stream once the sheet has gone; a firmware worker or a device wait that still runs is
    // told to stop and joined before the device link's objects go.
    StopLiveData();
    platform::JoinWorkerThreads();
    CloseLiveData();
    SetOnlineProfile(nullptr);
    SetFirmwareUpdateStarter(nullptr);
    SetDeviceLinkHost(nullptr);
    platform::SetHidBackend(nullptr);
    m_SystemBackend.reset();
}
