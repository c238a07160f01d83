// Edits as the pages use them: Enter in a multi-line edit presses the default button unless the edit wants it,
// and the program's selection and replacement of text.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <ostream>

using namespace uitest;

namespace
{

constexpr int IDD_EDITS = 9401;
constexpr int IDC_LINE = 2201;
constexpr int IDC_ACTION = 2202;       // multi-line, Enter is the dialog's
constexpr int IDC_WANTS_RETURN = 2203;  // multi-line with ES_WANTRETURN

const DialogItem EditItems[] = {
    {.Id = IDC_LINE, .Kind = ControlKind::Edit, .X = 7, .Y = 7, .Cx = 100, .Cy = 12, .Style = ES_AUTOHSCROLL},
    {.Id = IDC_ACTION, .Kind = ControlKind::Edit, .X = 7, .Y = 24, .Cx = 150, .Cy = 30,
     .Style = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER},
    {.Id = IDC_WANTS_RETURN, .Kind = ControlKind::Edit, .X = 7, .Y = 60, .Cx = 150, .Cy = 30,
     .Style = ES_MULTILINE | ES_WANTRETURN | WS_BORDER},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "OK", .X = 50, .Y = 100, .Cx = 50, .Cy = 14},
    {.Id = IDCANCEL, .Kind = ControlKind::PushButton, .Text = "Cancel", .X = 104, .Y = 100, .Cx = 50, .Cy = 14},
};
const DialogTemplate Dialogs[] = {{.Id = IDD_EDITS, .Caption = "Edits", .Cx = 170, .Cy = 120, .Items = EditItems}};
const ResourceTable Resources{Dialogs, {}, {}, {}};

// Counts OK presses and records the EN_CHANGE notifications of IDC_LINE and IDC_ACTION in the
// order they arrive, so tests can check both the Enter routing and how often a change notifies.
class EditsDialog : public CDialog
{
public:
    EditsDialog() : CDialog(IDD_EDITS) {}

    int m_OkPressed = 0;
    std::vector<int> m_Changes;

    // Only counts, and does not close the dialog, so keys typed after an Enter that pressed OK
    // still reach the edit.
    void OnOK() override { ++m_OkPressed; }

private:
    void OnLineChange() { m_Changes.push_back(IDC_LINE); }
    void OnActionChange() { m_Changes.push_back(IDC_ACTION); }

protected:
    const MessageMap* GetMessageMap() const override
    {
        // The map chains to CDialog's map, so the base handling stays in place. Being static, it
        // is built once and shared by every EditsDialog.
        static const MessageMap map(CDialog::GetMessageMap(), {msg::EnChange(IDC_LINE, &EditsDialog::OnLineChange),
                                                               msg::EnChange(IDC_ACTION, &EditsDialog::OnActionChange)});
        return &map;
    }
};

class EditTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&Resources);
        ASSERT_TRUE(m_Dialog.Create());
        // QTest key clicks reach the dialog's widgets only once its window is active. SetUp waits
        // up to 1000 ms for that and fails the test otherwise.
        QApplication::setActiveWindow(m_Dialog.GetWidget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Dialog.GetWidget(), 1000));
    }
    void TearDown() override
    {
        m_Dialog.DestroyWindow();
        ui::SetResourceTable(m_Previous);
    }

    // The id has to name an edit: the result of the cast is dereferenced without a check.
    CEdit& Edit(int id) { return *dynamic_cast<CEdit*>(m_Dialog.GetDlgItem(id)); }
    QWidget* Widget(int id) { return m_Dialog.GetDlgItem(id)->GetWidget(); }

    EditsDialog m_Dialog;
    const ResourceTable* m_Previous = nullptr;
};

// One Enter case: the edit to type in, the modifiers held on Return, the expected text and the
// expected number of OK presses.
struct EnterCase
{
    const char* Name;
    int Id;
    Qt::KeyboardModifiers Modifiers;
    const char* Text;  // the edit's text after "ab", the key, then "c"
    int OkPressed;
};

// Gives googletest the case's name to print instead of the struct's raw bytes.
void PrintTo(const EnterCase& c, std::ostream* out)
{
    *out << c.Name;
}

class EnterKeyTest : public EditTest, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(EnterKeyTest, GoesToTheDefaultButtonUnlessTheEditWantsIt)
{
    const EnterCase& c = GetParam();
    QWidget* edit = Widget(c.Id);
    edit->setFocus();
    // The sequence is "ab", then Return, then "c". If Return goes to the dialog, the text is "abc"
    // and OK is pressed once; if the edit takes it, the line break is stored as "\r\n" and OK is
    // not pressed.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return, c.Modifiers);
    QTest::keyClicks(edit, QStringLiteral("c"));
    EXPECT_EQ(m_Dialog.GetDlgItemText(c.Id), QString::fromLatin1(c.Text));
    EXPECT_EQ(m_Dialog.m_OkPressed, c.OkPressed);
}

// Holding Ctrl makes Return insert a line break even in a multi-line edit without ES_WANTRETURN,
// and then OK is not pressed.
const EnterCase EnterCases[] = {
    {"MultiLineWithoutWantReturn", IDC_ACTION, Qt::NoModifier, "abc", 1},
    {"MultiLineWithoutWantReturnCtrl", IDC_ACTION, Qt::ControlModifier, "ab\r\nc", 0},
    {"MultiLineWantsReturn", IDC_WANTS_RETURN, Qt::NoModifier, "ab\r\nc", 0},
    {"SingleLine", IDC_LINE, Qt::NoModifier, "abc", 1},
};

// Each instance is named by its case's Name, for example SingleLine, instead of by an index.
INSTANTIATE_TEST_SUITE_P(Enter, EnterKeyTest, ::testing::ValuesIn(EnterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditTest, KeypadEnterCountsAsEnter)
{
    QWidget* edit = Widget(IDC_ACTION);
    edit->setFocus();
    // Keypad Enter in the empty multi-line edit presses OK once and leaves the text empty, the
    // same as Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_ACTION), QString());
    EXPECT_EQ(m_Dialog.m_OkPressed, 1);
}

struct SelectionCase
{
    const char* Name;
    int Id;
    const char* Text;
    int Start;
    int End;
    const char* Replacement;
    int SelectedStart;  // GetSel after SetSel
    int SelectedEnd;
    const char* After;  // the text after ReplaceSel
    int Caret;          // GetSel after ReplaceSel: an empty selection at the end of the new text
};

void PrintTo(const SelectionCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SelectionTest : public EditTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(SelectionTest, SelectsAndReplaces)
{
    const SelectionCase& c = GetParam();
    CEdit& edit = Edit(c.Id);
    edit.SetWindowText(QString::fromLatin1(c.Text));
    // The notification from SetWindowText is discarded, so that only ReplaceSel's notifications
    // are counted below.
    m_Dialog.m_Changes.clear();
    edit.SetSel(c.Start, c.End);
    // -5 is not a valid position, so a GetSel that left its outputs untouched would fail the
    // checks.
    int start = -5;
    int end = -5;
    edit.GetSel(start, end);
    EXPECT_EQ(start, c.SelectedStart);
    EXPECT_EQ(end, c.SelectedEnd);

    edit.ReplaceSel(QString::fromLatin1(c.Replacement));
    EXPECT_EQ(edit.GetWindowText(), QString::fromLatin1(c.After));
    edit.GetSel(start, end);
    EXPECT_EQ(start, c.Caret);
    EXPECT_EQ(end, c.Caret);
    EXPECT_EQ(m_Dialog.m_Changes, std::vector<int>{c.Id}) << "a replacement notifies once";
}

// End -1 selects to the end of the text ("abcdef" gives 0,6), and an end of 99 is clamped to 3. A
// line break counts as one position: "one\r\ntwo" reports an end of 7, not 8, and inserting
// "1\r\n2" at 1 leaves the caret at 1+3=4. The caret lands after the inserted text, so 3+7=10 for
// "[Enter]".
const SelectionCase SelectionCases[] = {
    {"SingleLineMiddle", IDC_LINE, "abcdef", 1, 3, "XY", 1, 3, "aXYdef", 3},
    {"SingleLineAll", IDC_LINE, "abcdef", 0, -1, "Z", 0, 6, "Z", 1},
    {"SingleLineEndPastTheText", IDC_LINE, "abc", 1, 99, "", 1, 3, "a", 1},
    {"SingleLineCaretOnly", IDC_LINE, "abc", 3, 3, "[Enter]", 3, 3, "abc[Enter]", 10},
    {"MultiLineMiddle", IDC_ACTION, "[A] [B]", 4, 7, "[C]", 4, 7, "[A] [C]", 7},
    {"MultiLineAll", IDC_ACTION, "one\r\ntwo", 0, -1, "x", 0, 7, "x", 1},
    {"MultiLineInsertsLineEnds", IDC_ACTION, "ab", 1, 1, "1\r\n2", 1, 1, "a1\r\n2b", 4},
};

INSTANTIATE_TEST_SUITE_P(Selection, SelectionTest, ::testing::ValuesIn(SelectionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditTest, ANegativeStartRemovesTheSelectionAndKeepsTheText)
{
    for (int id : {IDC_LINE, IDC_ACTION})
    {
        CEdit& edit = Edit(id);
        edit.SetWindowText(QStringLiteral("keep"));
        // Everything is selected first, so the check shows that SetSel(-1, 0) removes the
        // selection. The insertion at the caret then turns the four characters of "keep" into 5.
        edit.SetSel(0, -1);
        edit.SetSel(-1, 0);
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        EXPECT_EQ(start, end) << id;
        edit.ReplaceSel(QStringLiteral("+"));
        EXPECT_EQ(edit.GetWindowText().size(), 5) << id << ": inserted at the caret, nothing replaced";
    }
}

}  // namespace
