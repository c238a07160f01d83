// Which changes notify the window's message map: the user's always, the program's only where the framework's do.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

#include <functional>

using namespace uitest;

namespace
{

using Notifications = std::vector<std::pair<UINT, int>>;

// Each test gets a freshly created CRecordingDialog, so no recorded call carries over from one
// test to the next.
class NotificationTest : public UiTest
{
public:
    // The returned Qt widget is what QTest drives when a case plays the user; GetDlgItem's result
    // is dereferenced as it comes, so id must name an item of the dialog.
    QWidget* Widget(int id) { return m_Dialog.GetDlgItem(id)->GetWidget(); }
    template <class T>
    T* Control(int id)
    {
        // dynamic_cast gives null when the item is not a T, and the callers dereference the result
        // straight away.
        return dynamic_cast<T*>(m_Dialog.GetDlgItem(id));
    }

protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // An assertion in SetUp ends the test before its body runs, so no case acts on a dialog
        // that failed to create.
        ASSERT_TRUE(m_Dialog.Create());
        // Notifications raised while Create builds the controls are dropped here, so each case's
        // expected list holds only what its own action caused.
        m_Dialog.m_Notifications.clear();
    }

    // Declared before m_Dialog, so it is constructed before the dialog and destroyed after it.
    TestResources m_Resources;
    CRecordingDialog m_Dialog;
};

// One row of the table: Name becomes the test's name, Action changes the dialog, and Expected
// lists each (notification code, control id) pair in the order it must arrive.
struct NotificationCase
{
    const char* Name;
    std::function<void(NotificationTest&, CRecordingDialog&)> Action;
    Notifications Expected;
};

class NotificationCaseTest : public NotificationTest, public ::testing::WithParamInterface<NotificationCase>
{
};

// The whole recorded sequence is compared, so a missing notification, an extra one or a change of
// order each fails the case.
TEST_P(NotificationCaseTest, NotifiesAsTheFrameworkDoes)
{
    GetParam().Action(*this, m_Dialog);
    EXPECT_EQ(m_Dialog.m_Notifications, GetParam().Expected);
}

// Among the program's changes, only a single-line edit's new text and a list view's item state
// notify; every change made as the user makes it notifies.
const NotificationCase Cases[] = {
    // Changes made by the program.
    {"ProgramTextOfSingleLineEdit",
     [](auto&, auto& d) { d.SetDlgItemText(IDC_NAME, QStringLiteral("abc")); },
     {{EN_CHANGE, IDC_NAME}}},
    {"ProgramSameTextTwice",
     [](auto&, auto& d) {
         d.SetDlgItemText(IDC_NAME, QStringLiteral("abc"));
         // The second call sets the text already shown, and one EN_CHANGE is expected, so text
         // that does not change must not notify again.
         d.SetDlgItemText(IDC_NAME, QStringLiteral("abc"));
     },
     {{EN_CHANGE, IDC_NAME}}},
    {"ProgramTextOfMultiLineEdit", [](auto&, auto& d) { d.SetDlgItemText(IDC_NOTES, QStringLiteral("x\r\ny")); }, {}},
    {"ProgramCheck", [](auto&, auto& d) { d.CheckDlgButton(IDC_CHECK, BST_CHECKED); }, {}},
    {"ProgramComboSelection", [](auto& t, auto&) { t.template Control<CComboBox>(IDC_COMBO)->SetCurSel(1); }, {}},
    {"ProgramListSelection",
     [](auto& t, auto&) {
         // Adding strings, selecting one and then deleting the selected row are all made by the
         // program, and none of them notifies.
         auto* list = t.template Control<CListBox>(IDC_LIST);
         list->AddString(QStringLiteral("one"));
         list->AddString(QStringLiteral("two"));
         list->SetCurSel(1);
         list->DeleteString(1);
     },
     {}},
    {"ProgramSliderPosition",
     [](auto& t, auto&) {
         auto* slider = t.template Control<CSliderCtrl>(IDC_SLIDER);
         // The range is set first so that position 7 falls inside 1..10 and is kept; neither call
         // notifies.
         slider->SetRange(1, 10);
         slider->SetPos(7);
     },
     {}},
    {"ProgramListViewSelection",
     [](auto& t, auto&) {
         auto* report = t.template Control<CListCtrl>(IDC_REPORT);
         report->InsertColumn(0, QStringLiteral("Gesture"));
         report->InsertItem(0, QStringLiteral("a"));
         report->InsertItem(1, QStringLiteral("b"));
         // Only row 1 is selected, and no row was selected before, so exactly one LVN_ITEMCHANGED
         // is expected.
         report->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
     },
     {{LVN_ITEMCHANGED, IDC_REPORT}}},
    // Changes made by the user.
    {"UserTypesInSingleLineEdit",
     [](auto& t, auto&) { QTest::keyClicks(t.Widget(IDC_NAME), QStringLiteral("hi")); },
     {{EN_CHANGE, IDC_NAME}, {EN_CHANGE, IDC_NAME}}},
    {"UserTypesInMultiLineEdit",
     [](auto& t, auto&) { QTest::keyClicks(t.Widget(IDC_NOTES), QStringLiteral("z")); },
     {{EN_CHANGE, IDC_NOTES}}},
    {"UserClicksCheckBox", [](auto& t, auto&) { t.template Control<CButton>(IDC_CHECK)->Click(); },
     {{BN_CLICKED, IDC_CHECK}}},
    {"UserClicksButton",
     [](auto& t, auto&) { QTest::mouseClick(t.Widget(IDC_PUSH), Qt::LeftButton); },
     {{BN_CLICKED, IDC_PUSH}}},
    {"UserChoosesInCombo",
     [](auto& t, auto&) {
         // The program's SetCurSel(0) is silent; the Down key then moves to index 1, and only that
         // user step sends CBN_SELCHANGE.
         t.template Control<CComboBox>(IDC_COMBO)->SetCurSel(0);
         QTest::keyClick(t.Widget(IDC_COMBO), Qt::Key_Down);
     },
     {{CBN_SELCHANGE, IDC_COMBO}}},
    {"UserClicksListItem",
     [](auto& t, auto&) {
         auto* list = t.template Control<CListBox>(IDC_LIST);
         list->AddString(QStringLiteral("one"));
         list->AddString(QStringLiteral("two"));
         // The static_cast relies on the list box's widget being a QListWidget.
         auto* widget = static_cast<QListWidget*>(t.Widget(IDC_LIST));
         // The click goes to the viewport, which receives the item view's mouse events, at the
         // centre of row 1's rectangle.
         QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(1)).center());
     },
     {{LBN_SELCHANGE, IDC_LIST}}},
    {"UserMovesSlider",
     [](auto& t, auto&) { QTest::keyClick(t.Widget(IDC_SLIDER), Qt::Key_Right); },
     {{WM_HSCROLL, 0}}},
};

// Each case is named after its Name field, so Names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(Changes, NotificationCaseTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NotificationTest, CheckBoxClickTogglesBeforeItNotifies)
{
    auto* check = Control<CButton>(IDC_CHECK);
    check->Click();
    // Read back right after Click, the box is already checked.
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    // The program's SetCheck is read back through the dialog's IsDlgButtonChecked.
    check->SetCheck(BST_UNCHECKED);
    EXPECT_EQ(m_Dialog.IsDlgButtonChecked(IDC_CHECK), UINT(BST_UNCHECKED));
}

TEST_F(NotificationTest, ListViewReportsTheOldAndTheNewSelection)
{
    auto* report = Control<CListCtrl>(IDC_REPORT);
    report->InsertColumn(0, QStringLiteral("Gesture"));
    report->InsertColumn(1, QStringLiteral("Actions"));
    EXPECT_EQ(report->GetHeaderCtrl().GetItemCount(), 2);
    for (int i = 0; i < 3; ++i)
        report->InsertItem(i, QStringLiteral("row %1").arg(i));
    report->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Selecting row 2 while row 0 is selected yields three changes in order: row 0 selected, row 0
    // deselected, then row 2 selected.
    report->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    // An assertion rather than an expectation, so the indexing below never reads past the end.
    ASSERT_EQ(m_Dialog.m_ListChanges.size(), 3u);
    EXPECT_EQ(m_Dialog.m_ListChanges[0].iItem, 0);
    EXPECT_TRUE(m_Dialog.m_ListChanges[0].uNewState & LVIS_SELECTED);
    EXPECT_EQ(m_Dialog.m_ListChanges[1].iItem, 0);
    EXPECT_FALSE(m_Dialog.m_ListChanges[1].uNewState & LVIS_SELECTED);
    EXPECT_EQ(m_Dialog.m_ListChanges[2].iItem, 2);
    EXPECT_TRUE(m_Dialog.m_ListChanges[2].uNewState & LVIS_SELECTED);
    EXPECT_EQ(report->GetSelectedItem(), 2);

    // Emptying the list is not a selection change.
    m_Dialog.m_ListChanges.clear();
    // Row 2 was selected, yet removing every row records no item change.
    report->DeleteAllItems();
    EXPECT_TRUE(m_Dialog.m_ListChanges.empty());
}

// A report view filled before its columns are added keeps what it was given.
TEST_F(NotificationTest, ListViewWithoutColumnsKeepsItsRowsTextAndData)
{
    auto* report = Control<CListCtrl>(IDC_REPORT);
    // No column has been inserted yet, and the row is still added at index 0.
    ASSERT_EQ(report->InsertItem(0, QStringLiteral("first")), 0);
    EXPECT_TRUE(report->SetItemData(0, 42));
    EXPECT_EQ(report->GetItemText(0, 0), QStringLiteral("first"));
    EXPECT_EQ(report->GetItemData(0), DWORD_PTR(42));
}

TEST_F(NotificationTest, UpDownAsksItsOwnerThenMovesWithinItsRangeAndWritesItsBuddy)
{
    auto* spin = Control<CSpinButtonCtrl>(IDC_COUNT_SPIN);
    ASSERT_EQ(spin->GetBuddy(), m_Dialog.GetDlgItem(IDC_COUNT));
    // The range is set before the position so that 2 lies inside 0..3.
    spin->SetRange32(0, 3);
    spin->SetPos32(2);
    // Setting the position writes it into the buddy edit as text.
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_COUNT), QStringLiteral("2"));
    m_Dialog.m_Notifications.clear();

    // The up arrow is found among the spin widget's children by its object name.
    auto* up = Widget(IDC_COUNT_SPIN)->findChild<QAbstractButton*>(QStringLiteral("up"));
    up->click();
    up->click();  // at the top already: stays
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_COUNT), QStringLiteral("3"));
    ASSERT_EQ(m_Dialog.m_UpDowns.size(), 2u);
    EXPECT_EQ(m_Dialog.m_UpDowns[0].iPos, 2);
    EXPECT_EQ(m_Dialog.m_UpDowns[0].iDelta, 1);
    EXPECT_EQ(m_Dialog.m_UpDowns[1].iPos, 3);
    // The first click asks the owner at position 2 with delta 1 and moves to 3. The second asks at
    // 3, but the range keeps the position at 3. The text therefore changes once, and one EN_CHANGE
    // results.
    EXPECT_EQ(m_Dialog.m_Notifications, (Notifications{{EN_CHANGE, IDC_COUNT}}));

    // The buddy's typed number is the position; the arrow keys in the buddy are arrow clicks.
    m_Dialog.SetDlgItemText(IDC_COUNT, QStringLiteral("1"));
    // The position is read from the text "1", and Down steps it by -1 to 0.
    QTest::keyClick(Widget(IDC_COUNT), Qt::Key_Down);
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_COUNT), QStringLiteral("0"));

    // An owner that refuses the step keeps everything as it was.
    m_Dialog.m_RefuseUpDown = 1;
    // With m_RefuseUpDown set, the dialog's handler refuses, so neither the buddy text nor
    // GetPos32 moves from 0.
    up->click();
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_COUNT), QStringLiteral("0"));
    EXPECT_EQ(spin->GetPos32(), 0);
}

TEST_F(NotificationTest, LinkShowsItsTextAsWrittenAndReportsWhichLinkWasClicked)
{
    auto* label = static_cast<QLabel*>(Widget(IDC_LINK));
    // The literal <b> in the text is escaped to show as written, while the <a> parts stay links;
    // GetDlgItemText returns the text as it was given.
    EXPECT_TRUE(label->text().contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_EQ(m_Dialog.GetDlgItemText(IDC_LINK), QStringLiteral("Read <a>this</a> or <a>that</a> <b>"));
    // The signal is emitted directly instead of clicking, and the dialog records 1 for the link
    // activated as "1".
    emit label->linkActivated(QStringLiteral("1"));
    EXPECT_EQ(m_Dialog.m_Links, std::vector<int>{1});
}

TEST_F(NotificationTest, ComboBoxListsSortWithoutRegardToCaseAndSelectByPrefix)
{
    auto* sorted = Control<CComboBox>(IDC_SORTED);
    for (const char* text : {"delta", "Alpha", "charlie", "Bravo"})
        sorted->AddString(QString::fromLatin1(text));
    QStringList order;
    for (int i = 0; i < sorted->GetCount(); ++i)
        order << sorted->GetLBText(i);
    // The order ignores case: a case-sensitive sort would put "Alpha" and "Bravo" ahead of
    // "charlie" and "delta" in any case, so the check rests on "charlie" before "delta" and on how
    // the capitals interleave.
    EXPECT_EQ(order, (QStringList{"Alpha", "Bravo", "charlie", "delta"}));

    auto* combo = Control<CComboBox>(IDC_COMBO);
    // A combo box with nothing chosen reports CB_ERR.
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    // A start of -1 searches from the top; "be" matches "Beta" by prefix despite the capital B, at
    // index 1.
    EXPECT_EQ(combo->SelectString(-1, QStringLiteral("be")), 1);
    EXPECT_EQ(combo->GetWindowText(), QStringLiteral("Beta"));
    EXPECT_EQ(combo->SelectString(-1, QStringLiteral("zeta")), CB_ERR);
    // A failed SelectString leaves the earlier selection in place.
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->SetCurSel(7), CB_ERR);
    // An index past the end is refused with CB_ERR and clears the selection to -1.
    EXPECT_EQ(combo->GetCurSel(), -1);
    // None of the program's calls above sends a notification.
    EXPECT_TRUE(m_Dialog.m_Notifications.empty());
}

TEST_F(NotificationTest, ClosingTheListNotifiesAfterTheChoiceIsIn)
{
    struct CloseUpDialog : CRecordingDialog
    {
        std::vector<int> m_SelectionAtCloseUp;
        // Reads the selection inside the close-up handler, so it records what is selected at the
        // moment CBN_CLOSEUP arrives.
        void OnCloseUp() { m_SelectionAtCloseUp.push_back(static_cast<CComboBox*>(GetDlgItem(IDC_COMBO))->GetCurSel()); }
        const MessageMap* GetMessageMap() const override
        {
            // Built once as a function-local static and chained to the base map, so the base
            // dialog's recording handlers still run beside OnCloseUp.
            static const MessageMap map(CRecordingDialog::GetMessageMap(),
                                        {msg::CbnCloseUp(IDC_COMBO, &CloseUpDialog::OnCloseUp)});
            return &map;
        }
    } dialog;
    ASSERT_TRUE(dialog.Create());
    auto* combo = static_cast<QComboBox*>(dialog.GetDlgItem(IDC_COMBO)->GetWidget());
    combo->showPopup();
    QWidget* popup = combo->view();
    // The popup view's current index moves to row 2 without touching the combo's selection.
    combo->view()->setCurrentIndex(combo->model()->index(2, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    // Lets the popup close and the queued notifications reach the dialog before the record is
    // read.
    ProcessEvents(50);
    ASSERT_EQ(dialog.m_SelectionAtCloseUp.size(), 1u);
    // A value of 2 shows the Return choice was committed before the close-up notification was
    // sent.
    EXPECT_EQ(dialog.m_SelectionAtCloseUp[0], 2);
}

}  // namespace
