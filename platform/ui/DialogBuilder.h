// Builds a dialog's controls from its template: creates them in template order (which is the tab order), places
// them by converting dialog units with the real font's metrics, gives statics and group boxes their mnemonic's
// target and up-downs their buddy.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QSize>

class QWidget;

namespace ui
{

// The font a template names, as this system has it: the desktop's general font at the template's size.
QFont DialogFont(const DialogTemplate& dialog);

// Dialog units to pixels for a font: x units are a quarter and y units an eighth of the font's average character
// width and height.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);
    int X(int units) const;
    int Y(int units) const;
    int BaseX() const { return m_BaseX; }
    int BaseY() const { return m_BaseY; }

private:
    int m_BaseX;
    int m_BaseY;
};

// The template's size in pixels.
QSize DialogSize(const DialogTemplate& dialog);

// Creates the template's controls in root (whose size and font it sets).
void BuildDialogControls(const DialogTemplate& dialog, QWidget* root);

}  // namespace ui
