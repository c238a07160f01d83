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

QString OpenedPath(const QString& path, const QString& defaultExtension)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    return WithDefaultExtension(path, defaultExtension);
}

}  // namespace ui

namespace
{

// Qt's own dialog would add the default suffix to every name without one, even to a file that exists as chosen;
// an open dialog here adds it only to a name that does not exist as typed, before the dialog insists on an existing
// file. A save dialog passes no extension and keeps Qt's suffix.
class DefaultExtensionDialog : public QFileDialog
{
public:
    DefaultExtensionDialog(QWidget* owner, const QString& defaultExtension)
        : QFileDialog(owner), m_DefaultExtension(defaultExtension)
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1)
        {
            const QString opened = ui::OpenedPath(files.front(), m_DefaultExtension);
            if (opened != files.front())
                selectFile(opened);
        }
        QFileDialog::accept();
    }

private:
    QString m_DefaultExtension;
};

}  // namespace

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
        DefaultExtensionDialog dialog(owner, m_Open ? m_DefaultExtension : QString());
        dialog.setAcceptMode(m_Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode((m_Open && (m_Flags & OFN_FILEMUSTEXIST)) ? QFileDialog::ExistingFile
                                                                     : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_Flags & OFN_OVERWRITEPROMPT));
        dialog.setNameFilter(ui::FileFilterToQt(m_Filter));
        if (!m_Open)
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
    m_PathName = m_Open ? ui::OpenedPath(prompt.Path, m_DefaultExtension)
                        : ui::WithDefaultExtension(prompt.Path, m_DefaultExtension);
    return IDOK;
}
