// The framework's number rules, its messages for values that fail them, and where the focus goes then.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <clocale>

using namespace uitest;

namespace
{

// The window tests run under a locale with a decimal comma, so that a number read or written by the locale's rules
// instead of the program's shows as a failure.
TEST(Locale, TheWindowTestsRunUnderADecimalComma)
{
    // The comma is checked only once the application exists, so starting the application is what
    // puts that locale in place.
    EnsureApplication();
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

struct ParseIntCase
{
    const char* Text;
    bool Valid;
    int Value;
};

TEST(ParseInt, AcceptsOneNumberBetweenBlanksOnly)
{
    // Blanks may surround the number and a sign may lead, but nothing else may follow; 2147483647
    // is the largest int and one more overflows and fails; a hex prefix is not read as a number.
    const ParseIntCase cases[] = {
        {"42", true, 42},        {"  -7 ", true, -7},  {"+5", true, 5},         {"0", true, 0},
        {"", false, 0},          {"abc", false, 0},    {"12abc", false, 0},     {"1 2", false, 0},
        {"2147483647", true, 2147483647},              {"2147483648", false, 0}, {"0x10", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases)
    {
        // The sentinel shows whether a failed parse wrote to the value.
        int value = -12345;
        EXPECT_EQ(ui::ParseInt(QString::fromLatin1(c.Text), value), c.Valid) << c.Text;
        if (c.Valid)
        {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
        else
        {
            EXPECT_EQ(value, -12345) << c.Text << ": a failed parse leaves the value";
        }
    }
}

struct ParseRealCase
{
    const char* Text;
    bool Valid;
    double Value;
};

TEST(ParseReal, AcceptsDecimalNumbersWithOptionalExponent)
{
    // Only '.' is accepted as the decimal point, so "0,5" fails under the comma locale; "inf",
    // "nan", an out-of-range exponent such as 1e999 and trailing text such as "1.5s" all fail.
    const ParseRealCase cases[] = {
        {"0.5", true, 0.5}, {" .5 ", true, 0.5}, {"-1.25", true, -1.25}, {"1e3", true, 1000.0}, {"7.", true, 7.0},
        {"", false, 0},     {"x", false, 0},     {"0,5", false, 0},      {"inf", false, 0},     {"nan", false, 0},
        {"1e999", false, 0}, {"1.5s", false, 0},
    };
    for (const auto& c : cases)
    {
        double value = -1;
        EXPECT_EQ(ui::ParseReal(QString::fromLatin1(c.Text), value), c.Valid) << c.Text;
        if (c.Valid)
        {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
}

TEST(FormatReal, ShowsAtMostFifteenSignificantDigits)
{
    // 0.1 + 0.2 is just above 0.3 as a double; fifteen significant digits round it back to "0.3",
    // while 1.005 keeps all its digits.
    EXPECT_EQ(ui::FormatReal(300 * 0.001), QStringLiteral("0.3"));
    EXPECT_EQ(ui::FormatReal(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(ui::FormatReal(1.005), QStringLiteral("1.005"));
    EXPECT_EQ(ui::FormatReal(60), QStringLiteral("60"));
    // Very small values come out in exponent form with a two-digit exponent.
    EXPECT_EQ(ui::FormatReal(1e-7), QStringLiteral("1e-07"));
}

class DataExchangeTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_Dialog.Create());
    }

    TestResources m_Resources;
    CNumbersDialog m_Dialog;
};

TEST_F(DataExchangeTest, LoadingWritesTheMembersInTheFrameworksForm)
{
    m_Dialog.m_Count = 17;
    m_Dialog.m_Seconds = 0.1 + 0.2;
    ASSERT_TRUE(m_Dialog.UpdateData(FALSE));
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_NAME), QStringLiteral("17"));
    // The program's '.' appears even though the locale uses a comma.
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_REAL), QStringLiteral("0.3"));
}

struct ValidationCase
{
    const char* Count;
    const char* Seconds;
    const char* Message;  // null: valid
    int FocusId;
};

TEST_F(DataExchangeTest, AFailedValueShowsTheFrameworksMessageAndFocusesItsControl)
{
    // IDC_NAME accepts integers 0 to 100 and IDC_REAL numbers 0.1 to 60, bounds included: "0",
    // "100", "0.1" and "60" pass, while "101", "-1", "0.05" and "60.5" fail with the range
    // message.
    const ValidationCase cases[] = {
        {"50", "2.5", nullptr, 0},
        {" 100 ", "60", nullptr, 0},
        {"0", "0.1", nullptr, 0},
        {"abc", "2.5", "Please enter an integer.", IDC_NAME},
        {"", "2.5", "Please enter an integer.", IDC_NAME},
        {"101", "2.5", "Please enter an integer between 0 and 100.", IDC_NAME},
        {"-1", "2.5", "Please enter an integer between 0 and 100.", IDC_NAME},
        {"5", "zero", "Please enter a number.", IDC_REAL},
        {"5", "0.05", "Please enter a number between 0.1 and 60.", IDC_REAL},
        {"5", "60.5", "Please enter a number between 0.1 and 60.", IDC_REAL},
    };
    // The focus checks need an active window; without one focusWidget has nothing to report.
    QApplication::setActiveWindow(m_Dialog.GetWidget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Dialog.GetWidget(), 1000));
    for (const auto& c : cases)
    {
        m_Dialog.SetDlgItemText(IDC_NAME, QString::fromLatin1(c.Count));
        m_Dialog.SetDlgItemText(IDC_REAL, QString::fromLatin1(c.Seconds));
        // Focus starts on OK, so finding it on the failed field afterwards shows that the failure
        // moved it there.
        m_Dialog.GetDlgItem(IDOK)->SetFocus();
        PromptScript prompts;
        // A message box is answered only when a failure is expected, so a passing pair that raised
        // one would show up as an unexpected prompt.
        if (c.Message)
            prompts.ThenReturn(IDOK);
        BOOL valid = m_Dialog.UpdateData(TRUE);
        EXPECT_EQ(valid != FALSE, c.Message == nullptr) << c.Count << " / " << c.Seconds;
        if (!c.Message)
        {
            EXPECT_TRUE(prompts.Prompts().empty());
            continue;
        }
        ASSERT_EQ(prompts.Prompts().size(), 1u);
        const auto& box = prompts.Prompts()[0];
        EXPECT_EQ(box.Text, QString::fromLatin1(c.Message));
        // The application's title as the test resources' version gives it, not the test program's file name.
        EXPECT_EQ(box.Caption, QStringLiteral("Test"));
        EXPECT_EQ(box.Type & MB_ICONMASK, MB_ICONEXCLAMATION);
        auto* edit = static_cast<QLineEdit*>(m_Dialog.GetDlgItem(c.FocusId)->GetWidget());
        EXPECT_EQ(QApplication::focusWidget(), edit) << c.Count << " / " << c.Seconds;
        // The failed field's whole text is selected, so typing replaces it.
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

TEST_F(DataExchangeTest, ValuesBeforeTheFailingOneAreStoredTheOthersKept)
{
    m_Dialog.m_Count = 1;
    m_Dialog.m_Seconds = 9;
    m_Dialog.SetDlgItemText(IDC_NAME, QStringLiteral("55"));
    m_Dialog.SetDlgItemText(IDC_REAL, QStringLiteral("none"));
    PromptScript prompts;
    prompts.ThenReturn(IDOK);
    // Fields are exchanged in order: the count's "55" is stored before the seconds fail, and
    // m_Seconds keeps 9.
    EXPECT_FALSE(m_Dialog.UpdateData(TRUE));
    EXPECT_EQ(m_Dialog.m_Count, 55);
    EXPECT_EQ(m_Dialog.m_Seconds, 9);
}

// A number the exchange put into an edit and the user left alone comes back exactly as shown, unchecked, even when the
// dialog would not let it be typed; once the text changes it is read and checked, and the shown text typed again is
// the shown value again. "Unchanged" is the same text, not a nearby number.
TEST_F(DataExchangeTest, AnEditTheUserLeftAloneGivesTheValueItShowed)
{
    PromptScript prompts;
    m_Dialog.m_Count = 250;
    m_Dialog.m_Seconds = 0.0;
    // Shows 250 and 0, both outside the ranges the dialog enforces on typed values.
    ASSERT_TRUE(m_Dialog.UpdateData(FALSE));
    m_Dialog.m_Count = 1;
    m_Dialog.m_Seconds = 9;
    // Both texts are as loaded, so saving returns 250 and 0.0 without a check and without a
    // message.
    EXPECT_TRUE(m_Dialog.UpdateData(TRUE));
    EXPECT_EQ(m_Dialog.m_Count, 250);
    EXPECT_EQ(m_Dialog.m_Seconds, 0.0);
    EXPECT_TRUE(prompts.Prompts().empty());

    // Each pair differs from the shown text in at least one field and is therefore checked:
    // "1e-300" and "0.0" are not the text "0" even though their values are zero or close to it;
    // "250 " differs by a blank, so the count is checked and fails first.
    const char* const edits[][2] = {{"250", "1e-300"}, {"250", "0.0"}, {"250 ", "0"}, {"100", "0.05"}};
    for (const auto& edit : edits)
    {
        m_Dialog.SetDlgItemText(IDC_NAME, QString::fromLatin1(edit[0]));
        m_Dialog.SetDlgItemText(IDC_REAL, QString::fromLatin1(edit[1]));
        prompts.ThenReturn(IDOK);
        EXPECT_FALSE(m_Dialog.UpdateData(TRUE)) << edit[0] << " / " << edit[1];
    }
    ASSERT_EQ(prompts.Prompts().size(), 4u);
    EXPECT_EQ(prompts.Prompts()[0].Text, QStringLiteral("Please enter a number between 0.1 and 60."));
    EXPECT_EQ(prompts.Prompts()[1].Text, QStringLiteral("Please enter a number between 0.1 and 60."));
    EXPECT_EQ(prompts.Prompts()[2].Text, QStringLiteral("Please enter an integer between 0 and 100."));
    EXPECT_EQ(prompts.Prompts()[3].Text, QStringLiteral("Please enter a number between 0.1 and 60."));

    // Typing exactly the shown texts again counts as unchanged, so they pass with no new prompt.
    m_Dialog.SetDlgItemText(IDC_NAME, QStringLiteral("250"));
    m_Dialog.SetDlgItemText(IDC_REAL, QStringLiteral("0"));
    EXPECT_TRUE(m_Dialog.UpdateData(TRUE));
    EXPECT_EQ(m_Dialog.m_Count, 250);
    EXPECT_EQ(m_Dialog.m_Seconds, 0.0);
    EXPECT_EQ(prompts.Prompts().size(), 4u);
}

TEST_F(DataExchangeTest, OkEndsTheDialogOnlyWhenItsDataPass)
{
    CNumbersDialog dialog;
    PromptScript prompts;
    // The first scripted answer is the dialog itself, with the running dialog in prompt.Window;
    // clicking OK with "500" fails and raises the box that the second answer takes, then "5"
    // passes and OK ends the dialog.
    prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
        auto* running = static_cast<CDialog*>(prompt.Window);
        running->SetDlgItemText(IDC_NAME, QStringLiteral("500"));
        static_cast<CButton*>(running->GetDlgItem(IDOK))->Click();  // refused: the message box below
        running->SetDlgItemText(IDC_NAME, QStringLiteral("5"));
        static_cast<CButton*>(running->GetDlgItem(IDOK))->Click();
        return IDCANCEL;  // ignored: the dialog has ended with OK
    });
    prompts.ThenReturn(IDOK);  // "Please enter an integer between 0 and 100."
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_Count, 5);
    ASSERT_EQ(prompts.Prompts().size(), 2u);
    EXPECT_EQ(prompts.Prompts()[0].Kind, ui::PromptKind::Dialog);
    EXPECT_EQ(prompts.Prompts()[0].Caption, QStringLiteral("Controls"));
    EXPECT_EQ(prompts.Prompts()[1].Text, QStringLiteral("Please enter an integer between 0 and 100."));
    // The window is gone once DoModal returns.
    EXPECT_EQ(dialog.GetWidget(), nullptr);
}

}  // namespace
