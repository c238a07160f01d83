/*
 * Runs the dialog that builds an infrared remote-control action token. The paired check shows or
 * hides the second signal's controls, and the no-repeat check disables the interval. Every signal
 * edit change rechecks whether OK may be enabled, and the import buttons load a signal file into
 * one of the two edits. OnOK validates the interval through data exchange, strips token delimiters
 * from each field and composes m_Result from them.
 */
#include "pages/AddRemoteControlActionDlg.h"

#include "model/InfraredToken.h"
#include "model/SignalFile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "res/Resource.h"

#include <QFile>

namespace
{
// The title of both import buttons' messages: their text without "&" and "...".
const QString ImportSignalTitle = QStringLiteral("Import Signal From File");

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}
}  // namespace

CAddRemoteActionDlg::CAddRemoteActionDlg(CWnd* parent) : CDialog(IDD_ADD_REMOTE_ACTION, parent)
{
}

const MessageMap* CAddRemoteActionDlg::GetMessageMap() const
{
    using Dlg = CAddRemoteActionDlg;
    static const MessageMap map(
        CDialog::GetMessageMap(),
        {
            msg::BnClicked(IDC_REMOTE_PAIRED, &Dlg::OnPairedClicked),
            msg::Control<Dlg>(BN_CLICKED, IDC_REMOTE_IMPORT, [](Dlg& d) { d.ImportSignal(d.m_SignalEdit); }),
            msg::Control<Dlg>(BN_CLICKED, IDC_REMOTE_IMPORT_SECOND, [](Dlg& d) { d.ImportSignal(d.m_SecondSignalEdit); }),
            msg::BnClicked(IDC_REMOTE_NO_REPEAT, &Dlg::OnNoRepeatClicked),
            msg::EnChange(IDC_REMOTE_SIGNAL, &Dlg::OnSignalChanged),
            msg::EnChange(IDC_REMOTE_SECOND_SIGNAL, &Dlg::OnSignalChanged),
        });
    return &map;
}

void CAddRemoteActionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_REMOTE_PAIRED, m_PairedCheck);
    DDX_Control(dx, IDC_REMOTE_SIGNAL, m_SignalEdit);
    DDX_Control(dx, IDC_REMOTE_IMPORT_SECOND, m_SecondImportButton);
    DDX_Control(dx, IDC_REMOTE_SECOND_SIGNAL, m_SecondSignalEdit);
    // Read in the "C" locale, as the action language reads it.
    DDX_Text(dx, IDC_REMOTE_INTERVAL, m_RepeatInterval);
    // A value outside the range fails validation, so UpdateData in OnOK returns FALSE and the
    // dialog stays open.
    DDV_MinMaxDouble(dx, m_RepeatInterval, g_MinRepeatInterval, g_MaxRepeatInterval);
    DDX_Control(dx, IDC_REMOTE_INTERVAL_SPIN, m_IntervalSpin);
    DDX_Control(dx, IDC_REMOTE_SIGNAL_LABEL, m_SignalLabel);
    DDX_Control(dx, IDC_REMOTE_SECOND_SIGNAL_LABEL, m_SecondSignalLabel);
    DDX_Control(dx, IDC_REMOTE_NO_REPEAT, m_NoRepeatCheck);
}

BOOL CAddRemoteActionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Shows up to three decimals with trailing zeros trimmed, stepping by 0.1 between the same
    // bounds that data exchange checks.
    m_IntervalSpin.m_Decimals = 3;
    m_IntervalSpin.m_TrimZeros = TRUE;
    m_IntervalSpin.SetRange(g_MinRepeatInterval, g_MaxRepeatInterval, 0.1);
    // A long signal is kept whole: the edits' default limit would cut it without a word.
    m_SignalEdit.SetLimitText(0);
    m_SecondSignalEdit.SetLimitText(0);
    // Paired signals by default; the controls of the second signal are visible in the template already.
    m_PairedCheck.SetCheck(BST_CHECKED);
    // Sets OK's first state, since no edit change has fired yet.
    UpdateOkButton();
    return TRUE;
}

void CAddRemoteActionDlg::UpdateOkButton()
{
    const bool paired = m_PairedCheck.GetCheck() == BST_CHECKED;
    // Example: paired, with a first signal but an empty second one, gives false; unpaired, only
    // the first edit counts.
    const bool enable =
        m_SignalEdit.GetWindowTextLength() > 0 && (!paired || m_SecondSignalEdit.GetWindowTextLength() > 0);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(enable);
}

void CAddRemoteActionDlg::OnPairedClicked()
{
    const bool paired = m_PairedCheck.GetCheck() == BST_CHECKED;
    // Unpaired, the first edit holds the only signal; paired, it is the increase signal and the
    // second edit holds the other.
    m_SignalLabel.SetWindowText(paired ? QStringLiteral("&Increase signal:") : QStringLiteral("&Signal:"));
    const int show = paired ? SW_SHOW : SW_HIDE;
    m_SecondSignalLabel.ShowWindow(show);
    m_SecondImportButton.ShowWindow(show);
    m_SecondSignalEdit.ShowWindow(show);
    UpdateOkButton();
}

void CAddRemoteActionDlg::OnNoRepeatClicked()
{
    // The interval edit and its spin are enabled exactly while the action repeats.
    const BOOL repeats = m_NoRepeatCheck.GetCheck() != BST_CHECKED;
    if (CWnd* interval = GetDlgItem(IDC_REMOTE_INTERVAL))
        interval->EnableWindow(repeats);
    m_IntervalSpin.EnableWindow(repeats);
}

void CAddRemoteActionDlg::OnSignalChanged()
{
    UpdateOkButton();
}

void CAddRemoteActionDlg::ImportSignal(CEdit& edit)
{
    // TRUE makes it an open dialog; the filter offers text signal files first, then all files.
    CFileDialog dialog(TRUE, QStringLiteral("txt"), QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       QStringLiteral("Remote Control Signal (*.txt)|*.txt|All Files|*||"), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The edit's change notification brings the OK button up to date.
    edit.SetWindowText(ReadSignalFile(dialog.GetPathName()));
}

QString CAddRemoteActionDlg::ReadSignalFile(const QString& path)
{
    // encodeName gives the path in the file system's 8-bit encoding for std::filesystem.
    const SignalFile file = ReadSignalFileText(std::filesystem::path(QFile::encodeName(path).toStdString()));
    // Any status other than Read shows the file's error text; the function still returns whatever
    // text the result holds.
    if (file.Status != SignalFileStatus::Read)
        ui::ShowMessageBox(this, QString::fromStdString(file.Error), ImportSignalTitle, MB_OK | MB_ICONERROR);
    return QString::fromUtf8(file.Text.data(), qsizetype(file.Text.size()));
}

QString CAddRemoteActionDlg::GetTokenFieldText(const CWnd& control) const
{
    return QString::fromStdString(RemoveTokenFieldCharacters(ToUtf8(control.GetWindowText())));
}

void CAddRemoteActionDlg::OnOK()
{
    // The interval must hold a number from 0 to 60 even while the action does not repeat and its edit is disabled.
    if (!UpdateData(TRUE))
        return;

    InfraredTokenFields fields;
    // Only a repeating action passes the interval into the fields.
    if (m_NoRepeatCheck.GetCheck() != BST_CHECKED)
        fields.RepeatInterval = m_RepeatInterval;  // the number as read, so the action reads the same number
    fields.Signal = ToUtf8(GetTokenFieldText(m_SignalEdit));
    // The name edit is looked up by id; without it the name field keeps its default.
    if (const CWnd* name = GetDlgItem(IDC_REMOTE_NAME))
        fields.Name = ToUtf8(GetTokenFieldText(*name));
    if (m_PairedCheck.GetCheck() == BST_CHECKED)
        fields.SecondSignal = ToUtf8(GetTokenFieldText(m_SecondSignalEdit));
    m_Result = QString::fromStdString(ComposeInfraredTokenBody(fields));
    // m_Result is set before the dialog ends with IDOK; the caller reads it after DoModal.
    EndDialog(IDOK);
}
