#include "platform/ui/MessageLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ui
{

namespace
{

// A desktop message box wraps its text at about this many average characters, so that a one-sentence message
// takes one or two lines.
constexpr int MessageLineCharacters = 64;

// The text in lines of at most this width; the height of the lines.
qreal LayOut(QTextLayout& layout, const QLabel& label, int width)
{
    QString text = label.text();
    text.replace(u'\n', QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(QFont(label.font(), &label));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
    {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// The menu's entries read as those of Qt's own text controls, shortcut and all.
QString MenuText(const QString& text, QKeySequence::StandardKey key)
{
    return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

MessageLabel::MessageLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // A click gives the focus, so that Ctrl+C reaches the label; Tab passes it by, as a selectable label.
    setFocusPolicy(Qt::ClickFocus);
    // As wide as the text needs, up to a message box's line; on a small screen the box keeps to half its width.
    const QFontMetrics metrics = fontMetrics();
    int line = MessageLineCharacters * metrics.averageCharWidth();
    if (const QScreen* screen = QApplication::primaryScreen())
        line = std::min(line, screen->availableGeometry().width() / 2);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, line, INT_MAX / 2), Qt::AlignLeft | Qt::TextWordWrap, text);
    setMinimumWidth(std::min(line, bounds.width() + 1));
}

int MessageLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextLayout layout;
    return int(std::ceil(LayOut(layout, *this, width - margins.left() - margins.right()))) + margins.top() +
           margins.bottom();
}

QSize MessageLabel::sizeHint() const
{
    const int width = std::max(minimumWidth(), fontMetrics().averageCharWidth());
    return QSize(width, heightForWidth(width));
}

QString MessageLabel::SelectedText() const
{
    return text().mid(std::min(m_Anchor, m_Position), std::abs(m_Position - m_Anchor));
}

void MessageLabel::SelectAll()
{
    Select(0, int(text().size()));
    OfferAsPrimarySelection();
}

void MessageLabel::Copy() const
{
    const QString selected = SelectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, QClipboard::Clipboard);
}

void MessageLabel::LayOutContents(QTextLayout& layout) const
{
    LayOut(layout, *this, contentsRect().width());
}

void MessageLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    LayOutContents(layout);
    QList<QTextLayout::FormatRange> selections;
    if (m_Anchor != m_Position)
    {
        // As Qt's text controls show a selection: in the inactive colours while the focus is elsewhere.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QTextLayout::FormatRange selection;
        selection.start = std::min(m_Anchor, m_Position);
        selection.length = std::abs(m_Position - m_Anchor);
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        selections.append(selection);
    }
    layout.draw(&painter, contentsRect().topLeft(), selections);
}

int MessageLabel::PositionAt(const QPointF& point, bool onCharacter) const
{
    QTextLayout layout;
    LayOutContents(layout);
    if (layout.lineCount() == 0)
        return 0;
    const QPointF at = point - contentsRect().topLeft();
    // The line the point is on; above the text the first, below it the last.
    QTextLine line = layout.lineAt(0);
    for (int index = 1; index < layout.lineCount() && at.y() >= layout.lineAt(index).y(); ++index)
        line = layout.lineAt(index);
    return line.xToCursor(at.x(), onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
}

std::pair<int, int> MessageLabel::WordAt(int position) const
{
    const QString shown = text();
    if (shown.isEmpty())
        return {0, 0};
    position = std::clamp(position, 0, int(shown.size()) - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, shown);
    finder.setPosition(position);
    int first = finder.isAtBoundary() ? position : int(finder.toPreviousBoundary());
    finder.setPosition(position);
    int last = int(finder.toNextBoundary());
    return {first < 0 ? 0 : first, last < 0 ? int(shown.size()) : last};
}

void MessageLabel::Select(int anchor, int position)
{
    const int length = int(text().size());
    anchor = std::clamp(anchor, 0, length);
    position = std::clamp(position, 0, length);
    if (anchor == m_Anchor && position == m_Position)
        return;
    m_Anchor = anchor;
    m_Position = position;
    update();
}

void MessageLabel::SelectWordsTo(int position)
{
    const auto [first, last] = WordAt(position);
    if (first < m_Word.first)
        Select(m_Word.second, first);
    else
        Select(m_Word.first, std::max(last, m_Word.second));
}

void MessageLabel::OfferAsPrimarySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString selected = SelectedText();
    if (clipboard->supportsSelection() && !selected.isEmpty())
        clipboard->setText(selected, QClipboard::Selection);
}

void MessageLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        QLabel::mousePressEvent(event);
        return;
    }
    const int position = PositionAt(event->position(), false);
    Select(position, position);
    m_Word = {-1, -1};
    m_Dragging = true;
    event->accept();
}

void MessageLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Dragging || !(event->buttons() & Qt::LeftButton))
    {
        QLabel::mouseMoveEvent(event);
        return;
    }
    if (m_Word.first >= 0)
        SelectWordsTo(PositionAt(event->position(), true));
    else
        Select(m_Anchor, PositionAt(event->position(), false));
    event->accept();
}

void MessageLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_Dragging)
    {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_Dragging = false;
    m_Word = {-1, -1};
    OfferAsPrimarySelection();
    event->accept();
}

void MessageLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    m_Word = WordAt(PositionAt(event->position(), true));
    Select(m_Word.first, m_Word.second);
    m_Dragging = true;
    event->accept();
}

void MessageLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        Copy();
    else if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else
    {
        // Enter, Escape and the rest go on to the dialog.
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MessageLabel::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(MenuText(QStringLiteral("&Copy"), QKeySequence::Copy));
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(m_Anchor != m_Position);
    connect(copy, &QAction::triggered, this, [this] { Copy(); });
    menu->addSeparator();
    QAction* all = menu->addAction(MenuText(QStringLiteral("Select All"), QKeySequence::SelectAll));
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(!text().isEmpty());
    connect(all, &QAction::triggered, this, [this] { SelectAll(); });
    menu->popup(event->globalPos());
    event->accept();
}

void MessageLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    update();
}

void MessageLabel::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
}

void UseMessageLabel(QMessageBox& box)
{
    // Qt's box keeps its own label and sizes it; it stays, hidden, where the box's layout no longer holds it.
    auto* own = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!own || !box.layout())
        return;
    auto* label = new MessageLabel(box.text(), &box);
    label->setObjectName(QStringLiteral("message"));
    QLayoutItem* replaced = box.layout()->replaceWidget(own, label);
    if (!replaced)
    {
        delete label;
        return;
    }
    delete replaced;
    // A screen reader reads a window's children in their order and passes over the windows among them: the message
    // takes the own label's place, before the buttons, and the own label becomes a window that is never shown.
    label->stackUnder(own);
    own->hide();
    own->setWindowFlags(own->windowFlags() | Qt::Window);
}

}  // namespace ui
