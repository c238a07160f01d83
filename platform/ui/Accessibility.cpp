#include "platform/ui/Accessibility.h"

#include "platform/ui/ControlWidgets.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QVariant>

namespace
{

constexpr const char* NameSourceProperty = "ostrelan.nameSource";

bool IsOwnerDrawn(const QWidget* widget)
{
    return (ui::GetWidgetStyle(widget) & SS_TYPEMASK) == SS_OWNERDRAW;
}

QAccessibleInterface* LayerInterface(const QString&, QObject* object)
{
    if (auto* upDown = dynamic_cast<ui::UpDownWidget*>(object))
        return new QAccessibleWidget(upDown, QAccessible::SpinBox);
    if (auto* label = dynamic_cast<ui::StaticWidget*>(object); label && IsOwnerDrawn(label))
        return new QAccessibleWidget(label, QAccessible::Graphic);
    return nullptr;
}

void ApplyName(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
    {
        widget->setAccessibleName(ui::StripMnemonics(button->text()));
        return;
    }
    if (qobject_cast<QGroupBox*>(widget))
    {
        widget->setAccessibleName(ui::LabelName(widget));
        return;
    }
    QWidget* source = ui::NameSource(widget);
    if (dynamic_cast<ui::StaticWidget*>(widget))
    {
        // A static shows its own text; only an indicator, which shows none, is named after its label.
        if (!IsOwnerDrawn(widget))
            widget->setAccessibleName(ui::LabelName(widget));
        else
            widget->setAccessibleName(source ? ui::LabelName(source) : QString());
        return;
    }
    if (source)
        widget->setAccessibleName(ui::LabelName(source));
}

}  // namespace

namespace ui
{

void EnsureAccessibility()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(&LayerInterface);
}

void SetNameSource(QWidget* control, QWidget* label)
{
    control->setProperty(NameSourceProperty, QVariant::fromValue(static_cast<QObject*>(label)));
    ApplyName(control);
}

QWidget* NameSource(const QWidget* control)
{
    return qobject_cast<QWidget*>(control->property(NameSourceProperty).value<QObject*>());
}

QString LabelName(const QWidget* label)
{
    if (auto* box = qobject_cast<const QGroupBox*>(label))
        return StripMnemonics(box->title());
    if (auto* text = dynamic_cast<const TextWidget*>(label))
    {
        if (GetWidgetStyle(label) & SS_NOPREFIX)
            return text->FrameworkText();
        return StripMnemonics(text->FrameworkText());
    }
    return QString();
}

void RefreshAccessibleNames(QWidget* widget)
{
    if (!widget)
        return;
    ApplyName(widget);
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return;
    for (QObject* child : parent->children())
    {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling && sibling != widget && NameSource(sibling) == widget)
            ApplyName(sibling);
    }
}

}  // namespace ui
