// CFileDialog: the desktop's file open and save dialogs. The save dialog asks before replacing a file only with
// OFN_OVERWRITEPROMPT; the open dialog insists on an existing file with OFN_FILEMUSTEXIST and returns a file that
// exists as chosen without adding the default extension.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog
{
public:
    // filter: the framework's form, "Name|patterns|Name|patterns||" (patterns separated by ";").
    CFileDialog(BOOL openFileDialog, const QString& defaultExtension = QString(), const QString& fileName = QString(),
                DWORD flags = 0, const QString& filter = QString(), CWnd* parent = nullptr);

    // IDOK with a path chosen, else IDCANCEL.
    INT_PTR DoModal();
    QString GetPathName() const { return m_PathName; }

private:
    BOOL m_Open;
    QString m_DefaultExtension;
    QString m_FileName;
    DWORD m_Flags;
    QString m_Filter;
    CWnd* m_Parent;
    QString m_PathName;
};

namespace ui
{
// "Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||" becomes "Ostrelan (*.pelvoro);;All Files (*)".
QString FileFilterToQt(const QString& filter);
// A save dialog's name: the default extension added when the name has none.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);
// An open dialog's name: exactly the file chosen when it exists or its name ends in a dot; else as a save dialog's
// name, so that "backup" finds "backup.pelvoro".
QString OpenedPath(const QString& path, const QString& defaultExtension);
}  // namespace ui
