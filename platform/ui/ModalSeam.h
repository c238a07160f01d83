// The one road that every modal prompt of the program takes: message boxes, task dialogs, file dialogs, pop-up
// menus, modal dialogs and property sheets, and documents handed to the desktop. In the program it shows them; a
// test installs an answerer instead, which sees what would have been shown and answers without a display.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ui
{

enum class PromptKind
{
    MessageBox,     // Text, Caption, Type (MB_ flags); answer IDOK, IDCANCEL, IDYES or IDNO
    TaskDialog,     // Text (content), Caption, Footer (link markup), ClickLink; answer IDOK or IDCANCEL
    FileOpen,       // Filter, DefaultExtension, FileName, Flags; answer IDOK with Path set, or IDCANCEL
    FileSave,       // as FileOpen
    Dialog,         // Window: the dialog, created and initialised; answer its result (EndDialog during the answer wins)
    PropertySheet,  // Window: the sheet, created and initialised; as Dialog
    PopupMenu,      // MenuItems, Point; answer the chosen command id or 0
    OpenDocument,   // Text: the file path or web address handed to the desktop; answer TRUE when it opened
};

struct Prompt
{
    PromptKind Kind = PromptKind::MessageBox;
    QString Caption;
    QString Text;
    UINT Type = 0;
    QString Footer;
    std::function<void(const QString& href)> ClickLink;  // task dialog: what a click on a footer link does
    QString Filter;                                      // file dialogs: in the framework's "A|*.a|B|*||" form
    QString DefaultExtension;
    QString FileName;
    DWORD Flags = 0;
    QString Path;  // the answer of a file dialog
    CWnd* Window = nullptr;
    std::vector<std::pair<UINT, QString>> MenuItems;
    QPoint Point;
};

using PromptAnswerer = std::function<INT_PTR(Prompt& prompt)>;

// Routes every later prompt to the answerer (empty: back to the screen). Returns the one installed before.
PromptAnswerer SetPromptAnswerer(PromptAnswerer answerer);
bool HasPromptAnswerer();

// The layer's entry: the answerer's answer when one is installed, else the result of showing it on screen.
INT_PTR RunPrompt(Prompt& prompt, const std::function<INT_PTR(Prompt&)>& showOnScreen);

}  // namespace ui
