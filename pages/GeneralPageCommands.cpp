// The General page's commands: reset, import and export of settings, About, Apply on OK, the paired-host list with
// Unpair and Unpair all, the firmware text's "Restore Firmware..." menu, the maintenance-mode keys and Ctrl+A, and
// the application-update notice.
#include "pages/GeneralPage.h"

#include "app/AboutDlg.h"
#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "app/TextConversion.h"
#include "device/DeviceCommands.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/firmware/FirmwareUpdate.h"
#include "model/DeviceSettings.h"
#include "online/AppUpdateCheck.h"
#include "platform/Http.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WaitCursor.h"
#include "res/Resource.h"

#include <QFile>

#include <exception>
#include <filesystem>

namespace
{

const QString SettingsFileFilter = QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||");
const QString RestoreFirmwareTitle = QStringLiteral("Restore Firmware");

// The device state in which the built-in firmware may replace a newer one: identified in its application firmware,
// its firmware newer than this program expects, and no update running.
bool CanRestoreFirmware()
{
    return g_DeviceFirmwareNewer && !g_SerialNumber.empty() && !g_JoystickMode && !g_LoaderMode.load() &&
           g_UpdateKind.load() == UpdateKind::None;
}

}  // namespace

void CGeneralPage::OnReset()
{
    const QString title = GetCommandTitle(IDC_RESET);
    if (MessageBox(QStringLiteral("Reset Ostrelan to factory defaults?"), title, MB_YESNO | MB_ICONINFORMATION) !=
        IDYES)
        return;
    try
    {
        // The page exchange, the factory settings of the device type written to the device, and the pages
        // refreshed: the import with an empty path and every group.
        LoadSettings(QString(), false);
    }
    catch (const std::exception& e)
    {
        ShowException(title, e);
    }
}

void CGeneralPage::OnImportSettings()
{
    ImportSettings(false);
}

void CGeneralPage::OnExportSettings()
{
    // No overwrite question; the settings file is written beside the old one and renamed over it, so a failed
    // export leaves the file that was there.
    CFileDialog dialog(FALSE, QStringLiteral("pelvoro"), QString(), 0, SettingsFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    try
    {
        UpdateData(TRUE);
        if (CAppPropertySheet* sheet = theApp.m_Sheet)
            sheet->PagesToSettings();
        g_Settings.Save(std::filesystem::path(QFile::encodeName(dialog.GetPathName()).toStdString()));
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(IDC_EXPORT_SETTINGS), e);
    }
}

void CGeneralPage::OnAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

BOOL CGeneralPage::OnApply()
{
    CAppPropertySheet* sheet = theApp.m_Sheet;
    CWnd* apply = sheet ? sheet->GetDlgItem(ID_APPLY_NOW) : nullptr;
    if (apply && apply->IsWindowEnabled())
        return sheet->ApplySettings() ? TRUE : FALSE;
    return TRUE;
}

void CGeneralPage::OnPairedHostSelChange()
{
    if (CWnd* unpair = GetDlgItem(IDC_UNPAIR))
        unpair->EnableWindow(m_PairedHostList.GetCurSel() != LB_ERR);
}

void CGeneralPage::OnUnpair()
{
    const int selected = m_PairedHostList.GetCurSel();
    if (selected == LB_ERR)
        return;
    try
    {
        // The list changes when the device reports the freed slot.
        CWaitCursor wait;
        UnpairHost(static_cast<uint8_t>(m_PairedHostList.GetItemData(selected)));
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(IDC_UNPAIR), e);
    }
}

void CGeneralPage::OnUnpairAll()
{
    try
    {
        CWaitCursor wait;
        SendDeviceCommand(CmdUnpairAllHosts, true);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(IDC_UNPAIR_ALL), e);
    }
}

void CGeneralPage::OnContextMenu(CWnd* window, POINT point)
{
    CWnd* firmwareText = GetDlgItem(IDC_FIRMWARE_VERSION);
    if (!firmwareText)
        return;
    RECT area;
    firmwareText->GetWindowRect(&area);
    // A menu asked for from the keyboard has no point inside the text.
    const bool inside = point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
    if (!inside || !CanRestoreFirmware())
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_FIRMWARE_MENU))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, window ? window : this);
    menu.DestroyMenu();
}

void CGeneralPage::OnRestoreFirmware()
{
    if (!CanRestoreFirmware())
        return;
    if (MessageBox(QStringLiteral("The Ostrelan app was designed to work with an earlier version of device firmware "
                                  "than is currently installed.\n\nClick OK to restore the device's firmware to the "
                                  "earlier version."),
                   RestoreFirmwareTitle, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    try
    {
        // The device-state change it posts refreshes the page; the progress shows in the state line.
        StartCoreFirmwareUpdate();
    }
    catch (const std::exception& e)
    {
        ShowException(RestoreFirmwareTitle, e);
    }
}

BOOL CGeneralPage::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN)
    {
        const bool control = GetKeyState(VK_CONTROL) & 0x8000;
        const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
        if (control && shift && (message->wParam == 'M' || message->wParam == 'O'))
        {
            // Remembered for the next start; the page set follows at once. The key goes on as usual.
            const bool on = message->wParam == 'M';
            theApp.m_AreAllFeaturesVisible = on;
            theApp.WriteProfileInt("Layout", "AreAllFeaturesVisible", on ? 1 : 0);
            if (CAppPropertySheet* sheet = theApp.m_Sheet)
                sheet->RebuildPages();
        }
        else if (control && message->wParam == 'A')
        {
            // Any edit box of the page, whether or not the page binds it.
            if (auto* edit = dynamic_cast<CEdit*>(CWnd::GetFocus()))
            {
                edit->SetSel(0, -1);
                edit->ScrollCaret();
                return TRUE;
            }
        }
    }
    return CPropertyPage::PreTranslateMessage(message);
}

LRESULT CGeneralPage::OnAppUpdateAvailable(WPARAM, LPARAM)
{
    const platform::WindowMessage* message = GetCurrentMessage();
    const auto* available = message ? message->PayloadAs<AppUpdateAvailable>() : nullptr;
    if (!available)
        return 0;
    m_UpdateLink = FromUtf8(available->Link);
    // It stays for the rest of the run: UpdateOverview leaves it alone.
    if (CWnd* notice = GetDlgItem(IDC_UPDATE_LINK))
        notice->ShowWindow(SW_SHOW);
    return 0;
}

void CGeneralPage::OnClickUpdateLink(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    // Only a web address that the browser fetches over https; a file path or any other scheme stays closed.
    if (platform::IsHttpsUrl(m_UpdateLink.toStdString()))
        ui::ShellOpen(m_UpdateLink, this);
}
