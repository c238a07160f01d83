// Drop-down lists filled by the program keep the selection the user made, or none: a list nobody chose from stays
// unselected however it is filled, also when it is filled as it drops down.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <functional>

#include <ostream>

using namespace uitest;

namespace
{

class ComboBoxTest : public UiTest
{
protected:
    // Creates the dialog and finds both lists, then empties m_Combo of whatever items it was
    // created with and drops any notifications recorded so far, so each test sees only what its
    // own steps cause.
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_Dialog.Create());
        // dynamic_cast gives null for a control of another class, so the ASSERT_NE below stops the
        // test instead of letting a later call crash.
        m_Combo = dynamic_cast<CComboBox*>(m_Dialog.GetDlgItem(IDC_COMBO));
        m_Sorted = dynamic_cast<CComboBox*>(m_Dialog.GetDlgItem(IDC_SORTED));
        ASSERT_NE(m_Combo, nullptr);
        ASSERT_NE(m_Sorted, nullptr);
        m_Combo->ResetContent();
        m_Dialog.m_Notifications.clear();
    }

    TestResources m_Resources;
    CRecordingDialog m_Dialog;
    CComboBox* m_Combo = nullptr;
    CComboBox* m_Sorted = nullptr;
};

// One fill case: an optional starting selection over two items, the fill itself, and the selection
// and window text expected afterwards.
struct FillCase
{
    const char* Name;
    int SelectFirst;  // -1: nothing selected before the fill; else the index selected after the first two items
    std::function<void(CComboBox&)> Fill;
    int Selected;          // GetCurSel after the fill
    const char* Text;      // the window text after the fill
};

// Lets gtest name a failing case instead of printing its bytes.
void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ComboFillTest : public ComboBoxTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(ComboFillTest, LeavesTheSelectionAsItWas)
{
    const FillCase& c = GetParam();
    // With SelectFirst at -1 the fill runs on the list that SetUp emptied; otherwise "Alpha" and
    // "Beta" are added and one of them selected, so the fill acts on a list with a known
    // selection.
    if (c.SelectFirst >= 0)
    {
        m_Combo->AddString(QStringLiteral("Alpha"));
        m_Combo->AddString(QStringLiteral("Beta"));
        m_Combo->SetCurSel(c.SelectFirst);
    }
    c.Fill(*m_Combo);
    EXPECT_EQ(m_Combo->GetCurSel(), c.Selected);
    EXPECT_EQ(m_Combo->GetWindowText(), QString::fromLatin1(c.Text));
    // SetCurSel and the fill are both calls by the program, so the recorded notifications must
    // stay empty.
    EXPECT_TRUE(m_Dialog.m_Notifications.empty()) << "filling by the program does not notify";
}

// The selection follows its item: in "InsertBeforeTheSelection" "Beta" starts at index 1 and
// inserting "Gamma" at 0 moves it to 2, still shown as "Beta"; in "DeleteBeforeTheSelection" it
// moves from 1 to 0; deleting the selected item itself leaves nothing selected and an empty text.
const FillCase FillCases[] = {
    {"AddToEmpty", -1, [](CComboBox& c) { c.AddString(QStringLiteral("Alpha")); }, CB_ERR, ""},
    {"InsertIntoEmpty", -1, [](CComboBox& c) { c.InsertString(0, QStringLiteral("Alpha")); }, CB_ERR, ""},
    {"AppendToEmpty", -1, [](CComboBox& c) { c.InsertString(-1, QStringLiteral("Alpha")); }, CB_ERR, ""},
    {"SeveralToEmpty", -1,
     [](CComboBox& c) {
         c.AddString(QStringLiteral("Alpha"));
         c.AddString(QStringLiteral("Beta"));
         c.InsertString(0, QStringLiteral("Gamma"));
     },
     CB_ERR, ""},
    {"RefillAfterReset", 1,
     [](CComboBox& c) {
         c.ResetContent();
         c.AddString(QStringLiteral("Gamma"));
     },
     CB_ERR, ""},
    {"AddBehindTheSelection", 1, [](CComboBox& c) { c.AddString(QStringLiteral("Gamma")); }, 1, "Beta"},
    {"InsertBeforeTheSelection", 1, [](CComboBox& c) { c.InsertString(0, QStringLiteral("Gamma")); }, 2, "Beta"},
    {"AddToUnselected", -1,
     [](CComboBox& c) {
         c.AddString(QStringLiteral("Alpha"));
         // Clears the selection, and the following add must not bring one back.
         c.SetCurSel(-1);
         c.AddString(QStringLiteral("Beta"));
     },
     CB_ERR, ""},
    {"DeleteTheSelection", 1, [](CComboBox& c) { c.DeleteString(1); }, CB_ERR, ""},
    {"DeleteBeforeTheSelection", 1, [](CComboBox& c) { c.DeleteString(0); }, 0, "Beta"},
    {"DeleteBehindTheSelection", 0, [](CComboBox& c) { c.DeleteString(1); }, 0, "Alpha"},
};

// Each case's Name becomes its test name, so the names must be unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(Fill, ComboFillTest, ::testing::ValuesIn(FillCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComboBoxTest, ASortedListFilledFromEmptyStaysUnselected)
{
    m_Sorted->ResetContent();
    // Added out of order; the sorted list places "Alpha", "charlie", "delta" at 0, 1, 2.
    for (const char* text : {"delta", "Alpha", "charlie"})
        m_Sorted->AddString(QString::fromLatin1(text));
    EXPECT_EQ(m_Sorted->GetCurSel(), CB_ERR);
    m_Sorted->SetCurSel(1);  // "charlie"
    // AddString returns where the item landed: "Bravo" sorts between "Alpha" and "charlie", so it
    // lands at 1 and "charlie" moves to 2, which the text check confirms is still the chosen item.
    EXPECT_EQ(m_Sorted->AddString(QStringLiteral("Bravo")), 1);
    EXPECT_EQ(m_Sorted->GetWindowText(), QStringLiteral("charlie")) << "the chosen item stays chosen";
}

// A list that the window fills as it drops down (CBN_DROPDOWN) and reads when it closes (CBN_CLOSEUP), as the
// Actions page fills its token list: closing without a choice finds nothing selected.
class DropDownDialog : public CRecordingDialog
{
public:
    // One entry per close-up: the list's selection at the moment it closed.
    std::vector<int> m_SelectionAtCloseUp;
    int m_DropDowns = 0;

    // Every drop-down empties the list and adds the three entries again, so the list is rebuilt
    // each time it opens.
    void OnDropDown()
    {
        ++m_DropDowns;
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO));
        combo->ResetContent();
        for (const char* text : {"[Left Click]", "[Right Click]", "[Enter]"})
            combo->AddString(QString::fromLatin1(text));
    }
    void OnCloseUp() { m_SelectionAtCloseUp.push_back(static_cast<CComboBox*>(GetDlgItem(IDC_COMBO))->GetCurSel()); }

protected:
    const MessageMap* GetMessageMap() const override
    {
        // Built once and chained to CRecordingDialog's map, so the base's own entries stay in
        // effect beside the two added for IDC_COMBO.
        static const MessageMap map(CRecordingDialog::GetMessageMap(),
                                    {msg::CbnDropDown(IDC_COMBO, &DropDownDialog::OnDropDown),
                                     msg::CbnCloseUp(IDC_COMBO, &DropDownDialog::OnCloseUp)});
        return &map;
    }
};

TEST_F(ComboBoxTest, AListFilledAsItDropsDownHasNoChoiceUntilTheUserMakesOne)
{
    DropDownDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The test works the Qt widget directly, as a user would, rather than going through the
    // wrapper.
    auto* combo = static_cast<QComboBox*>(dialog.GetDlgItem(IDC_COMBO)->GetWidget());

    // Opened and closed again without a choice.
    combo->showPopup();
    // The drop-down handler has already run by the time showPopup returns, so the count and the
    // three items can be checked at once.
    EXPECT_EQ(dialog.m_DropDowns, 1);
    EXPECT_EQ(combo->count(), 3);
    // Escape closes the popup without a choice; processing events lets the close-up notification
    // arrive before it is checked.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ProcessEvents(50);
    ASSERT_EQ(dialog.m_SelectionAtCloseUp.size(), 1u);
    EXPECT_EQ(dialog.m_SelectionAtCloseUp[0], CB_ERR);
    EXPECT_TRUE(dialog.m_Notifications.empty()) << "no choice, no selection change";

    // Opened again and the second entry chosen.
    combo->showPopup();
    // Moving the view's current row to 1 and pressing Return chooses "[Right Click]"; only this
    // choice records a selection change.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    ProcessEvents(50);
    ASSERT_EQ(dialog.m_SelectionAtCloseUp.size(), 2u);
    EXPECT_EQ(dialog.m_SelectionAtCloseUp[1], 1);
    // Each recorded pair is the notification code and the control id.
    EXPECT_EQ(dialog.m_Notifications, (std::vector<std::pair<UINT, int>>{{CBN_SELCHANGE, IDC_COMBO}}));
}

// The data exchange of a list filled at run time, by index and by text.
class ComboExchangeDialog : public CDialog
{
public:
    ComboExchangeDialog() : CDialog(IDD_CONTROLS) {}

    int m_Index = -1;
    QString m_Text = QStringLiteral("Scroll");

    BOOL OnInitDialog() override
    {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SORTED));
        for (const char* text : {"Mouse 1", "Mouse 2", "Joystick"})
            combo->AddString(QString::fromLatin1(text));
        return CDialog::OnInitDialog();
    }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // IDC_COMBO is exchanged by position and IDC_SORTED by text: loading selects the first
        // item that begins with m_Text regardless of case, and saving reads the selected item's
        // text.
        DDX_CBIndex(dx, IDC_COMBO, m_Index);
        DDX_CBString(dx, IDC_SORTED, m_Text);
    }
};

TEST_F(ComboBoxTest, ExchangesTheSelectionByIndexAndByText)
{
    ComboExchangeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* byIndex = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_COMBO));
    auto* byText = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_SORTED));
    EXPECT_EQ(byIndex->GetCurSel(), CB_ERR) << "loaded with -1: nothing selected";
    EXPECT_EQ(byText->GetCurSel(), CB_ERR) << "a text that begins no item selects nothing";

    // Saving from lists with no selection gives -1 and an empty string.
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_Index, -1);
    EXPECT_EQ(dialog.m_Text, QString());

    dialog.m_Index = 2;
    // Sorted, the items stand as "Joystick", "Mouse 1", "Mouse 2".
    dialog.m_Text = QStringLiteral("mouse 2");  // the first item that begins so, without regard to case
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    // Index 2 names the third of the items IDC_COMBO holds from its template.
    EXPECT_EQ(byIndex->GetWindowText(), QStringLiteral("Gamma"));
    EXPECT_EQ(byText->GetWindowText(), QStringLiteral("Mouse 2"));

    // "Mouse" begins both mouse items; the first in sorted order, "Mouse 1", is chosen.
    dialog.m_Text = QStringLiteral("Mouse");
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(byText->GetWindowText(), QStringLiteral("Mouse 1"));

    dialog.m_Text = QStringLiteral("Scroll");  // names no item: the selection stays
    dialog.m_Index = 7;                        // no such item: nothing selected
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(byText->GetWindowText(), QStringLiteral("Mouse 1"));
    EXPECT_EQ(byIndex->GetCurSel(), CB_ERR);

    byIndex->SetCurSel(1);
    byText->SetCurSel(0);  // sorted: "Joystick"
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_Index, 1);
    EXPECT_EQ(dialog.m_Text, QStringLiteral("Joystick"));
}

}  // namespace
