#include "platform/ui/DialogBuilder.h"

#include "platform/ui/ControlWidgets.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPixmap>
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

}  // namespace

void BuildDialogControls(const DialogTemplate& dialog, QWidget* root)
{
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
            if (HICON icon = LoadIcon(item.IconId); icon && icon->Xpm)
                static_cast<QLabel*>(widget)->setPixmap(QPixmap(icon->Xpm).scaled(32, 32));
        }
        widget->setGeometry(area);
        widget->setVisible(!item.Hidden);
        widgets.push_back(widget);
    }

    // Second pass, now that every control exists: buddies, mnemonic targets and the tab order.
    QWidget* previousFocusable = nullptr;
    for (std::size_t i = 0; i < widgets.size(); ++i)
    {
        const DialogItem& item = dialog.Items[i];
        if (item.Kind == ControlKind::UpDown && (item.Style & UDS_AUTOBUDDY) && i > 0)
            AttachUpDownBuddy(widgets[i], widgets[i - 1]);
        if (item.Kind == ControlKind::Static || item.Kind == ControlKind::GroupBox)
        {
            QWidget* target = nullptr;
            for (std::size_t j = i + 1; j < widgets.size() && !target; ++j)
            {
                if (TakesFocus(dialog.Items[j]))
                    target = widgets[j];
            }
            if (auto* label = dynamic_cast<StaticWidget*>(widgets[i]))
                label->SetMnemonicTarget(target);
            else if (auto* box = dynamic_cast<GroupBoxWidget*>(widgets[i]))
                box->SetMnemonicTarget(target);
        }
        if (TakesFocus(item))
        {
            if (previousFocusable)
                QWidget::setTabOrder(previousFocusable, widgets[i]);
            previousFocusable = widgets[i];
        }
        else
        {
            widgets[i]->setFocusPolicy(Qt::NoFocus);
        }
    }
}

}  // namespace ui
