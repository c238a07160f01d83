// Finding a dialog's control by id while controls come, go and move after the dialog was built: the control found
// is always one of the dialog's live children, the first of those with the id.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QPointer>

using namespace uitest;

namespace
{

constexpr int IDC_EXTRA = 2099;  // not in the template

class ControlLookupTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_Dialog.Create());
    }
    void TearDown() override
    {
        // Destroys the dialog and runs pending events, so deletions queued during the test happen
        // before the next one starts.
        m_Dialog.DestroyWindow();
        ProcessEvents();
    }

    // Returns the Qt widget behind the id, or null when no child has that id, so tests can compare
    // and delete widgets directly.
    QWidget* Found(CWnd& window, int id)
    {
        CWnd* control = window.GetDlgItem(id);
        return control ? control->GetWidget() : nullptr;
    }

    TestResources m_Resources;
    CDialog m_Dialog{IDD_CONTROLS};
};

TEST_F(ControlLookupTest, AControlMadeAfterTheTemplateIsFoundThoughItsIdWasAskedForBefore)
{
    QWidget* name = Found(m_Dialog, IDC_NAME);
    ASSERT_NE(name, nullptr);
    // The id is looked up before any control has it; the lookup below must still find the control
    // made later, so a miss is not remembered.
    EXPECT_EQ(m_Dialog.GetDlgItem(IDC_EXTRA), nullptr);

    CEdit extra;
    ASSERT_TRUE(extra.Create(WS_VISIBLE, RECT{10, 10, 60, 30}, &m_Dialog, IDC_EXTRA));
    EXPECT_EQ(m_Dialog.GetDlgItem(IDC_EXTRA), &extra);
    EXPECT_EQ(Found(m_Dialog, IDC_NAME), name) << "the template's controls are still found";
    m_Dialog.SetDlgItemText(IDC_EXTRA, QStringLiteral("made later"));
    EXPECT_EQ(extra.GetWindowText(), QStringLiteral("made later"));
}

TEST_F(ControlLookupTest, AControlDestroyedAndAnotherMadeWithItsIdGivesTheNewOneAndLeavesTheOldWrapperInert)
{
    // Runs the lambda as a handler, so the old wrapper pointer may still be called after its
    // widget is deleted.
    ui::RunHandler([&] {
        CWnd* old = m_Dialog.GetDlgItem(IDC_NAME);
        ASSERT_NE(old, nullptr);
        // The QPointer becomes null once the widget is deleted, which proves the delete took
        // effect.
        QPointer<QWidget> oldWidget = old->GetWidget();
        delete oldWidget.data();
        ASSERT_TRUE(oldWidget.isNull());
        EXPECT_EQ(m_Dialog.GetDlgItem(IDC_NAME), nullptr) << "a destroyed control is never found";

        CEdit replacement;
        ASSERT_TRUE(replacement.Create(WS_VISIBLE, RECT{10, 10, 60, 30}, &m_Dialog, IDC_NAME));
        EXPECT_EQ(m_Dialog.GetDlgItem(IDC_NAME), &replacement);
        m_Dialog.SetDlgItemText(IDC_NAME, QStringLiteral("new"));
        EXPECT_EQ(replacement.GetWindowText(), QStringLiteral("new"));

        // What the handler held before still answers, inert, until it returns.
        EXPECT_EQ(old->GetWidget(), nullptr);
        // The old wrapper ignores the write and reads empty, and the replacement keeps its own
        // text.
        old->SetWindowText(QStringLiteral("ignored"));
        EXPECT_EQ(old->GetWindowText(), QString());
        EXPECT_EQ(replacement.GetWindowText(), QStringLiteral("new"));
    });
}

TEST_F(ControlLookupTest, AControlMovedToAnotherWindowIsFoundThereOnly)
{
    CDialog other(IDD_PAGE_A);
    ASSERT_TRUE(other.Create());
    CStatic moved;
    ASSERT_TRUE(moved.Create(QStringLiteral("moved"), WS_VISIBLE, RECT{0, 0, 50, 10}, &m_Dialog, IDC_EXTRA));
    EXPECT_EQ(m_Dialog.GetDlgItem(IDC_EXTRA), &moved);
    EXPECT_EQ(other.GetDlgItem(IDC_EXTRA), nullptr);

    // Only the Qt parent changes, with no wrapper call, yet lookup and GetParent both follow the
    // widget's current parent.
    moved.GetWidget()->setParent(other.GetWidget());
    EXPECT_EQ(m_Dialog.GetDlgItem(IDC_EXTRA), nullptr);
    EXPECT_EQ(other.GetDlgItem(IDC_EXTRA), &moved);
    EXPECT_EQ(moved.GetParent(), &other);
    // The fixture tears down only m_Dialog, so this second dialog is destroyed here.
    other.DestroyWindow();
}

TEST_F(ControlLookupTest, AmongControlsThatShareAnIdTheFirstIsFoundUntilItGoes)
{
    // The template's two labels both carry the id of a static without one.
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_STATIC), QStringLiteral("&Name:"));
    CStatic later;
    // Made without an id, so it shares IDC_STATIC with the template's labels but comes after them.
    ASSERT_TRUE(later.Create(QStringLiteral("later"), WS_VISIBLE, RECT{0, 0, 50, 10}, &m_Dialog));
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_STATIC), QStringLiteral("&Name:"));

    // Deleting the widget found first exposes the next with the id, "C&ount:"; after that one goes
    // too, the later static is found.
    delete Found(m_Dialog, IDC_STATIC);
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_STATIC), QStringLiteral("C&ount:"));
    delete Found(m_Dialog, IDC_STATIC);
    EXPECT_EQ(m_Dialog.GetDlgItem(IDC_STATIC), &later);
}

TEST_F(ControlLookupTest, APageShownAgainFindsTheControlsOfItsNewWindow)
{
    CPropertySheet sheet(QStringLiteral("Ostrelan"));
    CCountingPage first(IDD_PAGE_A);
    CCountingPage second(IDD_PAGE_B);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    PromptScript sheetPrompt;
    // The script answers the sheet's modal run: the lambda works the sheet while it is up, and
    // returning IDCANCEL ends it.
    sheetPrompt.Then([&](ui::Prompt&) -> INT_PTR {
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            // Activating the page after it was removed gives it a new window; the edit found must
            // be a child of that new window, not of an old one.
            EXPECT_TRUE(sheet.SetActivePage(&second));
            QWidget* edit = Found(second, IDC_NAME);
            EXPECT_NE(edit, nullptr);
            EXPECT_EQ(edit ? edit->parentWidget() : nullptr, second.GetWidget());
            second.m_Value = 40 + round;
            second.UpdateData(FALSE);
            EXPECT_EQ(second.GetDlgItemText(IDC_NAME), QString::number(40 + round));

            sheet.RemovePage(&second);
            // Lets the removal complete before checking that the page no longer has a control with
            // the id.
            ProcessEvents();
            EXPECT_EQ(second.GetDlgItem(IDC_NAME), nullptr);
            sheet.AddPage(&second);
        }
        return IDCANCEL;
    });
    sheet.DoModal();
    // No scripted answer was left over, so the sheet was shown and the rounds ran.
    EXPECT_EQ(sheetPrompt.Unused(), 0u);
}

}  // namespace
