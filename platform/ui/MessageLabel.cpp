#include "platform/ui/MessageLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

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

}  // namespace

MessageLabel::MessageLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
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

void MessageLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    LayOut(layout, *this, contentsRect().width());
    layout.draw(&painter, contentsRect().topLeft());
}

void UseMessageLabel(QMessageBox& box)
{
    // Qt's box keeps its own label and sizes it; it stays, hidden, where the box's layout no longer holds it.
    auto* own = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!own || !box.layout())
        return;
    auto* label = new MessageLabel(box.text(), &box);
    label->setObjectName(QStringLiteral("message"));
    if (QLayoutItem* replaced = box.layout()->replaceWidget(own, label))
    {
        delete replaced;
        own->hide();
    }
    else
    {
        delete label;
    }
}

}  // namespace ui
