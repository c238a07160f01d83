// The page base: the modified rule, command titles, Ctrl+A, guarded handlers, and the import and reset of settings
// with the Import Settings dialog.
#include "app/AppPropertySheet.h"
#include "app/DevicePropertyPage.h"
#include "app/LoadSettingsDlg.h"
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/FileDialog.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>

using apptest::SheetTest;
using emulator::DeviceModel;

namespace
{

// Reads the sheet's modified state from its Apply button: true only when the button exists and is
// enabled.
bool ApplyEnabled(CAppPropertySheet& sheet)
{
    CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
    return apply && apply->IsWindowEnabled();
}

// --- The modified rule

struct ModifiedCase
{
    const char* Name;
    bool SerialKnown;
    bool JoystickMode;
    bool ApplyEnabled;
};

// Apply ends up enabled only when a serial number is known and joystick mode is off; every other
// combination leaves it disabled.
const ModifiedCase ModifiedCases[] = {
    {"Identified", true, false, true},
    {"NoDevice", false, false, false},
    {"JoystickMode", true, true, false},
    {"JoystickModeWithoutSerial", false, true, false},
};

// Lets GoogleTest print the case by its name in failure messages, not as raw bytes.
void PrintTo(const ModifiedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ModifiedRuleTest : public SheetTest, public ::testing::WithParamInterface<ModifiedCase>
{
};

// Each of the three change paths is checked against every state in the table.
TEST_P(ModifiedRuleTest, EveryChangeHandlerMarksThePageOnlyWhileADeviceIsIdentified)
{
    const ModifiedCase& state = GetParam();
    RunSheet([&](CAppPropertySheet& sheet) {
        // Any non-empty serial counts as an identified device, and the empty string as none.
        g_SerialNumber = state.SerialKnown ? "1234" : "";
        g_JoystickMode = state.JoystickMode;
        CGeneralPage& page = sheet.m_GeneralPage;
        // Setting the edit's text raises its change notification, so all three entries go through
        // a page handler, not a direct call to the modified rule.
        const std::function<void()> handlers[] = {
            [&] { page.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("42")); },  // EN_CHANGE
            [&] { page.OnCheckClicked(); },
            [&] { page.OnSelectionChanged(); },
        };
        for (const auto& handler : handlers)
        {
            // Clearing first makes each handler stand alone, so an earlier handler that enabled
            // Apply cannot make a later one look as if it had.
            sheet.ClearModified();
            ASSERT_FALSE(ApplyEnabled(sheet));
            handler();
            EXPECT_EQ(ApplyEnabled(sheet), state.ApplyEnabled);
        }
    });
}

// The case name becomes the test name, so each Name must be a valid identifier and unique within
// the table.
INSTANTIATE_TEST_SUITE_P(States, ModifiedRuleTest, ::testing::ValuesIn(ModifiedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// With no serial set here, the selection handler still copies brightness into g_Settings (10
// becomes 77) but leaves the page unmodified.
TEST_F(SheetTest, ASelectionChangeCopiesThePagesIntoTheSettingsEvenWithoutADevice)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        g_Settings.Brightness = 10;
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("77"));
        sheet.m_GeneralPage.OnSelectionChanged();
        EXPECT_EQ(g_Settings.Brightness, 77);
        EXPECT_FALSE(ApplyEnabled(sheet));
    });
}

// --- Command titles

struct TitleCase
{
    const char* Text;
    const char* Title;
};

class CommandTitleTest : public SheetTest, public ::testing::WithParamInterface<TitleCase>
{
};

// Every ampersand is dropped, then every "...": "Wait.... &Now" becomes "Wait.... Now" and then
// "Wait. Now", and "Sip && &Puff" loses all three ampersands, which leaves two spaces.
TEST_P(CommandTitleTest, DropsEveryAmpersandThenEveryEllipsis)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        sheet.m_GeneralPage.SetDlgItemText(IDC_RESET, QString::fromUtf8(GetParam().Text));
        EXPECT_EQ(sheet.m_GeneralPage.GetCommandTitle(IDC_RESET), QString::fromUtf8(GetParam().Title));
    });
}

INSTANTIATE_TEST_SUITE_P(Texts, CommandTitleTest,
                         ::testing::Values(TitleCase{"&Import Settings...", "Import Settings"},
                                           TitleCase{"&Reset...", "Reset"},
                                           TitleCase{"Sip && &Puff settings", "Sip  Puff settings"},
                                           TitleCase{"ZTC Unpair BT", "ZTC Unpair BT"},
                                           TitleCase{"Wait.... &Now", "Wait. Now"}));

// The page is never created, so it has no window and no button text, and the title must come from
// the dialog template.
TEST_F(SheetTest, APageWithoutAWindowTakesTheTitleFromItsTemplate)
{
    CGeneralPage page;
    EXPECT_EQ(page.GetCommandTitle(IDC_EXPORT_SETTINGS), QStringLiteral("Export Settings"));
}

// --- Guarded handlers

// A page whose Reset button fails the way a device command does.
class FailingPage : public CGeneralPage
{
protected:
    // Chains to the General page's map and adds a click entry for IDC_RESET; the map is a
    // function-local static, so it is built once and shared by every FailingPage.
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(CGeneralPage::GetMessageMap(), {msg::BnClicked(IDC_RESET, &FailingPage::Fail)});
        return &map;
    }
    void Fail() { throw std::runtime_error("No device is connected."); }
};

// The page must be added and made active so its window and Reset button exist. It is removed again
// before the local goes out of scope.
TEST_F(SheetTest, AnExceptionFromAHandlerIsShownUnderItsCommandTitle)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV3;
        FailingPage page;
        sheet.AddPage(&page);
        sheet.SetActivePage(&page);
        // The queued IDOK answers the error dialog that the thrown exception brings up.
        m_Prompts.ThenReturn(IDOK);
        dynamic_cast<CButton*>(page.GetDlgItem(IDC_RESET))->Click();
        sheet.RemovePage(&page);
    });
    // The error is the second prompt recorded: its caption is the button's command title, and its
    // text is the exception's message.
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[1].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(m_Prompts.Prompts()[1].Caption, QStringLiteral("Reset"));
    EXPECT_EQ(m_Prompts.Prompts()[1].Text, QStringLiteral("No device is connected."));
}

// --- Ctrl+A

class KeyCounter : public QObject
{
public:
    // Counts each Key_A press that reaches the widget. Returning false lets the event go on, so
    // the filter only observes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_A)
            ++Count;
        return false;
    }
    int Count = 0;
};

// A page of the base alone (the General page has a select-all key of its own) on the General page's template, whose
// brightness edit is a member bound to the control, as the pages bind their edits.
class BoundEditPage : public CDevicePropertyPage
{
public:
    // Reuses the General template without the General page's own handling, so only the base class
    // decides about Ctrl+A.
    BoundEditPage() : CDevicePropertyPage(IDD_GENERAL) {}
    CEdit m_Edit;

protected:
    // The base exchange runs first; DDX_Control then binds m_Edit to the brightness edit, which is
    // what makes the edit one the page wraps.
    void DoDataExchange(CDataExchange* dx) override
    {
        CDevicePropertyPage::DoDataExchange(dx);
        DDX_Control(dx, IDC_BRIGHTNESS, m_Edit);
    }
};

struct CtrlACase
{
    const char* Name;
    bool BindEdit;
    int Control;
    bool Consumed;
};

class CtrlATest : public SheetTest, public ::testing::WithParamInterface<CtrlACase>
{
};

// A consumed Ctrl+A never reaches the widget's filter, so the count is 0; an ignored one arrives
// once.
TEST_P(CtrlATest, SelectsAllOnlyInAnEditThePageWraps)
{
    const CtrlACase& c = GetParam();
    RunSheet([&](CAppPropertySheet& sheet) {
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV3;
        BoundEditPage bound;
        CDevicePropertyPage plain(IDD_GENERAL);
        // Both pages live for the whole lambda, and only the chosen one is added to the sheet.
        CDevicePropertyPage& page = c.BindEdit ? static_cast<CDevicePropertyPage&>(bound) : plain;
        sheet.AddPage(&page);
        sheet.SetActivePage(&page);
        QWidget* widget = page.GetDlgItem(c.Control)->GetWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
        {
            edit->setText(QStringLiteral("55"));
            // With the cursor inside the text and nothing selected, a selection of "55" afterwards
            // can only come from select-all.
            edit->setCursorPosition(1);
        }
        widget->setFocus();
        KeyCounter reached;
        // The filter goes on after setFocus, so only the Ctrl+A click is counted.
        widget->installEventFilter(&reached);
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(reached.Count, c.Consumed ? 0 : 1);
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && c.Consumed)
        {
            EXPECT_EQ(edit->selectedText(), QStringLiteral("55"));
        }
        sheet.RemovePage(&page);
    });
}

// Only an edit bound by the page consumes Ctrl+A. The same edit unbound, a button and a list box
// all pass it on.
INSTANTIATE_TEST_SUITE_P(Controls, CtrlATest,
                         ::testing::Values(CtrlACase{"BoundEdit", true, IDC_BRIGHTNESS, true},
                                           CtrlACase{"EditNobodyBound", false, IDC_BRIGHTNESS, false},
                                           CtrlACase{"Button", true, IDC_ABOUT, false},
                                           CtrlACase{"ListBox", true, IDC_PAIRED_HOSTS, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Import and reset of settings

class LoadSettingsTest : public SheetTest
{
protected:
    // A settings file with brightness 33 and a stick reset zone of 21.
    QString WriteSettingsFile()
    {
        QString path = m_Home.filePath(QStringLiteral("import.pelvoro"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The values are JSON strings, not numbers, and "Stick" nests the reset zone inside a
        // group object.
        file.write(R"({"Brightness": "33", "Stick": {"ResetZone": "21"}})");
        return path;
    }

    // Byte 16 of the emulated device's settings block is the one these tests compare with the
    // brightness written to the device.
    static uint8_t DeviceBrightness(emulator::EmulatedDevice& device) { return device.GetSettings().Block[16]; }
};

// Passing false skips the group question, and the file replaces brightness and the stick reset
// zone alike.
TEST_F(LoadSettingsTest, ImportFromTheGeneralPageReplacesEveryGroupAndWritesTheDevice)
{
    auto device = AddDevice(DeviceModel::PV3);
    QString path = WriteSettingsFile();
    RunSheet([&](CAppPropertySheet& sheet) {
        // The import writes to the device, so the device must be ready before it runs.
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        m_Prompts.ThenChooseFile(path);
        sheet.m_GeneralPage.ImportSettings(false);
        EXPECT_EQ(g_Settings.Brightness, 33);
        EXPECT_EQ(g_Settings.ResetZone, 21);
        // Besides g_Settings, the import updates the page's member and the edit's text.
        EXPECT_EQ(sheet.m_GeneralPage.m_Brightness, 33);
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_BRIGHTNESS), QStringLiteral("33"));
        EXPECT_EQ(DeviceBrightness(*device), 33);
    });
    // Prompt 1 is the file dialog; its filter uses "|" between fields and ends with "||".
    ASSERT_GE(m_Prompts.Prompts().size(), 2u);
    const auto& open = m_Prompts.Prompts()[1];
    EXPECT_EQ(open.Kind, ui::PromptKind::FileOpen);
    EXPECT_EQ(open.Filter, QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||"));
    EXPECT_EQ(open.DefaultExtension, QStringLiteral("pelvoro"));
    EXPECT_EQ(open.Flags, DWORD(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
    EXPECT_EQ(m_Prompts.Prompts().size(), 2u);  // no group question, no error
}

// An unreadable file leaves g_Settings alone and sends the device nothing; the only visible effect
// is an error under the Import Settings caption.
TEST_F(LoadSettingsTest, AFileThatCannotBeReadIsShownUnderImportSettingsAndChangesNothing)
{
    auto device = AddDevice(DeviceModel::PV3);
    QString path = m_Home.filePath(QStringLiteral("broken.pelvoro"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        const uint8_t before = g_Settings.Brightness;
        // Every request the device gets (settings go as feature reports, commands as output reports).
        auto requests = [&] {
            // Counts only the writes; reads of the device are left out, so polling during the
            // import does not change the total.
            return std::ranges::count_if(device->Log().Entries(), [](const emulator::LoggedTransfer& transfer) {
                return transfer.Kind == emulator::Transfer::SetFeature ||
                       transfer.Kind == emulator::Transfer::SetOutputReport;
            });
        };
        const auto requestsBefore = requests();
        m_Prompts.ThenChooseFile(path);
        // The second queued answer closes the error dialog that follows the file dialog.
        m_Prompts.ThenReturn(IDOK);
        sheet.m_GeneralPage.ImportSettings(false);
        EXPECT_EQ(g_Settings.Brightness, before);
        EXPECT_EQ(requests(), requestsBefore);
    });
    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    EXPECT_EQ(m_Prompts.Prompts()[2].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(m_Prompts.Prompts()[2].Caption, QStringLiteral("Import Settings"));
    EXPECT_FALSE(m_Prompts.Prompts()[2].Text.isEmpty());
}

// Cancel in the file dialog ends the import, even with the group question requested: only two
// prompts are recorded and brightness stays at 12.
TEST_F(LoadSettingsTest, CancelInTheFileDialogChangesNothing)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        m_Prompts.ThenReturn(IDCANCEL);
        g_Settings.Brightness = 12;
        sheet.m_GeneralPage.ImportSettings(true);
        EXPECT_EQ(g_Settings.Brightness, 12);
    });
    EXPECT_EQ(m_Prompts.Prompts().size(), 2u);
}

// The groups the dialog hands on: what the user ticked, through the real dialog.
struct GroupsCase
{
    const char* Name;
    std::function<void(CLoadSettingsDlg&)> Choose;
    INT_PTR Button;
    bool Loads;
    uint8_t Brightness;  // after the load: 33 from the file, 50 (the default) after a reset
    // 21 when the stick group was loaded from the file, and otherwise the 9 the test set
    // beforehand.
    uint8_t ResetZone;
};

class GroupChoiceTest : public LoadSettingsTest, public ::testing::WithParamInterface<GroupsCase>
{
};

void Click(CLoadSettingsDlg& dialog, int id)
{
    dynamic_cast<CButton*>(dialog.GetDlgItem(id))->Click();
}

// Settings start at 9 and are pushed to the pages and controls. A group left unticked must then
// still read 9, rather than the file's value or a stale page value.
TEST_P(GroupChoiceTest, ImportsOnlyTheTickedGroups)
{
    const GroupsCase& choice = GetParam();
    AddDevice(DeviceModel::PV3);
    QString path = WriteSettingsFile();
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        g_Settings.Brightness = 9;
        g_Settings.ResetZone = 9;
        sheet.SettingsToPages();
        sheet.m_GeneralPage.UpdateData(FALSE);
        m_Prompts.ThenChooseFile(path);
        // The answer is a callback on the real dialog: it ticks boxes, clicks the button, and
        // returns that button as the DoModal result.
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            choice.Choose(dialog);
            Click(dialog, int(choice.Button));
            return choice.Button;
        });
        sheet.m_GeneralPage.ImportSettings(true);
        EXPECT_EQ(g_Settings.Brightness, choice.Brightness);
        EXPECT_EQ(g_Settings.ResetZone, choice.ResetZone);
    });
}

// GeneralOnly loads brightness 33 but leaves the reset zone at 9. AllThenNone clicks OK with
// nothing ticked and changes nothing, just as Cancel does.
INSTANTIATE_TEST_SUITE_P(
    Choices, GroupChoiceTest,
    ::testing::Values(
        GroupsCase{"GeneralOnly", [](CLoadSettingsDlg& d) { Click(d, IDC_SETTINGS_GENERAL); }, IDOK, true, 33, 9},
        GroupsCase{"SelectAll", [](CLoadSettingsDlg& d) { Click(d, IDC_SELECT_ALL); }, IDOK, true, 33, 21},
        GroupsCase{"AllThenNone", [](CLoadSettingsDlg& d) { Click(d, IDC_SELECT_ALL); Click(d, IDC_SELECT_NONE); },
                   IDOK, true, 9, 9},
        GroupsCase{"Cancel", [](CLoadSettingsDlg& d) { Click(d, IDC_SELECT_ALL); }, IDCANCEL, false, 9, 9}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each ticked box adds its own bit. 0x12 and 0x2C share no bit, and Select All gives 63, all six
// low bits.
TEST_F(SheetTest, TheDialogAddsTheBitsOfTheTickedBoxes)
{
    struct Case
    {
        std::vector<int> Boxes;
        int Groups;
    };
    const Case cases[] = {
        {{}, 0},
        {{IDC_SELECT_ALL}, 63},
        {{IDC_SETTINGS_STICK, IDC_SETTINGS_MOUSE2}, 0x12},
        {{IDC_SETTINGS_SIPANDPUFF, IDC_SETTINGS_ACTIONS, IDC_SETTINGS_MOUSE1}, 0x2C},
    };
    for (const Case& c : cases)
    {
        // A fresh dialog and a fresh queued answer for each case, so no ticks carry over from the
        // one before.
        CLoadSettingsDlg dialog;
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            auto& open = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            for (int id : c.Boxes)
                Click(open, id);
            Click(open, IDOK);
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_Groups, c.Groups);
    }
}

// The reset flag changes the title, the prompt and the OK button's text. The Sip & Puff box keeps
// its doubled ampersand in either mode.
TEST_F(SheetTest, ResetModeSpeaksOfDefaultSettings)
{
    for (bool reset : {false, true})
    {
        CLoadSettingsDlg dialog;
        dialog.m_Reset = reset;
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            auto& open = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            EXPECT_EQ(open.GetWidget()->windowTitle(), reset ? "Reset Settings" : "Import Settings");
            EXPECT_EQ(open.GetDlgItemText(IDC_SETTINGS_PROMPT),
                      reset ? "Select the settings to replace with default settings."
                            : "Select the settings to replace with imported settings.");
            EXPECT_EQ(open.GetDlgItemText(IDOK), reset ? "&Reset" : "&Import");
            EXPECT_EQ(open.GetDlgItemText(IDC_SETTINGS_SIPANDPUFF), QStringLiteral("Sip && &Puff settings"));
            uitest::SaveSnapshot(open.GetWidget(), reset ? "reset-settings-dialog" : "import-settings-dialog");
            return IDCANCEL;
        });
        // Cancelling leaves m_Groups at 0 even though the dialog was shown.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.m_Groups, 0);
    }
}

// An empty path means no file is asked for and the dialog opens in reset mode; only the ticked
// General group goes back to its defaults, on the page's settings and on the device.
TEST_F(LoadSettingsTest, AnEmptyPathResetsTheChosenGroupsToTheirDefaults)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        const uint8_t defaultBrightness = DeviceSettings().Brightness;
        // One above the default makes the reset visible; as uint8_t, 255 + 1 wraps to 0, which
        // still differs.
        g_Settings.Brightness = uint8_t(defaultBrightness + 1);
        g_Settings.ResetZone = 99;
        sheet.SettingsToPages();
        sheet.m_GeneralPage.UpdateData(FALSE);
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            EXPECT_TRUE(dialog.m_Reset);
            Click(dialog, IDC_SETTINGS_GENERAL);
            Click(dialog, IDOK);
            return IDOK;
        });
        sheet.m_GeneralPage.LoadSettings(QString(), true);
        EXPECT_EQ(g_Settings.Brightness, defaultBrightness);
        // 99 survives because the stick group was not ticked.
        EXPECT_EQ(g_Settings.ResetZone, 99);
        EXPECT_EQ(DeviceBrightness(*device), defaultBrightness);
    });
}

}  // namespace
