// The one road that every modal prompt of the program takes: message boxes, task dialogs, file dialogs, pop-up
// menus, modal dialogs and property sheets, and documents handed to the desktop. In the program it shows them; a
// test installs an answerer instead, which sees what would have been shown and answers without a display.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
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

class PromptCloser;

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
    // Given by the caller that may end the prompt while it is open (PromptCloser).
    PromptCloser* Closer = nullptr;
    // Set once the program has ended the prompt: its answer then, whatever the screen or an answerer gives. An
    // answerer that waits sees it appear.
    std::optional<INT_PTR> EndedWith;
    // Set by the screen while it shows the prompt: takes it off the screen.
    std::function<void()> EndOnScreen;
};

// Ends a prompt from code while it is open, as though the user had answered: for a question that events have made
// moot. Give it to one prompt at a time.
class PromptCloser
{
public:
    PromptCloser() = default;
    PromptCloser(const PromptCloser&) = delete;
    PromptCloser& operator=(const PromptCloser&) = delete;

    // A prompt given this closer is open and has not been ended.
    bool IsOpen() const { return m_Prompt != nullptr && !m_Prompt->EndedWith; }
    // Ends the open prompt with the answer; nothing when none is open.
    void End(INT_PTR answer);

private:
    friend INT_PTR RunPrompt(Prompt& prompt, const std::function<INT_PTR(Prompt&)>& showOnScreen);
    Prompt* m_Prompt = nullptr;
};

using PromptAnswerer = std::function<INT_PTR(Prompt& prompt)>;

// Routes every later prompt to the answerer (empty: back to the screen). Returns the one installed before.
PromptAnswerer SetPromptAnswerer(PromptAnswerer answerer);
bool HasPromptAnswerer();

// The layer's entry: the answerer's answer when one is installed, else the result of showing it on screen; the
// answer the program gave when it ended the prompt itself.
INT_PTR RunPrompt(Prompt& prompt, const std::function<INT_PTR(Prompt&)>& showOnScreen);

}  // namespace ui
