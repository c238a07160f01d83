#include "platform/ui/TaskDialog.h"

#include "platform/ui/ControlWidgets.h"
#include "platform/ui/MessageLabel.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace
{

QIcon StandardIcon(TaskDialogIcon icon)
{
    switch (icon)
    {
    case TD_ERROR_ICON:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case TD_WARNING_ICON:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case TD_INFORMATION_ICON:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return QIcon();
    }
}

// A title bar holds the window's icon and buttons beside the title: room of about this many lines of text.
constexpr int TitleBarButtonRoom = 6;

// The window wide enough for its whole title in a title bar, which often shows it in bold, and never narrower than
// its contents need.
void FitTheTitle(QWidget* window, const QLayout& layout)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    window->setMinimumWidth(std::max(layout.totalMinimumSize().width(),
                                     metrics.horizontalAdvance(window->windowTitle()) +
                                         TitleBarButtonRoom * metrics.height()));
}

}  // namespace

CTaskDialog::CTaskDialog(const QString& content, const QString& mainInstruction, const QString& title,
                         int commonButtons, int options, const QString& footer)
    : m_Content(content),
      m_MainInstruction(mainInstruction),
      m_Title(title),
      m_CommonButtons(commonButtons),
      m_Options(options),
      m_Footer(footer)
{
}

long CTaskDialog::OnHyperlinkClick(const QString&)
{
    return 0;
}

INT_PTR CTaskDialog::DoModal(CWnd* owner)
{
    ui::Prompt prompt;
    prompt.Kind = ui::PromptKind::TaskDialog;
    prompt.Caption = m_Title;
    prompt.Text = m_Content;
    prompt.Footer = m_Footer;
    prompt.Window = owner;
    prompt.ClickLink = [this](const QString& href) {
        if (m_Options & TDF_ENABLE_HYPERLINKS)
            ui::RunHandler([&] { OnHyperlinkClick(href); });
    };
    QWidget* ownerWidget = owner && owner->GetWidget() ? owner->GetWidget()->window() : QApplication::activeWindow();
    return ui::RunPrompt(prompt, [&](ui::Prompt& p) -> INT_PTR {
        QDialog dialog(ownerWidget);
        dialog.setObjectName(QStringLiteral("TaskDialog"));  // how a tool driving the program tells it from others
        dialog.setWindowTitle(m_Title);
        auto* layout = new QGridLayout(&dialog);
        int row = 0;
        if (m_MainIcon != TD_NO_ICON)
        {
            auto* icon = new QLabel(&dialog);
            icon->setPixmap(StandardIcon(m_MainIcon).pixmap(32, 32));
            layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
        }
        if (!m_MainInstruction.isEmpty())
        {
            auto* instruction = new QLabel(m_MainInstruction, &dialog);
            instruction->setTextFormat(Qt::PlainText);
            QFont bold = instruction->font();
            bold.setBold(true);
            instruction->setFont(bold);
            layout->addWidget(instruction, row++, 1);
        }
        auto* content = new ui::MessageLabel(m_Content, &dialog);
        layout->addWidget(content, row++, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        layout->addWidget(buttons, row++, 0, 1, 2);
        if (!m_Footer.isEmpty())
        {
            if (m_FooterIcon != TD_NO_ICON)
            {
                auto* icon = new QLabel(&dialog);
                icon->setPixmap(StandardIcon(m_FooterIcon).pixmap(16, 16));
                layout->addWidget(icon, row, 0, Qt::AlignTop | Qt::AlignRight);
            }
            // Live links as the link control has them: one Tab stop, Enter or Space follows, a link to a screen
            // reader.
            QLabel* footer = (m_Options & TDF_ENABLE_HYPERLINKS) ? new ui::LinkLabel(&dialog) : new QLabel(&dialog);
            if (!(m_Options & TDF_ENABLE_HYPERLINKS))
                footer->setTextFormat(Qt::PlainText);
            footer->setText(m_Footer);
            QObject::connect(footer, &QLabel::linkActivated, &dialog, [&p](const QString& href) { p.ClickLink(href); });
            layout->addWidget(footer, row++, 1);
        }
        // Room the title asks for goes to the message's column; the icons keep theirs.
        layout->setColumnStretch(1, 1);
        FitTheTitle(&dialog, *layout);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
