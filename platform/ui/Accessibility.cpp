#include "platform/ui/Accessibility.h"

#include "platform/ui/ControlWidgets.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QTextDocumentFragment>
#include <QVariant>

namespace
{

constexpr const char* NameSourceProperty = "ostrelan.nameSource";
// Set on a label that names another control: only such a label's new text has names to refresh. Live values are
// written many times a second into statics that name nothing.
constexpr const char* NamesOthersProperty = "ostrelan.namesOthers";

bool IsOwnerDrawn(const QWidget* widget)
{
    return (ui::GetWidgetStyle(widget) & SS_TYPEMASK) == SS_OWNERDRAW;
}

// Qt's own combo box on this platform gives its current item as its name; a screen reader reads a control's name
// as what the control is, so the combo keeps its label's and gives the item as its value.
class ComboBoxInterface : public QAccessibleWidget
{
public:
    explicit ComboBoxInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text type) const override
    {
        auto* combo = static_cast<QComboBox*>(widget());
        if (type == QAccessible::Value)
            return combo->currentText();
        if (type == QAccessible::Name && combo->accessibleName().isEmpty())
            return combo->currentText();
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }

    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt's label is static text to a screen reader, with links or without; a link control is a link, named by its
// words, whose action follows it.
class LinkInterface : public QAccessibleWidget
{
public:
    explicit LinkInterface(ui::LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QTextDocumentFragment::fromHtml(static_cast<QLabel*>(widget())->text()).toPlainText();
        return QAccessibleWidget::text(type);
    }

    // Following first: a screen reader offers the first action as the control's own.
    QStringList actionNames() const override
    {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<ui::LinkLabel*>(widget())->FollowLink();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* LayerInterface(const QString&, QObject* object)
{
    if (auto* link = dynamic_cast<ui::LinkLabel*>(object))
        return new LinkInterface(link);
    if (auto* combo = dynamic_cast<ui::ComboBoxWidget*>(object))
        return new ComboBoxInterface(combo);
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
    if (auto* link = dynamic_cast<ui::LinkWidget*>(widget))
    {
        // A link says where it leads with its own words, whatever stands before it.
        widget->setAccessibleName(link->ShownText());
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
    if (label)
        label->setProperty(NamesOthersProperty, true);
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
    // A control naming the one after it: a button by its text, a combo by its own name.
    if (auto* button = qobject_cast<const QAbstractButton*>(label))
        return StripMnemonics(button->text());
    if (qobject_cast<const QComboBox*>(label))
        return label->accessibleName();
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
    if (!parent || !widget->property(NamesOthersProperty).toBool())
        return;
    for (QObject* child : parent->children())
    {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling && sibling != widget && NameSource(sibling) == widget)
            ApplyName(sibling);
    }
}

}  // namespace ui
