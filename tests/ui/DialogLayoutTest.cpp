// Dialogs laid out from their templates: places in dialog units of the real font, tab order as in the template,
// mnemonics, keys offered to the windows before the focused control, and Alt keys that match no mnemonic.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/DialogBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace uitest;

namespace
{

class DialogLayoutTest : public UiTest
{
protected:
    TestResources m_Resources;
};

TEST_F(DialogLayoutTest, ControlsSitWhereTheTemplatePutsThemInTheFontsUnits)
{
    CRecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const DialogTemplate* dialogTemplate = ui::FindDialogTemplate(IDD_CONTROLS);
    // DialogUnits measures the template's own font; X and Y turn dialog units into pixels, and the
    // lower bounds make sure a real font was measured before places are compared.
    ui::DialogUnits units(ui::DialogFont(*dialogTemplate));
    ASSERT_GT(units.BaseX(), 3);
    ASSERT_GT(units.BaseY(), 8);

    QWidget* root = dialog.GetWidget();
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Controls"));
    EXPECT_EQ(root->size(), QSize(units.X(260), units.Y(200)));
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWidget()->geometry(),
              QRect(units.X(50), units.Y(7), units.X(60), units.Y(12)));

    // The right-aligned up-down takes its buddy's right end and height; the buddy gives up that width.
    QRect buddy = dialog.GetDlgItem(IDC_COUNT)->GetWidget()->geometry();
    QRect spin = dialog.GetDlgItem(IDC_COUNT_SPIN)->GetWidget()->geometry();
    // QRect::right is inclusive, so a control at x 200 and 40 units wide ends one pixel before
    // units.X(200) + units.X(40).
    EXPECT_EQ(spin.right(), units.X(200) + units.X(40) - 1);
    EXPECT_EQ(spin.height(), buddy.height());
    EXPECT_EQ(buddy.right() + 1, spin.left());
    SaveSnapshot(root, QStringLiteral("ui-controls-dialog"));
}

TEST_F(DialogLayoutTest, TabOrderIsTemplateOrderAndStaticsShowTheirMnemonics)
{
    CRecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    std::vector<int> order;
    QWidget* first = dialog.GetDlgItem(IDC_NAME)->GetWidget();
    QWidget* w = first;
    do
    {
        // Walks the focus chain from the name edit, keeping direct children of the dialog that
        // take Tab focus and have no permanent wrapper; the cap of 40 ends the walk even if the
        // chain never returns to the start.
        if (CWnd* window = CWnd::FromHandlePermanent(w); !window && w->parentWidget() == dialog.GetWidget() &&
                                                          (w->focusPolicy() & Qt::TabFocus))
            order.push_back(ui::GetControlId(w));
        w = w->nextInFocusChain();
    } while (w != first && order.size() < 40);
    const std::vector<int> expected = {IDC_NAME,  IDC_REAL, IDC_NOTES, IDC_CHECK, IDC_COMBO,  IDC_LIST, IDC_SLIDER,
                                       IDC_REPORT, IDC_COUNT, IDC_LINK, IDC_PUSH, IDC_SORTED, IDOK,     IDCANCEL};
    EXPECT_EQ(order, expected);

    // The dialog's first child is the "&Name:" label, and its buddy is the edit after it, which is
    // how its mnemonic reaches that edit.
    auto* label = qobject_cast<QLabel*>(dialog.GetChildWindows().front()->GetWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), first);
    EXPECT_EQ(dialog.GetChildWindows().front()->GetWindowText(), QStringLiteral("&Name:"));
}

TEST_F(DialogLayoutTest, MnemonicOfAStaticFocusesTheControlAfterIt)
{
    CRecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* root = dialog.GetWidget();
    QApplication::setActiveWindow(root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(root, 1000));
    dialog.GetDlgItem(IDC_PUSH)->SetFocus();
    // Alt+O matches "C&ount:" and focuses the control after that label, IDC_COUNT; Alt+N likewise
    // reaches IDC_NAME.
    QTest::keyClick(root, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_COUNT)->GetWidget());
    QTest::keyClick(root, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_NAME)->GetWidget());
}

class KeyWatchingDialog : public CRecordingDialog
{
public:
    std::vector<std::pair<WPARAM, bool>> m_Keys;  // key, Ctrl down

    // Records only key-down messages, with whether Ctrl is down (GetKeyState is negative then);
    // Ctrl+A on a focused edit selects its whole text and returns TRUE, so the edit never gets the
    // key.
    BOOL PreTranslateMessage(MSG* message) override
    {
        if (message->message != WM_KEYDOWN)
            return FALSE;
        bool control = GetKeyState(VK_CONTROL) < 0;
        m_Keys.emplace_back(message->wParam, control);
        if (message->wParam == 'A' && control)
        {
            if (auto* edit = dynamic_cast<CEdit*>(GetFocus()))
            {
                edit->SetSel(0, -1);
                return TRUE;
            }
        }
        return FALSE;
    }
};

TEST_F(DialogLayoutTest, KeysPassTheWindowsBeforeTheFocusedControl)
{
    KeyWatchingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QApplication::setActiveWindow(dialog.GetWidget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWidget(), 1000));
    auto* edit = static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NAME)->GetWidget());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    edit->setCursorPosition(1);

    // Had the edit received Ctrl+A itself, its text or selection could differ; the list shows Ctrl
    // arriving as its own key-down before A, and the typed letters arriving as 'A' and 'B'.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    const std::vector<std::pair<WPARAM, bool>> expected = {{'A', false}, {'B', false}, {VK_CONTROL, true},
                                                                 {'A', true}};
    EXPECT_EQ(dialog.m_Keys, expected);
}

// A key on a focused edit of the dialog, where "ab" stands before the key.
struct AltKeyCase
{
    const char* Case;
    int Field;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Text;      // what the key types
    int Focused;           // the control with the focus afterwards
    const char* Expected;  // the field's text afterwards
};

void PrintTo(const AltKeyCase& c, std::ostream* out)
{
    *out << c.Case;
}

class AltKeyTest : public DialogLayoutTest, public ::testing::WithParamInterface<AltKeyCase>
{
};

TEST_P(AltKeyTest, AnAltKeyThatNoEnabledMnemonicTakesChangesNothing)
{
    const AltKeyCase& c = GetParam();
    CRecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QApplication::setActiveWindow(dialog.GetWidget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWidget(), 1000));
    // "&Check" is disabled: its mnemonic matches nothing.
    dialog.GetDlgItem(IDC_CHECK)->EnableWindow(FALSE);
    CWnd* field = dialog.GetDlgItem(c.Field);
    // With "ab" in the field and the cursor moved to its end, any character the key types is
    // appended, as in "abq".
    field->SetWindowText(QStringLiteral("ab"));
    field->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    // Drops the notifications caused by setting the text, so only the key's effects count.
    dialog.m_Notifications.clear();

    // The focus widget is looked up again for the release because a matching mnemonic may already
    // have moved the focus.
    for (QTest::KeyAction action : {QTest::Press, QTest::Release})
        QTest::sendKeyEvent(action, QApplication::focusWidget(), c.Key, QString::fromUtf8(c.Text), c.Modifiers);
    EXPECT_EQ(field->GetWindowText(), QString::fromUtf8(c.Expected));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(ui::GetControlId(QApplication::focusWidget()), c.Focused);
    // A field whose text is unchanged must not have reported a change.
    if (field->GetWindowText() == QStringLiteral("ab"))
    {
        EXPECT_TRUE(dialog.m_Notifications.empty()) << "the unchanged field sent a change";
    }
}

// Alt with no enabled mnemonic leaves text and focus alone whatever the edit kind; Alt+O from
// IDC_NOTES matches "C&ount:" and moves the focus to IDC_COUNT; without Alt the character is
// typed.
const AltKeyCase AltKeyCases[] = {
    {"SingleLineEdit", IDC_NAME, Qt::Key_Q, Qt::AltModifier, "q", IDC_NAME, "ab"},
    {"NumberEdit", IDC_COUNT, Qt::Key_5, Qt::AltModifier, "5", IDC_COUNT, "ab"},
    {"MultiLineEdit", IDC_NOTES, Qt::Key_Q, Qt::AltModifier, "q", IDC_NOTES, "ab"},
    {"AltShift", IDC_NAME, Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier, "Q", IDC_NAME, "ab"},
    {"DisabledControlsMnemonic", IDC_NAME, Qt::Key_C, Qt::AltModifier, "c", IDC_NAME, "ab"},
    {"MatchingMnemonic", IDC_NOTES, Qt::Key_O, Qt::AltModifier, "o", IDC_COUNT, "ab"},
    {"WithoutAlt", IDC_NAME, Qt::Key_Q, Qt::NoModifier, "q", IDC_NAME, "abq"},
    {"MultiLineWithoutAlt", IDC_NOTES, Qt::Key_Q, Qt::ShiftModifier, "Q", IDC_NOTES, "abQ"},
    // AltGr, as X reports it for the layouts that type "@" with it: not Alt.
    {"AltGrCharacter", IDC_NAME, Qt::Key_At, Qt::GroupSwitchModifier, "@", IDC_NAME, "ab@"},
};

INSTANTIATE_TEST_SUITE_P(Keys, AltKeyTest, ::testing::ValuesIn(AltKeyCases),
                         [](const auto& info) { return std::string(info.param.Case); });

}  // namespace
