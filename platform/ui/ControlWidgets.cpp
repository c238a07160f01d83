#include "platform/ui/ControlWidgets.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Wnd.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>

namespace ui
{

void NotifyParentCommand(QWidget* control, UINT code)
{
    CWnd* parent = CWnd::FromHandle(control)->GetParent();
    if (!parent)
        return;
    int id = GetControlId(control);
    RunHandler([&] { parent->OnCmdMsg(code, id); });
}

void NotifyParent(QWidget* control, NMHDR& header, LRESULT& result)
{
    CWnd* self = CWnd::FromHandle(control);
    header.hwndFrom = self->GetSafeHwnd();
    header.idFrom = UINT_PTR(GetControlId(control));
    RunHandler([&] {
        if (CWnd* bound = CWnd::FromHandlePermanent(control))
        {
            if (const MessageEntry* entry =
                    bound->GetMessageMap()->Find(MessageEntry::Kind::NotifyReflect, header.code, 0))
            {
                MessageArgs args;
                args.Notification = &header;
                args.Result = &result;
                if (entry->Handler(*bound, args))
                    return;
            }
        }
        if (CWnd* parent = self->GetParent())
            parent->OnNotify(&header, &result);
    });
}

QString StripMnemonics(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown += text[i];
    }
    return shown;
}

bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

namespace
{

bool FocusFirstAvailable(const MnemonicTargets& targets)
{
    for (const QPointer<QWidget>& target : targets)
    {
        if (target && target->isVisible() && target->isEnabled() && (target->focusPolicy() & Qt::TabFocus))
        {
            target->setFocus(Qt::ShortcutFocusReason);
            target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            return true;
        }
    }
    return false;
}

constexpr const char* StylePropertyName = "ostrelan.style";

}  // namespace

StaticWidget::StaticWidget(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

void StaticWidget::SetFrameworkText(const QString& text)
{
    m_Text = text;
    ShowText();
    RefreshAccessibleNames(this);
}

void StaticWidget::SetMnemonicTargets(MnemonicTargets targets)
{
    m_Targets = std::move(targets);
    ShowText();
}

void StaticWidget::SetIcon(const QIcon& icon)
{
    m_Icon = icon;
    ShowIcon();
}

void StaticWidget::ShowIcon()
{
    if (m_Icon.isNull())
        return;
    // A label that holds a pixmap is an image to assistive technology. The pixmap keeps the icon's own size in layout
    // pixels and takes the image made for the screen's pixel ratio, so a dense screen gets a pixel of the picture for
    // each of its own instead of a small image blown up.
    const QList<QSize> sizes = m_Icon.availableSizes();
    const auto smallest = std::min_element(
        sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
    // An icon that lists no sizes (drawn by an engine) takes the control's size.
    const QSize own = smallest != sizes.end() ? *smallest : size();
    setPixmap(m_Icon.pixmap(own, devicePixelRatioF()));
}

void StaticWidget::ShowText()
{
    // Qt's buddy gives the mnemonic its key and the control its key binding for assistive technology; only a label
    // with a mnemonic has one, so that the control's binding is its own label's. Without a buddy the markup is
    // removed here.
    bool prefix = !(GetWidgetStyle(this) & SS_NOPREFIX);
    m_HasTarget = prefix && !m_Targets.empty() && HasMnemonic(m_Text);
    setBuddy(m_HasTarget ? m_Targets.front().data() : nullptr);
    if (!prefix)
        setText(m_Text);
    else
        setText(m_HasTarget ? m_Text : StripMnemonics(m_Text));
}

bool StaticWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut && m_HasTarget)
    {
        // The next control that can take the focus now, not the buddy fixed when the dialog was made; a button
        // reached this way is focused, not pressed.
        FocusFirstAvailable(m_Targets);
        return true;
    }
    // A window shown on, or moved to, a screen of another pixel ratio needs the icon's image for that ratio.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        ShowIcon();
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == StylePropertyName)
    {
        // Becoming owner-drawn (or no longer) changes the role and the name.
        bool ownerDrawn = (GetWidgetStyle(this) & SS_TYPEMASK) == SS_OWNERDRAW;
        if (std::exchange(m_OwnerDrawn, ownerDrawn) != ownerDrawn)
        {
            if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(this))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
            RefreshAccessibleNames(this);
        }
    }
    return QLabel::event(event);
}

void StaticWidget::paintEvent(QPaintEvent* event)
{
    if ((GetWidgetStyle(this) & SS_TYPEMASK) != SS_OWNERDRAW)
    {
        QLabel::paintEvent(event);
        return;
    }
    auto* control = dynamic_cast<CStatic*>(CWnd::FromHandlePermanent(this));
    if (!control)
        return;
    QPainter painter(this);
    PaintContext context(painter);
    DRAWITEMSTRUCT item;
    item.CtlID = UINT(GetControlId(this));
    item.hDC = &context;
    item.rcItem = {0, 0, width(), height()};
    // A message box from inside the paint would open again with every repaint: the failure is reported after it.
    try
    {
        control->DrawItem(&item);
        m_DrawFailed = false;
    }
    catch (...)
    {
        ReportDrawFailure(std::current_exception());
    }
}

void StaticWidget::ReportDrawFailure(std::exception_ptr error)
{
    if (std::exchange(m_DrawFailed, true))
        return;
    QTimer::singleShot(0, qApp, [error] { RunHandler([&] { ShowHandlerError(error); }); });
}

void GroupBoxWidget::SetFrameworkText(const QString& text)
{
    setTitle(text);
    RefreshAccessibleNames(this);
}

bool GroupBoxWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut)
    {
        FocusFirstAvailable(m_Targets);
        return true;
    }
    return QGroupBox::event(event);
}

void GroupBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int middle = metrics.height() / 2;
    // An etched frame, its top line through the middle of the caption's line.
    qDrawShadeRect(&painter, rect().adjusted(0, middle, 0, 0), palette(), true);
    const QString caption = title();
    if (caption.isEmpty())
        return;
    // The caption stands a character in from the frame's left, the line broken behind it.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine |
                      (style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) ? Qt::TextShowMnemonic
                                                                                        : Qt::TextHideMnemonic);
    const int gap = metrics.horizontalAdvance(u' ') / 2 + 1;
    QRect text = metrics.boundingRect(QRect(metrics.averageCharWidth() + gap, 0, width(), metrics.height()), flags,
                                      caption);
    text.setRight(std::min(text.right(), width() - metrics.averageCharWidth() - gap));
    painter.fillRect(text.adjusted(-gap, 0, gap, 0), palette().brush(backgroundRole()));
    style()->drawItemText(&painter, text, flags, palette(), isEnabled(), caption, QPalette::WindowText);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    EnsureAccessibility();
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

bool LinkLabel::HasLink() const
{
    return text().contains(QStringLiteral("<a "), Qt::CaseInsensitive);
}

void LinkLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    // The control is no stop of its own before its links. Without a link, moving on would leave the control.
    if (!HasLink())
        return;
    if (event->reason() == Qt::TabFocusReason)
        QLabel::focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(false);
}

bool LinkLabel::FollowFocusedLink()
{
    // Qt's label follows the link the keyboard is on when Enter reaches it, and takes no other key for that.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    enter.ignore();
    QLabel::keyPressEvent(&enter);
    return enter.isAccepted();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && FollowFocusedLink())
    {
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

bool LinkLabel::FollowLink()
{
    if (FollowFocusedLink())
        return true;
    QTextDocument document;
    document.setHtml(text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor())
            {
                emit linkActivated(format.anchorHref());
                return true;
            }
        }
    }
    return false;
}

LinkWidget::LinkWidget(QWidget* parent) : LinkLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    connect(this, &QLabel::linkActivated, this, [this](const QString& href) {
        NMLINK link;
        link.hdr.code = NM_CLICK;
        link.iLink = href.toInt();
        LRESULT result = 0;
        NotifyParent(this, link.hdr, result);
    });
}

void LinkWidget::SetFrameworkText(const QString& text)
{
    // Only the link markup becomes rich text; everything else is shown as it stands.
    m_Text = text;
    static const QRegularExpression link(QStringLiteral("<a>(.*?)</a>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString html;
    qsizetype position = 0;
    int index = 0;
    auto plain = [](const QString& part) { return part.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")); };
    for (auto match = link.globalMatch(text); match.hasNext();)
    {
        auto m = match.next();
        html += plain(text.mid(position, m.capturedStart() - position));
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(index++).arg(plain(m.captured(1)));
        position = m.capturedEnd();
    }
    html += plain(text.mid(position));
    setText(html);
    RefreshAccessibleNames(this);
}

QString LinkWidget::ShownText() const
{
    static const QRegularExpression tag(QStringLiteral("</?a>"));
    return QString(m_Text).remove(tag);
}

PushButtonWidget::PushButtonWidget(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { NotifyParentCommand(this, BN_CLICKED); });
}

void PushButtonWidget::keyPressEvent(QKeyEvent* event)
{
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

CheckBoxWidget::CheckBoxWidget(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, [this] { NotifyParentCommand(this, BN_CLICKED); });
}

LineEditWidget::LineEditWidget(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { NotifyParentCommand(this, EN_CHANGE); });
}

void LineEditWidget::SetFrameworkText(const QString& text)
{
    setText(text);
}

TextEditWidget::TextEditWidget(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab leaves the edit as in any dialog of the original platform, so the keyboard never gets caught in it.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!signalsBlocked())
            NotifyParentCommand(this, EN_CHANGE);
    });
}

void TextEditWidget::keyPressEvent(QKeyEvent* event)
{
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (GetWidgetStyle(this) & ES_WANTRETURN))
    {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && !isReadOnly())
    {
        QTextCursor cursor = textCursor();
        cursor.insertText(QStringLiteral("\n"));
        setTextCursor(cursor);
        event->accept();
        return;
    }
    // Left to the window: the dialog presses its default button.
    event->ignore();
}

QString TextEditWidget::FrameworkText() const
{
    return toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TextEditWidget::SetFrameworkText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QSignalBlocker quiet(this);
    setPlainText(shown);
}

ComboBoxWidget::ComboBoxWidget(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] { NotifyParentCommand(this, CBN_SELCHANGE); });
}

void ComboBoxWidget::showPopup()
{
    NotifyParentCommand(this, CBN_DROPDOWN);
    QComboBox::showPopup();
}

void ComboBoxWidget::hidePopup()
{
    QComboBox::hidePopup();
    // Qt hides the list before it commits the choice; the notification waits until the choice is in.
    QTimer::singleShot(0, this, [this] { NotifyParentCommand(this, CBN_CLOSEUP); });
}

ListBoxWidget::ListBoxWidget(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_Quiet && (GetWidgetStyle(this) & LBS_NOTIFY))
            NotifyParentCommand(this, LBN_SELCHANGE);
    });
}

void ListBoxWidget::Quietly(const std::function<void()>& change)
{
    bool outer = std::exchange(m_Quiet, true);
    change();
    m_Quiet = outer;
}

ListViewWidget::ListViewWidget(QWidget* parent) : QTableWidget(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows as high as a line of the list's font, as a report view has them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListViewWidget::OnSelectionChanged);
}

void ListViewWidget::Quietly(const std::function<void()>& change)
{
    bool outer = std::exchange(m_Quiet, true);
    change();
    m_Quiet = outer;
}

void ListViewWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Qt's table announces its new current cell as the focus even while another control has it, as when the
    // program refills the list: a screen reader would then move to the cell. Only a focused list says so.
    if (hasFocus())
        QTableWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void ListViewWidget::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_Quiet)
        return;
    auto notify = [this](int row, UINT oldState, UINT newState) {
        NMLISTVIEW change;
        change.hdr.code = LVN_ITEMCHANGED;
        change.iItem = row;
        change.uOldState = oldState;
        change.uNewState = newState;
        change.uChanged = LVIF_STATE;
        LRESULT result = 0;
        NotifyParent(this, change.hdr, result);
    };
    for (const QModelIndex& index : deselected.indexes())
    {
        if (index.column() == 0)
            notify(index.row(), LVIS_SELECTED, 0);
    }
    for (const QModelIndex& index : selected.indexes())
    {
        if (index.column() == 0)
            notify(index.row(), 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

SliderWidget::SliderWidget(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        if (m_Quiet)
            return;
        CWnd* self = CWnd::FromHandle(this);
        CWnd* parent = self->GetParent();
        if (!parent)
            return;
        MessageArgs args;
        args.wParam = WPARAM(UINT(value) << 16);
        args.Window = self;
        RunHandler([&] { parent->DispatchMessage(WM_HSCROLL, args); });
    });
}

void SliderWidget::Quietly(const std::function<void()>& change)
{
    bool outer = std::exchange(m_Quiet, true);
    change();
    m_Quiet = outer;
}

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto makeArrow = [this, layout](Qt::ArrowType arrow, const char* name, int delta) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAccessibleName(arrow == Qt::UpArrow ? QStringLiteral("Up") : QStringLiteral("Down"));
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(button);
    };
    makeArrow(Qt::UpArrow, "up", +1);
    makeArrow(Qt::DownArrow, "down", -1);
}

DWORD UpDownWidget::Style() const
{
    return GetWidgetStyle(this);
}

void UpDownWidget::SetBuddy(QWidget* buddy)
{
    if (m_Buddy)
        m_Buddy->removeEventFilter(this);
    m_Buddy = buddy;
    if (m_Buddy)
        m_Buddy->installEventFilter(this);
}

void UpDownWidget::SetRange(int lower, int upper)
{
    m_Lower = lower;
    m_Upper = upper;
}

int UpDownWidget::Position() const
{
    if ((Style() & UDS_SETBUDDYINT) && m_Buddy)
    {
        bool ok = false;
        int value = CWnd::FromHandle(m_Buddy)->GetWindowText().trimmed().toInt(&ok);
        if (ok)
            return value;
    }
    return m_Position;
}

void UpDownWidget::SetPosition(int position)
{
    m_Position = std::clamp(position, std::min(m_Lower, m_Upper), std::max(m_Lower, m_Upper));
    if ((Style() & UDS_SETBUDDYINT) && m_Buddy)
        CWnd::FromHandle(m_Buddy)->SetWindowText(QString::number(m_Position));
}

void UpDownWidget::Step(int delta)
{
    NMUPDOWN change;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = Position();
    change.iDelta = delta;
    LRESULT refused = 0;
    NotifyParent(this, change.hdr, refused);
    if (refused)
        return;
    int low = std::min(m_Lower, m_Upper);
    int high = std::max(m_Lower, m_Upper);
    long long position = (long long)change.iPos + change.iDelta;
    bool wrap = Style() & UDS_WRAP;
    if (position > high)
        position = wrap ? low : high;
    else if (position < low)
        position = wrap ? high : low;
    SetPosition(int(position));
}

bool UpDownWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Buddy && event->type() == QEvent::KeyPress && (Style() & UDS_ARROWKEYS) && isEnabled())
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
        {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ui
