#include "platform/ui/FileDialog.h"

#include "platform/ui/ModalSeam.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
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
    // A name ending in a dot says it has no extension.
    if (path.isEmpty() || path.endsWith(u'.') || QFileInfo::exists(path))
        return path;
    return WithDefaultExtension(path, defaultExtension);
}

}  // namespace ui

namespace
{

// Qt's own dialog would add the default suffix to every name without one, even to a file that exists as chosen. Its
// own must-exist check cannot be used either: it tests the name box's text, which Qt does not rewrite while the box
// has the focus, and it greys Open for a name that exists only with the extension. So an open dialog with a default
// extension lets Qt take any name and checks the name it will return itself: exactly the file chosen when that
// exists, else the name with the extension. Without a default extension Qt's check stays. A folder, under either
// name, is entered as Qt's must-exist dialog enters one: with the name box emptied for the file's name.
class OpenFileDialog : public QFileDialog
{
public:
    OpenFileDialog(QWidget* owner, const QString& defaultExtension, bool mustExist)
        : QFileDialog(owner),
          m_DefaultExtension(defaultExtension),
          m_ChecksExistence(mustExist && !defaultExtension.isEmpty())
    {
        setAcceptMode(AcceptOpen);
        setFileMode(mustExist && defaultExtension.isEmpty() ? ExistingFile : AnyFile);
    }

    // The file the dialog was accepted with.
    QString ChosenPath() const { return m_ChosenPath; }

    void accept() override
    {
        // Qt may list the folder after the typed name while its view catches up; like Qt, take the first.
        const QStringList files = selectedFiles();
        auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));  // Qt gives no other way to it
        // Nothing chosen, or ".." typed to go up: Qt's own steps.
        if (files.isEmpty() || (nameBox && nameBox->text() == QStringLiteral("..")))
            return QFileDialog::accept();
        const QString opened = ui::OpenedPath(files.front(), m_DefaultExtension);
        const QFileInfo info(opened);
        if (info.isDir())
        {
            setDirectory(info.absoluteFilePath());
            if (nameBox)
                nameBox->clear();
            return;
        }
        if (m_ChecksExistence && !info.exists())
        {
            // Qt's own words for a missing file, for the name the dialog would have opened.
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                                     .arg(info.fileName()));
            return;
        }
        m_ChosenPath = opened;
        QFileDialog::accept();
    }

private:
    QString m_DefaultExtension;
    bool m_ChecksExistence;
    QString m_ChosenPath;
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
    // Whether the dialog was accepted.
    auto show = [&](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_Flags & OFN_OVERWRITEPROMPT));
        dialog.setNameFilter(ui::FileFilterToQt(m_Filter));
        if (!m_FileName.isEmpty())
            dialog.selectFile(m_FileName);
        return dialog.exec() == QDialog::Accepted;
    };
    INT_PTR result = ui::RunPrompt(prompt, [&](ui::Prompt& p) -> INT_PTR {
        if (m_Open)
        {
            OpenFileDialog dialog(owner, m_DefaultExtension, m_Flags & OFN_FILEMUSTEXIST);
            if (show(dialog))
                p.Path = dialog.ChosenPath();
        }
        else
        {
            QFileDialog dialog(owner);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(m_DefaultExtension);
            if (show(dialog) && !dialog.selectedFiles().isEmpty())
                p.Path = dialog.selectedFiles().front();
        }
        return p.Path.isEmpty() ? IDCANCEL : IDOK;
    });
    if (result != IDOK || prompt.Path.isEmpty())
        return IDCANCEL;
    m_PathName = m_Open ? ui::OpenedPath(prompt.Path, m_DefaultExtension)
                        : ui::WithDefaultExtension(prompt.Path, m_DefaultExtension);
    return IDOK;
}
