#include "app/App.h"

#include "app/AppPropertySheet.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/firmware/Crypto.h"
#include "device/LiveData.h"
#include "online/OnlineProfile.h"
#include "platform/DeviceNotifications.h"
#include "platform/HidBackend.h"
#include "platform/LinuxHidBackend.h"
#include "platform/UdevMonitor.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProfileStore.h"
#include "platform/ui/SingleInstance.h"

CApp theApp;

namespace
{
// The running instance's main window.
const QString MainWindowTitle = QStringLiteral("Ostrelan");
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
    if (m_Mutex->Acquire([] { ui::BringWindowToForeground(MainWindowTitle); }) ==
        ui::SingleInstance::Result::AlreadyRunning)
    {
        // Nothing else is read or started: the running instance comes to the front.
        m_Mutex->AskToRaise();
        m_Mutex.reset();
        return FALSE;
    }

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
    return FALSE;
}

int CApp::ExitInstance()
{
    StopDeviceLink();
    m_Mutex.reset();
    return CWinApp::ExitInstance();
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
