// Message boxes. Their texts are shown as plain text, whatever they hold.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>

class CWnd;

namespace ui
{
class PromptCloser;

// A modal message box owned by the window's top window (or the active window); returns IDOK, IDCANCEL, IDYES or
// IDNO. type: MB_OK, MB_OKCANCEL or MB_YESNO with an MB_ICON... icon. A closer can end it while it is open.
int ShowMessageBox(CWnd* owner, const QString& text, const QString& caption, UINT type, PromptCloser* closer = nullptr);
}  // namespace ui

// A message box captioned with the application's title (ui::GetAppTitle).
int AfxMessageBox(const QString& text, UINT type = MB_OK);
