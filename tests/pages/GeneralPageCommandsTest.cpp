// The General page's commands, run from the real page in the real sheet against the device emulator: reset, import,
// export, OK, the paired-host list, the firmware restore menu, the state-line timers and the keys.
#include "app/AppPropertySheet.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "model/Configurations.h"
#include "model/DeviceSettings.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ProfileStore.h"
#include "res/Resource.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/app/support/SheetFixture.h"
#include "tools/firmware-image/PlaceholderImages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iterator>
#include <functional>
#include <string>

using apptest::SheetTest;
using emulator::DeviceModel;
using emulator::Fault;
using emulator::Transfer;

namespace
{

constexpr int BrightnessAt = 16;  // the brightness byte of the device's settings block

// Clicks the button as a user would; an id that is not a button fails the test, and since the
// ASSERT returns only from this helper, the caller goes on.
void Click(CWnd& window, int id)
{
    auto* button = dynamic_cast<CButton*>(window.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->Click();
}

// The requests with this command that the device took, as feature or output reports.
std::size_t Sent(emulator::EmulatedDevice& device, std::uint8_t command)
{
    // Both transfer kinds are counted, since a command may reach the device either way.
    return device.Log().Find(Transfer::SetFeature, command).size() +
           device.Log().Find(Transfer::SetOutputReport, command).size();
}

// Every request the device took (feature and output reports), whatever their command.
std::size_t Requests(emulator::EmulatedDevice& device)
{
    // Used as a before-and-after count: equal counts mean a command sent nothing; other transfer
    // kinds are left out of the count.
    std::size_t count = 0;
    for (const auto& entry : device.Log().Entries())
    {
        if (entry.Kind == Transfer::SetFeature || entry.Kind == Transfer::SetOutputReport)
            ++count;
    }
    return count;
}

// Fixture for the General page tests; its public helpers let the lambdas of the parameter tables,
// which are not members, reach the prompt script, the home folder and WaitUntil.
class GeneralCommandsTest : public SheetTest
{
public:
    uitest::PromptScript& Prompts() { return m_Prompts; }
    QString HomePath(const QString& name) { return m_Home.filePath(name); }
    static bool Wait(const std::function<bool()>& condition) { return WaitUntil(condition); }

    // A Pelvoro 3 whose stored brightness is 44, read by the sheet before the body runs.
    std::shared_ptr<emulator::EmulatedDevice> AddStoredDevice()
    {
        // The brightness 44 is put into the emulator's store before the sheet starts, so
        // WaitForReady can tell the device has been read by finding 44 on the page.
        auto device = AddDevice(DeviceModel::PV3);
        emulator::SettingsStore stored = device->GetSettings();
        stored.Block[BrightnessAt] = 44;
        device->SetSettings(stored);
        return device;
    }

    static void WaitForReady(CAppPropertySheet& sheet)
    {
        // Ready alone is not enough: the page's brightness reaching 44 shows the settings read is
        // through.
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.m_GeneralPage.m_Brightness == 44; }));
    }

    static void SetBrightnessText(CAppPropertySheet& sheet, const QString& text)
    {
        // Changes the edit's text only, the way a pending edit stands before anything applies it.
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(text);
    }

    static bool ApplyEnabled(CAppPropertySheet& sheet)
    {
        // The sheet's Apply button; a missing button counts as disabled.
        CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
        return apply && apply->IsWindowEnabled();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QString path = m_Home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // An empty array stands for a file that cannot be opened, so a missing file and an empty
        // one read alike.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// --- The error titles: each command's failure in a box under the command's title

struct TitleCase
{
    const char* Name;
    // Prepares the failure and runs the command from the page; the title the error must carry.
    std::function<void(GeneralCommandsTest&, CAppPropertySheet&, emulator::EmulatedDevice&)> Run;
    // Compared with the caption of the last prompt after the sheet has closed.
    const char* Title;
};

class ErrorTitleTest : public GeneralCommandsTest, public ::testing::WithParamInterface<TitleCase>
{
};

// Each case queues its own answers and triggers the failure; the check runs after the sheet ends,
// on the last prompt, which must be a task dialog with some text under the case's title.
TEST_P(ErrorTitleTest, ShowsTheFailureUnderTheCommandsTitle)
{
    const TitleCase& c = GetParam();
    auto device = AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        c.Run(*this, sheet, *device);
    });
    const auto& prompts = m_Prompts.Prompts();
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.back().Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(prompts.back().Caption, QString::fromUtf8(c.Title));
    EXPECT_FALSE(prompts.back().Text.isEmpty());
}

const TitleCase TitleCases[] = {
    {"ResetWhileTheDeviceGoes",
     [](GeneralCommandsTest& t, CAppPropertySheet& sheet, emulator::EmulatedDevice& device) {
         // The device drops off on the settings command, so the reset's write fails; the answers
         // are Yes to the reset question and OK to the error.
         device.Inject(Fault::Disconnect(CmdSettings));
         t.Prompts().ThenReturn(IDYES);
         t.Prompts().ThenReturn(IDOK);
         Click(sheet.m_GeneralPage, IDC_RESET);
     },
     "Reset"},
    {"ExportIntoAMissingFolder",
     [](GeneralCommandsTest& t, CAppPropertySheet& sheet, emulator::EmulatedDevice&) {
         auto& test = t;
         // A folder that does not exist under home, so the save cannot create the file.
         test.Prompts().ThenChooseFile(test.HomePath(QStringLiteral("missing/out.pelvoro")));
         test.Prompts().ThenReturn(IDOK);
         Click(sheet.m_GeneralPage, IDC_EXPORT_SETTINGS);
     },
     "Export Settings"},
    {"ImportOfAFileThatIsNotJson",
     [](GeneralCommandsTest& t, CAppPropertySheet& sheet, emulator::EmulatedDevice&) {
         auto& test = t;
         // Eight bytes that are not JSON at all.
         test.Prompts().ThenChooseFile(test.WriteFile(QStringLiteral("bad.pelvoro"), "nonsense"));
         test.Prompts().ThenReturn(IDOK);
         Click(sheet.m_GeneralPage, IDC_IMPORT_SETTINGS);
     },
     "Import Settings"},
    {"UnpairRefusedByTheDevice",
     [](GeneralCommandsTest& t, CAppPropertySheet& sheet, emulator::EmulatedDevice& device) {
         // One host in slot 1 must show in the list before a row can be selected.
         ASSERT_TRUE(device.EmitPairedHost(1, "Phone"));
         auto* list = static_cast<QListWidget*>(sheet.m_GeneralPage.GetDlgItem(IDC_PAIRED_HOSTS)->GetWidget());
         ASSERT_TRUE(GeneralCommandsTest::Wait([&] { return list->count() == 1; }));
         list->setCurrentRow(0);
         // The device acknowledges the unpair with status 3 in place of a plain acknowledgement.
         device.Inject(Fault::AckStatus(CmdUnpairHost, 3));
         t.Prompts().ThenReturn(IDOK);
         Click(sheet.m_GeneralPage, IDC_UNPAIR);
     },
     "Unpair"},
    {"UnpairAllOfTheHubRefusedByTheDevice",
     [](GeneralCommandsTest& t, CAppPropertySheet& sheet, emulator::EmulatedDevice& device) {
         // A ZTC hub type makes the button read "ZTC Unpair BT", and that text is also the title
         // the error must carry.
         g_DeviceInfo.HubType = uint8_t(DeviceType::ZTC);
         sheet.m_GeneralPage.UpdateOverview();
         EXPECT_EQ(sheet.m_GeneralPage.GetDlgItemText(IDC_UNPAIR_ALL), QStringLiteral("ZTC Unpair BT"));
         device.Inject(Fault::AckStatus(CmdUnpairAllHosts, 3));
         t.Prompts().ThenReturn(IDOK);
         Click(sheet.m_GeneralPage, IDC_UNPAIR_ALL);
     },
     "ZTC Unpair BT"},
};

INSTANTIATE_TEST_SUITE_P(Commands, ErrorTitleTest, ::testing::ValuesIn(TitleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Reset

TEST_F(GeneralCommandsTest, ResetAnsweredNoSendsNothingAndChangesNothing)
{
    auto device = AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        // Counted after the read, so only what the reset sends would change it.
        const std::size_t before = Requests(*device);
        m_Prompts.ThenReturn(IDNO);
        Click(sheet.m_GeneralPage, IDC_RESET);
        EXPECT_EQ(Requests(*device), before);
        EXPECT_EQ(g_Settings.Brightness, 44);
        EXPECT_EQ(sheet.m_GeneralPage.GetDlgItemText(IDC_BRIGHTNESS), QStringLiteral("44"));
    });
    // Prompt 0 is the sheet, so the question is at 1 and nothing may follow it.
    const auto& question = m_Prompts.Prompts().at(1);
    EXPECT_EQ(question.Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(question.Caption, QStringLiteral("Reset"));
    EXPECT_EQ(question.Text, QStringLiteral("Reset Ostrelan to factory defaults?"));
    EXPECT_EQ(question.Type, UINT(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(m_Prompts.Prompts().size(), 2u);
}

TEST_F(GeneralCommandsTest, ResetAnsweredYesWritesTheFactorySettingsAndShowsThem)
{
    auto device = AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        // An edit not yet applied goes too.
        SetBrightnessText(sheet, QStringLiteral("77"));
        m_Prompts.ThenReturn(IDYES);
        Click(sheet.m_GeneralPage, IDC_RESET);
        // A default-constructed DeviceSettings gives the factory brightness, whatever that value
        // is.
        const uint8_t factory = DeviceSettings().Brightness;
        EXPECT_EQ(g_Settings.Brightness, factory);
        EXPECT_EQ(device->GetSettings().Block[BrightnessAt], factory);
        EXPECT_EQ(sheet.m_GeneralPage.GetDlgItemText(IDC_BRIGHTNESS), QString::number(factory));
        // After the reset the configuration name is set.
        EXPECT_FALSE(g_ConfigurationName.empty());
    });
    EXPECT_EQ(m_Prompts.Prompts().size(), 2u);  // the question, no error
}

// --- Import of files that are no settings file: nothing changes anywhere

struct BadFileCase
{
    const char* Name;
    std::function<QString(const QString& folder)> Make;  // the path to import
};

class BadImportTest : public GeneralCommandsTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadImportTest, ShowsTheErrorAndChangesNothing)
{
    auto device = AddStoredDevice();
    // The path is made before the sheet runs, inside the test's home folder.
    const QString path = GetParam().Make(m_Home.path());
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        // Snapshots of every part of the stored settings and of the program's state, taken after
        // the read; after the refused import each must be equal.
        const emulator::SettingsStore storedBefore = device->GetSettings();
        const DeviceSettings settingsBefore = g_Settings;
        const std::string nameBefore = g_ConfigurationName;
        const std::size_t requestsBefore = Requests(*device);
        m_Prompts.ThenChooseFile(path);
        m_Prompts.ThenReturn(IDOK);
        Click(sheet.m_GeneralPage, IDC_IMPORT_SETTINGS);
        EXPECT_EQ(Requests(*device), requestsBefore);
        const emulator::SettingsStore storedAfter = device->GetSettings();
        EXPECT_EQ(storedAfter.Block, storedBefore.Block);
        EXPECT_EQ(storedAfter.Curves, storedBefore.Curves);
        EXPECT_EQ(storedAfter.Table, storedBefore.Table);
        EXPECT_EQ(storedAfter.Data, storedBefore.Data);
        EXPECT_TRUE(std::ranges::equal(g_Settings.Block(), settingsBefore.Block()));
        EXPECT_TRUE(std::equal(std::begin(g_Settings.Actions), std::end(g_Settings.Actions),
                               std::begin(settingsBefore.Actions)));
        EXPECT_EQ(g_ConfigurationName, nameBefore);
        EXPECT_EQ(sheet.m_GeneralPage.GetDlgItemText(IDC_BRIGHTNESS), QStringLiteral("44"));
    });
    // The sheet, the file dialog and then the error under the import's title at index 2.
    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    EXPECT_EQ(m_Prompts.Prompts()[2].Caption, QStringLiteral("Import Settings"));
}

// Writes the bytes to folder/name and returns that path.
QString Write(const QString& folder, const char* name, const QByteArray& bytes)
{
    QString path = folder + u'/' + QString::fromUtf8(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Each file must be refused: truncated JSON, an array or a string at the top, 5000 open brackets
// of nesting, a path that does not exist, and the folder itself.
const BadFileCase BadFiles[] = {
    {"NotJson", [](const QString& f) { return Write(f, "a.pelvoro", "{ \"Brightness\": "); }},
    {"AnArrayAtTheTop", [](const QString& f) { return Write(f, "b.pelvoro", R"([{"Brightness": "12"}])"); }},
    {"AStringAtTheTop", [](const QString& f) { return Write(f, "c.pelvoro", R"("Brightness")"); }},
    {"TooDeep", [](const QString& f) { return Write(f, "d.pelvoro", "{\"a\": " + QByteArray(5000, '[')); }},
    {"Unreadable", [](const QString& f) { return f + QStringLiteral("/missing.pelvoro"); }},
    {"AFolder", [](const QString& f) { return f; }},
};

INSTANTIATE_TEST_SUITE_P(Files, BadImportTest, ::testing::ValuesIn(BadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Export

TEST_F(GeneralCommandsTest, ExportReplacesAnExistingFileWithoutAQuestion)
{
    AddStoredDevice();
    const QString path = WriteFile(QStringLiteral("mine.pelvoro"), "the earlier export");
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        SetBrightnessText(sheet, QStringLiteral("61"));  // what the page shows is what is exported
        m_Prompts.ThenChooseFile(path);
        Click(sheet.m_GeneralPage, IDC_EXPORT_SETTINGS);
    });
    // No overwrite question: only the file choice was queued, and the count shows nothing else
    // appeared.
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);  // the save dialog alone
    const auto& save = m_Prompts.Prompts()[1];
    EXPECT_EQ(save.Kind, ui::PromptKind::FileSave);
    EXPECT_EQ(save.DefaultExtension, QStringLiteral("pelvoro"));
    EXPECT_EQ(save.Flags, DWORD(0));
    // Label and pattern pairs separated by '|' and ended with "||".
    EXPECT_EQ(save.Filter, QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||"));

    DeviceSettings exported;
    // Read back through DeviceSettings itself, so the check is on what the program would import.
    exported.Load(QFile::encodeName(path).toStdString(), SettingsGroup::All);
    EXPECT_EQ(exported.Brightness, 61);
}

TEST_F(GeneralCommandsTest, AFailedExportKeepsTheEarlierFile)
{
    AddStoredDevice();
    const QString path = WriteFile(QStringLiteral("mine.pelvoro"), "the earlier export");
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        m_Prompts.ThenChooseFile(path);
        m_Prompts.ThenReturn(IDOK);
        // A disk that fills up part way: writes fail after 100 bytes.
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ would otherwise end the process when a write passes the limit; ignored, the
        // write fails with EFBIG instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised back to saved without privilege.
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Click(sheet.m_GeneralPage, IDC_EXPORT_SETTINGS);
        // Restored right after the click, before anything else in the process writes files.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    });
    // The earlier content is intact and no other file is left in the folder, so the failed export
    // neither touched the file nor left a partial one beside it.
    EXPECT_EQ(ReadFile(path), QByteArray("the earlier export"));
    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    EXPECT_EQ(m_Prompts.Prompts()[2].Caption, QStringLiteral("Export Settings"));
    EXPECT_EQ(m_Prompts.Prompts()[2].Text,
              QStringLiteral("The file \"%1\" could not be written: File too large.").arg(path));
    EXPECT_EQ(QDir(m_Home.path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.pelvoro")});
}

TEST_F(GeneralCommandsTest, AboutShowsTheAboutBox)
{
    RunSheet([&](CAppPropertySheet& sheet) {
        m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
            // The check runs while the about box is open.
            EXPECT_EQ(prompt.Window->GetWidget()->windowTitle(), QStringLiteral("About Ostrelan"));
            return IDOK;
        });
        Click(sheet.m_GeneralPage, IDC_ABOUT);
    });
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[1].Kind, ui::PromptKind::Dialog);
}

// --- OK applies through the General page

struct OkCase
{
    const char* Name;
    bool Edit;       // an edit makes Apply enabled
    // The settings write is made to fail at the device.
    bool WriteFails;
    INT_PTR Result;  // how the sheet ended
    // Whether a settings command reached the device.
    bool Written;
};

class OkTest : public GeneralCommandsTest, public ::testing::WithParamInterface<OkCase>
{
};

TEST_P(OkTest, AppliesOnlyWhenApplyIsEnabledAndStaysOpenWhenItFails)
{
    const OkCase& c = GetParam();
    auto device = AddStoredDevice();
    std::size_t settingsWrites = 0;
    INT_PTR result = RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        const std::size_t before = Sent(*device, CmdSettings);
        // The exchange of the read's values into the page has marked it; what counts here is the user's edit.
        sheet.ClearModified();
        if (c.Edit)
            SetBrightnessText(sheet, QStringLiteral("66"));
        // Apply follows the user's edit only, which is why ClearModified must come first in the
        // case without an edit.
        ASSERT_EQ(ApplyEnabled(sheet), c.Edit);
        if (c.WriteFails)
        {
            // The failing write's error is answered with OK; this case expects one error under the
            // Apply title and a sheet result of IDCANCEL, the others IDOK.
            device->Inject(Fault::FailCall(Transfer::SetFeature, CmdSettings));
            m_Prompts.ThenReturn(IDOK);
        }
        Click(sheet, IDOK);
        settingsWrites = Sent(*device, CmdSettings) - before;
    });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(settingsWrites > 0, c.Written);
    // The stored brightness becomes 66 only when written, and otherwise stays the 44 that
    // AddStoredDevice set.
    EXPECT_EQ(device->GetSettings().Block[BrightnessAt], c.Written ? 66 : 44);
    if (c.WriteFails)
    {
        ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
        EXPECT_EQ(m_Prompts.Prompts()[1].Caption, QStringLiteral("Apply Settings To Device"));
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, OkTest,
                         ::testing::Values(OkCase{"ApplyDisabled", false, false, IDOK, false},
                                           OkCase{"ApplyEnabled", true, false, IDOK, true},
                                           OkCase{"ApplyFails", true, true, IDCANCEL, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Paired hosts

TEST_F(GeneralCommandsTest, PairedHostRowsCarryTheirSlotAndUnpairSendsIt)
{
    auto device = AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        CGeneralPage& page = sheet.m_GeneralPage;
        auto* list = static_cast<QListWidget*>(page.GetDlgItem(IDC_PAIRED_HOSTS)->GetWidget());
        // Emitted out of slot order, slot 2 before slot 0; the list is expected sorted by slot and
        // numbered from one, so slot 0 shows as "1. Laptop" and slot 2 as "3. Tablet".
        ASSERT_TRUE(device->EmitPairedHost(2, "Tablet"));
        ASSERT_TRUE(device->EmitPairedHost(0, "Laptop"));
        ASSERT_TRUE(WaitUntil([&] { return list->count() == 2; }));
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. Laptop"));
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("3. Tablet"));
        // No row is selected yet, so Unpair is disabled.
        EXPECT_FALSE(page.GetDlgItem(IDC_UNPAIR)->IsWindowEnabled());

        list->setCurrentRow(1);  // as the user selects it
        ASSERT_TRUE(page.GetDlgItem(IDC_UNPAIR)->IsWindowEnabled());
        Click(page, IDC_UNPAIR);
        auto unpairs = device->Log().Find(Transfer::SetFeature, CmdUnpairHost);
        for (const auto& output : device->Log().Find(Transfer::SetOutputReport, CmdUnpairHost))
            unpairs.push_back(output);
        ASSERT_EQ(unpairs.size(), 1u);
        // The unpair carries the row's slot, 2, not its position 1 in the list.
        EXPECT_EQ(unpairs[0].PayloadByte(0), 2);

        // The device frees the slot: the list follows, and Unpair waits for a new selection.
        ASSERT_TRUE(device->EmitPairedHost(2, ""));
        ASSERT_TRUE(WaitUntil([&] { return list->count() == 1; }));
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. Laptop"));
        EXPECT_FALSE(page.GetDlgItem(IDC_UNPAIR)->IsWindowEnabled());

        // Unpair all, offered with a hub behind the joystick.
        g_DeviceInfo.HubType = uint8_t(DeviceType::ZTC);
        page.UpdateOverview();
        Click(page, IDC_UNPAIR_ALL);
        EXPECT_EQ(Sent(*device, CmdUnpairAllHosts), 1u);
    });
    EXPECT_EQ(m_Prompts.Prompts().size(), 1u);  // no error
}

// --- The firmware text's context menu

struct MenuCase
{
    const char* Name;
    bool Newer;
    bool Loader;
    bool Updating;
    bool JoystickMode;
    // Whether the right click lands on the firmware text rather than the overview group.
    bool Inside;
    // Whether the context menu is raised from the keyboard instead of the mouse.
    bool Keyboard;
    // Whether the restore menu must appear.
    bool Shown;
};

class ContextMenuTest : public GeneralCommandsTest, public ::testing::WithParamInterface<MenuCase>
{
};

void RightClick(QWidget* widget, QPoint local, bool keyboard)
{
    // The event carries both the local and the global position; its reason tells mouse from
    // keyboard.
    QContextMenuEvent event(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, local,
                            widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

TEST_P(ContextMenuTest, OffersTheRestoreOnlyOnTheFirmwareTextOfANewerFirmware)
{
    const MenuCase& c = GetParam();
    AddStoredDevice();
    std::vector<std::pair<UINT, QString>> items;
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        // Set after the device is read, so the right click sees these values.
        g_DeviceFirmwareNewer = c.Newer;
        g_LoaderMode = c.Loader;
        g_JoystickMode = c.JoystickMode;
        g_UpdateKind = c.Updating ? UpdateKind::Hub : UpdateKind::None;
        QWidget* firmware = sheet.m_GeneralPage.GetDlgItem(IDC_FIRMWARE_VERSION)->GetWidget();
        QWidget* target = c.Inside ? firmware : sheet.m_GeneralPage.GetDlgItem(IDC_OVERVIEW_GROUP)->GetWidget();
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            items = prompt.MenuItems;
            return 0;  // the menu closed without a choice
        });
        RightClick(target, QPoint(2, 2), c.Keyboard);
        // Put back so the update state does not outlast the row.
        g_UpdateKind = UpdateKind::None;
    });
    // A single prompt, the sheet's, means no menu appeared; the queued handler is then left
    // unused, which the else branch checks.
    const bool shown = m_Prompts.Prompts().size() == 2;
    EXPECT_EQ(shown, c.Shown);
    if (shown)
    {
        const auto& menu = m_Prompts.Prompts()[1];
        EXPECT_EQ(menu.Kind, ui::PromptKind::PopupMenu);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].first, UINT(ID_RESTORE_FIRMWARE));
        EXPECT_EQ(items[0].second, QStringLiteral("&Restore Firmware..."));
    }
    else
    {
        EXPECT_EQ(m_Prompts.Unused(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ContextMenuTest,
    ::testing::Values(MenuCase{"Newer", true, false, false, false, true, false, true},
                      MenuCase{"NotNewer", false, false, false, false, true, false, false},
                      MenuCase{"InTheLoader", true, true, false, false, true, false, false},
                      MenuCase{"WhileUpdating", true, false, true, false, true, false, false},
                      MenuCase{"InJoystickMode", true, false, false, true, true, false, false},
                      MenuCase{"OutsideTheFirmwareText", true, false, false, false, false, false, false},
                      MenuCase{"FromTheKeyboard", true, false, false, false, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A device whose firmware is one patch newer than the program expects.
std::shared_ptr<emulator::EmulatedDevice> NewerFirmware(std::shared_ptr<emulator::EmulatedDevice> device)
{
    device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { ++info[4]; });
    return device;
}

TEST_F(GeneralCommandsTest, RestoreCancelledDoesNothingAndAMissingImageIsShown)
{
    // Runs only in a build without embedded images, where the restore must fail.
    if (!EmbeddedFirmwareImageNames().empty())
        GTEST_SKIP() << "this build carries firmware images";
    auto device = NewerFirmware(AddStoredDevice());
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        ASSERT_TRUE(g_DeviceFirmwareNewer);
        QWidget* firmware = sheet.m_GeneralPage.GetDlgItem(IDC_FIRMWARE_VERSION)->GetWidget();
        const std::size_t before = Requests(*device);

        // First attempt: Restore chosen in the menu, then the warning cancelled; nothing may be
        // sent.
        m_Prompts.ThenReturn(ID_RESTORE_FIRMWARE);
        m_Prompts.ThenReturn(IDCANCEL);
        RightClick(firmware, QPoint(2, 2), false);
        EXPECT_EQ(Requests(*device), before);
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);

        // This build carries no firmware image: the failure is shown, nothing starts.
        m_Prompts.ThenReturn(ID_RESTORE_FIRMWARE);
        // OK to the warning, then OK to the error.
        m_Prompts.ThenReturn(IDOK);
        m_Prompts.ThenReturn(IDOK);
        RightClick(firmware, QPoint(2, 2), false);
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_EQ(Requests(*device), before);
    });
    const auto& prompts = m_Prompts.Prompts();
    // Six prompts: the sheet, then menu and warning for the cancelled attempt, then menu, warning
    // and error, so index 2 is the first warning and 5 the error.
    ASSERT_EQ(prompts.size(), 6u);
    EXPECT_EQ(prompts[2].Caption, QStringLiteral("Restore Firmware"));
    EXPECT_EQ(prompts[2].Text, QStringLiteral("The Ostrelan app was designed to work with an earlier version of device "
                                              "firmware than is currently installed.\n\nClick OK to restore the "
                                              "device's firmware to the earlier version."));
    EXPECT_EQ(prompts[2].Type, UINT(MB_OKCANCEL | MB_ICONWARNING));
    EXPECT_EQ(prompts[5].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(prompts[5].Caption, QStringLiteral("Restore Firmware"));
    EXPECT_EQ(prompts[5].Text, QString::fromUtf8(FirmwareImageMissingText));
}

TEST_F(GeneralCommandsTest, RestoreRunsTheUpdateWithItsProgressLineAndShowsTheDeviceAgainAfterIt)
{
    // The built-in images, signed with a key of this case that the program trusts meanwhile.
    InitCryptography();
    const FirmwareSigningKey key = FirmwareSigningKey::Generate();
    const std::vector<uint8_t> publicKey = key.PublicKey();
    // The program's key is saved here and put back after the sheet, together with removing the
    // injected images, so later tests see the program's own.
    const auto savedKey = g_FirmwarePublicKey;
    g_FirmwarePublicKey = publicKey;
    InjectPlaceholderImages(key);

    auto device = NewerFirmware(AddStoredDevice());
    // The device takes a while to come back in its loader, as a real one does, so the progress line is up long
    // enough to be seen whatever the machine's load.
    device->SetEnterLoaderDelay(std::chrono::milliseconds(300));
    QStringList lines;
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        CGeneralPage& page = sheet.m_GeneralPage;
        m_Prompts.ThenReturn(ID_RESTORE_FIRMWARE);
        m_Prompts.ThenReturn(IDOK);
        RightClick(page.GetDlgItem(IDC_FIRMWARE_VERSION)->GetWidget(), QPoint(2, 2), false);
        // Every text the state line shows until the device is back and read.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QString line = page.GetDlgItemText(IDC_STATE_LINE);
                if (lines.isEmpty() || lines.back() != line)
                    lines << line;
                return !device->Firmware().Completed().empty() && g_UpdateKind.load() == UpdateKind::None &&
                       IsDeviceReady() && !g_DeviceFirmwareNewer && line == QStringLiteral("Serial number:");
            },
            20000));
        // The version text after the restore, trailing spaces included.
        EXPECT_EQ(page.GetDlgItemText(IDC_FIRMWARE_VERSION), QStringLiteral("1.9.10  "));
    });
    g_FirmwarePublicKey = savedKey;
    RemoveInjectedFirmwareImages();

    ASSERT_EQ(device->Firmware().Completed().size(), 1u);
    // A line such as "Updating core firmware... (37% complete)" must have shown at some point.
    const QRegularExpression progress(QStringLiteral(R"(^Updating core firmware\.\.\. \(\d+% complete\)$)"));
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return progress.match(l).hasMatch(); });
    ASSERT_NE(first, lines.end()) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.back(), QStringLiteral("Serial number:"));
    EXPECT_EQ(m_Prompts.Prompts().size(), 3u);  // the sheet, the menu, the question: no error
}

// --- The state line's timers

TEST_F(GeneralCommandsTest, TheCountdownStopsAtZeroAndEndsWithTheConfirmation)
{
    AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        CGeneralPage& page = sheet.m_GeneralPage;
        const auto line = [&] { return page.GetDlgItemText(IDC_STATE_LINE); };
        const QString waiting = QStringLiteral("Firmware transfering internally on device, please wait %1 seconds");
        // A pending confirmation puts the countdown on the line, starting at 60.
        g_ImageConfirmPending = true;
        page.UpdateOverview();
        EXPECT_EQ(line(), waiting.arg(60));
        // 59 ticks of timer 1 count 60 down to 1.
        for (int tick = 1; tick <= 59; ++tick)
            page.OnTimer(1);
        EXPECT_EQ(line(), waiting.arg(1));
        // Further ticks hold it at 0 rather than going below.
        for (int tick = 0; tick < 5; ++tick)
        {
            page.OnTimer(1);
            EXPECT_EQ(line(), waiting.arg(0));
        }
        // An update running meanwhile has the line.
        g_UpdateKind = UpdateKind::Bluetooth;
        g_UpdateName = "Bluetooth";
        g_UpdateProgress = 42;
        // With an update set, timer 0 and then timer 1 run; the update's progress text replaces
        // the countdown.
        page.OnTimer(0);
        page.OnTimer(1);
        EXPECT_EQ(line(), QStringLiteral("Updating Bluetooth firmware... (42% complete)"));
        g_UpdateKind = UpdateKind::None;
        // The confirmation came: the next tick shows the device again.
        g_ImageConfirmPending = false;
        // The countdown is not resumed once the confirmation has come.
        page.OnTimer(1);
        EXPECT_EQ(line(), QStringLiteral("Serial number:"));
    });
}

TEST_F(GeneralCommandsTest, AnUpdateThatEndedLeavesNoProgressLineBehind)
{
    AddStoredDevice();
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        CGeneralPage& page = sheet.m_GeneralPage;
        g_UpdateKind = UpdateKind::Core;
        g_UpdateName = "core";
        g_UpdateProgress = 37;
        page.UpdateOverview();
        EXPECT_EQ(page.GetDlgItemText(IDC_STATE_LINE), QStringLiteral("Updating core firmware... (37% complete)"));
        // The serial number is hidden while the progress line shows.
        EXPECT_FALSE(page.GetDlgItem(IDC_SERIAL_NUMBER)->IsWindowVisible());
        // A failed core update ends without a device read after it: the next tick shows the device as it is.
        g_UpdateKind = UpdateKind::None;
        // Up to 3 s for the page's own timer to notice the ended update.
        ASSERT_TRUE(WaitUntil([&] { return page.GetDlgItemText(IDC_STATE_LINE) == QStringLiteral("Serial number:"); },
                              3000));
        EXPECT_TRUE(page.GetDlgItem(IDC_SERIAL_NUMBER)->IsWindowVisible());
        // The timer has ended: nothing writes the line any more.
        page.SetDlgItemText(IDC_STATE_LINE, QStringLiteral("marker"));
        // 1.3 s without the line being rewritten shows no timer writes it any more.
        Settle(1300);
        EXPECT_EQ(page.GetDlgItemText(IDC_STATE_LINE), QStringLiteral("marker"));
    });
}

// --- Keys

struct KeyCase
{
    const char* Name;
    int Focus;  // the control with the focus
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // Whether the key is kept from the focused widget.
    bool Consumed;
    int Maintenance;  // -1: the switch and the profile unchanged
    // Whether the edit's text ends fully selected.
    bool SelectsAll;
};

class KeyTest : public GeneralCommandsTest, public ::testing::WithParamInterface<KeyCase>
{
};

// Counts the presses of one key (not of the modifiers) that reach the widget.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(Qt::Key key) : m_Key(key) {}
    // Counts and always lets the event through, so the widget still handles it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_Key)
            ++Count;
        return false;
    }
    int Count = 0;

private:
    Qt::Key m_Key;
};

TEST_P(KeyTest, SwitchesMaintenanceModeAndSelectsAll)
{
    const KeyCase& c = GetParam();
    AddStoredDevice();
    const QString profile = m_Home.filePath(QStringLiteral("profile.conf"));
    // A profile in the home folder, so the stored flag can be read back after the sheet closes.
    theApp.SetProfileStore(std::make_unique<ProfileStore>(profile.toStdString()));
    // Only Ctrl+Shift+O, which switches to 0, starts with all features shown; every other row
    // starts hidden, so a key that switches nothing leaves false.
    const bool before = c.Maintenance == 0;  // the opposite of what the key switches to
    theApp.m_AreAllFeaturesVisible = before;
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForReady(sheet);
        QWidget* widget = sheet.m_GeneralPage.GetDlgItem(c.Focus)->GetWidget();
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit)
        {
            // Text with the cursor inside and nothing selected, so any selection afterwards comes
            // from the key.
            edit->setText(QStringLiteral("55"));
            edit->setCursorPosition(1);
        }
        widget->setFocus();
        KeyCounter reached(c.Key);
        widget->installEventFilter(&reached);
        QTest::keyClick(widget, c.Key, c.Modifiers);
        widget->removeEventFilter(&reached);
        // A key the page consumes never reaches the widget, so the counter stays at 0.
        EXPECT_EQ(reached.Count, c.Consumed ? 0 : 1);
        if (edit)
        {
            EXPECT_EQ(edit->selectedText(), c.SelectsAll ? QStringLiteral("55") : QString());
        }
    });
    // 7 is the default when nothing is stored; a switching key must store its 0 or 1.
    const unsigned stored = ProfileStore(profile.toStdString()).GetProfileInt("Layout", "AreAllFeaturesVisible", 7);
    if (c.Maintenance < 0)
    {
        EXPECT_EQ(theApp.m_AreAllFeaturesVisible, before);
        EXPECT_EQ(stored, 7u);
    }
    else
    {
        EXPECT_EQ(theApp.m_AreAllFeaturesVisible, c.Maintenance == 1);
        EXPECT_EQ(stored, unsigned(c.Maintenance));
    }
    // Clears the profile store so later tests do not write to this test's profile.
    theApp.SetProfileStore(nullptr);
}

const auto ControlShift = Qt::ControlModifier | Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"CtrlShiftMOnAButton", IDC_ABOUT, Qt::Key_M, ControlShift, false, 1, false},
                      KeyCase{"CtrlShiftMInTheEdit", IDC_BRIGHTNESS, Qt::Key_M, ControlShift, false, 1, false},
                      KeyCase{"CtrlShiftO", IDC_ABOUT, Qt::Key_O, ControlShift, false, 0, false},
                      KeyCase{"CtrlM", IDC_ABOUT, Qt::Key_M, Qt::ControlModifier, false, -1, false},
                      KeyCase{"ShiftM", IDC_ABOUT, Qt::Key_M, Qt::ShiftModifier, false, -1, false},
                      KeyCase{"CtrlAInTheEdit", IDC_BRIGHTNESS, Qt::Key_A, Qt::ControlModifier, true, -1, true},
                      KeyCase{"CtrlShiftAInTheEdit", IDC_BRIGHTNESS, Qt::Key_A, ControlShift, true, -1, true},
                      KeyCase{"CtrlAOnAButton", IDC_ABOUT, Qt::Key_A, Qt::ControlModifier, false, -1, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// No device is added, so the state line shows the no-device text, with the maintenance suffix only
// while the mode is on.
TEST_F(GeneralCommandsTest, TheMaintenanceKeysRebuildTheOverviewWithoutADevice)
{
    const QString profile = m_Home.filePath(QStringLiteral("profile.conf"));
    theApp.SetProfileStore(std::make_unique<ProfileStore>(profile.toStdString()));
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        QWidget* about = page.GetDlgItem(IDC_ABOUT)->GetWidget();
        about->setFocus();
        QTest::keyClick(about, Qt::Key_M, ControlShift);
        EXPECT_EQ(page.GetDlgItemText(IDC_STATE_LINE), QStringLiteral("No Ostrelan device connected. Maintenance mode."));
        QTest::keyClick(about, Qt::Key_O, ControlShift);
        EXPECT_EQ(page.GetDlgItemText(IDC_STATE_LINE), QStringLiteral("No Ostrelan device connected."));
    });
    theApp.SetProfileStore(nullptr);
}

}  // namespace
