/*
 * CDialog builds its window from a template, runs OnInitDialog, and either runs a modal loop
 * through RunPrompt or shows the window modelessly. EndDialog records the result in m_Ended and
 * m_ModalResult. It ends the running loop only through m_RunningDialog, which is set only while
 * exec runs. A dialog ended inside OnInitDialog therefore never enters the loop. DoModal deletes
 * the window afterwards, so each run rebuilds it from the template.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPalette>

namespace
{

// The window of a dialog: Esc and the close box are the dialog's Cancel; everything else is the controls'.
class DialogWidget : public QDialog
{
public:
    DialogWidget(CDialog& owner, QWidget* parent) : QDialog(parent), m_Owner(owner) {}

    void reject() override
    {
        // Esc and the close box go through OnCmdMsg as an IDCANCEL click, so a message-map handler
        // for IDCANCEL can override OnCancel; the window does not close by itself.
        ui::RunHandler([this] { m_Owner.OnCmdMsg(BN_CLICKED, IDCANCEL); });
    }

    // Only EndDialog ends the dialog.
    void accept() override {}

    // Calls QDialog::done directly, bypassing the overridden accept and reject.
    void FinishModal(int result) { QDialog::done(result); }

private:
    CDialog& m_Owner;
};

}  // namespace

CDialog::CDialog(int templateId, CWnd* parent) : m_pParentWnd(parent), m_TemplateId(templateId)
{
}

CDialog::~CDialog()
{
    if (GetWidget())
    {
        QWidget* widget = GetWidget();
        // The object lets go of the widget before the widget is deleted.
        DetachWidget();
        delete widget;
    }
}

bool CDialog::CreateFromTemplate(QWidget* parentWidget, bool topLevel)
{
    const DialogTemplate* dialog = ui::FindDialogTemplate(m_TemplateId);
    if (!dialog)
        return false;
    ui::EnsureKeyRouting();
    // A page gets a plain QWidget, with none of the dialog's Esc or close handling.
    QWidget* root = topLevel ? new DialogWidget(*this, parentWidget) : new QWidget(parentWidget);
    ui::MarkWindowWidget(root, m_TemplateId, -1);
    root->setWindowTitle(QString::fromUtf8(dialog->Caption));
    ui::BuildDialogControls(*dialog, root);
    // The size comes from the template and is then fixed.
    if (topLevel)
        root->setFixedSize(root->size());
    // Reset so that an object run again starts without its previous result.
    m_Ended = false;
    m_ModalResult = -1;
    AttachWidget(root, true, true);
    ApplyStaticColors();
    return true;
}

void CDialog::ApplyStaticColors()
{
    const MessageEntry* entry = GetMessageMap()->Find(MessageEntry::Kind::Message, WM_CTLCOLORSTATIC, 0);
    if (!entry)
        return;
    for (CWnd* child : GetChildWindows())
    {
        auto* label = qobject_cast<QLabel*>(child->GetWidget());
        if (!label)
            continue;
        CDC dc;
        MessageArgs args;
        args.Dc = &dc;
        args.Window = child;
        // The handler is called for each label with a fresh CDC, and a colour is applied only if
        // the handler set one.
        ui::RunHandler([&] { entry->Handler(*this, args); });
        if (dc.HasTextColor())
        {
            COLORREF color = dc.GetTextColor();
            QPalette palette = label->palette();
            // COLORREF keeps red in the low byte, then green and blue, so 0x0000FF becomes pure
            // red.
            palette.setColor(QPalette::WindowText, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
            label->setPalette(palette);
        }
    }
}

void CDialog::InitDialog()
{
    BOOL focusFirst = TRUE;
    // FALSE from OnInitDialog means it placed the focus itself.
    ui::RunHandler([&] { focusFirst = OnInitDialog(); });
    if (focusFirst && GetWidget())
    {
        for (CWnd* child : GetChildWindows())
        {
            QWidget* widget = child->GetWidget();
            // The first child, in child order, that takes tab focus and is enabled and not hidden.
            if (widget->focusPolicy() & Qt::TabFocus && widget->isEnabled() && !widget->isHidden())
            {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

INT_PTR CDialog::DoModal()
{
    // Owned by the parent's top-level window, else by the active window.
    QWidget* parentWidget = m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd->GetWidget()->window()
                                                                       : QApplication::activeWindow();
    if (!CreateFromTemplate(parentWidget, true))
        return -1;
    auto* window = static_cast<DialogWidget*>(GetWidget());
    window->setWindowModality(Qt::ApplicationModal);
    InitDialog();
    if (!m_Ended)
    {
        ui::Prompt prompt;
        prompt.Kind = ui::PromptKind::Dialog;
        prompt.Caption = window->windowTitle();
        prompt.Window = this;
        INT_PTR answer = ui::RunPrompt(prompt, [&](ui::Prompt&) -> INT_PTR {
            m_RunningDialog = window;
            int result = window->exec();
            m_RunningDialog = nullptr;
            return result;
        });
        // After EndDialog its result stands; otherwise the answer from RunPrompt is returned.
        if (!m_Ended)
            m_ModalResult = answer;
    }
    QWidget* widget = GetWidget();
    DetachWidget();
    delete widget;
    return m_ModalResult;
}

BOOL CDialog::Create(CWnd* parent)
{
    if (parent)
        m_pParentWnd = parent;
    // With no parent window, the dialog becomes an unowned top-level window.
    QWidget* parentWidget = m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd->GetWidget()->window() : nullptr;
    if (!CreateFromTemplate(parentWidget, true))
        return FALSE;
    InitDialog();
    GetWidget()->show();
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open, with the focus on the control that failed.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_Ended = true;
    m_ModalResult = result;
    // Outside a modal loop only the result is recorded, and the window stays open.
    if (m_RunningDialog)
        static_cast<DialogWidget*>(m_RunningDialog)->FinishModal(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // A page whose window is gone (or not made yet) has nothing to exchange.
    if (!GetWidget())
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (const ui::UserException&)
    {
        return FALSE;
    }
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        control->SetFocus();
}

BOOL CDialog::OnCmdMsg(UINT code, int id)
{
    // Message-map entries come first, so a mapped IDOK or IDCANCEL replaces OnOK or OnCancel.
    if (CWnd::OnCmdMsg(code, id))
        return TRUE;
    if (code == BN_CLICKED && id == IDOK)
    {
        OnOK();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDCANCEL)
    {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}
