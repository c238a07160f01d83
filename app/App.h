// The application object: single instance, start-up switches, the device link's wiring, the cryptographic set-up,
// and the main sheet run modally until it closes. It is also the device link's host (the main sheet's window, the
// switches, the one question the link asks).
#pragma once

#include "device/DeviceLinkHost.h"
#include "platform/ui/WinApp.h"

#include <atomic>
#include <memory>

class CAppPropertySheet;

namespace platform
{
class HidBackend;
class UdevMonitor;
}  // namespace platform

namespace ui
{
class SessionEnd;
class SingleInstance;
}  // namespace ui

// What the program runs against: the system's HID devices, or another backend (the device emulator) that notifies
// arrivals and removals itself.
struct AppEnvironment
{
    platform::HidBackend* Backend = nullptr;  // null: the system's hidraw devices, watched with udev
};

class CApp : public CWinApp, public DeviceLinkHost
{
public:
    CApp();
    ~CApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    void SetEnvironment(const AppEnvironment& environment) { m_Environment = environment; }

    // DeviceLinkHost
    platform::WindowHandle MainSheetWindow() const override { return m_SheetWindow.load(); }
    bool AreAllFeaturesVisible() const override { return m_AreAllFeaturesVisible; }
    bool UpdateAllFirmware() const override { return m_UpdateAllFirmware; }
    void ClearUpdateAllFirmware() override { m_UpdateAllFirmware = false; }
    bool ConfirmWarning(const std::string& caption, const std::string& text) override;

    // The main sheet publishes its window here while it exists; worker threads post to it.
    void SetSheetWindow(platform::WindowHandle window) { m_SheetWindow.store(window); }

    // The user's session is ending (logout, or the program told to end from outside): windows close without asking.
    bool IsSessionEnding() const;

    // The running main sheet; null before it runs and once it has closed.
    CAppPropertySheet* m_Sheet = nullptr;
    // Show-all (maintenance) mode.
    bool m_AreAllFeaturesVisible = false;
    // Set by the Maintenance page: the device reads make their firmware-update decisions even in show-all mode.
    bool m_UpdateAllFirmware = false;
    // Write settings log copies.
    int m_LogSettings = 0;

private:
    // The device link's platform: the HID backend, the device notifications, the link's host.
    void StartDeviceLink();
    void StopDeviceLink();
    // Another instance holds the lock and neither came forward nor ended in time: said in a box and on standard error,
    // naming its process when it is known (not 0).
    void ReportInstanceNotAnswering(qint64 process);

    std::unique_ptr<ui::SingleInstance> m_Mutex;
    std::unique_ptr<ui::SessionEnd> m_SessionEnd;
    AppEnvironment m_Environment;
    std::unique_ptr<platform::HidBackend> m_SystemBackend;
    std::unique_ptr<platform::UdevMonitor> m_Monitor;
    std::atomic<platform::WindowHandle> m_SheetWindow{platform::NoWindow};
    bool m_DeviceLinkStarted = false;
};

extern CApp theApp;
