// The desktop's side of things: the executable's path and version strings, opening a document or a web address
// with the program the desktop has for it, and the screen's resolution.
#pragma once

#include <QString>

#include <optional>

class CWnd;

namespace ui
{

// The executable's full path; empty when it cannot be found.
QString GetModuleFileName();

// A string of the executable's version resource ("FileDescription", "ProductVersion"); nothing when the
// executable has no version resource or no such string.
std::optional<QString> QueryVersionString(const char* name);

// Opens a file path or a web address (a text with a scheme such as https:) with the desktop's handler, through
// the modal seam. A file that does not exist is reported in a message box owned by the window. TRUE when opened.
bool ShellOpen(const QString& target, CWnd* owner = nullptr);
// What ShellOpen does on screen: hands the target to the desktop, or reports a missing file.
bool OpenWithDesktop(const QString& target, CWnd* owner);

// The primary screen's resolution in dots per inch of device pixels, as the original platform reports it to a
// program that scales itself: Qt's logical resolution times the screen's scale (96 at 100%, 192 at 200%). False
// when there is no screen.
bool GetScreenLogicalDpi(int& x, int& y);

}  // namespace ui
