/*
 * Runs the dialog that picks settings groups. A table pairs each check box with its SettingsGroup
 * bit; Select All and Select None set every box, and OK ORs the bits of the checked boxes into
 * m_Groups before closing. In reset mode the title, prompt and OK caption are reworded when the
 * dialog starts.
 */
#include "app/LoadSettingsDlg.h"

#include "model/DeviceSettings.h"
#include "res/Resource.h"

namespace
{

struct GroupBox
{
    int Id;
    int Group;
};

// CheckAll and OnOK both walk this table; the order does not matter because the bits are ORed.
constexpr GroupBox GroupBoxes[] = {
    {IDC_SETTINGS_GENERAL, SettingsGroup::General}, {IDC_SETTINGS_STICK, SettingsGroup::Stick},
    {IDC_SETTINGS_SIPANDPUFF, SettingsGroup::SipAndPuff}, {IDC_SETTINGS_MOUSE1, SettingsGroup::Mouse1},
    {IDC_SETTINGS_MOUSE2, SettingsGroup::Mouse2}, {IDC_SETTINGS_ACTIONS, SettingsGroup::Actions},
};

}  // namespace

CLoadSettingsDlg::CLoadSettingsDlg(CWnd* parent) : CDialog(IDD_LOAD_SETTINGS, parent)
{
}

const MessageMap* CLoadSettingsDlg::GetMessageMap() const
{
    static const MessageMap map(CDialog::GetMessageMap(), {
                                                              msg::BnClicked(IDC_SELECT_ALL, &CLoadSettingsDlg::OnSelectAll),
                                                              msg::BnClicked(IDC_SELECT_NONE, &CLoadSettingsDlg::OnSelectNone),
                                                          });
    return &map;
}

BOOL CLoadSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_Reset)
    {
        SetWindowText(QStringLiteral("Reset Settings"));
        QString prompt = GetDlgItemText(IDC_SETTINGS_PROMPT);
        // Rewords the template's prompt by replacing "imported"; a prompt without that word stays
        // as it is.
        prompt.replace(QStringLiteral("imported"), QStringLiteral("default"));
        SetDlgItemText(IDC_SETTINGS_PROMPT, prompt);
        SetDlgItemText(IDOK, QStringLiteral("&Reset"));
    }
    // TRUE leaves the default focus in place.
    return TRUE;
}

void CLoadSettingsDlg::CheckAll(int state)
{
    for (const GroupBox& box : GroupBoxes)
        CheckDlgButton(box.Id, state);
}

void CLoadSettingsDlg::OnSelectAll()
{
    CheckAll(BST_CHECKED);
}

void CLoadSettingsDlg::OnSelectNone()
{
    CheckAll(BST_UNCHECKED);
}

void CLoadSettingsDlg::OnOK()
{
    for (const GroupBox& box : GroupBoxes)
    {
        if (IsDlgButtonChecked(box.Id) == BST_CHECKED)
            m_Groups |= box.Group;
    }
    CDialog::OnOK();
}
