// What the device link needs of the application around it: the main window that receives its messages, the show-all
// and update-all switches, and the user's answer to the one question it asks. The application installs its own at
// start-up and routes the question through its prompt layer; tests install theirs.
#pragma once

#include "platform/WindowMessage.h"

#include <cstdint>
#include <string>

// Posted to the main sheet after every change of the device state: wParam 0, lParam 0; the payload is the error text
// (a std::string) when the change comes with one, else empty.
constexpr std::uint32_t WM_DEVICESTATECHANGED = WM_APP + 1;

class DeviceLinkHost
{
public:
    virtual ~DeviceLinkHost() = default;

    // The main sheet's window; NoWindow while no sheet runs. Also read by worker threads.
    virtual platform::WindowHandle MainSheetWindow() const = 0;
    // Show-all (maintenance) mode.
    virtual bool AreAllFeaturesVisible() const = 0;
    // The request to bring every firmware of the device up to date, pending until a read finds nothing to update.
    virtual bool UpdateAllFirmware() const = 0;
    virtual void ClearUpdateAllFirmware() = 0;
    // A warning message box with OK and Cancel, owned by the main sheet; true only when the user chose OK.
    virtual bool ConfirmWarning(const std::string& caption, const std::string& text) = 0;
};

// The host in use. Until one is set: no main window, both switches off, and every question answered with Cancel.
DeviceLinkHost& GetDeviceLinkHost();
// The caller keeps the host alive while it is installed; nullptr restores the default.
void SetDeviceLinkHost(DeviceLinkHost* host);

// Posts WM_DEVICESTATECHANGED to the main sheet, with the error text as its payload when it is not empty.
void PostDeviceStateChanged(const std::string& errorText = {});
// Asks the main sheet to close (WM_CLOSE).
void PostCloseMainSheet();
