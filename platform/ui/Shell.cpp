/*
 * Links the program to the desktop. It supplies the executable's path and strings from the version
 * resource. It opens documents and web addresses through the desktop's handlers, behind the modal
 * seam. It reports the primary screen's dots per inch.
 */
#include "platform/ui/Shell.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <cstring>

namespace ui
{

QString GetModuleFileName()
{
    return QCoreApplication::applicationFilePath();
}

std::optional<QString> QueryVersionString(const char* name)
{
    const ResourceTable* table = GetResourceTable();
    if (!table)
        return std::nullopt;
    for (const VersionString& entry : table->Version)
    {
        // Names compare exactly and case-sensitively, and the first match wins.
        if (std::strcmp(entry.Name, name) == 0)
            return QString::fromUtf8(entry.Value);
    }
    return std::nullopt;
}

namespace
{
// A web address has a scheme of more than one letter; anything else is a file path.
bool IsWebAddress(const QString& target)
{
    QUrl url(target, QUrl::StrictMode);
    // Example: "C:/notes.txt" parses with the one-letter scheme "c" and so is treated as a path,
    // while "https" has five letters.
    return url.isValid() && url.scheme().size() > 1;
}
}  // namespace

bool OpenWithDesktop(const QString& target, CWnd* owner)
{
    if (IsWebAddress(target))
        return QDesktopServices::openUrl(QUrl(target));
    // The desktop's handlers say nothing about a missing file: the user hears it from here.
    if (!QFileInfo::exists(target))
    {
        // The message names the target as given, and the result is false without asking the
        // desktop.
        ShowMessageBox(owner, QStringLiteral("The file \"%1\" could not be found.").arg(target), GetAppTitle(),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

bool ShellOpen(const QString& target, CWnd* owner)
{
    Prompt prompt;
    prompt.Kind = PromptKind::OpenDocument;
    prompt.Text = target;
    prompt.Window = owner;
    // Goes through RunPrompt so the seam sees the open request; the lambda's TRUE or FALSE becomes
    // the bool result.
    return RunPrompt(prompt, [owner](Prompt& p) -> INT_PTR { return OpenWithDesktop(p.Text, owner) ? TRUE : FALSE; }) !=
           FALSE;
}

bool GetScreenLogicalDpi(int& x, int& y)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const double scale = screen->devicePixelRatio();
    // Logical DPI times the device pixel ratio, rounded. Example: 96 logical dpi at a ratio of 1.5
    // gives 144.
    x = int(std::lround(screen->logicalDotsPerInchX() * scale));
    y = int(std::lround(screen->logicalDotsPerInchY() * scale));
    return true;
}

}  // namespace ui
