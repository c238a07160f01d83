// What a screen reader and a keyboard-only user get from a dialog built from a template: each control's name and
// role, the key binding of its label's mnemonic, where the mnemonics and Tab lead, and what Enter and Escape do.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"

#include <QAccessible>
#include <QComboBox>
#include <QApplication>
#include <QTest>

#include <ostream>

using namespace uitest;

namespace
{

// Ids of the dialog template and its items, which the lookups, the message map and the case tables
// below refer to.
constexpr int IDD_NAMED = 9601;
constexpr int IDC_FIRMWARE_LABEL = 2401;
constexpr int IDC_VALUE = 2402;
constexpr int IDC_LEVEL_LABEL = 2403;
constexpr int IDC_LEVEL = 2404;
constexpr int IDC_LEVEL_SPIN = 2405;
constexpr int IDC_SPEED = 2406;
constexpr int IDC_GROUP = 2407;
constexpr int IDC_HOSTS = 2408;
constexpr int IDC_UNPAIR = 2409;
constexpr int IDC_TEST = 2410;
constexpr int IDC_STATUS = 2411;
constexpr int IDC_INDICATOR = 2412;
constexpr int IDC_LOG = 2413;
constexpr int IDC_UNLABELLED = 2414;
constexpr int IDC_SKIPPED = 2415;
constexpr int IDC_AFTER = 2416;
constexpr int IDC_CURVE = 2417;
constexpr int IDC_RUNTIME_LABEL = 2418;
constexpr int IDC_RUNTIME_EDIT = 2419;
constexpr int IDC_FILTER = 2420;
constexpr int IDC_GESTURES = 2421;
constexpr int IDC_READ = 2422;
constexpr int IDC_RESULT = 2423;
constexpr int IDC_LICENSE = 2424;

// The traps of real pages: a label without a mnemonic right before one with it, a spin beside its edit, a plain
// static between a slider and its label, a group box as the only label of a list, "&&" in texts, a disabled
// control after a mnemonic, a control with no label at all, and empty statics that become indicators.
const DialogItem NamedItems[] = {
    {.Id = IDC_FIRMWARE_LABEL, .Kind = ControlKind::Static, .Text = "Firmware version:", .X = 7, .Y = 7, .Cx = 60,
     .Cy = 8},
    {.Id = IDC_VALUE, .Kind = ControlKind::Static, .X = 70, .Y = 7, .Cx = 60, .Cy = 8, .Style = SS_NOPREFIX},
    {.Id = IDC_LEVEL_LABEL, .Kind = ControlKind::Static, .Text = "&Brightness:", .X = 7, .Y = 20, .Cx = 40, .Cy = 8},
    {.Id = IDC_LEVEL, .Kind = ControlKind::Edit, .X = 50, .Y = 19, .Cx = 35, .Cy = 12, .Style = ES_NUMBER},
    {.Id = IDC_LEVEL_SPIN, .Kind = ControlKind::UpDown, .X = 74, .Y = 19, .Cx = 11, .Cy = 12,
     .Style = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
    {.Kind = ControlKind::Static, .Text = "Pointer &speed:", .X = 7, .Y = 36, .Cx = 50, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Slow", .X = 7, .Y = 48, .Cx = 16, .Cy = 8},
    {.Id = IDC_SPEED, .Kind = ControlKind::Slider, .X = 24, .Y = 45, .Cx = 82, .Cy = 15, .Style = TBS_AUTOTICKS},
    {.Kind = ControlKind::Static, .Text = "Fast", .X = 108, .Y = 48, .Cx = 16, .Cy = 8},
    {.Id = IDC_GROUP, .Kind = ControlKind::GroupBox, .Text = "&Paired && trusted devices", .X = 150, .Y = 7,
     .Cx = 100, .Cy = 70},
    {.Id = IDC_HOSTS, .Kind = ControlKind::ListBox, .X = 156, .Y = 19, .Cx = 88, .Cy = 30, .Style = LBS_NOTIFY},
    {.Id = IDC_UNPAIR, .Kind = ControlKind::PushButton, .Text = "&Unpair", .X = 156, .Y = 52, .Cx = 40, .Cy = 14,
     .Style = WS_DISABLED},
    {.Id = IDC_TEST, .Kind = ControlKind::PushButton, .Text = "Sip && Puff &test", .X = 7, .Y = 64, .Cx = 60,
     .Cy = 14},
    {.Kind = ControlKind::Static, .Text = "Status", .X = 7, .Y = 82, .Cx = 40, .Cy = 8},
    {.Id = IDC_STATUS, .Kind = ControlKind::Edit, .X = 7, .Y = 92, .Cx = 130, .Cy = 24,
     .Style = ES_MULTILINE | ES_READONLY},
    {.Id = IDC_INDICATOR, .Kind = ControlKind::Static, .X = 200, .Y = 54, .Cx = 20, .Cy = 14},
    {.Id = IDC_LOG, .Kind = ControlKind::AutoCheckBox, .Text = "&Log settings", .X = 150, .Y = 82, .Cx = 80,
     .Cy = 10},
    {.Id = IDC_UNLABELLED, .Kind = ControlKind::Edit, .X = 150, .Y = 96, .Cx = 60, .Cy = 12},
    {.Kind = ControlKind::Static, .Text = "&Next:", .X = 7, .Y = 122, .Cx = 30, .Cy = 8},
    {.Id = IDC_SKIPPED, .Kind = ControlKind::Edit, .X = 40, .Y = 120, .Cx = 40, .Cy = 12, .Style = WS_DISABLED},
    {.Id = IDC_AFTER, .Kind = ControlKind::Edit, .X = 90, .Y = 120, .Cx = 40, .Cy = 12},
    {.Kind = ControlKind::Static, .Text = "Curve of the profile", .X = 150, .Y = 112, .Cx = 90, .Cy = 8},
    {.Id = IDC_CURVE, .Kind = ControlKind::Static, .X = 150, .Y = 122, .Cx = 90, .Cy = 20},
    {.Id = IDC_RUNTIME_LABEL, .Kind = ControlKind::Static, .X = 7, .Y = 138, .Cx = 80, .Cy = 8},
    {.Id = IDC_RUNTIME_EDIT, .Kind = ControlKind::Edit, .X = 7, .Y = 148, .Cx = 80, .Cy = 12},
    // A list after the combo that filters it and a result after the button that fills it: no label of their own.
    {.Kind = ControlKind::Static, .Text = "S&how:", .X = 7, .Y = 168, .Cx = 30, .Cy = 8},
    {.Id = IDC_FILTER, .Kind = ControlKind::ComboBox, .X = 40, .Y = 166, .Cx = 60, .Cy = 30},
    {.Id = IDC_GESTURES, .Kind = ControlKind::ListView, .X = 7, .Y = 182, .Cx = 120, .Cy = 40},
    {.Id = IDC_READ, .Kind = ControlKind::PushButton, .Text = "Read &Range", .X = 150, .Y = 182, .Cx = 60,
     .Cy = 14},
    {.Id = IDC_RESULT, .Kind = ControlKind::Edit, .X = 150, .Y = 200, .Cx = 90, .Cy = 12, .Style = ES_READONLY},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "OK", .X = 150, .Y = 150, .Cx = 45, .Cy = 14},
    {.Id = IDCANCEL, .Kind = ControlKind::PushButton, .Text = "Cancel", .X = 200, .Y = 150, .Cx = 45, .Cy = 14},
    // A link after a button, as in the About box: named by its own words.
    {.Id = IDC_LICENSE, .Kind = ControlKind::SysLink, .Text = "<a>License</a>", .X = 200, .Y = 168, .Cx = 45,
     .Cy = 10},
};
// This is the one template the fixture builds. Resources holds it with its other three tables
// empty, and SetUp installs that table so that CDialog(IDD_NAMED) finds it.
const DialogTemplate Dialogs[] = {
    {.Id = IDD_NAMED, .Caption = "Named", .Cx = 260, .Cy = 230, .Items = NamedItems},
};
const ResourceTable Resources{Dialogs, {}, {}, {}};

// A dialog on the template that counts what reaches it, so each case can check which of OK,
// Cancel, the test button and the link a key or an action triggered.
class NamedDialog : public CDialog
{
public:
    NamedDialog() : CDialog(IDD_NAMED) {}

    int m_Ok = 0;
    int m_Cancel = 0;
    int m_TestPressed = 0;
    int m_LinkFollowed = 0;

    // Both count instead of calling the base, so the counters show how often Enter and Escape
    // reached them.
    void OnOK() override { ++m_Ok; }
    void OnCancel() override { ++m_Cancel; }

private:
    void OnTest() { ++m_TestPressed; }
    void OnLink(NMHDR*, LRESULT*) { ++m_LinkFollowed; }

protected:
    // Chains to CDialog's map and adds the test button's click and the link's NM_CLICK; the
    // function-local static map is built on the first call and shared by every call after it.
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(
            CDialog::GetMessageMap(),
            {msg::BnClicked(IDC_TEST, &NamedDialog::OnTest), msg::Notify(NM_CLICK, IDC_LICENSE, &NamedDialog::OnLink)});
        return &map;
    }
};

class AccessibilityTest : public UiTest
{
protected:
    // The table goes in before Create, which builds the controls from it. Activation is waited for
    // up to 1000 ms and asserted, because the focus and key cases need an active window.
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&Resources);
        ASSERT_TRUE(m_Dialog.Create());
        QApplication::setActiveWindow(m_Dialog.GetWidget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Dialog.GetWidget(), 1000));
    }
    void TearDown() override
    {
        // The dialog is destroyed before the previous table is put back.
        m_Dialog.DestroyWindow();
        ui::SetResourceTable(m_Previous);
    }

    QWidget* Widget(int id) { return m_Dialog.GetDlgItem(id)->GetWidget(); }
    QAccessibleInterface* Accessible(int id) { return QAccessible::queryAccessibleInterface(Widget(id)); }
    QString Name(int id) { return Accessible(id)->text(QAccessible::Name); }
    // Maps the focused widget back to its control id, and gives 0 when nothing in the application
    // has focus.
    int FocusedId()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? CWnd::FromHandle(focus)->GetDlgCtrlID() : 0;
    }

    NamedDialog m_Dialog;
    const ResourceTable* m_Previous = nullptr;
};

// One naming case: the control's id, with the accessible name and role it must report.
struct NameCase
{
    const char* Case;
    int Id;
    const char* Name;
    QAccessible::Role Role;
};

// Lets gtest print a case by its label instead of by its bytes.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.Case;
}

class NameTest : public AccessibilityTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(NameTest, EachControlHasTheNameAndRoleItsTemplateGives)
{
    const NameCase& c = GetParam();
    // Asserted non-null first, because the next two checks call through it.
    QAccessibleInterface* accessible = Accessible(c.Id);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.Name));
    EXPECT_EQ(accessible->role(), c.Role);
}

// Mnemonic ampersands are dropped and doubled ones become one. The spin takes its edit's name, and
// a group box names the list inside it. A control without a label of its own takes the name of the
// control before it, as the combo's list view and the button's result do.
const NameCase NameCases[] = {
    {"EditAfterALabelWithoutMnemonicAndItsOwn", IDC_LEVEL, "Brightness:", QAccessible::EditableText},
    {"SpinNamedAsItsEdit", IDC_LEVEL_SPIN, "Brightness:", QAccessible::SpinBox},
    {"SliderNamedByTheMnemonicLabelNotThePlainOneBetween", IDC_SPEED, "Pointer speed:", QAccessible::Slider},
    {"ListNamedByItsGroupBox", IDC_HOSTS, "Paired & trusted devices", QAccessible::List},
    {"GroupBoxByItsTitle", IDC_GROUP, "Paired & trusted devices", QAccessible::Grouping},
    {"DisabledButtonByItsText", IDC_UNPAIR, "Unpair", QAccessible::Button},
    {"ButtonWithDoubledAmpersand", IDC_TEST, "Sip & Puff test", QAccessible::Button},
    {"MultiLineEditAfterAPlainLabel", IDC_STATUS, "Status", QAccessible::EditableText},
    {"CheckBoxByItsText", IDC_LOG, "Log settings", QAccessible::CheckBox},
    {"EditAfterItsCheckBoxByTheCheckBoxsText", IDC_UNLABELLED, "Log settings", QAccessible::EditableText},
    {"ComboByItsLabel", IDC_FILTER, "Show:", QAccessible::ComboBox},
    {"ReportViewAfterItsComboByTheCombosNameAsATable", IDC_GESTURES, "Show:", QAccessible::Table},
    {"ResultAfterItsButtonByTheButtonsText", IDC_RESULT, "Read Range", QAccessible::EditableText},
    {"LabelWithoutMnemonic", IDC_FIRMWARE_LABEL, "Firmware version:", QAccessible::StaticText},
    {"DefaultButton", IDOK, "OK", QAccessible::Button},
    {"LinkByItsOwnTextNotTheButtonBeforeIt", IDC_LICENSE, "License", QAccessible::Link},
};

// Each case's label becomes its test name, so the labels must stay distinct and be made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(NameCases),
                         [](const auto& info) { return std::string(info.param.Case); });

TEST_F(AccessibilityTest, NamesFollowTheTextsTheProgramSets)
{
    // Names follow texts that are set after creation: the new label renames both the edit and its
    // spin.
    m_Dialog.SetDlgItemText(IDC_LEVEL_LABEL, QStringLiteral("&Level && more:"));
    EXPECT_EQ(Name(IDC_LEVEL), QStringLiteral("Level & more:"));
    // A link's name is its text without the markup around the link.
    m_Dialog.SetDlgItemText(IDC_LICENSE, QStringLiteral("Read the <a>terms</a> of use"));
    EXPECT_EQ(Name(IDC_LICENSE), QStringLiteral("Read the terms of use"));
    EXPECT_EQ(Name(IDC_LEVEL_SPIN), QStringLiteral("Level & more:"));

    // Retitling the group box renames the list inside it.
    m_Dialog.SetDlgItemText(IDC_GROUP, QStringLiteral("Pelvoro 3 hosts"));
    EXPECT_EQ(Name(IDC_HOSTS), QStringLiteral("Pelvoro 3 hosts"));

    // A button's name keeps following its own text.
    m_Dialog.SetDlgItemText(IDC_UNPAIR, QStringLiteral("ZTC Unpair BT"));
    EXPECT_EQ(Name(IDC_UNPAIR), QStringLiteral("ZTC Unpair BT"));

    // A label the program fills in at run time names the control after it.
    EXPECT_EQ(Name(IDC_RUNTIME_EDIT), QString());
    // The runtime label is empty in the template, so the edit had no name until this text arrived.
    m_Dialog.SetDlgItemText(IDC_RUNTIME_LABEL, QStringLiteral("Actions for Puff:"));
    EXPECT_EQ(Name(IDC_RUNTIME_EDIT), QStringLiteral("Actions for Puff:"));

    // A value static shows its own text, ampersands and all.
    m_Dialog.SetDlgItemText(IDC_VALUE, QStringLiteral("R&D 1.9.10"));
    // This static carries SS_NOPREFIX in its template, and its name keeps the ampersand.
    EXPECT_EQ(Name(IDC_VALUE), QStringLiteral("R&D 1.9.10"));
}

// Qt's combo gives its current item as its name here: the layer keeps the label's and gives the item as the value.
TEST_F(AccessibilityTest, AComboIsNamedByItsLabelAndShowsItsItemAsItsValue)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(IDC_FILTER));
    ASSERT_NE(combo, nullptr);
    // Items are added at run time and the second one is made current, so the combo's name and its
    // value differ.
    combo->addItems({QStringLiteral("(None)"), QStringLiteral("Puff")});
    combo->setCurrentIndex(1);
    EXPECT_EQ(Name(IDC_FILTER), QStringLiteral("Show:"));
    EXPECT_EQ(Accessible(IDC_FILTER)->text(QAccessible::Value), QStringLiteral("Puff"));
    // The list view after the combo still takes the label's text, not the current item.
    EXPECT_EQ(Name(IDC_GESTURES), QStringLiteral("Show:"));
}

TEST_F(AccessibilityTest, AnIndicatorIsAGraphicNamedByTheGroupItSitsInOrTheLabelBeforeIt)
{
    // Until the page makes them owner-drawn, empty statics are values showing their (empty) text.
    EXPECT_EQ(Accessible(IDC_INDICATOR)->role(), QAccessible::StaticText);
    EXPECT_EQ(Name(IDC_INDICATOR), QString());

    // The owner-drawn style is added after creation, and the role and name follow it. The
    // indicator at (200, 54) lies inside the group box, which spans x 150 to 250 and y 7 to 77, so
    // the group names it. The curve has no enclosing group and takes its name from the plain
    // static just above it.
    m_Dialog.GetDlgItem(IDC_INDICATOR)->ModifyStyle(0, SS_OWNERDRAW);
    m_Dialog.GetDlgItem(IDC_CURVE)->ModifyStyle(0, SS_OWNERDRAW);
    EXPECT_EQ(Accessible(IDC_INDICATOR)->role(), QAccessible::Graphic);
    EXPECT_EQ(Name(IDC_INDICATOR), QStringLiteral("Paired & trusted devices"));
    EXPECT_EQ(Accessible(IDC_CURVE)->role(), QAccessible::Graphic);
    EXPECT_EQ(Name(IDC_CURVE), QStringLiteral("Curve of the profile"));
}

TEST_F(AccessibilityTest, AControlIsLabelledByTheLabelWhoseMnemonicReachesIt)
{
    // What a screen reader reads as the control's label and its key; the label without a mnemonic before
    // "&Brightness:" must not be one.
    auto labels = [this](int id) {
        // Collects the names of every interface that the control reports as its label.
        QStringList names;
        for (const auto& [label, relation] : Accessible(id)->relations(QAccessible::Label))
            names << label->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(labels(IDC_LEVEL), QStringList{QStringLiteral("Brightness:")});
    EXPECT_EQ(labels(IDC_SPEED), QStringList{QStringLiteral("Pointer speed:")});
    // "Status" names the multi-line edit, but it has no mnemonic, so it is not reported as the
    // edit's label.
    EXPECT_EQ(labels(IDC_STATUS), QStringList{});
}

TEST_F(AccessibilityTest, ALinksActionFollowsItAsAClickDoes)
{
    QAccessibleActionInterface* actions = Accessible(IDC_LICENSE)->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The first action is what a screen reader offers as the control's own.
    ASSERT_FALSE(actions->actionNames().isEmpty());
    EXPECT_EQ(actions->actionNames().front(), QAccessibleActionInterface::pressAction());
    // Not while the keyboard is on it: the action follows the link wherever the focus is.
    Widget(IDC_LEVEL)->setFocus();
    // The press follows the link once and leaves the focus on the edit.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(m_Dialog.m_LinkFollowed, 1);
    EXPECT_EQ(FocusedId(), IDC_LEVEL);
}

struct MnemonicCase
{
    const char* Case;
    Qt::Key Key;
    int Focused;  // the control that has the focus afterwards
};

void PrintTo(const MnemonicCase& c, std::ostream* out)
{
    *out << c.Case;
}

class MnemonicTest : public AccessibilityTest, public ::testing::WithParamInterface<MnemonicCase>
{
};

// Each case starts from the check box, away from every target, and presses Alt with the case's
// key. The test button's counter staying at 0 shows that the mnemonic moved the focus without
// clicking anything.
TEST_P(MnemonicTest, ALabelsMnemonicFocusesTheNextControlThatCanTakeIt)
{
    const MnemonicCase& c = GetParam();
    Widget(IDC_LOG)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), c.Key, Qt::AltModifier);
    EXPECT_EQ(FocusedId(), c.Focused);
    EXPECT_EQ(m_Dialog.m_TestPressed, 0);
}

// B reaches the edit after its label; S passes the "Slow" static to reach the slider; P goes from
// the group box to its list; N passes the disabled edit to reach the one after it.
const MnemonicCase MnemonicCases[] = {
    {"StaticToEdit", Qt::Key_B, IDC_LEVEL},
    {"StaticToSliderPastAPlainLabel", Qt::Key_S, IDC_SPEED},
    {"GroupBoxToTheListInIt", Qt::Key_P, IDC_HOSTS},
    {"StaticSkipsADisabledControl", Qt::Key_N, IDC_AFTER},
};

INSTANTIATE_TEST_SUITE_P(Mnemonics, MnemonicTest, ::testing::ValuesIn(MnemonicCases),
                         [](const auto& info) { return std::string(info.param.Case); });

TEST_F(AccessibilityTest, ALabelsMnemonicFollowsTheControlsStateAtTheTimeOfTheKey)
{
    // With the edit disabled, Alt+B moves past it to the next control that can take the focus.
    m_Dialog.GetDlgItem(IDC_LEVEL)->EnableWindow(FALSE);
    Widget(IDC_LOG)->setFocus();
    QTest::keyClick(Widget(IDC_LOG), Qt::Key_B, Qt::AltModifier);
    // The spin is no tab stop: the next is the slider.
    EXPECT_EQ(FocusedId(), IDC_SPEED);

    // Enabling the skipped edit makes Alt+N stop there, which shows the target is chosen when the
    // key is pressed, not when the dialog is built.
    m_Dialog.GetDlgItem(IDC_SKIPPED)->EnableWindow(TRUE);
    QTest::keyClick(Widget(IDC_SPEED), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(FocusedId(), IDC_SKIPPED);
}

TEST_F(AccessibilityTest, TabVisitsTheControlsInTemplateOrderSkippingDisabledOnesAndWraps)
{
    // There are eighteen stops: the sixteen tab stops in template order, then a wrap from the link
    // back to the edit and the slider.
    Widget(IDC_LEVEL)->setFocus();
    // The multi-line edit lets Tab go on; the labels, the spin, the group box and the statics are no tab stops.
    const std::vector<int> expected{IDC_LEVEL,  IDC_SPEED, IDC_HOSTS, IDC_TEST, IDC_STATUS, IDC_LOG, IDC_UNLABELLED,
                                    IDC_AFTER, IDC_RUNTIME_EDIT, IDC_FILTER, IDC_GESTURES, IDC_READ, IDC_RESULT,
                                    IDOK, IDCANCEL, IDC_LICENSE, IDC_LEVEL, IDC_SPEED};
    std::vector<int> visited{FocusedId()};
    // Each Tab goes to whatever has the focus now, until the visited list is as long as the
    // expected one.
    while (visited.size() < expected.size())
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(FocusedId());
    }
    EXPECT_EQ(visited, expected);
    // The focus shows where the keys left it: on the slider.
    SaveSnapshot(m_Dialog.GetWidget(), QStringLiteral("a11y-keyboard-focus"));

    // Shift+Tab from the slider returns to the edit, and pressing it once more wraps back to the
    // link, the last stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedId(), IDC_LEVEL);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedId(), IDC_LICENSE);
}

// One key case: the control focused first, the key, and the value each counter must read
// afterwards.
struct EnterEscapeCase
{
    const char* Case;
    int Focused;
    Qt::Key Key;
    int Ok;
    int Cancel;
    int TestPressed;
    int LinkFollowed;
};

void PrintTo(const EnterEscapeCase& c, std::ostream* out)
{
    *out << c.Case;
}

class EnterEscapeTest : public AccessibilityTest, public ::testing::WithParamInterface<EnterEscapeCase>
{
};

TEST_P(EnterEscapeTest, DoWhatTheFocusedLinkOrButtonOrElseTheDefaultAndCancelButtonsSay)
{
    const EnterEscapeCase& c = GetParam();
    // As Tab brings the focus there: onto a link's first link.
    Widget(c.Focused)->setFocus(Qt::TabFocusReason);
    // The key goes to the focused control itself, as a user's key would.
    QTest::keyClick(Widget(c.Focused), c.Key);
    EXPECT_EQ(m_Dialog.m_Ok, c.Ok);
    EXPECT_EQ(m_Dialog.m_Cancel, c.Cancel);
    EXPECT_EQ(m_Dialog.m_TestPressed, c.TestPressed);
    EXPECT_EQ(m_Dialog.m_LinkFollowed, c.LinkFollowed);
}

// Enter in an edit or on a check box goes to the default OK button, but on a focused push button
// it presses that button, Cancel included. Escape cancels from anywhere, and Enter and Space on a
// link follow it.
const EnterEscapeCase EnterEscapeCases[] = {
    {"EnterInAnEditIsTheDefaultButton", IDC_LEVEL, Qt::Key_Return, 1, 0, 0, 0},
    {"EnterOnACheckBoxIsTheDefaultButton", IDC_LOG, Qt::Key_Return, 1, 0, 0, 0},
    {"EnterOnAFocusedButtonPressesThatButton", IDC_TEST, Qt::Key_Return, 0, 0, 1, 0},
    {"EnterOnTheFocusedCancelButtonCancels", IDCANCEL, Qt::Key_Return, 0, 1, 0, 0},
    {"EscapeInAnEditCancels", IDC_LEVEL, Qt::Key_Escape, 0, 1, 0, 0},
    {"EscapeOnAButtonCancels", IDC_TEST, Qt::Key_Escape, 0, 1, 0, 0},
    {"EnterOnALinkFollowsIt", IDC_LICENSE, Qt::Key_Return, 0, 0, 0, 1},
    {"SpaceOnALinkFollowsIt", IDC_LICENSE, Qt::Key_Space, 0, 0, 0, 1},
};

// As in the other suites, the case labels become the test names.
INSTANTIATE_TEST_SUITE_P(Keys, EnterEscapeTest, ::testing::ValuesIn(EnterEscapeCases),
                         [](const auto& info) { return std::string(info.param.Case); });

}  // namespace
