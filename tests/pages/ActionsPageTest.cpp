// The Actions page in the real sheet against the emulated joystick: the gesture list by its filters and settings,
// the catalogue combo boxes and their tokens, the action edit writing g_Settings, the modified rule, the page's
// rows of the exchange, and actions written to the device and read back.
#include "app/AppPropertySheet.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "device/WriteSettings.h"
#include "model/Configurations.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "pages/ActionsPage.h"
#include "pages/AddRemoteControlActionDlg.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using apptest::SheetTest;
using emulator::DeviceModel;

namespace
{

// Finds a gesture's slot by a linear search of g_Gestures by name. An unknown name records a test
// failure and returns 0, so the caller can go on.
uint32_t SlotOf(const char* gesture)
{
    for (const GestureInfo& row : g_Gestures)
    {
        if (std::string(row.Name) == gesture)
            return row.Slot;
    }
    ADD_FAILURE() << "no gesture " << gesture;
    return 0;
}

bool ApplyEnabled(CAppPropertySheet& sheet)
{
    // The Apply button's enabled state is the sheet's modified flag as the user sees it. A missing
    // button counts as disabled.
    CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
    return apply && apply->IsWindowEnabled();
}

QStringList ComboItems(CComboBox& combo)
{
    // Collects the combo box texts in list order, for whole-list comparisons.
    QStringList items;
    for (int i = 0; i < combo.GetCount(); ++i)
        items << combo.GetLBText(i);
    return items;
}

// A fixture that runs the real property sheet against an emulated joystick and adds helpers that
// drive the Actions page's controls as the user would.
class ActionsTest : public SheetTest
{
protected:
    // Runs the sheet with an emulated joystick; before runs once the device has been read, then the Actions page
    // is made active and body runs.
    void RunActions(const std::function<void(CAppPropertySheet&)>& before,
                    const std::function<void(CAppPropertySheet&, CActionsPage&)>& body)
    {
        // The emulated PV3 is added before the sheet runs, so the sheet reads it on start.
        m_Device = AddDevice(DeviceModel::PV3);
        emulator::SettingsStore store = m_Device->GetSettings();
        // Copies the first defaults block from byte 4 to the end of the block into the device's
        // store. The store's first four bytes stay as the device had them.
        std::copy(g_SettingsDefaults[0] + 4, g_SettingsDefaults[0] + DeviceSettings::BlockSize,
                  store.Block.begin() + 4);
        m_Device->SetSettings(store);
        RunSheet([&](CAppPropertySheet& sheet) {
            // The Actions page joins the sheet only once the device has been read, so its index
            // turns non-negative at that point.
            ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&sheet.m_ActionsPage) >= 0; }));
            before(sheet);
            // The page is activated after before, so it fills from whatever settings before
            // pushed.
            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_ActionsPage));
            Settle();
            body(sheet, sheet.m_ActionsPage);
        });
    }

    // A control notification as the control sends it.
    static void Notify(CActionsPage& page, UINT code, int id) { page.OnCmdMsg(code, id); }

    // Picks the item of the catalogue combo box and closes its list, as the user does.
    static void Pick(CActionsPage& page, CComboBox& combo, const QString& item)
    {
        // The drop-down comes first because some catalogue lists are filled only when first
        // dropped down. The pick takes effect at close-up.
        Notify(page, CBN_DROPDOWN, combo.GetDlgCtrlID());
        const int index = combo.FindStringExact(-1, item);
        // A failed ASSERT only returns from this helper; the calling test carries on.
        ASSERT_NE(index, CB_ERR) << item.toStdString();
        combo.SetCurSel(index);
        Notify(page, CBN_CLOSEUP, combo.GetDlgCtrlID());
    }

    static QPlainTextEdit* ActionsEdit(CActionsPage& page)
    {
        // Returns the Qt widget under the page's edit control, for setting text the way typing
        // does.
        return qobject_cast<QPlainTextEdit*>(page.m_ActionsEdit.GetWidget());
    }

    // As the user types: the edit's change notification follows.
    static void Type(CActionsPage& page, const QString& text) { ActionsEdit(page)->setPlainText(text); }

    // Returns the list row whose first column is the gesture name, or -1 if that gesture is not
    // listed.
    static int RowOf(CActionsPage& page, const char* gesture)
    {
        for (int row = 0; row < page.m_GestureList.GetItemCount(); ++row)
        {
            if (page.m_GestureList.GetItemText(row, 0) == QString::fromUtf8(gesture))
                return row;
        }
        return -1;
    }

    static void SelectRow(CActionsPage& page, int row)
    {
        // Selects and focuses the row in one call, passing the same bits as both state and mask.
        page.m_GestureList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // The emulated device of the current run; tests read its settings store back after writing.
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

// --- The list's content

struct ListCase
{
    const char* Name;
    // The stored gestures-per-mode byte. Setting 0x80 marks the R variant, which lists the same
    // rows as its plain count: 0x82 gives 32, like 2.
    uint8_t GesturesPerMode;
    bool Independent;
    bool Help;
    const char* Filter;
    int Rows;  // as the gesture table has them
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Row counts as traced from the gesture table. At 2, 4, 8 and 12 gestures per mode the list has
// 32, 40, 56 and 72 rows. The help gesture adds one row (32 to 33, Edge 4 to 5), and independent
// gestures add 16 at two per mode (33 to 49).
const ListCase ListCases[] = {
    {"TwoAll", 2, false, false, "(Show all gestures)", 32},
    {"TwoRListsTheSameAsTwo", 0x82, false, false, "(Show all gestures)", 32},
    {"FourAll", 4, false, false, "(Show all gestures)", 40},
    {"FourRAll", 0x84, false, false, "(Show all gestures)", 40},
    {"EightAll", 8, false, false, "(Show all gestures)", 56},
    {"TwelveAll", 12, false, false, "(Show all gestures)", 72},
    {"TwoAllWithHelp", 2, false, true, "(Show all gestures)", 33},
    {"TwoAllIndependentWithHelp", 2, true, true, "(Show all gestures)", 49},
    {"TwelveEverything", 12, true, true, "(Show all gestures)", 105},
    {"EdgeWithoutHelp", 2, false, false, "Edge", 4},
    {"EdgeWithHelp", 2, false, true, "Edge", 5},
    {"MouseOneFour", 4, false, false, "Mouse 1 Mode", 7},
    {"MouseTwoEight", 8, true, false, "Mouse 2 Mode", 11},
    {"JoystickTwelve", 12, false, false, "Joystick Mode", 15},
    {"TvTwo", 2, false, false, "TV Target", 13},
    {"IndependentTwo", 2, true, false, "Independent", 16},
    {"IndependentFour", 4, true, true, "Independent", 32},
};

class ActionsListTest : public ActionsTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(ActionsListTest, ListsTheGesturesThatExistUnderTheFilter)
{
    const ListCase& c = GetParam();
    RunActions(
        [&](CAppPropertySheet& sheet) {
            // Sets the three settings and pushes them to the pages before the Actions page is
            // activated.
            g_Settings.SipAndPuffGestures = c.GesturesPerMode;
            g_Settings.IndependentGesturesEnabled = c.Independent;
            g_Settings.HelpGestureTime = c.Help ? 1500 : 0;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet&, CActionsPage& page) {
            // The filter is chosen by its text, then the test sends the change notification itself
            // after SetCurSel.
            const int filter = page.m_GestureFilter.FindStringExact(-1, QString::fromUtf8(c.Filter));
            ASSERT_NE(filter, CB_ERR);
            page.m_GestureFilter.SetCurSel(filter);
            Notify(page, CBN_SELCHANGE, IDC_GESTURE_FILTER);

            ASSERT_EQ(page.m_GestureList.GetItemCount(), c.Rows);
            // Each row shows its gesture's action string, in the table's order, and row 0 is chosen.
            int previous = -1;
            for (int row = 0; row < page.m_GestureList.GetItemCount(); ++row)
            {
                // Each row's item data holds its gesture slot, which also indexes
                // g_Settings.Actions.
                const auto slot = uint32_t(page.m_GestureList.GetItemData(row));
                const GestureInfo* gesture = FindGestureBySlot(slot);
                ASSERT_NE(gesture, nullptr);
                EXPECT_EQ(page.m_GestureList.GetItemText(row, 0), QString::fromUtf8(gesture->Name));
                EXPECT_EQ(page.m_GestureList.GetItemText(row, 1), QString::fromStdString(g_Settings.Actions[slot]));
                // The row's position in g_Gestures, from pointer difference. Rising positions
                // prove the rows follow the table order.
                const int position = int(gesture - g_Gestures);
                EXPECT_GT(position, previous);
                previous = position;
            }
            // The first row is chosen, and the label names it after an accelerator ampersand.
            EXPECT_EQ(page.m_GestureList.GetSelectedItem(), 0);
            EXPECT_EQ(page.m_ActionsLabel.GetWindowText(),
                      QStringLiteral("Actions assigned to &gesture ") + page.m_GestureList.GetItemText(0, 0) + ":");
        });
}

INSTANTIATE_TEST_SUITE_P(Settings, ActionsListTest, ::testing::ValuesIn(ListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Name); });

TEST_F(ActionsTest, ClearingIndependentGesturesWhileTheirFilterIsChosenFallsBackToAllGestures)
{
    RunActions(
        [](CAppPropertySheet& sheet) {
            g_Settings.SipAndPuffGestures = 2;
            g_Settings.IndependentGesturesEnabled = 1;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            // With independent gestures on, the filter has seven entries and Independent is the
            // last (index 6). Two per mode gives 16 independent rows.
            ASSERT_EQ(page.m_GestureFilter.GetCount(), 7);
            page.m_GestureFilter.SetCurSel(6);
            Notify(page, CBN_SELCHANGE, IDC_GESTURE_FILTER);
            ASSERT_EQ(page.m_GestureList.GetItemCount(), 16);
            // Clearing the modified flag lets Apply reflect only the coming click.
            sheet.ClearModified();

            // The click writes the setting at once and removes the Independent filter. The
            // selection falls back to index 0, the full list, which has 32 rows at two per mode
            // with no help gesture.
            static_cast<CButton*>(page.GetDlgItem(IDC_INDEPENDENT_GESTURES))->Click();

            EXPECT_EQ(g_Settings.IndependentGesturesEnabled, 0) << "written at once";
            EXPECT_EQ(page.m_GestureFilter.GetCount(), 6);
            EXPECT_EQ(page.m_GestureFilter.GetCurSel(), 0);
            EXPECT_EQ(page.m_GestureList.GetItemCount(), 32);
            EXPECT_TRUE(ApplyEnabled(sheet));

            // Turning independent gestures back on puts Independent at the end of the filter list
            // again.
            static_cast<CButton*>(page.GetDlgItem(IDC_INDEPENDENT_GESTURES))->Click();
            EXPECT_EQ(ComboItems(page.m_GestureFilter).back(), QStringLiteral("Independent"));
        });
}

TEST_F(ActionsTest, GesturesPerModeAreWrittenAtOnceAndChangeTheList)
{
    RunActions(
        [](CAppPropertySheet& sheet) {
            g_Settings.SipAndPuffGestures = 0x84;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            // The control is looked up by id and cast to check that it really is a combo box.
            auto* perMode = dynamic_cast<CComboBox*>(page.GetDlgItem(IDC_GESTURES_PER_MODE));
            ASSERT_NE(perMode, nullptr);
            // The items name the stored bytes: "4R" stands for 0x84.
            EXPECT_EQ(ComboItems(*perMode), (QStringList{"2", "2R", "4", "4R", "8", "12"}));
            EXPECT_EQ(perMode->GetWindowText(), QStringLiteral("4R"));
            EXPECT_EQ(page.m_GestureList.GetItemCount(), 40);
            sheet.ClearModified();

            const struct
            {
                const char* Item;
                uint8_t Stored;
                int Rows;
            } choices[] = {{"12", 12, 72}, {"2R", 0x82, 32}, {"8", 8, 56}};
            for (const auto& choice : choices)
            {
                perMode->SetCurSel(perMode->FindStringExact(-1, QString::fromUtf8(choice.Item)));
                Notify(page, CBN_SELCHANGE, IDC_GESTURES_PER_MODE);
                EXPECT_EQ(g_Settings.SipAndPuffGestures, choice.Stored) << choice.Item;
                EXPECT_EQ(page.m_GestureList.GetItemCount(), choice.Rows) << choice.Item;
            }
            EXPECT_TRUE(ApplyEnabled(sheet));
        });
}

TEST_F(ActionsTest, TheHelpGestureFollowsTheSipAndPuffPageAtTheNextActivation)
{
    RunActions(
        [](CAppPropertySheet& sheet) {
            // A nonzero help time puts the Help row in the list.
            g_Settings.HelpGestureTime = 1000;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            ASSERT_GE(RowOf(page, "Help"), 0);
            // A row other than the first is chosen before leaving, so the reset to row 0 can be
            // seen.
            SelectRow(page, 3);

            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
            // The click on the Sip & Puff page turns the help gesture off. The Actions page drops
            // the Help row and selects row 0 only when it is activated again.
            static_cast<CButton*>(sheet.m_SipAndPuffPage.GetDlgItem(IDC_HELP_GESTURE))->Click();
            ASSERT_TRUE(sheet.SetActivePage(&page));

            EXPECT_EQ(RowOf(page, "Help"), -1);
            EXPECT_EQ(page.m_GestureList.GetSelectedItem(), 0);
        });
}

// --- The catalogue combo boxes and their tokens

TEST_F(ActionsTest, ATokenReplacesTheWholeActionRightAfterARowIsChosenAndGoesToTheCaretLater)
{
    RunActions([](CAppPropertySheet&) {},
               [&](CAppPropertySheet&, CActionsPage& page) {
                   const int row = RowOf(page, "Mouse 1 G1");
                   ASSERT_GE(row, 0);
                   const uint32_t slot = uint32_t(page.m_GestureList.GetItemData(row));
                   // The action is set in both the settings and the list text, so row and settings
                   // agree before the row is chosen.
                   g_Settings.Actions[slot] = "[Mouse Right Button]";
                   page.m_GestureList.SetItemText(row, 1, "[Mouse Right Button]");
                   // Another row is chosen first, then the target row, so choosing the target is a
                   // fresh row choice.
                   SelectRow(page, row == 0 ? 1 : 0);
                   SelectRow(page, row);

                   const QString left = QString::fromUtf8(g_MouseActions[0].Name);
                   // Right after a row is chosen, a picked token replaces the whole action, so
                   // "[Mouse Right Button]" becomes the left-button token alone.
                   Pick(page, page.m_MouseCombo, left);
                   const QString whole = "[" + left + "]";
                   EXPECT_EQ(page.m_ActionsEdit.GetWindowText(), whole);
                   EXPECT_EQ(QString::fromStdString(g_Settings.Actions[slot]), whole);
                   EXPECT_EQ(page.m_GestureList.GetItemText(row, 1), whole);
                   // After the pick the combo box returns to no selection.
                   EXPECT_EQ(page.m_MouseCombo.GetCurSel(), CB_ERR) << "the combo shows nothing again";

                   // At the caret, after the user placed it at the start.
                   page.m_ActionsEdit.SetSel(0, 0);
                   const QString joystick = QString::fromUtf8(g_JoystickActions[0].Name);
                   Pick(page, page.m_JoystickCombo, joystick);
                   // With the caret at 0, the joystick token is inserted before the existing text.
                   EXPECT_EQ(QString::fromStdString(g_Settings.Actions[slot]), "[" + joystick + "]" + whole);

                   // Over a selection inside the text.
                   const int start = int(joystick.size()) + 2;
                   page.m_ActionsEdit.SetSel(start, start + int(whole.size()));
                   const QString mode = QString::fromUtf8(g_ModeActions[1].Name);
                   Pick(page, page.m_ModeCombo, mode);
                   EXPECT_EQ(QString::fromStdString(g_Settings.Actions[slot]),
                             "[" + joystick + "][" + mode + "]");
               });
}

TEST_F(ActionsTest, APairedHostsNameIsShownButNeverLandsInTheToken)
{
    RunActions(
        [](CAppPropertySheet&) {
            // The paired host names are written while g_DeviceLock is held.
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts[1] = "Tom (work) laptop";
        },
        [&](CAppPropertySheet&, CActionsPage& page) {
            // Host index 1 is shown as "Bluetooth 2", followed by the host name in parentheses.
            // The name holds parentheses of its own, yet the token must still be just "[Bluetooth
            // 2]".
            const QString shown = QStringLiteral("Bluetooth 2 (Tom (work) laptop)");
            ASSERT_TRUE(ComboItems(page.m_TargetCombo).contains(shown));
            SelectRow(page, 0);
            Pick(page, page.m_TargetCombo, shown);
            EXPECT_EQ(page.m_ActionsEdit.GetWindowText(), QStringLiteral("[Bluetooth 2]"));
            const auto slot = std::size_t(page.m_GestureList.GetItemData(0));
            EXPECT_EQ(g_Settings.Actions[slot], "[Bluetooth 2]");
        });
}

TEST_F(ActionsTest, ThePlatformFilterAppliesToTheKeyboardAndControlListsWhenNextDroppedDown)
{
    RunActions([](CAppPropertySheet&) {},
               [&](CAppPropertySheet&, CActionsPage& page) {
                   // The keyboard list stays empty until it is first dropped down.
                   EXPECT_EQ(page.m_KeyboardCombo.GetCount(), 0) << "filled when first dropped down";
                   Notify(page, CBN_DROPDOWN, IDC_ACTION_KEYBOARD);
                   const int all = page.m_KeyboardCombo.GetCount();

                   // Closing the platform combo on Mac empties the keyboard and control lists, so
                   // they refill with the filter at their next drop-down.
                   page.m_PlatformCombo.SetCurSel(page.m_PlatformCombo.FindStringExact(-1, "Mac"));
                   Notify(page, CBN_CLOSEUP, IDC_ACTION_PLATFORM);
                   EXPECT_EQ(page.m_KeyboardCombo.GetCount(), 0);
                   EXPECT_EQ(page.m_ControlCombo.GetCount(), 0);

                   Notify(page, CBN_DROPDOWN, IDC_ACTION_KEYBOARD);
                   QStringList expected;
                   // The expected list keeps rows whose Platforms is 0 (every platform) or
                   // includes the Mac bit. The table ends at a row whose Usage is 0.
                   for (const ActionInfo* row = g_KeyboardActions; row->Usage != 0; ++row)
                   {
                       if (row->Platforms == 0 || (row->Platforms & ActionPlatform::Mac))
                           expected << QString::fromUtf8(row->Name);
                   }
                   EXPECT_EQ(ComboItems(page.m_KeyboardCombo), expected);
                   // At least one keyboard action is not offered on Mac.
                   EXPECT_LT(page.m_KeyboardCombo.GetCount(), all);

                   // The other lists show every platform.
                   QStringList mouse;
                   // The mouse list ignores the platform filter and lists every row of its table.
                   for (const ActionInfo* row = g_MouseActions; row->Usage != 0; ++row)
                       mouse << QString::fromUtf8(row->Name);
                   EXPECT_EQ(ComboItems(page.m_MouseCombo), mouse);
               });
}

// One run of the external list: maintenance mode on or off, and how many entries it must show.
struct ExternalCase
{
    const char* Name;
    bool Maintenance;
    int Entries;
};

void PrintTo(const ExternalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ActionsExternalTest : public ActionsTest, public ::testing::WithParamInterface<ExternalCase>
{
};

TEST_P(ActionsExternalTest, TheExternalListOffersDeviceControlOnlyInMaintenanceMode)
{
    const ExternalCase& c = GetParam();
    // Set before the sheet runs, so the page is built with this mode.
    theApp.m_AreAllFeaturesVisible = c.Maintenance;
    RunActions([](CAppPropertySheet&) {},
               [&](CAppPropertySheet&, CActionsPage& page) {
                   const QStringList items = ComboItems(page.m_ExternalCombo);
                   EXPECT_EQ(items.size(), c.Entries);
                   QStringList sorted = items;
                   // The list must already be in case-insensitive order.
                   std::sort(sorted.begin(), sorted.end(),
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
                   EXPECT_EQ(items, sorted);
                   if (!c.Maintenance)
                   {
                       // Outside maintenance mode only two entries remain.
                       EXPECT_EQ(sorted, (QStringList{"LED Brightness", "Zero Stick and Pressure"}));
                   }
               });
}

INSTANTIATE_TEST_SUITE_P(Modes, ActionsExternalTest,
                         ::testing::Values(ExternalCase{"Standard", false, 2}, ExternalCase{"Maintenance", true, 11}),
                         [](const ::testing::TestParamInfo<ExternalCase>& info) {
                             return std::string(info.param.Name);
                         });

// --- The modified rule and the page's window

TEST_F(ActionsTest, ChoosingARowNeverMarksThePageButTypingDoes)
{
    RunActions([](CAppPropertySheet&) {},
               [&](CAppPropertySheet& sheet, CActionsPage& page) {
                   sheet.ClearModified();
                   // Choosing rows 3, 0 and 5 shows each row's action in the edit and leaves Apply
                   // disabled.
                   for (int row : {3, 0, 5})
                   {
                       SelectRow(page, row);
                       EXPECT_EQ(page.m_ActionsEdit.GetWindowText(), page.m_GestureList.GetItemText(row, 1));
                       EXPECT_FALSE(ApplyEnabled(sheet)) << row;
                   }
                   const auto slot = std::size_t(page.m_GestureList.GetItemData(5));
                   // Typing while row 5 is chosen writes that slot and the row's text at once and
                   // marks the sheet modified.
                   Type(page, QStringLiteral("[Keyboard Enter]"));
                   EXPECT_TRUE(ApplyEnabled(sheet));
                   EXPECT_EQ(g_Settings.Actions[slot], "[Keyboard Enter]");
                   EXPECT_EQ(page.m_GestureList.GetItemText(5, 1), QStringLiteral("[Keyboard Enter]"));

                   // With no row chosen, typing changes only the edit.
                   page.m_GestureList.SetItemState(5, 0, LVIS_SELECTED);
                   // A snapshot of every action, to show that typing with no row chosen changes
                   // none of them.
                   const std::vector<std::string> before(std::begin(g_Settings.Actions), std::end(g_Settings.Actions));
                   Type(page, QStringLiteral("[Keyboard Escape]"));
                   EXPECT_EQ(std::vector<std::string>(std::begin(g_Settings.Actions), std::end(g_Settings.Actions)),
                             before);
               });
}

TEST_F(ActionsTest, AWindowMadeAgainAfterTheJoystickPagesCameBackIsFilled)
{
    RunActions([](CAppPropertySheet&) {},
               [&](CAppPropertySheet& sheet, CActionsPage& page) {
                   const int rows = page.m_GestureList.GetItemCount();
                   ASSERT_GT(rows, 0);
                   // The settings change count, to show later that no settings change refilled the
                   // list.
                   const int changeCount = g_SettingsChangeCount;

                   // The joystick pages go and come back (their windows with them); the settings stay the same.
                   ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
                   g_JoystickMode = true;
                   // In joystick mode the rebuild leaves the Actions page out of the sheet, taking
                   // its window with it; the second rebuild brings it back.
                   sheet.RebuildPages();
                   ASSERT_EQ(sheet.GetPageIndex(&page), -1);
                   g_JoystickMode = false;
                   sheet.RebuildPages();
                   // The count is unchanged, so the refilled list must come from the page's new
                   // window being filled.
                   ASSERT_EQ(g_SettingsChangeCount, changeCount);

                   ASSERT_TRUE(sheet.SetActivePage(&page));
                   EXPECT_EQ(page.m_GestureList.GetItemCount(), rows);
                   EXPECT_EQ(page.m_GestureList.GetSelectedItem(), 0);
               });
}

// --- The page's rows of the exchange

TEST_F(ActionsTest, GesturesPerModeAndIndependentGesturesRoundTripThroughThePage)
{
    RunActions(
        [](CAppPropertySheet& sheet) {
            g_Settings.SipAndPuffGestures = 0x84;
            g_Settings.IndependentGesturesEnabled = 1;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            // 0x84 is shown as "4R", and independent gestures as a checked box.
            EXPECT_EQ(page.GetDlgItem(IDC_GESTURES_PER_MODE)->GetWindowText(), QStringLiteral("4R"));
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_INDEPENDENT_GESTURES), UINT(BST_CHECKED));
            // The globals are zeroed, so the values read back can come only from the page's
            // controls.
            g_Settings.SipAndPuffGestures = 0;
            g_Settings.IndependentGesturesEnabled = 0;
            // UpdateData(TRUE) pulls the controls into the page, and PagesToSettings copies them
            // into g_Settings.
            ASSERT_TRUE(page.UpdateData(TRUE));
            sheet.PagesToSettings();
            EXPECT_EQ(g_Settings.SipAndPuffGestures, 0x84);
            EXPECT_EQ(g_Settings.IndependentGesturesEnabled, 1);
        });
}

// --- Actions on the device

TEST_F(ActionsTest, EveryActionEditedOnThePageSurvivesApplyAndReadsBackTheSame)
{
    RunActions(
        [](CAppPropertySheet& sheet) {
            // Twelve per mode with independent gestures on, so every gesture in the edits is
            // listed.
            g_Settings.SipAndPuffGestures = 12;
            g_Settings.IndependentGesturesEnabled = 1;
            sheet.SettingsToPages();
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            struct Edit
            {
                const char* Gesture;
                std::string Text;
            };
            // The edits cover an empty action, two tokens together, non-ASCII UTF-8 text and a
            // mode token.
            const std::vector<Edit> edits = {
                {"Up Edge", "[Keyboard Enter]"},
                {"Mouse 1 G1", ""},
                {"Mouse 2 G12", "[Mouse Left Button][Keyboard Escape]"},
                {"Joystick G3", "Grüße"},
                {"TV G1", std::string("[") + g_ModeActions[2].Name + "]"},
            };
            for (const Edit& edit : edits)
            {
                const int row = RowOf(page, edit.Gesture);
                ASSERT_GE(row, 0) << edit.Gesture;
                SelectRow(page, row);
                Type(page, QString::fromStdString(edit.Text));
            }
            // An infrared action from the Add Remote Control Action dialog, on a directional gesture.
            const int remoteRow = RowOf(page, FindGestureBySlot(60)->Name);
            ASSERT_GE(remoteRow, 0);
            SelectRow(page, remoteRow);
            // The queued handler answers the next dialog: it fills the name, the signal and the
            // second signal, then clicks OK itself.
            m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
                auto& dialog = static_cast<CAddRemoteActionDlg&>(*prompt.Window);
                qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_REMOTE_NAME)->GetWidget())->setText("Volume");
                qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_REMOTE_SIGNAL)->GetWidget())
                    ->setText("0000 006D 0022 0002 0155 00AA");
                qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_REMOTE_SECOND_SIGNAL)->GetWidget())
                    ->setText("0000 006D 0022 0003");
                static_cast<CButton*>(dialog.GetDlgItem(IDOK))->Click();
                return IDCANCEL;
            });
            static_cast<CButton*>(page.GetDlgItem(IDC_ADD_REMOTE_ACTION))->Click();
            const std::string remote = g_Settings.Actions[60];
            // rfind with position 0 acts as a starts-with check on the stored infrared action.
            ASSERT_EQ(remote.rfind("[Infrared|Volume|", 0), 0u) << remote;

            ASSERT_TRUE(ApplyEnabled(sheet));
            // Apply writes to the device, and Apply turning disabled shows the write succeeded.
            static_cast<CButton*>(sheet.GetDlgItem(ID_APPLY_NOW))->Click();
            Settle();
            ASSERT_FALSE(ApplyEnabled(sheet)) << "the write succeeded";
            // The device bytes and the typed actions are kept for comparison after the round trip.
            const emulator::SettingsStore written = m_Device->GetSettings();
            const std::vector<std::string> typed(std::begin(g_Settings.Actions), std::end(g_Settings.Actions));

            // Read back, shown on the page and written again unchanged: the same bytes on the device.
            for (std::string& action : g_Settings.Actions)
                action.clear();
            ReadDevice();
            sheet.SettingsToPages();
            for (const Edit& edit : edits)
                EXPECT_EQ(g_Settings.Actions[SlotOf(edit.Gesture)], edit.Text) << edit.Gesture;
            EXPECT_EQ(g_Settings.Actions[60], remote);
            // Applying the read-back settings writes the same bytes and leaves the actions as
            // typed.
            ASSERT_TRUE(sheet.ApplySettings());
            EXPECT_EQ(m_Device->GetSettings(), written);
            EXPECT_EQ(std::vector<std::string>(std::begin(g_Settings.Actions), std::end(g_Settings.Actions)), typed);
            uitest::SaveSnapshot(page.GetWidget(), QStringLiteral("actions-page"));
        });
}

// Every built-in configuration on the device, read, shown on the Sip & Puff and Actions pages and written back
// unchanged: the device holds the same bytes.
class ConfigurationOnPagesTest : public ActionsTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ConfigurationOnPagesTest, ShownAndAppliedUnchangedGivesTheDeviceTheSameBytes)
{
    // The built-in configuration under test, by index.
    const Configuration& configuration = g_Configurations[GetParam()];
    RunActions(
        [&](CAppPropertySheet& sheet) {
            // Resets everything, applies the configuration, writes it to the device and reads it
            // back. The Sip & Puff page is activated before RunActions activates the Actions page,
            // so both pages are shown.
            g_Settings.ResetToDefaults(SettingsGroup::All);
            configuration.Initialize(g_Settings);
            WriteSettingsToDevice(false);
            ReadDevice();
            sheet.SettingsToPages();
            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
        },
        [&](CAppPropertySheet& sheet, CActionsPage& page) {
            // The device bytes before the pages write anything.
            const emulator::SettingsStore before = m_Device->GetSettings();
            ASSERT_TRUE(page.UpdateData(TRUE));
            sheet.PagesToSettings();
            WriteSettingsToDevice(false);
            // The hex dump comparison comes first, so a mismatch prints readable bytes; the full
            // store comparison follows.
            EXPECT_EQ(HexBytes(m_Device->GetSettings().Block), HexBytes(before.Block));
            EXPECT_EQ(m_Device->GetSettings(), before);
        });
}

INSTANTIATE_TEST_SUITE_P(Configurations, ConfigurationOnPagesTest,
                         ::testing::Range(0, int(std::size(g_Configurations)) - 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name;
                             // Characters that are not letters or digits become underscores so the
                             // name is valid for gtest. The cast to unsigned char keeps isalnum
                             // defined for bytes above 127.
                             for (const char* c = g_Configurations[info.param].Name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             // The index suffix keeps two configurations with similar names
                             // distinct.
                             return name + "_" + std::to_string(info.param);
                         });

}  // namespace
