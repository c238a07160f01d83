// The application's main window: a property sheet titled "Ostrelan" that owns every configuration page, shows the
// pages the connected device calls for, receives the device link's messages, applies the settings to the device,
// keeps the settings log copies and shows errors.
//
// A page plugs in with a member below (in its section), an entry in AllPages() and, when the device state decides
// whether it shows, in StandardPages() or the Maintenance rule of PageSet() (AppPropertySheet.cpp). The page set
// follows from the device state alone, so a page that exists is shown exactly where the table puts it.
#pragma once

#include "model/DeviceSettings.h"
#include "platform/WindowMessage.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/PropertySheet.h"

// General page
#include "pages/GeneralPage.h"

// Mouse Profile page
#include "pages/MousePage.h"

// Stick page
#include "pages/StickPage.h"

// Sip & Puff page
#include "pages/SipAndPuffPage.h"

// Actions page
#include "pages/ActionsPage.h"

// Maintenance page
#include "pages/MaintenancePage.h"

#include <QString>

#include <optional>
#include <vector>

class CDevicePropertyPage;

class CAppPropertySheet : public CPropertySheet
{
public:
    CAppPropertySheet();
    ~CAppPropertySheet() override;

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    // Cancel, Escape and the window's close button arrive here as Cancel: while a firmware update runs, the user is
    // asked first.
    BOOL OnCmdMsg(UINT code, int id) override;

    // Brings the page set in line with the device state and refreshes the pages from g_Settings.
    void RebuildPages();
    // Copies every page's members into g_Settings, and back.
    void PagesToSettings();
    void SettingsToPages();
    // Writes the edited settings to the device; true when they reached it.
    bool ApplySettings();
    // After an import or reset whose device write failed: the pages show the new settings in g_Settings and are
    // marked modified. An Apply that sends them as they are finishes that write (starting with the device's own
    // reset when the failed one did) and does not count as the user's edit of the configuration.
    void ShowUnwrittenSettings(bool resetFirst);
    void ClearModified();
    // The active page's data exchange to its controls (which marks nothing modified).
    void LoadActivePage();
    // The error dialog: the message as plain text and a footer link to the maker's support site.
    void ShowError(const QString& title, const QString& message);
    // Writes a settings log copy (kind 'R': the device state changed, 'W': before Apply) when logging is on.
    void LogSettings(char kind);

    // Every page the sheet owns, in tab order, whether or not it is shown now.
    std::vector<CDevicePropertyPage*> AllPages();
    // The pages the device state calls for, in tab order.
    std::vector<CDevicePropertyPage*> PageSet();

    // --- The pages, in tab order (one section each)

    // General page
    CGeneralPage m_GeneralPage;

    // Stick page
    CStickPage m_StickPage;

    // Sip & Puff page
    CSipAndPuffPage m_SipAndPuffPage;

    // Mouse Profile page
    // Profile 1 and profile 2; each page and its curve carry their profile's index from the start, so that the
    // first copy of the settings into the pages already reads the right profile.
    CMousePage m_MousePages[2];

    // Actions page
    CActionsPage m_ActionsPage;

    // Maintenance page
    CMaintenancePage m_MaintenancePage;

protected:
    const MessageMap* GetMessageMap() const override;

    void OnApplyNow();
    void OnHelp();
    LRESULT OnDeviceChange(WPARAM event, LPARAM);
    LRESULT OnFirmwareUpdated(WPARAM coreUpdate, LPARAM);
    LRESULT OnDeviceStateChanged(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);

private:
    // The pages added while the device is identified in its application firmware, after General, in tab order.
    std::vector<CDevicePropertyPage*> StandardPages();
    // The page shown last in show-all mode; null until it exists.
    CDevicePropertyPage* MaintenancePage();

    // Whether a device that is found cannot be opened; said once in the error dialog each time it starts to hold.
    void CheckDeviceAccess();

    // Closing stops a running firmware update: true when nothing runs, the session is ending, or the user says Yes.
    bool ConfirmClose();
    // The question ConfirmClose asks; it goes by itself, answered No, when the update ends while it is open. The
    // update's end is then handled once the question has gone.
    ui::PromptCloser m_CloseQuestion;
    std::optional<platform::WindowMessage> m_UpdateEndAfterQuestion;

    // Yes to the edge-gesture defaults after a core update waits for the device to come back.
    void SetDefaultActions();
    bool m_DefaultActionsPending = false;

    // The settings of the failed write, valid while no other settings replaced them (the change count).
    struct UnwrittenSettings
    {
        DeviceSettings Settings;
        bool ResetFirst = false;
        int ChangeCount = 0;
    };
    std::optional<UnwrittenSettings> m_Unwritten;
    bool HasUnwrittenSettings() const;
    platform::WindowHandle m_NotificationWindow = platform::NoWindow;
    bool m_AwaitingRestart = false;
};
