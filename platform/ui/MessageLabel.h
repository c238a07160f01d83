// The message of the error dialog and of the message boxes: plain text, as wide as it needs up to a message box's
// line, wrapped at word boundaries and inside a word that is longer than the line (a file name without slashes), so
// that every character shows. A QLabel lets such a word run past the window's edge. The text is selectable as a
// selectable QLabel's is, so that a message can be copied into a support request: a drag or a double-click selects,
// Ctrl+C and the context menu copy, and a selection made with the mouse is the primary selection too.
#pragma once

#include <QLabel>

#include <utility>

class QMessageBox;
class QTextLayout;

namespace ui
{

class MessageLabel : public QLabel
{
public:
    MessageLabel(const QString& text, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QString SelectedText() const;
    void SelectAll();
    // The selection to the clipboard; nothing changes when nothing is selected.
    void Copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The text laid out in the label's contents, from its top left corner.
    void LayOutContents(QTextLayout& layout) const;
    // The text position nearest to a point of the label: between characters, or on the character under it.
    int PositionAt(const QPointF& point, bool onCharacter) const;
    // The word (or run of spaces, or mark) that holds the character at a position: [first, last).
    std::pair<int, int> WordAt(int position) const;
    void Select(int anchor, int position);
    // Extends the selection from the word chosen by a double-click to the word at the position.
    void SelectWordsTo(int position);
    // Another program may paste the selection with the middle button.
    void OfferAsPrimarySelection() const;

    int m_Anchor = 0;
    int m_Position = 0;
    bool m_Dragging = false;
    // The word a double-click selected, while the button is held after it; {-1, -1} otherwise.
    std::pair<int, int> m_Word{-1, -1};
};

// A message label in place of the box's own, before the box is shown. The box's own label stays (the box keeps using
// it) but is out of its layout, out of sight and out of what a screen reader reads.
void UseMessageLabel(QMessageBox& box);

}  // namespace ui
