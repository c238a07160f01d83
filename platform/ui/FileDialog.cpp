#include "platform/ui/FileDialog.h"

#include "platform/ui/ModalSeam.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace ui
{

QString FileFilterToQt(const QString& filter)
{
    QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        const QString& name = parts[i];
        if (name.isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // A name that already shows its patterns keeps them as they are.
        filters << (name.contains(u'(') ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension)
{
    if (path.isEmpty() || defaultExtension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + defaultExtension;
}

}  // namespace ui

CFileDialog::CFileDialog(BOOL openFileDialog, const QString& defaultExtension, const QString& fileName, DWORD flags,
                         const QString& filter, CWnd* parent)
    : m_Open(openFileDialog),
      m_DefaultExtension(defaultExtension),
      m_FileName(fileName),
      m_Flags(flags),
      m_Filter(filter),
      m_Parent(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
    ui::Prompt prompt;
    prompt.Kind = m_Open ? ui::PromptKind::FileOpen : ui::PromptKind::FileSave;
    prompt.Filter = m_Filter;
    prompt.DefaultExtension = m_DefaultExtension;
    prompt.FileName = m_FileName;
    prompt.Flags = m_Flags;
    prompt.Window = m_Parent;
    QWidget* owner = m_Parent && m_Parent->GetWidget() ? m_Parent->GetWidget()->window() : QApplication::activeWindow();
    INT_PTR result = ui::RunPrompt(prompt, [&](ui::Prompt& p) -> INT_PTR {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(m_Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode((m_Open && (m_Flags & OFN_FILEMUSTEXIST)) ? QFileDialog::ExistingFile
                                                                     : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_Flags & OFN_OVERWRITEPROMPT));
        dialog.setNameFilter(ui::FileFilterToQt(m_Filter));
        dialog.setDefaultSuffix(m_DefaultExtension);
        if (!m_FileName.isEmpty())
            dialog.selectFile(m_FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return IDCANCEL;
        p.Path = dialog.selectedFiles().front();
        return IDOK;
    });
    if (result != IDOK || prompt.Path.isEmpty())
        return IDCANCEL;
    m_PathName = ui::WithDefaultExtension(prompt.Path, m_DefaultExtension);
    return IDOK;
}
