/*
 * Shows message boxes with Qt, taking their buttons, default button and icon from MB_ flags.
 * ShowMessageBox packs the request into a Prompt and passes it to RunPrompt. RunPrompt either
 * hands it to an installed answerer or calls ShowOnScreen. ShowOnScreen builds the QMessageBox,
 * swaps in the selectable message label, and maps the button pressed back to an ID code. While the
 * box is open, the prompt's EndOnScreen lets a closer dismiss it.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/MessageLabel.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace ui
{

namespace
{

QMessageBox::Icon IconOf(UINT type)
{
    // Any icon bits other than these four leave the box without an icon.
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowOnScreen(QWidget* owner, Prompt& prompt)
{
    QMessageBox box(IconOf(prompt.Type), prompt.Caption, prompt.Text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    UseMessageLabel(box);
    // Only MB_DEFBUTTON2 makes No or Cancel the default; any other default flag keeps the first
    // button.
    const bool second = (prompt.Type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (prompt.Type & MB_TYPEMASK)
    {
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
        break;
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // The lambda holds a reference to the local box, so it is cleared as soon as exec returns.
    prompt.EndOnScreen = [&box] { box.done(QMessageBox::NoButton); };
    const int shown = box.exec();
    prompt.EndOnScreen = nullptr;
    switch (shown)
    {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Ok:
        return IDOK;
    default:
        // A box closed without a button counts as OK for an OK-only box and as Cancel otherwise.
        // This covers Escape, the title bar, or a closer's done(NoButton). RunPrompt still prefers
        // the closer's EndedWith answer.
        return (prompt.Type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

}  // namespace

int ShowMessageBox(CWnd* owner, const QString& text, const QString& caption, UINT type, PromptCloser* closer)
{
    Prompt prompt;
    prompt.Closer = closer;
    prompt.Kind = PromptKind::MessageBox;
    prompt.Caption = caption;
    prompt.Text = text;
    prompt.Type = type;
    prompt.Window = owner;
    // The box belongs to the owner's top-level window. Without an owner or widget it belongs to
    // the active window, which may be null.
    QWidget* ownerWidget = owner && owner->GetWidget() ? owner->GetWidget()->window() : QApplication::activeWindow();
    return int(RunPrompt(prompt, [ownerWidget](Prompt& p) -> INT_PTR { return ShowOnScreen(ownerWidget, p); }));
}

}  // namespace ui

int AfxMessageBox(const QString& text, UINT type)
{
    return ui::ShowMessageBox(nullptr, text, ui::GetAppTitle(), type);
}
