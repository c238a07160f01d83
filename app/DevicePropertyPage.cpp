/*
 * Implements the behaviour every configuration page shares. Control loads are wrapped in
 * ControlsLoad guards, so that only the user's edits mark a page modified. Command titles come
 * from the live control or from the dialog template, and exceptions from command and notify
 * handlers are shown rather than passed to Qt. LoadSettings works through the sheet: it copies
 * every page into g_Settings, applies the file or the defaults to the device, and on success puts
 * the settings back into the pages and reloads the active one. On a failed device write it builds
 * an advice message from the failure and the window's state, and throws it again.
 */
#include "app/DevicePropertyPage.h"

#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "app/LoadSettingsDlg.h"
#include "app/TextConversion.h"
#include "device/ApplyConfiguration.h"
#include "device/DeviceDiscovery.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WaitCursor.h"
#include "res/Resource.h"

#include <QFile>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace
{

// The settings file's filter in the file dialogs.
const QString SettingsFileFilter = QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||");

// Turns a caption into a title, e.g. "&Import Settings..." becomes "Import Settings": every
// ampersand is removed first, then every ellipsis.
QString CommandTitleOf(QString text)
{
    text.remove(u'&');
    text.remove(QStringLiteral("..."));
    return text;
}

// QFile::encodeName gives the path's bytes in the local file-name encoding, which std::filesystem
// then takes as a narrow path.
std::filesystem::path ToPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// What the window lets the user do about new settings that a failed write left unwritten.
enum class NextStep
{
    Apply,             // Apply is on and writes them
    ConnectAndRepeat,  // the device has gone; once it is back, only the command writes them
    None,
};

// When the system's list is unknown, value_or falls back on whether the device is identified.
// Example: listed, identified, a page modified and Apply enabled gives Apply; not listed gives
// ConnectAndRepeat; listed but with nothing modified gives None.
NextStep NextStepAfterFailedWrite(CAppPropertySheet* sheet)
{
    // By the system's list rather than the device state alone: a removal whose notification is still queued leaves
    // the device identified and the pages marked until it is handled, a moment later, taking Apply away.
    if (!IsDeviceListed().value_or(IsDeviceIdentified()))
        return NextStep::ConnectAndRepeat;
    // A missing sheet or Apply button leaves apply null, so the result is None.
    CWnd* apply = sheet ? sheet->GetDlgItem(ID_APPLY_NOW) : nullptr;
    if (apply && IsDeviceIdentified() && sheet->IsAnyPageModified() && apply->IsWindowEnabled())
        return NextStep::Apply;
    return NextStep::None;
}

}  // namespace

CDevicePropertyPage::CDevicePropertyPage(int templateId) : CPropertyPage(templateId)
{
}

const MessageMap* CDevicePropertyPage::GetMessageMap() const
{
    // Adds no entries; it only chains to the base map, where the derived pages' maps find these
    // handlers.
    static const MessageMap map(CPropertyPage::GetMessageMap(), {});
    return &map;
}

void CDevicePropertyPage::SelectLiveData()
{
    StopLiveData();
}

void CDevicePropertyPage::SettingsToPage(const DeviceSettings&)
{
}

void CDevicePropertyPage::PageToSettings(DeviceSettings&) const
{
}

BOOL CDevicePropertyPage::OnInitDialog()
{
    BOOL result = FALSE;
    {
        // The guard covers only the base initialisation, so notifications raised while it fills
        // the controls mark nothing; UpdateControlStates then runs on the loaded controls.
        ControlsLoad load;
        result = CPropertyPage::OnInitDialog();
    }
    UpdateControlStates();
    return result;
}

BOOL CDevicePropertyPage::OnSetActive()
{
    // SelectLiveData runs outside the guard; only the base activation is treated as a program
    // load.
    SelectLiveData();
    ControlsLoad load;
    return CPropertyPage::OnSetActive();
}

void CDevicePropertyPage::LoadControls()
{
    ControlsLoad load;
    // Copies the members into the controls; the guard stops the resulting change notifications
    // from marking the page.
    UpdateData(FALSE);
}

BOOL CDevicePropertyPage::PreTranslateMessage(MSG* message)
{
    // 0x8000 is GetKeyState's key-is-down bit.
    if (message->message == WM_KEYDOWN && message->wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000))
    {
        // Only an edit box that the program wraps as an edit control (a page member bound to it).
        CWnd* focus = CWnd::GetFocus();
        // FromHandlePermanent finds only a wrapper already bound to the widget, so an edit box
        // without a member wrapper gives null and the key goes on to the base.
        if (auto* edit = dynamic_cast<CEdit*>(focus ? CWnd::FromHandlePermanent(focus->GetWidget()) : nullptr))
        {
            // Selects the whole text; returning TRUE consumes the key.
            edit->SetSel(0, -1);
            edit->ScrollCaret();
            return TRUE;
        }
    }
    return CPropertyPage::PreTranslateMessage(message);
}

QString CDevicePropertyPage::GetCommandTitle(int id) const
{
    // With a window, the live caption counts, and an id with no control gives an empty title.
    if (GetWidget())
    {
        CWnd* control = GetDlgItem(id);
        return CommandTitleOf(control ? control->GetWindowText() : QString());
    }
    // Without a window, the template's item text is used; no template or no matching id gives an
    // empty string.
    if (const DialogTemplate* dialog = ui::FindDialogTemplate(GetTemplateId()))
    {
        for (const DialogItem& item : dialog->Items)
        {
            if (item.Id == id)
                return CommandTitleOf(QString::fromUtf8(item.Text));
        }
    }
    return QString();
}

void CDevicePropertyPage::EnableControlsByCheck(int checkId, const int* first, const int* end)
{
    // Any state but BST_CHECKED, such as indeterminate, disables the range; ids with no control
    // are skipped, and an empty range does nothing.
    BOOL enable = IsDlgButtonChecked(checkId) == BST_CHECKED;
    for (const int* id = first; id != end; ++id)
    {
        if (CWnd* control = GetDlgItem(*id))
            control->EnableWindow(enable);
    }
}

// s_Loading counts the live guards, so nested loads stay quiet until the outermost guard ends.
void CDevicePropertyPage::MarkModified()
{
    // The program's own loads of the controls are not edits.
    if (s_Loading == 0 && IsDeviceIdentified())
        SetModified(TRUE);
}

void CDevicePropertyPage::OnSettingChanged()
{
    MarkModified();
}

void CDevicePropertyPage::OnCheckClicked()
{
    // The dependent controls follow the check box even when the page is not marked.
    UpdateControlStates();
    MarkModified();
}

void CDevicePropertyPage::OnSelectionChanged()
{
    // Reads this page's controls into its members, then has the sheet copy every page into
    // g_Settings, so the new selection reaches the settings at once.
    UpdateData(TRUE);
    if (theApp.m_Sheet)
        theApp.m_Sheet->PagesToSettings();
    MarkModified();
}

void CDevicePropertyPage::LoadSettings(const QString& path, bool askGroups)
{
    // Without the dialog, every group is replaced.
    int groups = SettingsGroup::All;
    if (askGroups)
    {
        CLoadSettingsDlg dialog(this);
        // Starts at zero because OnOK ORs the checked bits into it; an empty path switches the
        // dialog to its reset wording.
        dialog.m_Groups = 0;
        dialog.m_Reset = path.isEmpty();
        if (dialog.DoModal() != IDOK)
            return;
        groups = dialog.m_Groups;
    }
    // A value that fails its check has shown its message; the load goes on with the others.
    UpdateData(TRUE);
    // g_Settings takes what the pages show before the chosen groups are replaced.
    CAppPropertySheet* sheet = theApp.m_Sheet;
    if (sheet)
        sheet->PagesToSettings();
    try
    {
        // The wait cursor lasts only for the apply and is gone before any error handling.
        CWaitCursor wait;
        ApplyConfiguration(ToPath(path), groups);
    }
    catch (const ConfigurationWriteError& e)
    {
        // ResetFirst from the failure goes to the sheet, which shows the new settings as
        // unwritten.
        if (sheet)
            sheet->ShowUnwrittenSettings(e.ResetFirst());
        std::string message = e.what();
        // Example: a failure after reports were sent, with Apply offered, ends with
        // UnwrittenSettingsNote then ApplyAllSettingsNote; a reset that sent nothing while the
        // device is gone ends with NothingWrittenNote then ConnectThenResetNote.
        message += e.AnythingSent() ? UnwrittenSettingsNote : NothingWrittenNote;
        switch (NextStepAfterFailedWrite(sheet))
        {
        case NextStep::Apply:
            message += e.AnythingSent() ? ApplyAllSettingsNote : ApplyNewSettingsNote;
            break;
        case NextStep::ConnectAndRepeat:
            message += path.isEmpty() ? ConnectThenResetNote : ConnectThenImportNote;
            break;
        case NextStep::None:
            break;
        }
        // Thrown as a plain runtime_error carrying the whole message, so SettingsToPages below is
        // skipped on this path.
        throw std::runtime_error(message);
    }
    if (sheet)
    {
        // Only on success: every page takes the new g_Settings, and the active page reloads its
        // controls.
        sheet->SettingsToPages();
        sheet->LoadActivePage();
    }
}

void CDevicePropertyPage::ImportSettings(bool askGroups)
{
    // An open dialog for an existing file, with the default extension added to a name typed
    // without one.
    CFileDialog dialog(TRUE, QStringLiteral("pelvoro"), QString(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       SettingsFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    try
    {
        LoadSettings(dialog.GetPathName(), askGroups);
    }
    catch (const std::exception& e)
    {
        // The General page's title, whichever page started the import.
        QString title = theApp.m_Sheet ? theApp.m_Sheet->m_GeneralPage.GetCommandTitle(IDC_IMPORT_SETTINGS)
                                       : CommandTitleOf(QStringLiteral("&Import Settings..."));
        // File errors and the thrown write failure are shown here; without a sheet, the title is
        // built from the literal caption.
        ShowException(title, e);
    }
}

BOOL CDevicePropertyPage::OnCmdMsg(UINT code, int id)
{
    try
    {
        // A std::exception from any command handler is shown under the sender's title, and the
        // command counts as handled.
        return CPropertyPage::OnCmdMsg(code, id);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(id), e);
        return TRUE;
    }
}

BOOL CDevicePropertyPage::OnNotify(NMHDR* notification, LRESULT* result)
{
    try
    {
        return CPropertyPage::OnNotify(notification, result);
    }
    catch (const std::exception& e)
    {
        // idFrom names the control that sent the notification, so its caption becomes the title.
        ShowException(GetCommandTitle(int(notification->idFrom)), e);
        return TRUE;
    }
}

void ShowException(const QString& title, const std::exception& e)
{
    // With the sheet up, the text goes to the sheet's error display; otherwise it goes to a
    // message box with no owner.
    QString message = FromAnsi(e.what());
    if (theApp.m_Sheet)
        theApp.m_Sheet->ShowError(title, message);
    else
        ui::ShowMessageBox(nullptr, message, title, MB_OK | MB_ICONERROR);
}
