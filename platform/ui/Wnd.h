// CWnd: a window of the program as its code sees it, over a Qt widget. A window has a control id, a handle in the
// platform's window registry (so that other threads can post to it), a message map, timers and the framework's
// calls for text, state and geometry. The wrapper object and the widget live apart: a page object lives on while
// its window comes and goes, and a control's widget lives in its dialog while the object that wraps it may not.
#pragma once

#include "platform/ui/MessageMap.h"
#include "platform/ui/UiTypes.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

// The drawing attributes a window sets for one of its static controls (WM_CTLCOLORSTATIC).
class CDC
{
public:
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_TextColor; }
    bool HasTextColor() const { return m_HasTextColor; }

private:
    COLORREF m_TextColor = 0;
    bool m_HasTextColor = false;
};

class CWnd : public platform::MessageReceiver
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The widget behind the window; null while the window does not exist.
    QWidget* GetWidget() const { return m_Widget; }
    // The window's handle in the platform registry; platform::NoWindow while the window does not exist.
    HWND GetSafeHwnd() const { return m_Hwnd; }
    // The object bound to the widget by the program (DDX_Control, SubclassDlgItem, a dialog's own window), or else
    // a wrapper the layer keeps while the widget lives and, inert, until the running handler has returned. Null for
    // a null widget.
    static CWnd* FromHandle(QWidget* widget);
    // Only an object bound by the program; null for a control nobody has bound.
    static CWnd* FromHandlePermanent(const QWidget* widget);

    // Binds this object to the dialog control with the id (the framework's subclassing), then PreSubclassWindow.
    BOOL SubclassDlgItem(int id, CWnd* parent);
    // Destroys the window; the object stays.
    virtual BOOL DestroyWindow();

    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    // The window's direct child windows in creation (tab) order.
    std::vector<CWnd*> GetChildWindows() const;

    QString GetWindowText() const;
    void GetWindowText(QString& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const { return int(GetWindowText().size()); }
    // Changing to the same text does nothing, so no change notification follows.
    virtual void SetWindowText(const QString& text);
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int state);
    UINT IsDlgButtonChecked(int id) const;

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // SW_HIDE hides, every other command shows. Returns whether the window was visible before.
    BOOL ShowWindow(int command);
    // Visible itself and all its parents, as on screen.
    BOOL IsWindowVisible() const;
    void SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();

    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add);

    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    // Redrawing off collects changes silently; on again shows them with the next Invalidate.
    void SetRedraw(BOOL redraw = TRUE);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;  // screen coordinates
    void ScreenToClient(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void SetIcon(HICON icon, BOOL big);

    // Timer id delivers WM_TIMER every elapse milliseconds until killed or the window goes.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Queues the message for this window through the platform's queue; false when the window does not exist.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Handles the message now, through the message map.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The message being handled (payload included); null outside a message handler.
    static const platform::WindowMessage* GetCurrentMessage();

    // Without a caption: the application's title (ui::GetAppTitle).
    int MessageBox(const QString& text, const QString& caption = QString(), UINT type = MB_OK);

    virtual const MessageMap* GetMessageMap() const;
    // Offered every key press on its way from the focused window up to the top window; TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* message);
    // Runs commands and control notifications (WM_COMMAND) through the message map; TRUE when handled.
    virtual BOOL OnCmdMsg(UINT code, int id);
    // Runs WM_NOTIFY notifications from child controls through the message map; TRUE when handled.
    virtual BOOL OnNotify(NMHDR* notification, LRESULT* result);

    // Message map dispatch of a message with its arguments; false when nothing handles it.
    bool DispatchMessage(UINT message, MessageArgs& args);

    // Delivery of posted messages (platform::MessageReceiver).
    void OnMessage(platform::WindowMessage& message) override;

    // The framework's default handlers, for overrides to call on.
    void OnTimer(UINT_PTR) {}
    void OnHScroll(UINT, UINT, CWnd*) {}
    void OnContextMenu(CWnd*, POINT) {}
    int OnCreate(LPCREATESTRUCT) { return 0; }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }
    LRESULT Default() { return 0; }

protected:
    // Called when the object has just been bound to an existing window.
    virtual void PreSubclassWindow() {}

    // For the layer: binds the object to the widget. An owned widget is deleted with the window.
    void AttachWidget(QWidget* widget, bool owned, bool permanent = true);
    // Forgets the widget (without deleting it): the handle is unregistered and the timers stop.
    void DetachWidget();
    // The end of creating a control for this object: PreSubclassWindow, then WM_CREATE; -1 from it destroys it.
    BOOL FinishCreate();

    friend class CDialog;
    friend class CPropertySheet;
    friend class CPropertyPage;

private:
    void OnWidgetDestroyed();

    QPointer<QWidget> m_Widget;
    bool m_OwnsWidget = false;
    bool m_Permanent = false;
    HWND m_Hwnd = platform::NoWindow;
    QMetaObject::Connection m_DestroyedConnection;
    std::map<UINT_PTR, QPointer<QTimer>> m_Timers;
};

namespace ui
{
// Runs a handler at the boundary between Qt and the program: an exception that escapes it is shown the
// framework's way, in a message box with its text, and goes no further. Wrappers that GetDlgItem and the like
// handed out for controls that went meanwhile stay valid (and do nothing) until the outermost handler returns.
void RunHandler(const std::function<void()>& handler);
// The message box of an exception that escaped a handler.
void ShowHandlerError(std::exception_ptr error);

// The control id that a widget of a dialog carries, and what kind of window the widget is.
int GetControlId(const QWidget* widget);
void MarkWindowWidget(QWidget* widget, int id, int kind);
// Whether the widget is a window of the program (a dialog, page, sheet or control) and, if so, its kind: a
// ControlKind for controls, -1 for the others.
bool IsProgramWindow(const QWidget* widget);
int GetWindowKind(const QWidget* widget);
// The framework styles a widget was made with (ModifyStyle changes them), without WS_VISIBLE and WS_DISABLED.
DWORD GetWidgetStyle(const QWidget* widget);
void SetWidgetStyle(QWidget* widget, DWORD style);
// The wrapper the layer makes for a control that no object of the program has bound (see Controls.cpp).
std::unique_ptr<CWnd> MakeControlWrapper(QWidget* widget);

// The name the framework gives the application: the executable's base name.
QString GetAppName();
// The application's title, which captions the message boxes that name no caption of their own: its name as the
// executable's version resource gives it ("FileDescription"), else GetAppName(). The program's file name is
// lower case on this platform, so it is no title.
QString GetAppTitle();
}  // namespace ui
