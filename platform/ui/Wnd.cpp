/*
 * Wraps Qt widgets in CWnd objects and routes the framework's calls and messages to them. A
 * wrapper attached as permanent is entered in a process-wide map, and FromHandle returns it ahead
 * of anything else. For any other widget it makes a temporary wrapper, one per widget. When that
 * widget is destroyed the wrapper is retired, and it is freed only when the outermost RunHandler
 * on the thread returns. Controls are found by id through a per-parent index that is rebuilt when
 * children change. Ids, kinds and styles live as dynamic properties on the widgets, and messages
 * go through each class's message map.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/Accessibility.h"

#include "platform/WindowRegistry.h"
#include "platform/MessageQueue.h"
#include "platform/ui/ControlWidgets.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QGroupBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <unordered_map>

namespace
{

// Dynamic properties on each widget: the control id, the window kind (its presence marks a program
// window), and the style bits that GetStyle and ModifyStyle read and write.
constexpr const char* ControlIdProperty = "ostrelan.ctlId";
constexpr const char* KindProperty = "ostrelan.kind";
constexpr const char* StyleProperty = "ostrelan.style";

// Both live until the process ends: widgets, and with them these entries, may outlive the program's statics.
QHash<const QWidget*, CWnd*>& PermanentWindows()
{
    static auto* windows = new QHash<const QWidget*, CWnd*>();
    return *windows;
}

std::unordered_map<const QWidget*, std::unique_ptr<CWnd>>& TemporaryWindows()
{
    // Owns the wrappers FromHandle makes for widgets that have no permanent wrapper, keyed by
    // widget.
    static auto* windows = new std::unordered_map<const QWidget*, std::unique_ptr<CWnd>>();
    return *windows;
}

// Temporary wrappers whose widget has gone. A handler may still hold one (GetDlgItem before a message box, during
// which the window went), so they stay, inert, until the outermost handler has returned.
std::vector<std::unique_ptr<CWnd>>& RetiredWindows()
{
    static auto* windows = new std::vector<std::unique_ptr<CWnd>>();
    return *windows;
}

// The controls of each window by id, so that finding one does not read the properties of every child (the data
// exchange looks up each control of a page several times per Apply). A window's index is made from its children
// when first asked and made again once a child widget has come, gone or been marked since; an entry whose widget
// has gone or moved elsewhere is not trusted either. Among controls that share an id the first child wins, as a
// walk over the children finds.
class ControlIndexes final : public QObject
{
public:
    // Returns the direct child with this id, or null. A valid index that lacks the id is believed
    // at once. A hit whose widget is deleted or reparented, or an invalid index, leads to a
    // rebuild and a second lookup.
    QWidget* Find(QWidget* parent, int id)
    {
        // The first request for a parent adds its entry as invalid, so the code below builds it.
        auto [it, added] = m_Indexes.try_emplace(parent);
        Index& index = it->second;
        if (added)
        {
            // The filter sees this parent's ChildAdded, ChildRemoved and Destroy events, and uses
            // them to mark or drop its index.
            parent->installEventFilter(this);
            // The window's wrappers let go of it here; its children then go without notice.
            QObject::connect(parent, &QObject::destroyed, this, [this, parent] { m_Indexes.erase(parent); });
        }
        if (index.Valid)
        {
            auto found = index.Controls.constFind(id);
            if (found == index.Controls.cend())
                return nullptr;
            QWidget* control = found->data();
            // QPointer turns null once the widget is deleted; a widget now under another parent is
            // stale too.
            if (control && control->parentWidget() == parent)
                return control;
        }
        // Reached when the index was invalid or its entry stale; after the rebuild a missing id
        // gives null.
        Rebuild(parent, index);
        return index.Controls.value(id).data();
    }

    // Only a parent that already has an entry is marked; a parent never asked about stays without
    // one.
    void Invalidate(const QObject* parent)
    {
        auto it = m_Indexes.find(parent);
        if (it != m_Indexes.end())
            it->second.Valid = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // Only widget children count; a timer or other non-widget child leaves the index
            // valid.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                Invalidate(watched);
            break;
        case QEvent::Destroy:
            // The last a widget sends, should it have been asked for a control while it was being destroyed.
            m_Indexes.erase(watched);
            break;
        default:
            break;
        }
        // Never consumes the event, so the parent still receives it.
        return false;
    }

private:
    struct Index
    {
        bool Valid = false;
        QHash<int, QPointer<QWidget>> Controls;
    };

    // Walks the direct children in Qt's order and skips unmarked widgets. With two children of id
    // 1001, the first keeps the entry because the later insert is skipped.
    static void Rebuild(QWidget* parent, Index& index)
    {
        index.Controls.clear();
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            if (!ui::IsProgramWindow(child))
                continue;
            const int id = ui::GetControlId(child);
            if (!index.Controls.contains(id))
                index.Controls.insert(id, child);
        }
        index.Valid = true;
    }

    std::unordered_map<const QObject*, Index> m_Indexes;
};

// Lives until the process ends, as the windows it indexes may.
ControlIndexes& Controls()
{
    static auto* indexes = new ControlIndexes();
    return *indexes;
}

// Per thread: the nesting depth of RunHandler, so retired wrappers are freed only back at depth 0,
// and the message OnMessage is dispatching, for GetCurrentMessage.
thread_local int t_HandlerDepth = 0;
thread_local const platform::WindowMessage* t_CurrentMessage = nullptr;

}  // namespace

// Returns the previous colour; once any colour is set, m_HasTextColor stays true.
COLORREF CDC::SetTextColor(COLORREF color)
{
    COLORREF previous = m_TextColor;
    m_TextColor = color;
    m_HasTextColor = true;
    return previous;
}

CWnd::CWnd() = default;

// An owned widget is detached before it is deleted, so its destroyed signal no longer reaches this
// wrapper.
CWnd::~CWnd()
{
    if (m_OwnsWidget && m_Widget)
    {
        QWidget* widget = m_Widget;
        DetachWidget();
        delete widget;
    }
    else
    {
        DetachWidget();
    }
}

// Any earlier widget is let go first. Only a permanent wrapper enters PermanentWindows, replacing
// any wrapper already there for that widget. Every attached wrapper gets a handle from the window
// registry, which PostMessage needs.
void CWnd::AttachWidget(QWidget* widget, bool owned, bool permanent)
{
    DetachWidget();
    m_Widget = widget;
    m_OwnsWidget = owned;
    m_Permanent = permanent;
    if (permanent)
        PermanentWindows().insert(widget, this);
    m_Hwnd = platform::RegisterWindow(*this);
    // The connection is kept so that DetachWidget can cut it; OnWidgetDestroyed then never runs
    // for a widget this wrapper has let go.
    m_DestroyedConnection = QObject::connect(widget, &QObject::destroyed, [this] { OnWidgetDestroyed(); });
}

void CWnd::DetachWidget()
{
    if (m_DestroyedConnection)
        QObject::disconnect(m_DestroyedConnection);
    m_DestroyedConnection = {};
    // Deleting a QTimer stops it; data() is null for a timer already gone, and deleting null does
    // nothing.
    for (auto& [id, timer] : m_Timers)
        delete timer.data();
    m_Timers.clear();
    if (m_Hwnd != platform::NoWindow)
        platform::UnregisterWindow(m_Hwnd);
    m_Hwnd = platform::NoWindow;
    // The entry is removed only while it still names this wrapper; a later AttachWidget of another
    // wrapper may have replaced it.
    if (m_Widget && m_Permanent && PermanentWindows().value(m_Widget) == this)
        PermanentWindows().remove(m_Widget);
    m_Widget = nullptr;
    m_OwnsWidget = false;
    m_Permanent = false;
}

// Runs from the widget's destroyed signal. The timers are children of the widget, which Qt deletes
// with it, so they are only dropped from the map here.
void CWnd::OnWidgetDestroyed()
{
    // The widget is half gone: forget it without touching it.
    m_DestroyedConnection = {};
    m_Timers.clear();
    if (m_Hwnd != platform::NoWindow)
        platform::UnregisterWindow(m_Hwnd);
    m_Hwnd = platform::NoWindow;
    // Every entry that names this wrapper is removed, whatever its key.
    for (auto it = PermanentWindows().begin(); it != PermanentWindows().end();)
        it = it.value() == this ? PermanentWindows().erase(it) : std::next(it);
    m_Widget = nullptr;
    m_OwnsWidget = false;
    m_Permanent = false;
}

// Runs PreSubclassWindow, then sends WM_CREATE. A handler answering -1 destroys the window and
// fails the creation; with no WM_CREATE handler SendMessage gives 0 and creation succeeds.
BOOL CWnd::FinishCreate()
{
    PreSubclassWindow();
    if (SendMessage(WM_CREATE) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Detaches first, so the wrapper holds no pointer to the dying widget. An owned widget is hidden
// now and deleted later from the event loop; a borrowed one is left as it is. FALSE when nothing
// is attached.
BOOL CWnd::DestroyWindow()
{
    if (!m_Widget)
        return FALSE;
    QWidget* widget = m_Widget;
    bool owned = m_OwnsWidget;
    DetachWidget();
    if (owned)
    {
        widget->hide();
        widget->deleteLater();
    }
    return TRUE;
}

// Lookup order: a permanent wrapper, then an existing temporary one, else a new temporary of the
// type MakeControlWrapper picks for the widget. The destroyed connection below retires it rather
// than deleting it, so a pointer already handed out stays valid until the outermost handler ends.
CWnd* CWnd::FromHandle(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (CWnd* window = FromHandlePermanent(widget))
        return window;
    auto& temporary = TemporaryWindows();
    auto it = temporary.find(widget);
    if (it != temporary.end())
        return it->second.get();
    std::unique_ptr<CWnd> wrapper = ui::MakeControlWrapper(widget);
    wrapper->AttachWidget(widget, false, false);
    CWnd* result = wrapper.get();
    temporary.emplace(widget, std::move(wrapper));
    QObject::connect(widget, &QObject::destroyed, [widget] {
        auto& windows = TemporaryWindows();
        auto found = windows.find(widget);
        if (found == windows.end())
            return;
        // By now the wrapper's own destroyed slot, connected earlier in AttachWidget, has already
        // cleared its widget, so the retired wrapper is inert.
        RetiredWindows().push_back(std::move(found->second));
        windows.erase(found);
    });
    return result;
}

CWnd* CWnd::FromHandlePermanent(const QWidget* widget)
{
    return widget ? PermanentWindows().value(widget, nullptr) : nullptr;
}

// Makes this wrapper the permanent one for the parent's control with this id, without owning the
// widget. FALSE when the parent or the control is missing. When the lookup already yields this
// wrapper, nothing more is done.
BOOL CWnd::SubclassDlgItem(int id, CWnd* parent)
{
    CWnd* control = parent ? parent->GetDlgItem(id) : nullptr;
    if (!control || !control->m_Widget)
        return FALSE;
    if (control == this)
        return TRUE;
    AttachWidget(control->m_Widget, false, true);
    PreSubclassWindow();
    return TRUE;
}

int CWnd::GetDlgCtrlID() const
{
    return m_Widget ? ui::GetControlId(m_Widget) : 0;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!m_Widget)
        return nullptr;
    // A null result from Find becomes null here too.
    return FromHandle(Controls().Find(m_Widget, id));
}

// Climbs past unmarked intermediate widgets to the nearest program window; null when there is
// none.
CWnd* CWnd::GetParent() const
{
    if (!m_Widget)
        return nullptr;
    for (QWidget* parent = m_Widget->parentWidget(); parent; parent = parent->parentWidget())
    {
        if (ui::IsProgramWindow(parent))
            return FromHandle(parent);
    }
    return nullptr;
}

// Only direct children that are program windows are returned, in Qt's child order, each wrapped
// through FromHandle.
std::vector<CWnd*> CWnd::GetChildWindows() const
{
    std::vector<CWnd*> children;
    if (!m_Widget)
        return children;
    for (QWidget* child : m_Widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (ui::IsProgramWindow(child))
            children.push_back(FromHandle(child));
    }
    return children;
}

// Reads the text by widget type, in this order: a TextWidget's framework text, a button's label, a
// group box's title, and otherwise the window title.
QString CWnd::GetWindowText() const
{
    if (!m_Widget)
        return QString();
    if (auto* text = dynamic_cast<const ui::TextWidget*>(m_Widget.data()))
        return text->FrameworkText();
    if (auto* button = qobject_cast<const QAbstractButton*>(m_Widget))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(m_Widget))
        return box->title();
    return m_Widget->windowTitle();
}

void CWnd::SetWindowText(const QString& text)
{
    // Unchanged text returns early, so no setter runs and accessible names are not refreshed.
    if (!m_Widget || GetWindowText() == text)
        return;
    if (auto* textWidget = dynamic_cast<ui::TextWidget*>(m_Widget.data()))
        textWidget->SetFrameworkText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_Widget))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(m_Widget))
        box->setTitle(text);
    else
        m_Widget->setWindowTitle(text);
    ui::RefreshAccessibleNames(m_Widget);
}

void CWnd::SetDlgItemText(int id, const QString& text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

QString CWnd::GetDlgItemText(int id) const
{
    CWnd* item = GetDlgItem(id);
    return item ? item->GetWindowText() : QString();
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_Widget)
        return FALSE;
    // Returns whether the window was disabled before the call, not whether the call succeeded.
    BOOL wasDisabled = !m_Widget->isEnabled();
    m_Widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_Widget && m_Widget->isEnabled();
}

BOOL CWnd::ShowWindow(int command)
{
    if (!m_Widget)
        return FALSE;
    // isHidden reflects only this widget's own flag. A shown child of a hidden dialog therefore
    // counts as visible here, while IsWindowVisible walks the parents.
    BOOL wasVisible = !m_Widget->isHidden();
    m_Widget->setVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    if (!m_Widget)
        return FALSE;
    // Visible only when neither this widget nor any ancestor is hidden.
    for (const QWidget* w = m_Widget; w; w = w->parentWidget())
    {
        if (w->isHidden())
            return FALSE;
    }
    return TRUE;
}

void CWnd::SetFocus()
{
    if (m_Widget)
        m_Widget->setFocus(Qt::OtherFocusReason);
}

CWnd* CWnd::GetFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // A combo box or spin box may give the focus to an inner editor: the window is the control.
    while (focus && !ui::IsProgramWindow(focus))
        focus = focus->parentWidget();
    return FromHandle(focus);
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(QApplication::activeWindow());
}

// The stored WS_VISIBLE and WS_DISABLED bits are cleared and set again from the widget's actual
// state.
DWORD CWnd::GetStyle() const
{
    if (!m_Widget)
        return 0;
    DWORD style = m_Widget->property(StyleProperty).toUInt();
    style &= ~(WS_VISIBLE | WS_DISABLED);
    if (!m_Widget->isHidden())
        style |= WS_VISIBLE;
    if (!m_Widget->isEnabled())
        style |= WS_DISABLED;
    return style;
}

// Changes only the stored bits: WS_VISIBLE or WS_DISABLED given here neither shows nor enables the
// widget. Example: stored 0x0100, remove 0x0100, add 0x0001 gives 0x0001 and TRUE; FALSE when
// nothing changes.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    if (!m_Widget)
        return FALSE;
    DWORD style = m_Widget->property(StyleProperty).toUInt();
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    m_Widget->setProperty(StyleProperty, QVariant::fromValue(changed));
    m_Widget->update();
    return TRUE;
}

// The erase flag is ignored; update only queues a repaint.
void CWnd::Invalidate(BOOL)
{
    if (m_Widget)
        m_Widget->update();
}

// repaint paints immediately, unlike Invalidate's queued update.
void CWnd::UpdateWindow()
{
    if (m_Widget)
        m_Widget->repaint();
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (m_Widget)
        m_Widget->setUpdatesEnabled(redraw != FALSE);
}

// Zeroed first, so a detached window gives an empty rectangle.
void CWnd::GetClientRect(RECT* rect) const
{
    *rect = {};
    if (m_Widget)
        *rect = {0, 0, m_Widget->width(), m_Widget->height()};
}

// Zeroed first, so a detached window gives an empty rectangle; otherwise the widget's size is
// placed at its top-left corner in screen coordinates.
void CWnd::GetWindowRect(RECT* rect) const
{
    *rect = {};
    if (!m_Widget)
        return;
    QPoint topLeft = m_Widget->mapToGlobal(QPoint(0, 0));
    *rect = {topLeft.x(), topLeft.y(), topLeft.x() + m_Widget->width(), topLeft.y() + m_Widget->height()};
}

// Each corner is mapped on its own; a detached window leaves both unchanged.
void CWnd::ScreenToClient(RECT* rect) const
{
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ScreenToClient(POINT* point) const
{
    if (!m_Widget)
        return;
    QPoint local = m_Widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = {local.x(), local.y()};
}

// The position is relative to the parent widget, as setGeometry takes it; the repaint flag is
// ignored.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
    if (m_Widget)
        m_Widget->setGeometry(x, y, width, height);
}

// Right and bottom are exclusive: {10, 20, 110, 70} becomes x 10, y 20, width 100, height 50.
void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

void CWnd::SetIcon(HICON icon, BOOL)
{
    // A null icon, or one with no images, leaves the window's icon as it was.
    if (!m_Widget || !icon || icon->Images.empty())
        return;
    m_Widget->setWindowIcon(ui::IconImages(icon));
}

// Setting an id again replaces that id's timer. The timer is a child of the widget, and each
// timeout sends WM_TIMER with the id through RunHandler, so an exception is shown there. Returns 0
// when no widget is attached.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    if (!m_Widget)
        return 0;
    KillTimer(id);
    auto* timer = new QTimer(m_Widget);
    timer->setInterval(int(elapse));
    QObject::connect(timer, &QTimer::timeout, [this, id] { ui::RunHandler([&] { SendMessage(WM_TIMER, id); }); });
    timer->start();
    m_Timers[id] = timer;
    return id;
}

// FALSE for an id that has no timer.
BOOL CWnd::KillTimer(UINT_PTR id)
{
    auto it = m_Timers.find(id);
    if (it == m_Timers.end())
        return FALSE;
    delete it->second.data();
    m_Timers.erase(it);
    return TRUE;
}

// Queues the message under the registry handle; FALSE while the handle is NoWindow, which is
// whenever no widget is attached.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_Hwnd == platform::NoWindow)
        return FALSE;
    platform::WindowMessage posted;
    posted.Message = message;
    posted.WParam = wParam;
    posted.LParam = lParam;
    return platform::PostMessage(m_Hwnd, std::move(posted));
}

// Calls the handler synchronously, outside RunHandler, so an exception reaches the caller; 0 when
// no entry matches.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageArgs args;
    args.wParam = wParam;
    args.lParam = lParam;
    if (const MessageEntry* entry = GetMessageMap()->Find(MessageEntry::Kind::Message, message, 0))
        return entry->Handler(*this, args);
    return 0;
}

const platform::WindowMessage* CWnd::GetCurrentMessage()
{
    return t_CurrentMessage;
}

// Only a null caption is replaced by the application title.
int CWnd::MessageBox(const QString& text, const QString& caption, UINT type)
{
    return ui::ShowMessageBox(this, text, caption.isNull() ? ui::GetAppTitle() : caption, type);
}

// The base map has no parent and no entries, so every lookup through a plain CWnd finds nothing.
const MessageMap* CWnd::GetMessageMap() const
{
    static const MessageMap map(nullptr, {});
    return &map;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Command entries match on the notification code and control id, and the handler gets empty
// arguments; TRUE when an entry handled the command.
BOOL CWnd::OnCmdMsg(UINT code, int id)
{
    const MessageEntry* entry = GetMessageMap()->Find(MessageEntry::Kind::Command, code, id);
    if (!entry)
        return FALSE;
    MessageArgs args;
    entry->Handler(*this, args);
    return TRUE;
}

// The handler receives the notification and the result slot, and may write through the latter.
BOOL CWnd::OnNotify(NMHDR* notification, LRESULT* result)
{
    const MessageEntry* entry =
        GetMessageMap()->Find(MessageEntry::Kind::Notify, notification->code, int(notification->idFrom));
    if (!entry)
        return FALSE;
    MessageArgs args;
    args.Notification = notification;
    args.Result = result;
    entry->Handler(*this, args);
    return TRUE;
}

void CWnd::OnMessage(platform::WindowMessage& message)
{
    ui::RunHandler([&] {
        // The outer message is saved, and the Restore guard puts it back even when the handler
        // throws, before RunHandler catches the exception.
        const platform::WindowMessage* outer = std::exchange(t_CurrentMessage, &message);
        struct Restore
        {
            const platform::WindowMessage* outer;
            ~Restore() { t_CurrentMessage = outer; }
        } restore{outer};
        MessageArgs args;
        args.wParam = message.WParam;
        args.lParam = message.LParam;
        DispatchMessage(message.Message, args);
    });
}

// The same lookup as SendMessage, with the caller's arguments; false when no entry matches.
bool CWnd::DispatchMessage(UINT message, MessageArgs& args)
{
    const MessageEntry* entry = GetMessageMap()->Find(MessageEntry::Kind::Message, message, 0);
    if (!entry)
        return false;
    entry->Handler(*this, args);
    return true;
}

namespace ui
{

// Counts nesting per thread. When the outermost call ends, the wrappers retired during it are
// freed, and any exception from the handler is caught and shown instead of propagating.
void RunHandler(const std::function<void()>& handler)
{
    struct Depth
    {
        Depth() { ++t_HandlerDepth; }
        ~Depth()
        {
            if (--t_HandlerDepth == 0)
                RetiredWindows().clear();
        }
    } depth;
    try
    {
        handler();
    }
    catch (...)
    {
        ShowHandlerError(std::current_exception());
    }
}

// A std::exception shows its what() text decoded as local 8-bit; any other exception keeps the
// generic text.
void ShowHandlerError(std::exception_ptr error)
{
    QString text = QStringLiteral("An unexpected error occurred.");
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        text = QString::fromLocal8Bit(e.what());
    }
    catch (...)
    {
    }
    ShowMessageBox(nullptr, text, GetAppTitle(), MB_OK | MB_ICONERROR);
}

int GetControlId(const QWidget* widget)
{
    return widget->property(ControlIdProperty).toInt();
}

// A widget is a program window once MarkWindowWidget has set its kind, whatever that value is.
bool IsProgramWindow(const QWidget* widget)
{
    return widget->property(KindProperty).isValid();
}

int GetWindowKind(const QWidget* widget)
{
    return widget->property(KindProperty).toInt();
}

// Marking may change which child holds an id, so the parent's index is invalidated; its event
// filter does not see property changes.
void MarkWindowWidget(QWidget* widget, int id, int kind)
{
    widget->setProperty(ControlIdProperty, id);
    widget->setProperty(KindProperty, kind);
    if (QWidget* parent = widget->parentWidget())
        Controls().Invalidate(parent);
}

DWORD GetWidgetStyle(const QWidget* widget)
{
    return widget->property(StyleProperty).toUInt();
}

void SetWidgetStyle(QWidget* widget, DWORD style)
{
    widget->setProperty(StyleProperty, QVariant::fromValue(style));
}

// Without an application name from Qt, uses the executable's file name with its last suffix
// removed.
QString GetAppName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name;
}

// The version resource's FileDescription when present and not empty, else the application name.
QString GetAppTitle()
{
    std::optional<QString> title = QueryVersionString("FileDescription");
    return title && !title->isEmpty() ? *title : GetAppName();
}

}  // namespace ui
