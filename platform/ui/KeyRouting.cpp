#include "platform/ui/KeyRouting.h"

#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace
{

thread_local bool t_InKeyMessage = false;
thread_local Qt::KeyboardModifiers t_KeyModifiers;

WPARAM VirtualKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return WPARAM(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return WPARAM(VK_F1 + (key - Qt::Key_F1));
    switch (key)
    {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    default:
        return 0;
    }
}

// A character typed with Alt. On the original platform that is a system character: it selects a control by its
// mnemonic or does nothing, and no control types it; Qt's editors would insert it when no shortcut took the key.
// AltGr, which some keyboard layouts need for characters such as "@", is a modifier of its own on X, not Alt.
bool IsAltCharacter(const QKeyEvent* key)
{
    if (!(key->modifiers() & Qt::AltModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.front().isPrint();
}

class KeyRouter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            return RouteKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ContextMenu && watched->isWidgetType())
            return RouteContextMenu(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event));
        return false;
    }

private:
    // The key goes up from the focused window once, when Qt hands it to the focused widget.
    bool RouteKey(QWidget* receiver, QKeyEvent* key)
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus ? receiver != focus : receiver != receiver->window())
            return false;
        MSG message;
        message.message = WM_KEYDOWN;
        message.wParam = VirtualKey(key->key());
        // X gives Shift+Tab as a key of its own (Backtab, Shift held); on the original platform it is Tab with Shift.
        Qt::KeyboardModifiers modifiers = key->modifiers();
        if (key->key() == Qt::Key_Backtab)
            modifiers |= Qt::ShiftModifier;
        const bool inPopup = receiver->window()->windowType() == Qt::Popup;
        bool outer = std::exchange(t_InKeyMessage, true);
        Qt::KeyboardModifiers outerModifiers = std::exchange(t_KeyModifiers, modifiers);
        bool consumed = false;
        for (QPointer<QWidget> w = receiver; w && !consumed; w = w->parentWidget())
        {
            CWnd* window = CWnd::FromHandlePermanent(w);
            if (!window)
                continue;
            message.hwnd = window->GetSafeHwnd();
            ui::RunHandler([&] { consumed = window->PreTranslateMessage(&message) != FALSE; });
        }
        t_InKeyMessage = outer;
        t_KeyModifiers = outerModifiers;
        // A mnemonic that matched was taken as a shortcut before the key came here; a pop-up menu matches its
        // items' mnemonics itself.
        return consumed || (IsAltCharacter(key) && !inPopup);
    }

    bool RouteContextMenu(QWidget* receiver, QContextMenuEvent* event)
    {
        CWnd* window = CWnd::FromHandlePermanent(receiver);
        if (!window || !window->GetMessageMap()->Find(MessageEntry::Kind::Message, WM_CONTEXTMENU, 0))
            return false;
        MessageArgs args;
        args.Window = window;
        // A menu asked for from the keyboard has no point, as on the original platform.
        if (event->reason() == QContextMenuEvent::Keyboard)
            args.Point = {-1, -1};
        else
            args.Point = {event->globalPos().x(), event->globalPos().y()};
        ui::RunHandler([&] { window->DispatchMessage(WM_CONTEXTMENU, args); });
        return true;
    }
};

}  // namespace

namespace ui
{

void EnsureKeyRouting()
{
    static KeyRouter* router = nullptr;
    if (router || !qApp)
        return;
    router = new KeyRouter();
    router->setParent(qApp);
    qApp->installEventFilter(router);
}

}  // namespace ui

short GetKeyState(int virtualKey)
{
    Qt::KeyboardModifiers modifiers = t_InKeyMessage ? t_KeyModifiers : QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (virtualKey == VK_CONTROL)
        down = modifiers & Qt::ControlModifier;
    else if (virtualKey == VK_SHIFT)
        down = modifiers & Qt::ShiftModifier;
    return down ? short(0x8000) : short(0);
}
