// The message of the error dialog and of the message boxes: plain text, as wide as it needs up to a message box's
// line, wrapped at word boundaries and inside a word that is longer than the line (a file name without slashes), so
// that every character shows. A QLabel lets such a word run past the window's edge.
#pragma once

#include <QLabel>

class QMessageBox;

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

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A message label in place of the box's own, before the box is shown.
void UseMessageLabel(QMessageBox& box);

}  // namespace ui
