/*
 * Shows the about box and fills its version line from the executable's "FileDescription" and
 * "ProductVersion" strings, which the data exchange copies into IDC_VERSION. A click on the
 * IDC_LICENSE control opens License.rtf from the executable's directory.
 */
#include "app/AboutDlg.h"

#include "platform/ui/Shell.h"
#include "res/Resource.h"

#include <QDir>
#include <QFileInfo>

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}

const MessageMap* CAboutDlg::GetMessageMap() const
{
    // Built once and chained to CDialog's map, so messages without an entry here still reach the
    // base dialog.
    static const MessageMap map(CDialog::GetMessageMap(), {
                                                              msg::Notify(NM_CLICK, IDC_LICENSE, &CAboutDlg::OnClickLicense),
                                                          });
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_VERSION, m_VersionText);
}

BOOL CAboutDlg::OnInitDialog()
{
    // Without the executable's path or its version strings the dialog shows without a version line.
    if (ui::GetModuleFileName().isEmpty())
        return TRUE;
    std::optional<QString> description = ui::QueryVersionString("FileDescription");
    std::optional<QString> productVersion = ui::QueryVersionString("ProductVersion");
    if (!description || !productVersion)
        return TRUE;
    // Example: description "Tool" and version "2.1" give "Tool, version 2.1".
    m_VersionText = *description + QStringLiteral(", version ") + *productVersion;
    return CDialog::OnInitDialog();
}

void CAboutDlg::OnClickLicense(NMHDR*, LRESULT* result)
{
    *result = 0;
    QString executable = ui::GetModuleFileName();
    if (executable.isEmpty())
        return;
    QFileInfo file(executable);
    // A path with no file name gives no directory to look in, so nothing is opened.
    if (file.fileName().isEmpty())
        return;
    // Example: /opt/bin/ostrelan opens /opt/bin/License.rtf.
    ui::ShellOpen(QDir(file.absolutePath()).filePath(QStringLiteral("License.rtf")), this);
}
