// Message maps: each window class lists the messages, commands and control notifications it handles, and the
// layer calls the handlers. A class's map names its base class's map, which is searched after its own entries.
//
//   const MessageMap* CMyDialog::GetMessageMap() const
//   {
//       static const MessageMap map(CDialog::GetMessageMap(), {
//           msg::BnClicked(1157, &CMyDialog::OnSelectAll),
//           msg::Notify(NM_CLICK, 1143, &CMyDialog::OnClickLink),
//       });
//       return &map;
//   }
#pragma once

#include "platform/ui/UiTypes.h"

#include <functional>
#include <initializer_list>
#include <vector>

class CWnd;
class CDC;
using HBRUSH = void*;
struct CREATESTRUCT
{
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Everything a handler may be called with; each kind of entry reads its own fields.
struct MessageArgs
{
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    NMHDR* Notification = nullptr;
    LRESULT* Result = nullptr;
    CWnd* Window = nullptr;  // the control (WM_CTLCOLORSTATIC), the window clicked (WM_CONTEXTMENU)
    POINT Point;             // WM_CONTEXTMENU, in screen coordinates
    CDC* Dc = nullptr;       // WM_CTLCOLORSTATIC
};

struct MessageEntry
{
    enum class Kind
    {
        Command,        // WM_COMMAND: a command or a control notification (Code) from control Id
        Notify,         // WM_NOTIFY: notification Code from control Id, sent to the control's parent
        NotifyReflect,  // WM_NOTIFY reflected back to the control that sent it; TRUE from the handler: parent skipped
        Message,        // any other message, Code is the message id
    };

    Kind EntryKind = Kind::Message;
    UINT Code = 0;
    int Id = 0;
    std::function<LRESULT(CWnd& window, MessageArgs& args)> Handler;
};

class MessageMap
{
public:
    MessageMap(const MessageMap* base, std::initializer_list<MessageEntry> entries);

    // The first matching entry of this map, then of the base maps; null when none handles it.
    const MessageEntry* Find(MessageEntry::Kind kind, UINT code, int id) const;

private:
    const MessageMap* m_Base;
    std::vector<MessageEntry> m_Entries;
};

// The entries, named after the notifications they handle.
namespace msg
{

template <class T>
MessageEntry Control(UINT code, int id, std::function<void(T&)> handler)
{
    return {MessageEntry::Kind::Command, code, id, [handler](CWnd& w, MessageArgs&) -> LRESULT {
                handler(static_cast<T&>(w));
                return 0;
            }};
}

template <class T>
MessageEntry Control(UINT code, int id, void (T::*handler)())
{
    return {MessageEntry::Kind::Command, code, id, [handler](CWnd& w, MessageArgs&) -> LRESULT {
                (static_cast<T&>(w).*handler)();
                return 0;
            }};
}

// A menu command, an accelerator or a standard button.
template <class T>
MessageEntry Command(int id, void (T::*handler)())
{
    return Control(BN_CLICKED, id, handler);
}

template <class T>
MessageEntry BnClicked(int id, void (T::*handler)())
{
    return Control(BN_CLICKED, id, handler);
}

template <class T>
MessageEntry EnChange(int id, void (T::*handler)())
{
    return Control(EN_CHANGE, id, handler);
}

template <class T>
MessageEntry CbnSelChange(int id, void (T::*handler)())
{
    return Control(CBN_SELCHANGE, id, handler);
}

template <class T>
MessageEntry CbnDropDown(int id, void (T::*handler)())
{
    return Control(CBN_DROPDOWN, id, handler);
}

template <class T>
MessageEntry CbnCloseUp(int id, void (T::*handler)())
{
    return Control(CBN_CLOSEUP, id, handler);
}

template <class T>
MessageEntry LbnSelChange(int id, void (T::*handler)())
{
    return Control(LBN_SELCHANGE, id, handler);
}

template <class T>
MessageEntry Notify(UINT code, int id, void (T::*handler)(NMHDR*, LRESULT*))
{
    return {MessageEntry::Kind::Notify, code, id, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                (static_cast<T&>(w).*handler)(a.Notification, a.Result);
                return TRUE;
            }};
}

// The notification also goes on to the parent when the handler returns FALSE.
template <class T>
MessageEntry NotifyReflectEx(UINT code, BOOL (T::*handler)(NMHDR*, LRESULT*))
{
    return {MessageEntry::Kind::NotifyReflect, code, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                return (static_cast<T&>(w).*handler)(a.Notification, a.Result);
            }};
}

// A posted or sent window message; the handler may read the payload through CWnd::GetCurrentMessage.
template <class T>
MessageEntry Message(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM))
{
    return {MessageEntry::Kind::Message, message, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                return (static_cast<T&>(w).*handler)(a.wParam, a.lParam);
            }};
}

template <class T>
MessageEntry Timer(void (T::*handler)(UINT_PTR))
{
    return {MessageEntry::Kind::Message, WM_TIMER, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                (static_cast<T&>(w).*handler)(a.wParam);
                return 0;
            }};
}

// A slider of the window moved by the user: (scroll code, position, the slider).
template <class T>
MessageEntry HScroll(void (T::*handler)(UINT, UINT, CWnd*))
{
    return {MessageEntry::Kind::Message, WM_HSCROLL, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                (static_cast<T&>(w).*handler)(UINT(a.wParam & 0xFFFF), UINT(a.wParam >> 16), a.Window);
                return 0;
            }};
}

template <class T>
MessageEntry ContextMenu(void (T::*handler)(CWnd*, POINT))
{
    return {MessageEntry::Kind::Message, WM_CONTEXTMENU, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                (static_cast<T&>(w).*handler)(a.Window, a.Point);
                return 0;
            }};
}

template <class T>
MessageEntry Create(int (T::*handler)(LPCREATESTRUCT))
{
    return {MessageEntry::Kind::Message, WM_CREATE, 0, [handler](CWnd& w, MessageArgs&) -> LRESULT {
                CREATESTRUCT create;
                return (static_cast<T&>(w).*handler)(&create);
            }};
}

// Asked once for every static control of the window, before the window is shown: (context, control, kind).
template <class T>
MessageEntry CtlColor(HBRUSH (T::*handler)(CDC*, CWnd*, UINT))
{
    return {MessageEntry::Kind::Message, WM_CTLCOLORSTATIC, 0, [handler](CWnd& w, MessageArgs& a) -> LRESULT {
                (static_cast<T&>(w).*handler)(a.Dc, a.Window, CTLCOLOR_STATIC);
                return 0;
            }};
}

}  // namespace msg
