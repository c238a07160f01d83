/*
 * Runs a tabbed dialog of pages. The sheet keeps its pages in order and builds one Qt dialog with
 * a tab bar over a stack of page widgets, plus OK, Cancel and Apply buttons; a page's widget is
 * created only when that page is first activated. Every switch of page, whether by tab, by
 * keyboard or by SetActivePage, first asks the active page to leave through KillActive, then calls
 * Activate, which creates, shows and notifies the new page. Pages report edits through SetModified
 * into the sheet's modified set, which drives Apply; OK and Apply run OnApply on every page that
 * has a widget. DoModal builds the window, runs OnInitDialog, executes through the modal seam and
 * tears the window down again, so page widgets last for one run only.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// The sheet's dialog widget. Escape and the close box (reject) become the sheet's IDCANCEL
// command, and accept does nothing, so exec ends with a result only through FinishModal.
class SheetWidget : public QDialog
{
public:
    SheetWidget(CPropertySheet& owner, QWidget* parent) : QDialog(parent), m_Owner(owner) {}

    void reject() override
    {
        ui::RunHandler([this] { m_Owner.OnCmdMsg(BN_CLICKED, IDCANCEL); });
    }
    void accept() override {}
    // Ends exec with the result; EndDialog reaches it through m_Running while this widget is
    // executing.
    void FinishModal(int result) { QDialog::done(result); }

private:
    CPropertySheet& m_Owner;
};

}  // namespace

CPropertyPage::CPropertyPage(int templateId) : CDialog(templateId)
{
}

CPropertyPage::~CPropertyPage()
{
    // Unlinking here keeps the sheet's list from holding a dangling pointer when the page is
    // destroyed before the sheet.
    if (m_Sheet)
        m_Sheet->RemovePage(this);
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation comes right after CreatePageWindow's InitDialog, so the exchange to the
    // controls is skipped once; CreatePageWindow resets the flag for each new window.
    if (m_FirstSetActive)
        m_FirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // FALSE from the exchange makes KillActive refuse, which blocks a page switch, OK or Apply.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    // Without a sheet or a window the mark is dropped and not recorded for later.
    if (m_Sheet && GetWidget())
        m_Sheet->OnPageModified(this, changed != FALSE);
}

void CPropertyPage::SetTitle(const QString& title)
{
    m_Title = title;
    m_HasTitle = true;
    // Updates the tab at once if the sheet's window exists; otherwise AddTab reads the title when
    // the tabs are built.
    if (m_Sheet && m_Sheet->m_Tabs)
    {
        int index = m_Sheet->GetPageIndex(this);
        if (index >= 0)
            m_Sheet->m_Tabs->setTabText(index, title);
    }
}

QString CPropertyPage::GetTitle() const
{
    if (m_HasTitle)
        return m_Title;
    // Falls back to the template's caption, or an empty title when the installed resource table
    // has no template of that id.
    const DialogTemplate* dialog = ui::FindDialogTemplate(GetTemplateId());
    return dialog ? QString::fromUtf8(dialog->Caption) : QString();
}

bool CPropertyPage::CreatePageWindow(QWidget* container)
{
    // Reset so that the OnSetActive Activate runs right after this creation skips the exchange
    // InitDialog has just done.
    m_FirstSetActive = true;
    if (!CreateFromTemplate(container, false))
        return false;
    InitDialog();
    return true;
}

CPropertySheet::CPropertySheet(const QString& caption, CWnd* parent, UINT selectPage)
    : m_Caption(caption), m_pParentWnd(parent), m_StartPage(selectPage)
{
}

CPropertySheet::~CPropertySheet()
{
    // The window is torn down while the pages still point here; then each page is unlinked so its
    // own destructor does not call back into this sheet.
    DestroySheetWindow();
    for (CPropertyPage* page : m_Pages)
        page->m_Sheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    m_Pages.push_back(page);
    page->m_Sheet = this;
    // Once the window exists the new page gets its tab at once; before that, CreateSheetWindow
    // adds every tab.
    if (m_Tabs)
        AddTab(page);
}

void CPropertySheet::AddTab(CPropertyPage* page)
{
    // Blocked so that adding the first tab, which makes it current, does not reach OnTabChanged
    // and activate a page.
    QSignalBlocker quiet(m_Tabs);
    m_Tabs->addTab(page->GetTitle());
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    int index = GetPageIndex(page);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_Pages[std::size_t(index)];
    // Captured before the erase shifts the indexes. Example: pages 0 to 3 with 2 active; removing
    // 2 activates min(2, 2), the former page 3. Removing 1 instead moves the active index from 2
    // to 1.
    bool wasActive = index == m_ActiveIndex;
    m_Pages.erase(m_Pages.begin() + index);
    m_Modified.erase(page);
    page->m_Sheet = nullptr;
    if (m_Tabs)
    {
        // Blocked so the tab bar's own change of current tab does not run OnTabChanged with
        // indexes that no longer match.
        QSignalBlocker quiet(m_Tabs);
        m_Tabs->removeTab(index);
    }
    // A handler of the page may be running: its window goes once that has returned.
    page->DestroyWindow();
    UpdateApplyButton();
    if (wasActive)
    {
        // Cleared before Activate, which is called directly, so the removed page is not asked to
        // leave.
        m_ActiveIndex = -1;
        if (!m_Pages.empty() && GetWidget())
            Activate(std::min(index, GetPageCount() - 1));
    }
    else if (index < m_ActiveIndex)
    {
        --m_ActiveIndex;
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // Out-of-range indexes, including the -1 of no active page, give null.
    return index >= 0 && index < GetPageCount() ? m_Pages[std::size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    auto it = std::find(m_Pages.begin(), m_Pages.end(), page);
    return it == m_Pages.end() ? -1 : int(it - m_Pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_ActiveIndex);
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    // Before the window exists, the choice is only stored as the start page OnInitDialog uses.
    if (!GetWidget())
    {
        m_StartPage = UINT(index);
        return TRUE;
    }
    if (index == m_ActiveIndex)
        return TRUE;
    // The active page may refuse to be left, e.g. when its data fail their checks.
    if (!KillActive())
        return FALSE;
    Activate(index);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::CreateSheetWindow()
{
    // Owned by the top-level window of the parent CWnd when that has a widget, otherwise by the
    // application's active window, which may be null.
    QWidget* parentWidget = m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd->GetWidget()->window()
                                                                       : QApplication::activeWindow();
    ui::EnsureKeyRouting();
    auto* root = new SheetWidget(*this, parentWidget);
    ui::MarkWindowWidget(root, 0, -1);
    root->setWindowTitle(m_Caption);

    // The page area fits the largest page.
    QSize pageSize(0, 0);
    // Only pages whose template is found count. Example: templates of 300x200 and 250x240 give a
    // 300x240 page area.
    for (CPropertyPage* page : m_Pages)
    {
        if (const DialogTemplate* dialog = ui::FindDialogTemplate(page->GetTemplateId()))
            pageSize = pageSize.expandedTo(ui::DialogSize(*dialog));
    }

    auto* layout = new QVBoxLayout(root);
    m_Tabs = new QTabBar(root);
    m_Tabs->setDrawBase(true);
    m_Tabs->setExpanding(false);
    m_Stack = new QStackedWidget(root);
    // Fixed, so the area keeps its size whichever page is shown.
    m_Stack->setFixedSize(pageSize);
    layout->addWidget(m_Tabs);
    layout->addWidget(m_Stack);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QFont font;
    // The sheet takes the first page's template font; with no pages, or no such template, it keeps
    // a default QFont.
    if (!m_Pages.empty())
    {
        if (const DialogTemplate* dialog = ui::FindDialogTemplate(m_Pages.front()->GetTemplateId()))
            font = ui::DialogFont(*dialog);
    }
    root->setFont(font);
    const std::pair<int, const char*> standard[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}};
    for (auto [id, text] : standard)
    {
        QWidget* button = ui::CreateControlWidget(id == IDOK ? ControlKind::DefPushButton : ControlKind::PushButton,
                                                  root, id, 0, QString::fromLatin1(text));
        buttons->addWidget(button);
        // Apply starts disabled; UpdateApplyButton enables it once a page is marked modified.
        if (id == ID_APPLY_NOW)
            button->setEnabled(false);
    }
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), root);
    QObject::connect(help, &QShortcut::activated, root,
                     [this] { ui::RunHandler([this] { OnCmdMsg(BN_CLICKED, ID_HELP); }); });
    AttachWidget(root, true, true);
    // Tabs are added before the currentChanged connection exists, so building them activates no
    // page; OnInitDialog picks the first page.
    for (CPropertyPage* page : m_Pages)
        AddTab(page);
    QObject::connect(m_Tabs, &QTabBar::currentChanged, root, [this](int index) { OnTabChanged(index); });
}

BOOL CPropertySheet::PreTranslateMessage(MSG* message)
{
    // The keys of the sheet's own window only: a box it owns passes its keys up through the sheet too.
    QWidget* focus = QApplication::focusWidget();
    // Takes only Ctrl key-downs while focus lies in this sheet's own window; all other keys,
    // including those in boxes the sheet owns, go to the base handler.
    if (message->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000) || !GetWidget() ||
        (focus ? focus->window() : QApplication::activeWindow()) != GetWidget())
        return CWnd::PreTranslateMessage(message);
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    int delta = 0;
    if (message->wParam == VK_TAB)
        delta = shift ? -1 : +1;
    else if (message->wParam == VK_NEXT && !shift)
        delta = +1;
    else if (message->wParam == VK_PRIOR && !shift)
        delta = -1;
    if (delta == 0)
        return CWnd::PreTranslateMessage(message);
    // Wraps around. Example: with 4 pages and page 0 active, Ctrl+Shift+Tab gives (0 - 1 + 4) % 4
    // = 3. With one page the key is still consumed and nothing changes.
    if (GetPageCount() > 1)
        SetActivePage((m_ActiveIndex + delta + GetPageCount()) % GetPageCount());
    return TRUE;
}

void CPropertySheet::DestroySheetWindow()
{
    if (!GetWidget())
        return;
    // Each page is unlinked from its widget before the widget is deleted, so its next activation
    // builds a fresh one.
    for (CPropertyPage* page : m_Pages)
    {
        if (QWidget* pageWidget = page->GetWidget())
        {
            page->DetachWidget();
            delete pageWidget;
        }
    }
    // Modified marks and the active index belong to one window's life and start over with the
    // next.
    m_Modified.clear();
    m_ActiveIndex = -1;
    QWidget* root = GetWidget();
    DetachWidget();
    m_Tabs = nullptr;
    m_Stack = nullptr;
    delete root;
}

void CPropertySheet::OnTabChanged(int index)
{
    // m_Switching is set while Activate moves the tab itself; the index check also ignores a click
    // on the current tab.
    if (m_Switching || index == m_ActiveIndex)
        return;
    if (!KillActive())
    {
        // On refusal the tab goes back to the page that stays active, with signals blocked so this
        // does not re-enter here.
        QSignalBlocker quiet(m_Tabs);
        m_Tabs->setCurrentIndex(m_ActiveIndex);
        return;
    }
    Activate(index);
}

bool CPropertySheet::KillActive()
{
    CPropertyPage* active = GetActivePage();
    // With no active page, or one without a window, there is nothing to check and leaving is
    // allowed.
    if (!active || !active->GetWidget())
        return true;
    BOOL leave = FALSE;
    ui::RunHandler([&] { leave = active->OnKillActive(); });
    return leave != FALSE;
}

void CPropertySheet::Activate(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page || !m_Stack)
        return;
    if (!page->GetWidget())
    {
        // If the page's window cannot be built, nothing changes and the previous active index
        // stays.
        if (!page->CreatePageWindow(m_Stack))
            return;
        m_Stack->addWidget(page->GetWidget());
        PlaceInTabOrder(page->GetWidget());
    }
    m_ActiveIndex = index;
    m_Stack->setCurrentWidget(page->GetWidget());
    {
        QSignalBlocker quiet(m_Tabs);
        // Signals are blocked and m_Switching is set, so moving the tab to the new page does not
        // run OnTabChanged.
        m_Switching = true;
        m_Tabs->setCurrentIndex(index);
        m_Switching = false;
    }
    // OnSetActive runs last, once the page is shown and the index and tab agree.
    ui::RunHandler([page] { page->OnSetActive(); });
}

void CPropertySheet::PlaceInTabOrder(QWidget* pageWidget)
{
    // As on the original platform: the tabs, the page's controls in template order, then OK, Cancel and Apply.
    QWidget::setTabOrder(m_Tabs, pageWidget);
    QWidget* last = pageWidget;
    // Follows the focus chain while it stays inside the page widget, to find the page's last
    // control, so the buttons come after all of it.
    for (QWidget* next = pageWidget->nextInFocusChain(); pageWidget->isAncestorOf(next); next = next->nextInFocusChain())
        last = next;
    QWidget* previous = last;
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
    {
        if (CWnd* button = GetDlgItem(id))
        {
            QWidget::setTabOrder(previous, button->GetWidget());
            previous = button->GetWidget();
        }
    }
}

void CPropertySheet::OnPageModified(CPropertyPage* page, bool modified)
{
    if (modified)
        m_Modified.insert(page);
    else
        m_Modified.erase(page);
    UpdateApplyButton();
}

void CPropertySheet::UpdateApplyButton()
{
    // Apply is enabled exactly while the modified set is not empty; this also runs after removals
    // and after a successful apply.
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(!m_Modified.empty());
}

INT_PTR CPropertySheet::DoModal()
{
    CreateSheetWindow();
    // Reset on each run. A handler in OnInitDialog may end the sheet at once, and then exec is
    // never entered.
    m_Ended = false;
    m_Result = IDCANCEL;
    auto* window = static_cast<SheetWidget*>(GetWidget());
    window->setWindowModality(Qt::ApplicationModal);
    ui::RunHandler([this] { OnInitDialog(); });
    if (!m_Ended)
    {
        ui::Prompt prompt;
        prompt.Kind = ui::PromptKind::PropertySheet;
        prompt.Caption = m_Caption;
        prompt.Window = this;
        INT_PTR answer = ui::RunPrompt(prompt, [&](ui::Prompt&) -> INT_PTR {
            // Lets EndDialog, called from a handler during exec, stop this exec through
            // FinishModal.
            m_Running = window;
            int result = window->exec();
            m_Running = nullptr;
            return result;
        });
        // When EndDialog ran, its result stays in m_Result; otherwise the seam's answer is taken.
        if (!m_Ended)
            m_Result = answer;
    }
    DestroySheetWindow();
    ui::RunHandler([this] { PostNcDestroy(); });
    return m_Result;
}

BOOL CPropertySheet::OnInitDialog()
{
    if (!m_Pages.empty())
        Activate(std::min(int(m_StartPage), GetPageCount() - 1));
    return TRUE;
}

void CPropertySheet::EndDialog(int result)
{
    m_Ended = true;
    m_Result = result;
    // Outside exec, e.g. from OnInitDialog, only the flags are set, and DoModal then skips running
    // the dialog.
    if (m_Running)
        static_cast<SheetWidget*>(m_Running)->FinishModal(result);
}

bool CPropertySheet::ApplyPages()
{
    // The active page must accept its data before any page applies.
    if (!KillActive())
        return false;
    // Pages that never had a window have nothing to apply.
    std::vector<CPropertyPage*> pages = m_Pages;
    for (CPropertyPage* page : pages)
    {
        if (!page->GetWidget())
            continue;
        BOOL applied = FALSE;
        ui::RunHandler([&] { applied = page->OnApply(); });
        // The first refusal stops the loop; pages already applied stay applied, and the modified
        // marks are kept, so Apply stays enabled.
        if (!applied)
            return false;
    }
    m_Modified.clear();
    UpdateApplyButton();
    return true;
}

void CPropertySheet::DoOK()
{
    if (ApplyPages())
        EndDialog(IDOK);
}

void CPropertySheet::DoApply()
{
    // The sheet stays open whatever the outcome.
    ApplyPages();
}

void CPropertySheet::DoCancel()
{
    CPropertyPage* active = GetActivePage();
    // Only the active page, and only when it has a window, is asked; FALSE keeps the sheet open.
    if (active && active->GetWidget() && !active->OnQueryCancel())
        return;
    // No per-page cancel notification: no page needs one, and the General page's Reset command has its name.
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCmdMsg(UINT code, int id)
{
    // The message map sees each command first, so a derived sheet can take OK, Cancel or Apply
    // before the defaults below.
    if (CWnd::OnCmdMsg(code, id))
        return TRUE;
    if (code != BN_CLICKED)
        return FALSE;
    switch (id)
    {
    case IDOK:
        DoOK();
        return TRUE;
    case IDCANCEL:
        DoCancel();
        return TRUE;
    case ID_APPLY_NOW:
        DoApply();
        return TRUE;
    default:
        return FALSE;
    }
}
