// Names and roles for assistive technology (Qt's accessibility bridge, AT-SPI on Linux), as the original platform
// gives them to every dialog built from a template: a control without text of its own is named by the label before
// it, a button or check box by its own text, an owner-drawn indicator by the label or group box it sits in. Names
// follow the texts when the program changes them.
#pragma once

#include <QString>

class QWidget;

namespace ui
{

// Installs the accessible interfaces of the layer's own controls once (the up-down's spin role, the indicators'
// graphic role).
void EnsureAccessibility();

// The control takes its name from label (a static or group box); null: no label.
void SetNameSource(QWidget* control, QWidget* label);
QWidget* NameSource(const QWidget* control);

// The name a label gives: its text without the mnemonic markup (unless the static shows its text as it stands).
QString LabelName(const QWidget* label);

// After the text of a window changed, or a static became owner-drawn: the window and every control named after it
// take their names again.
void RefreshAccessibleNames(QWidget* widget);

}  // namespace ui
