#include "app/AppPropertySheet.h"

#include "app/App.h"
#include "app/SettingsLog.h"
#include "app/TextConversion.h"
#include "device/ApplyConfiguration.h"
#include "device/DeviceAccess.h"
#include "device/DeviceDiscovery.h"
#include "device/DeviceEvents.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceState.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/LiveData.h"
#include "device/ReadDevice.h"
#include "device/WriteSettings.h"
#include "model/DeviceSettings.h"
#include "platform/DeviceNotifications.h"
#include "platform/MessageQueue.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"
#include "res/Resource.h"

#include <algorithm>
#include <exception>
#include <string>

namespace
{

const QString SheetCaption = QStringLiteral("Ostrelan");
const QString ApplyCaption = QStringLiteral("Apply Settings To Device");
const QString DefaultActionsCaption = QStringLiteral("Set Default Actions");
const QString CloseDuringUpdateQuestion =
    QStringLiteral("A firmware update is still running. Closing Ostrelan now stops the update, and the device may "
                   "stay in its loader until it is updated again.\n\nDo you want to close Ostrelan anyway?");

// The maker's support site, a build setting; the error dialog's link and F1 open it.
QString SupportAddress()
{
    return QStringLiteral(OSTRELAN_SUPPORT_URL);
}

// The error dialog. Its content is plain text whatever it holds; the footer's one link opens the support site and
// nothing else, whatever the link's markup says.
class ErrorDialog : public CTaskDialog
{
public:
    using CTaskDialog::CTaskDialog;

    long OnHyperlinkClick(const QString&) override
    {
        ui::ShellOpen(SupportAddress());
        return 0;
    }
};

bool IsJoystick(DeviceType type)
{
    return type == DeviceType::PV3 || type == DeviceType::PV4;
}

bool SameSettings(const DeviceSettings& a, const DeviceSettings& b)
{
    return std::ranges::equal(a.Block(), b.Block()) && std::ranges::equal(a.Actions, b.Actions);
}

}  // namespace

CAppPropertySheet::CAppPropertySheet() : CPropertySheet(SheetCaption)
{
    AddPage(&m_GeneralPage);

    // Mouse Profile page
    for (int profile = 0; profile < 2; ++profile)
    {
        m_MousePages[profile].m_Profile = profile;
        m_MousePages[profile].m_Curve.m_Profile = profile;
    }
    m_MousePages[1].SetTitle(QStringLiteral("Mouse Profile 2"));
}

CAppPropertySheet::~CAppPropertySheet() = default;

const MessageMap* CAppPropertySheet::GetMessageMap() const
{
    static const MessageMap map(CPropertySheet::GetMessageMap(),
                                {
                                    msg::Command(ID_APPLY_NOW, &CAppPropertySheet::OnApplyNow),
                                    msg::Command(ID_HELP, &CAppPropertySheet::OnHelp),
                                    msg::Message(WM_DEVICECHANGE, &CAppPropertySheet::OnDeviceChange),
                                    msg::Message(WM_FIRMWAREUPDATED, &CAppPropertySheet::OnFirmwareUpdated),
                                    msg::Message(WM_DEVICESTATECHANGED, &CAppPropertySheet::OnDeviceStateChanged),
                                    msg::Message(WM_CLOSE, &CAppPropertySheet::OnClose),
                                });
    return &map;
}

// --- The page set

std::vector<CDevicePropertyPage*> CAppPropertySheet::AllPages()
{
    std::vector<CDevicePropertyPage*> pages{&m_GeneralPage};
    for (CDevicePropertyPage* page : StandardPages())
        pages.push_back(page);
    if (CDevicePropertyPage* maintenance = MaintenancePage())
        pages.push_back(maintenance);
    return pages;
}

std::vector<CDevicePropertyPage*> CAppPropertySheet::StandardPages()
{
    // In tab order: Stick, Sip & Puff, Mouse Profile 1, Mouse Profile 2, Actions. One line per page.
    return {
        &m_StickPage,
        &m_SipAndPuffPage,
        &m_MousePages[0],
        &m_MousePages[1],
        &m_ActionsPage,
    };
}

CDevicePropertyPage* CAppPropertySheet::MaintenancePage()
{
    return &m_MaintenancePage;
}

std::vector<CDevicePropertyPage*> CAppPropertySheet::PageSet()
{
    const bool serialKnown = !g_SerialNumber.empty();
    const bool updating = g_UpdateKind.load() != UpdateKind::None;

    std::vector<CDevicePropertyPage*> pages{&m_GeneralPage};
    // A joystick identified in its application firmware, with no update running.
    if (serialKnown && !g_JoystickMode && !g_LoaderMode.load() && !updating && IsJoystick(g_DeviceType.load()))
    {
        for (CDevicePropertyPage* page : StandardPages())
            pages.push_back(page);
    }
    // Maintenance mode: any device whose serial number is known, whatever its type or form.
    if (theApp.m_AreAllFeaturesVisible && serialKnown && !g_JoystickMode && !updating)
    {
        if (CDevicePropertyPage* maintenance = MaintenancePage())
            pages.push_back(maintenance);
    }
    return pages;
}

void CAppPropertySheet::RebuildPages()
{
    SetRedraw(FALSE);
    SettingsToPages();
    LoadActivePage();
    m_GeneralPage.UpdateOverview();

    // The set follows from the state alone: keep the pages that already stand where the set wants them, take the
    // rest away from the last one down, and add what is missing in order.
    const std::vector<CDevicePropertyPage*> wanted = PageSet();
    int kept = 0;
    while (kept < GetPageCount() && kept < int(wanted.size()) && GetPage(kept) == wanted[std::size_t(kept)])
        ++kept;
    for (int index = GetPageCount() - 1; index >= kept; --index)
        RemovePage(index);
    for (std::size_t index = std::size_t(kept); index < wanted.size(); ++index)
        AddPage(wanted[index]);

    SetRedraw(TRUE);
    Invalidate(TRUE);
}

// --- Settings exchange

void CAppPropertySheet::PagesToSettings()
{
    for (CDevicePropertyPage* page : AllPages())
        page->PageToSettings(g_Settings);
}

void CAppPropertySheet::SettingsToPages()
{
    for (CDevicePropertyPage* page : AllPages())
        page->SettingsToPage(g_Settings);
}

// --- Start and end

BOOL CAppPropertySheet::OnInitDialog()
{
    HICON icon = LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    theApp.SetSheetWindow(GetSafeHwnd());
    m_NotificationWindow = GetSafeHwnd();
    RegisterForDeviceNotifications(m_NotificationWindow);
    try
    {
        {
            CWaitCursor wait;
            ReadDevice();
        }
        SettingsToPages();
    }
    catch (const std::exception&)
    {
        // The read reports its outcome through WM_DEVICESTATECHANGED.
    }
    BOOL result = CPropertySheet::OnInitDialog();
    CheckDeviceAccess();
    return result;
}

void CAppPropertySheet::CheckDeviceAccess()
{
    const bool inaccessible = !IsDeviceIdentified() && !g_JoystickMode && IsDeviceFoundButNotOpened();
    if (inaccessible == m_GeneralPage.m_DeviceInaccessible)
        return;
    m_GeneralPage.m_DeviceInaccessible = inaccessible;
    m_GeneralPage.UpdateOverview();
    if (inaccessible)
    {
        ShowError(SheetCaption,
                  QStringLiteral("An Ostrelan device is connected, but this user is not allowed to open it. Install "
                                 "the udev rule %1 (\"cmake --install\" puts it into lib/udev/rules.d), then unplug "
                                 "the device and plug it in again.")
                      .arg(QString::fromLatin1(DeviceAccessRuleName)));
    }
}

void CAppPropertySheet::PostNcDestroy()
{
    StopLiveData();
    platform::GetDeviceNotifications().Unregister(m_NotificationWindow);
    m_NotificationWindow = platform::NoWindow;
    theApp.SetSheetWindow(platform::NoWindow);
    CPropertySheet::PostNcDestroy();
}

BOOL CAppPropertySheet::OnCmdMsg(UINT code, int id)
{
    if (code == BN_CLICKED && id == IDCANCEL && !ConfirmClose())
        return TRUE;
    return CPropertySheet::OnCmdMsg(code, id);
}

bool CAppPropertySheet::ConfirmClose()
{
    if (!IsFirmwareUpdateRunning() || theApp.IsSessionEnding())
        return true;
    const int answer = ui::ShowMessageBox(this, CloseDuringUpdateQuestion, SheetCaption,
                                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, &m_CloseQuestion);
    // The update's outcome, held while the question was open, is told as if there had been no question.
    if (m_UpdateEndAfterQuestion)
    {
        platform::PostMessage(GetSafeHwnd(), std::move(*m_UpdateEndAfterQuestion));
        m_UpdateEndAfterQuestion.reset();
    }
    // The session may have ended while the question was open: then nobody is there to keep the window for.
    return answer == IDYES || theApp.IsSessionEnding();
}

LRESULT CAppPropertySheet::OnClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

// --- Device messages

LRESULT CAppPropertySheet::OnDeviceStateChanged(WPARAM, LPARAM)
{
    const platform::WindowMessage* message = GetCurrentMessage();
    const std::string* error = message ? message->PayloadAs<std::string>() : nullptr;
    // An update that starts announces itself here; its end waits for the device to come back (core updates).
    if (g_UpdateKind.load() != UpdateKind::None)
        m_AwaitingRestart = true;

    LogSettings('R');
    RebuildPages();
    // No settings write may interleave with a firmware transfer and the sheet may not close under it, whichever
    // update runs: OK and Apply wait for WM_FIRMWAREUPDATED.
    if (g_UpdateKind.load() != UpdateKind::None)
    {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
        if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
            apply->EnableWindow(FALSE);
    }
    if (error && !error->empty())
        ShowError(SheetCaption, FromAnsi(*error));
    return 0;
}

LRESULT CAppPropertySheet::OnDeviceChange(WPARAM event, LPARAM)
{
    const platform::WindowMessage* message = GetCurrentMessage();
    const auto* record = message ? message->PayloadAs<platform::DeviceInterfaceNotification>() : nullptr;
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || !record)
        return 0;

    ConnectionState state;
    {
        // An arrival reads the device.
        CWaitCursor wait;
        state = HandleDeviceChange(event, *record);
    }
    if (state == ConnectionState::Application && event == DBT_DEVICEARRIVAL)
    {
        m_AwaitingRestart = false;
        if (m_DefaultActionsPending && IsDeviceReady() && IsJoystick(g_DeviceType.load()))
            SetDefaultActions();
        SettingsToPages();
        LoadActivePage();
    }
    if (state != ConnectionState::NotConnected)
        CheckDeviceAccess();
    // Also for notifications about other devices; settings that a failed write left on the pages stay to be applied.
    ClearModified();
    if (HasUnwrittenSettings())
    {
        for (CDevicePropertyPage* page : PageSet())
            page->MarkModified();
    }
    return 0;
}

LRESULT CAppPropertySheet::OnFirmwareUpdated(WPARAM coreUpdate, LPARAM)
{
    const platform::WindowMessage* message = GetCurrentMessage();
    if (m_CloseQuestion.IsOpen() && message)
    {
        // The update that the close question asks about has ended: the question goes and the window stays.
        m_CloseQuestion.End(IDNO);
        m_UpdateEndAfterQuestion = *message;
        return 0;
    }
    const std::string* payload = message ? message->PayloadAs<std::string>() : nullptr;
    const std::string error = payload ? *payload : std::string();

    if (!error.empty())
    {
        ShowError(QStringLiteral("Update Firmware"),
                  QStringLiteral("An error occurred while updating the device firmware:\n\n") + FromAnsi(error));
    }
    else if (!theApp.m_AreAllFeaturesVisible && !g_LoaderModeAtUpdateStart &&
             g_DeviceInfoAtUpdateStart.FirmwareMajor == 1 && g_DeviceInfoAtUpdateStart.FirmwareMinor < 3)
    {
        int answer = ui::ShowMessageBox(&m_GeneralPage,
                                        QStringLiteral("The Ostrelan now supports edge gestures. Do you want to set all "
                                                       "gesture actions to their defaults? The new defaults assign "
                                                       "actions to edge gestures."),
                                        DefaultActionsCaption, MB_YESNO | MB_ICONINFORMATION);
        if (answer == IDYES)
        {
            // After a core update the device restarts: the defaults are written once it is back and has been read.
            if (coreUpdate == 1 && m_AwaitingRestart)
                m_DefaultActionsPending = true;
            else
                SetDefaultActions();
        }
    }

    // The Maintenance page disables OK and Apply while it runs an update from a file; Apply comes back only for
    // edits still waiting to be applied.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(IsAnyPageModified());

    if (coreUpdate == 0)
    {
        try
        {
            CWaitCursor wait;
            ReadDevice();
        }
        catch (const std::exception&)
        {
            // The read reports its outcome through WM_DEVICESTATECHANGED.
        }
    }
    return 0;
}

void CAppPropertySheet::SetDefaultActions()
{
    m_DefaultActionsPending = false;
    try
    {
        g_Settings.ResetToDefaults(SettingsGroup::Actions);
        CWaitCursor wait;
        WriteSettingsToDevice(false);
    }
    catch (const std::exception& e)
    {
        ShowError(DefaultActionsCaption, FromAnsi(e.what()));
    }
}

// --- Apply

bool CAppPropertySheet::ApplySettings()
{
    CPropertyPage* active = GetActivePage();
    if (active && !active->UpdateData(TRUE))
        return false;
    PagesToSettings();
    // What a failed import or reset left to write, if nothing has replaced it since.
    const bool unwritten = HasUnwrittenSettings();
    if (!unwritten || !SameSettings(m_Unwritten->Settings, g_Settings))
        MarkConfigurationCustomized();
    LogSettings('W');
    try
    {
        CWaitCursor wait;
        WriteSettingsToDevice(unwritten && m_Unwritten->ResetFirst);
        m_Unwritten.reset();
        return true;
    }
    catch (const std::exception& e)
    {
        ui::ShowMessageBox(this, FromAnsi(e.what()), ApplyCaption, MB_OK | MB_ICONERROR);
        return false;
    }
}

bool CAppPropertySheet::HasUnwrittenSettings() const
{
    return m_Unwritten && m_Unwritten->ChangeCount == g_SettingsChangeCount;
}

void CAppPropertySheet::ShowUnwrittenSettings(bool resetFirst)
{
    SettingsToPages();
    LoadActivePage();
    m_GeneralPage.UpdateOverview();
    m_Unwritten = UnwrittenSettings{g_Settings, resetFirst, g_SettingsChangeCount};
    for (CDevicePropertyPage* page : PageSet())
        page->MarkModified();
}

void CAppPropertySheet::OnApplyNow()
{
    if (ApplySettings())
        ClearModified();
}

void CAppPropertySheet::LoadActivePage()
{
    CDevicePropertyPage::ControlsLoad load;
    if (CPropertyPage* active = GetActivePage())
        active->UpdateData(FALSE);
}

void CAppPropertySheet::ClearModified()
{
    for (int index = GetPageCount() - 1; index >= 0; --index)
        GetPage(index)->SetModified(FALSE);
}

// --- Log copies, errors, help

void CAppPropertySheet::LogSettings(char kind)
{
    if (!theApp.m_LogSettings)
        return;
    try
    {
        WriteSettingsLogCopy(kind);
    }
    catch (const std::exception& e)
    {
        ui::ShowMessageBox(this, SettingsLogFailureText(e), ApplyCaption, MB_OK | MB_ICONERROR);
    }
}

void CAppPropertySheet::ShowError(const QString& title, const QString& message)
{
    if (!CTaskDialog::IsSupported())
    {
        ui::ShowMessageBox(this, message, title, MB_OK | MB_ICONERROR);
        return;
    }
    const QString footer = QStringLiteral("<a href=\"%1\">Troubleshooting tips</a>").arg(SupportAddress().toHtmlEscaped());
    ErrorDialog dialog(message, QString(), title, TDCBF_OK_BUTTON,
                       TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_EXPAND_FOOTER_AREA |
                           TDF_EXPANDED_BY_DEFAULT | TDF_POSITION_RELATIVE_TO_WINDOW,
                       footer);
    dialog.SetMainIcon(TD_ERROR_ICON);
    dialog.SetFooterIcon(TD_INFORMATION_ICON);
    dialog.DoModal(CWnd::GetActiveWindow());
}

void CAppPropertySheet::OnHelp()
{
    ui::ShellOpen(SupportAddress(), this);
}
