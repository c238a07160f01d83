// Pages come and go at run time, their windows are made when first shown, a page whose data fail keeps the focus,
// and Apply follows the pages' modified state.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include "platform/MessageQueue.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <ostream>

using namespace uitest;

namespace
{

class PropertySheetTest : public UiTest
{
protected:
    // Runs the sheet and hands it to the body while it is open; the body's answer closes it. Other prompts go to
    // the answerer installed before.
    INT_PTR Run(const std::function<INT_PTR(CPropertySheet&)>& body)
    {
        // The lambda captures outer by reference, so it forwards to the answerer that
        // SetPromptAnswerer hands back, even though outer is assigned after the lambda is made.
        ui::PromptAnswerer outer;
        outer = ui::SetPromptAnswerer([&](ui::Prompt& prompt) -> INT_PTR {
            // Only the sheet's own prompt goes to the body. The pages' message boxes go to a
            // PromptScript made before Run, which was the installed answerer.
            if (prompt.Kind == ui::PromptKind::PropertySheet)
                return body(static_cast<CPropertySheet&>(*prompt.Window));
            if (outer)
                return outer(prompt);
            // With no earlier answerer, any other prompt fails the test and is cancelled.
            ADD_FAILURE() << "unexpected prompt: " << prompt.Text.toStdString();
            return IDCANCEL;
        });
        INT_PTR result = m_Sheet.DoModal();
        // The earlier answerer is put back once the sheet has closed.
        ui::SetPromptAnswerer(outer);
        return result;
    }

    // Shows the running sheet and makes it the active window, as a person's keys need it.
    void Activate(CPropertySheet& sheet)
    {
        sheet.GetWidget()->show();
        QApplication::setActiveWindow(sheet.GetWidget());
        // The wait lasts up to 1000 ms, and the keys need the window active before they are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.GetWidget(), 1000));
    }
    void PressKey(QKeyCombination key)
    {
        // The key goes to whichever widget has focus, as a real keypress would.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    QWidget* PageEdit(CPropertySheet& sheet) { return sheet.GetActivePage()->GetDlgItem(IDC_NAME)->GetWidget(); }

    bool ApplyEnabled() { return m_Sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled() != FALSE; }
    QTabBar* Tabs() { return m_Sheet.GetWidget()->findChild<QTabBar*>(); }

    TestResources m_Resources;
    // The pages are declared after the sheet, so they are destroyed before it. The sheet drops any
    // page that goes, as APageThatGoesLeavesItsSheet checks.
    CPropertySheet m_Sheet{QStringLiteral("Ostrelan")};
    CCountingPage m_First{IDD_PAGE_A};
    CCountingPage m_Second{IDD_PAGE_B};
    // This page uses the same template as m_First.
    CCountingPage m_Third{IDD_PAGE_A};
};

TEST_F(PropertySheetTest, PageWindowsAreMadeWhenFirstShownAndKeptUntilRemoved)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    // When the sheet opens, only the first page has a window.
    Run([&](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetWidget()->windowTitle(), QStringLiteral("Ostrelan"));
        // In Qt tab text, "&&" shows as one literal ampersand.
        EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("Sip && Puff"));
        EXPECT_NE(m_First.GetWidget(), nullptr);
        EXPECT_EQ(m_Second.GetWidget(), nullptr);
        EXPECT_EQ(m_First.m_InitCount, 1);
        EXPECT_EQ(m_First.m_SetActiveCount, 1);

        // Page 1 is shown twice and page 0 twice, counting the opening. Init runs once for each
        // window made, and SetActive runs once for each showing.
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_TRUE(sheet.SetActivePage(0));
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(m_Second.m_InitCount, 1);
        EXPECT_EQ(m_Second.m_SetActiveCount, 2);
        EXPECT_EQ(m_First.m_SetActiveCount, 2);
        return IDCANCEL;
    });
    // Once DoModal has returned, the pages' windows are gone.
    EXPECT_EQ(m_First.GetWidget(), nullptr);
    EXPECT_EQ(m_Second.GetWidget(), nullptr);
}

TEST_F(PropertySheetTest, PagesAddedAndRemovedWhileOpen)
{
    m_Sheet.AddPage(&m_First);
    Run([&](CPropertySheet& sheet) {
        // Pages added while the sheet is open get a tab now and a window only when first shown.
        sheet.AddPage(&m_Second);
        sheet.AddPage(&m_Third);
        m_Third.SetTitle(QStringLiteral("Mouse Profile 2"));
        EXPECT_EQ(Tabs()->count(), 3);
        EXPECT_EQ(Tabs()->tabText(2), QStringLiteral("Mouse Profile 2"));
        EXPECT_EQ(m_Third.GetWidget(), nullptr);

        // Removing the active last page shows the page before it, without asking the removed one.
        EXPECT_TRUE(sheet.SetActivePage(2));
        // The handle is kept to show that, after removal, the window no longer takes messages.
        HWND removed = m_Third.GetSafeHwnd();
        m_Third.m_Value = 1000;  // would fail its check, were it asked
        // This puts 1000 into the page's control. If the sheet checked the page it removes, the
        // check would fail and keep it.
        m_Third.UpdateData(FALSE);
        sheet.RemovePage(2);
        EXPECT_EQ(sheet.GetActivePage(), &m_Second);
        EXPECT_EQ(m_Third.GetWidget(), nullptr);
        platform::WindowMessage message;
        message.Message = WM_APP + 1;
        EXPECT_FALSE(platform::PostMessage(removed, std::move(message)));

        // Removing every page but the first, from the last down, leaves the first active.
        sheet.RemovePage(1);
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GetActivePage(), &m_First);
        EXPECT_EQ(Tabs()->count(), 1);

        // A page added back gets a new window when shown again.
        sheet.AddPage(&m_Third);
        // Removal destroyed the page's window, so showing it makes a new one, and Init runs a
        // second time.
        EXPECT_TRUE(sheet.SetActivePage(&m_Third));
        EXPECT_EQ(m_Third.m_InitCount, 2);
        return IDCANCEL;
    });
}

TEST_F(PropertySheetTest, APageThatGoesLeavesItsSheet)
{
    // Pages that are members of a sheet's class go before the sheet's base: the sheet must not keep them.
    {
        // When this page's scope ends it leaves the sheet, so only m_First remains.
        CCountingPage shortLived(IDD_PAGE_B);
        m_Sheet.AddPage(&m_First);
        m_Sheet.AddPage(&shortLived);
    }
    ASSERT_EQ(m_Sheet.GetPageCount(), 1);
    EXPECT_EQ(m_Sheet.GetPage(0), &m_First);

    Run([&](CPropertySheet& sheet) {
        auto shown = std::make_unique<CCountingPage>(IDD_PAGE_B);
        sheet.AddPage(shown.get());
        EXPECT_TRUE(sheet.SetActivePage(shown.get()));
        // Destroying the shown page removes its tab and makes the first page active.
        shown.reset();
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(Tabs()->count(), 1);
        EXPECT_EQ(sheet.GetActivePage(), &m_First);
        return IDCANCEL;
    });
}

TEST_F(PropertySheetTest, APageWhoseDataFailCannotBeLeft)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    PromptScript messages;
    Run([&](CPropertySheet& sheet) {
        // 250 lies outside 0 to 100, so leaving the page shows the range message.
        m_First.SetDlgItemText(IDC_NAME, QStringLiteral("250"));
        messages.ThenReturn(IDOK);
        // The sheet checks the current page before a tab switch and puts the tab back when the
        // check fails.
        Tabs()->setCurrentIndex(1);  // as a click on the tab
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(Tabs()->currentIndex(), 0);
        EXPECT_EQ(m_Second.GetWidget(), nullptr);

        // 25 passes the check, so the switch goes through and the page's value becomes 25.
        m_First.SetDlgItemText(IDC_NAME, QStringLiteral("25"));
        Tabs()->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(m_First.m_Value, 25);
        return IDCANCEL;
    });
    // Only the failed switch asked anything, so there is a single prompt.
    ASSERT_EQ(messages.Prompts().size(), 1u);
    EXPECT_EQ(messages.Prompts()[0].Text, QStringLiteral("Please enter an integer between 0 and 100."));
}

TEST_F(PropertySheetTest, ApplyIsEnabledWhileAnyPageIsModified)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    m_Sheet.AddPage(&m_Third);
    Run([&](CPropertySheet& sheet) {
        EXPECT_FALSE(ApplyEnabled());
        // Showing page 1 gives m_Second a window. m_Third is never shown in this test.
        sheet.SetActivePage(1);
        m_First.SetModified(TRUE);
        m_Second.SetModified(TRUE);
        EXPECT_TRUE(ApplyEnabled());
        m_First.SetModified(FALSE);
        // m_Second is still modified, so Apply stays enabled.
        EXPECT_TRUE(ApplyEnabled());
        m_Second.SetModified(FALSE);
        EXPECT_FALSE(ApplyEnabled());
        m_Third.SetModified(TRUE);  // no window yet: nothing to mark
        EXPECT_FALSE(ApplyEnabled());

        // Apply applies the pages that have windows and disables itself.
        m_Second.SetModified(TRUE);
        // Although m_First was set back to unmodified, it is applied because it has a window.
        // m_Third is not applied.
        static_cast<CButton*>(sheet.GetDlgItem(ID_APPLY_NOW))->Click();
        EXPECT_EQ(m_First.m_ApplyCount, 1);
        EXPECT_EQ(m_Second.m_ApplyCount, 1);
        EXPECT_EQ(m_Third.m_ApplyCount, 0);
        EXPECT_FALSE(ApplyEnabled());

        // A removed page takes its modified state with it.
        m_Second.SetModified(TRUE);
        sheet.RemovePage(&m_Second);
        // With no remaining page modified, Apply is disabled again.
        EXPECT_FALSE(ApplyEnabled());
        return IDCANCEL;
    });
}

TEST_F(PropertySheetTest, OkClosesOnlyWhenTheActivePageIsValidAndEveryPageApplies)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    PromptScript messages;
    INT_PTR result = Run([&](CPropertySheet& sheet) {
        auto* ok = static_cast<CButton*>(sheet.GetDlgItem(IDOK));
        // "x" is not an integer, so OK stops at the active page's check, shows one message and
        // applies nothing.
        m_First.SetDlgItemText(IDC_NAME, QStringLiteral("x"));
        messages.ThenReturn(IDOK);
        ok->Click();
        EXPECT_EQ(m_First.m_ApplyCount, 0);

        m_First.SetDlgItemText(IDC_NAME, QStringLiteral("3"));
        // The data pass now, but the apply fails, so the sheet stays open after one apply.
        m_First.m_ApplyResult = FALSE;
        ok->Click();
        EXPECT_EQ(m_First.m_ApplyCount, 1);

        m_First.m_ApplyResult = TRUE;
        // The page is valid and applies, so this click ends the sheet with IDOK.
        ok->Click();
        return IDCANCEL;  // ignored: OK has ended the sheet
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(messages.Prompts().size(), 1u);
}

TEST_F(PropertySheetTest, TheMessageMapMayTakeTheSheetsButtons)
{
    struct Sheet : CPropertySheet
    {
        using CPropertySheet::CPropertySheet;
        int m_ApplyNow = 0;
        int m_Help = 0;
        void OnApplyNow() { ++m_ApplyNow; }
        void OnHelp() { ++m_Help; }
        // The map chains to the sheet's base map. Its entries for ID_APPLY_NOW and ID_HELP take
        // those commands, so the pages are never applied.
        const MessageMap* GetMessageMap() const override
        {
            static const MessageMap map(CPropertySheet::GetMessageMap(),
                                        {msg::Command(ID_APPLY_NOW, &Sheet::OnApplyNow),
                                         msg::Command(ID_HELP, &Sheet::OnHelp)});
            return &map;
        }
    } sheet(QStringLiteral("Ostrelan"));
    sheet.AddPage(&m_First);
    PromptScript prompts;
    // With no Run, this script answers the sheet's own prompt directly.
    prompts.Then([&](ui::Prompt&) -> INT_PTR {
        m_First.SetModified(TRUE);
        static_cast<CButton*>(sheet.GetDlgItem(ID_APPLY_NOW))->Click();
        // Help is sent straight through OnCmdMsg as a BN_CLICKED command.
        sheet.OnCmdMsg(BN_CLICKED, ID_HELP);
        return IDCANCEL;
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.m_ApplyNow, 1);
    EXPECT_EQ(sheet.m_Help, 1);
    EXPECT_EQ(m_First.m_ApplyCount, 0);
}

struct PageKeyCase
{
    const char* Case;
    int Start;
    QKeyCombination Key;
    int Expected;
};

// GoogleTest prints a parameter with this, so only the case's name appears.
void PrintTo(const PageKeyCase& c, std::ostream* out)
{
    *out << c.Case;
}

class PageKeyTest : public PropertySheetTest, public ::testing::WithParamInterface<PageKeyCase>
{
};

TEST_P(PageKeyTest, MoveBetweenThePagesFromInsideAPageAndWrap)
{
    const PageKeyCase& c = GetParam();
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    m_Sheet.AddPage(&m_Third);
    Run([&](CPropertySheet& sheet) {
        Activate(sheet);
        // Putting focus in the page's edit means the key starts inside a page and not on the tabs.
        EXPECT_TRUE(sheet.SetActivePage(c.Start));
        PageEdit(sheet)->setFocus();
        PressKey(c.Key);
        EXPECT_EQ(sheet.GetActiveIndex(), c.Expected);
        EXPECT_EQ(Tabs()->currentIndex(), c.Expected);
        return IDCANCEL;
    });
}

// The keys as an X server gives them: Shift+Tab is Backtab with Shift (and Ctrl) held. Some platforms give Tab with
// Shift instead; the sheet takes both.
const PageKeyCase PageKeyCases[] = {
    {"CtrlTabNext", 0, Qt::CTRL | Qt::Key_Tab, 1},
    {"CtrlTabWrapsToTheFirst", 2, Qt::CTRL | Qt::Key_Tab, 0},
    {"CtrlPageDownNext", 1, Qt::CTRL | Qt::Key_PageDown, 2},
    {"CtrlPageDownWraps", 2, Qt::CTRL | Qt::Key_PageDown, 0},
    {"CtrlShiftTabPrevious", 1, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 0},
    {"CtrlShiftTabWrapsToTheLast", 0, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 2},
    {"CtrlShiftTabAsTabWithShift", 2, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 1},
    {"CtrlPageUpPrevious", 2, Qt::CTRL | Qt::Key_PageUp, 1},
    {"CtrlPageUpWraps", 0, Qt::CTRL | Qt::Key_PageUp, 2},
};

// Each test instance is named after its Case.
INSTANTIATE_TEST_SUITE_P(Keys, PageKeyTest, ::testing::ValuesIn(PageKeyCases),
                         [](const auto& info) { return std::string(info.param.Case); });

TEST_F(PropertySheetTest, APageKeyDoesNotLeaveAPageWhoseDataFail)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    PromptScript prompts;
    Run([&](CPropertySheet& sheet) {
        Activate(sheet);
        PageEdit(sheet)->setFocus();
        // 500 fails the page's 0 to 100 check, so the page key below shows one message and stays
        // on page 0.
        QTest::keyClicks(PageEdit(sheet), QStringLiteral("500"));
        prompts.ThenReturn(IDOK);
        PressKey(Qt::CTRL | Qt::Key_PageDown);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(prompts.Prompts().size(), 1u);
        return IDCANCEL;
    });
}

TEST_F(PropertySheetTest, TabGoesFromTheTabsThroughThePageToTheSheetsButtonsOnEveryPage)
{
    m_Sheet.AddPage(&m_First);
    m_Sheet.AddPage(&m_Second);
    Run([&](CPropertySheet& sheet) {
        Activate(sheet);
        QWidget* ok = sheet.GetDlgItem(IDOK)->GetWidget();
        QWidget* cancel = sheet.GetDlgItem(IDCANCEL)->GetWidget();
        for (int page : {0, 1})
        {
            EXPECT_TRUE(sheet.SetActivePage(page));
            QWidget* edit = PageEdit(sheet);
            edit->setFocus();
            std::vector<QWidget*> visited;
            // Four Tabs go through OK, Cancel, the tabs and back to the edit.
            for (int step = 0; step < 4; ++step)
            {
                PressKey(QKeyCombination(Qt::Key_Tab));
                visited.push_back(QApplication::focusWidget());
            }
            // Apply is disabled while nothing is modified.
            EXPECT_EQ(visited, (std::vector<QWidget*>{ok, cancel, Tabs(), edit})) << "page " << page;
            // From the edit, Shift+Tab goes back to the tabs.
            PressKey(Qt::SHIFT | Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), Tabs()) << "page " << page;
        }
        return IDCANCEL;
    });
}

TEST_F(PropertySheetTest, EnterInAPageIsTheSheetsOkAndEscapeItsCancel)
{
    m_Sheet.AddPage(&m_First);
    INT_PTR result = Run([&](CPropertySheet& sheet) {
        Activate(sheet);
        PageEdit(sheet)->setFocus();
        QTest::keyClicks(PageEdit(sheet), QStringLiteral("42"));
        // Return in the edit acts as OK: the page is checked, 42 is stored and applied, and the
        // sheet ends with IDOK. The body's -5 is not returned.
        PressKey(QKeyCombination(Qt::Key_Return));
        return INT_PTR(-5);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_First.m_ApplyCount, 1);
    EXPECT_EQ(m_First.m_Value, 42);

    CPropertySheet other(QStringLiteral("Ostrelan"));
    CCountingPage page(IDD_PAGE_A);
    other.AddPage(&page);
    // This sheet is not run through Run, so an answerer is installed here and the earlier one is
    // put back after DoModal.
    ui::PromptAnswerer outer = ui::SetPromptAnswerer([&](ui::Prompt& prompt) -> INT_PTR {
        auto& sheet = static_cast<CPropertySheet&>(*prompt.Window);
        Activate(sheet);
        sheet.GetActivePage()->GetDlgItem(IDC_NAME)->SetFocus();
        // Escape ends the sheet with IDCANCEL, and no page is applied.
        PressKey(QKeyCombination(Qt::Key_Escape));
        return INT_PTR(-5);
    });
    EXPECT_EQ(other.DoModal(), IDCANCEL);
    ui::SetPromptAnswerer(outer);
    EXPECT_EQ(page.m_ApplyCount, 0);
}

}  // namespace
