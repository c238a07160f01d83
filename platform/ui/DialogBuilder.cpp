#include "platform/ui/DialogBuilder.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ControlWidgets.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QWidget>

#include <vector>

namespace ui
{

QFont DialogFont(const DialogTemplate& dialog)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(dialog.FontSize > 0 ? dialog.FontSize : 8);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_BaseX = (letters / 26 + 1) / 2;
    m_BaseY = metrics.height();
}

int DialogUnits::X(int units) const
{
    return (units * m_BaseX + 2) / 4;
}

int DialogUnits::Y(int units) const
{
    return (units * m_BaseY + 4) / 8;
}

QSize DialogSize(const DialogTemplate& dialog)
{
    DialogUnits units(DialogFont(dialog));
    return QSize(units.X(dialog.Cx), units.Y(dialog.Cy));
}

namespace
{

bool TakesFocus(const DialogItem& item)
{
    switch (item.Kind)
    {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::GroupBox:
    case ControlKind::UpDown:
        return false;
    default:
        return true;
    }
}

// A static whose template text is empty counts too: the program may give it its text at run time, and the name
// follows that text.
bool IsLabel(const DialogItem& item)
{
    if (item.Kind == ControlKind::GroupBox)
        return true;
    return item.Kind == ControlKind::Static && (item.Style & SS_TYPEMASK) != SS_OWNERDRAW &&
           (item.Style & SS_TYPEMASK) != SS_ICON;
}

// The label of the control at index: among the labels between the previous control that takes the focus and this
// one, the nearest with a mnemonic (the one whose key reaches the control), else the nearest.
int LabelIndex(const DialogTemplate& dialog, std::size_t index)
{
    int nearest = -1;
    for (std::size_t j = index; j-- > 0;)
    {
        const DialogItem& item = dialog.Items[j];
        if (TakesFocus(item))
            break;
        if (!IsLabel(item))
            continue;
        if (HasMnemonic(QString::fromUtf8(item.Text ? item.Text : "")) && !(item.Kind == ControlKind::Static && (item.Style & SS_NOPREFIX)))
            return int(j);
        if (nearest < 0)
            nearest = int(j);
    }
    return nearest;
}

// An empty static may become an owner-drawn indicator: it is named by the smallest group box around it, else by
// the label before it.
int IndicatorLabelIndex(const DialogTemplate& dialog, std::size_t index)
{
    const DialogItem& indicator = dialog.Items[index];
    QRect area(indicator.X, indicator.Y, indicator.Cx, indicator.Cy);
    int best = -1;
    long long bestArea = 0;
    for (std::size_t j = 0; j < dialog.Items.size(); ++j)
    {
        const DialogItem& item = dialog.Items[j];
        QRect box(item.X, item.Y, item.Cx, item.Cy);
        long long size = (long long)item.Cx * item.Cy;
        if (item.Kind == ControlKind::GroupBox && box.contains(area) && (best < 0 || size < bestArea))
        {
            best = int(j);
            bestArea = size;
        }
    }
    return best >= 0 ? best : LabelIndex(dialog, index);
}

// A control with no label of its own before it (an edit after its check box, a result after the button that fills
// it, a list after the combo that filters it) is named after the control just before it, when that one takes the
// focus and says what it is about.
int NameSourceIndex(const DialogTemplate& dialog, std::size_t index)
{
    // A link is named by its own text.
    if (dialog.Items[index].Kind == ControlKind::SysLink)
        return -1;
    const int label = LabelIndex(dialog, index);
    if (label >= 0 || index == 0)
        return label;
    switch (dialog.Items[index - 1].Kind)
    {
    case ControlKind::AutoCheckBox:
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::ComboBox:
        return int(index - 1);
    default:
        return -1;
    }
}

void ConnectControls(const DialogTemplate& dialog, const std::vector<QWidget*>& widgets)
{
    std::vector<std::size_t> focusable;
    for (std::size_t i = 0; i < widgets.size(); ++i)
    {
        if (TakesFocus(dialog.Items[i]))
            focusable.push_back(i);
        else
            widgets[i]->setFocusPolicy(Qt::NoFocus);
    }
    for (std::size_t k = 1; k < focusable.size(); ++k)
        QWidget::setTabOrder(widgets[focusable[k - 1]], widgets[focusable[k]]);

    for (std::size_t i = 0; i < widgets.size(); ++i)
    {
        const DialogItem& item = dialog.Items[i];
        QWidget* widget = widgets[i];
        if (item.Kind == ControlKind::UpDown && (item.Style & UDS_AUTOBUDDY) && i > 0)
        {
            AttachUpDownBuddy(widget, widgets[i - 1]);
            // The spin is named as the edit it steps.
            int label = NameSourceIndex(dialog, i - 1);
            SetNameSource(widget, label >= 0 ? widgets[std::size_t(label)] : nullptr);
        }
        else if (item.Kind == ControlKind::Static && (!item.Text || !*item.Text))
        {
            int label = IndicatorLabelIndex(dialog, i);
            SetNameSource(widget, label >= 0 ? widgets[std::size_t(label)] : nullptr);
        }
        else if (TakesFocus(item))
        {
            int label = NameSourceIndex(dialog, i);
            SetNameSource(widget, label >= 0 ? widgets[std::size_t(label)] : nullptr);
        }
        else
        {
            RefreshAccessibleNames(widget);
        }

        if (item.Kind == ControlKind::Static || item.Kind == ControlKind::GroupBox)
        {
            // Tab order from the control after the label, wrapping around to the ones before it.
            MnemonicTargets targets;
            for (std::size_t index : focusable)
            {
                if (index > i)
                    targets.emplace_back(widgets[index]);
            }
            for (std::size_t index : focusable)
            {
                if (index < i)
                    targets.emplace_back(widgets[index]);
            }
            if (auto* label = dynamic_cast<StaticWidget*>(widget))
                label->SetMnemonicTargets(std::move(targets));
            else if (auto* box = dynamic_cast<GroupBoxWidget*>(widget))
                box->SetMnemonicTargets(std::move(targets));
        }
    }
}

}  // namespace

void BuildDialogControls(const DialogTemplate& dialog, QWidget* root)
{
    EnsureAccessibility();
    QFont font = DialogFont(dialog);
    DialogUnits units(font);
    root->setFont(font);
    root->resize(units.X(dialog.Cx), units.Y(dialog.Cy));

    std::vector<QWidget*> widgets;
    widgets.reserve(dialog.Items.size());
    for (const DialogItem& item : dialog.Items)
    {
        DWORD style = item.Style;
        if (item.Kind == ControlKind::Icon)
            style = (style & ~SS_TYPEMASK) | SS_ICON;
        QWidget* widget =
            CreateControlWidget(item.Kind, root, item.Id, style, QString::fromUtf8(item.Text ? item.Text : ""));
        QRect area(units.X(item.X), units.Y(item.Y), units.X(item.Cx), units.Y(item.Cy));
        if (item.Kind == ControlKind::ComboBox)
        {
            // The template's height is that of the open list; the closed box is as high as the font needs.
            area.setHeight(widget->sizeHint().height());
            auto* combo = static_cast<QComboBox*>(widget);
            for (const char* const* text = item.Items; text && *text; ++text)
                combo->addItem(QString::fromUtf8(*text));
            combo->setCurrentIndex(-1);
        }
        if (item.Kind == ControlKind::Icon)
        {
            // Icons keep their own size whatever the template says.
            area.setSize(QSize(32, 32));
            static_cast<StaticWidget*>(widget)->SetIcon(IconImages(LoadIcon(item.IconId)));
        }
        widget->setGeometry(area);
        widget->setVisible(!item.Hidden);
        widgets.push_back(widget);
    }

    // Second pass, now that every control exists: buddies, mnemonic targets, names and the tab order.
    ConnectControls(dialog, widgets);
}

}  // namespace ui
