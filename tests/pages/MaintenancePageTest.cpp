// The Maintenance page in the real sheet against the device emulator: the device commands, the message exchange,
// the firmware buttons with the sheet's OK and Apply, partial reset, the power bed controller and log switches, and
// Serialize against a loopback production database.
#include "app/AppPropertySheet.h"
#include "app/LoadSettingsDlg.h"
#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/FirmwareUpdateStarter.h"
#include "model/DeviceSettings.h"
#include "online/ServiceConfig.h"
#include "pages/MaintenancePage.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ProfileStore.h"
#include "res/Resource.h"
#include "tests/app/support/FirmwareSheetFixture.h"
#include "tests/online/OnlineFixture.h"
#include "tools/firmware-image/PlaceholderImages.h"

#include <QFile>

#include <climits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using apptest::FirmwareSheetTest;
using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;
using Seen = uitest::PromptScript::Seen;

namespace
{

// Offset into the settings block. In the power bed test, 0x14 becomes 0x16 when the box is
// checked, so the controller is bit 0x02 of this byte.
constexpr std::size_t FlagsAt = 42;  // the settings block's Flags byte

class MaintenancePageTest : public FirmwareSheetTest
{
protected:
    // Every feature is made visible, and the profile lives in a file under m_Home so that the log
    // test can reopen it. g_SerializeTech is cleared because it is global state that a Serialize
    // test would otherwise carry into the next one.
    void SetUp() override
    {
        FirmwareSheetTest::SetUp();
        theApp.m_AreAllFeaturesVisible = true;
        theApp.SetProfileStore(std::make_unique<ProfileStore>(ProfilePath()));
        g_SerializeTech.clear();
    }

    // The sheet is torn down first, and only then are the profile store and the global switches
    // put back. m_UpdateAllFirmware is reset in case an update-all test left it set.
    void TearDown() override
    {
        FirmwareSheetTest::TearDown();
        theApp.SetProfileStore(nullptr);
        theApp.m_UpdateAllFirmware = false;
        g_SerializeTech.clear();
    }

    std::string ProfilePath() const { return (m_Home.path() + QStringLiteral("/profile.conf")).toStdString(); }

    // Runs the sheet once the device has been read, with the Maintenance page shown.
    void RunMaintenance(const std::function<void(CAppPropertySheet&, CMaintenancePage&)>& body)
    {
        RunSheet([&](CAppPropertySheet& sheet) {
            ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&sheet.m_MaintenancePage) >= 0; }));
            ASSERT_TRUE(sheet.SetActivePage(&sheet.m_MaintenancePage));
            body(sheet, sheet.m_MaintenancePage);
        });
    }

    // Looks up the control by id and clicks it as a button. It serves both the page and the sheet,
    // whose OK and Apply are CWnd children too.
    static void Click(CWnd& page, int id) { dynamic_cast<CButton*>(page.GetDlgItem(id))->Click(); }
    static void Type(CWnd& page, int id, const char* text) { page.SetDlgItemText(id, QString::fromUtf8(text)); }
    // Also false when the sheet has no control with that id, so a missing button reads as
    // disabled.
    static bool Enabled(CAppPropertySheet& sheet, int id)
    {
        CWnd* button = sheet.GetDlgItem(id);
        return button && button->IsWindowEnabled();
    }

    // What the page showed: every prompt after the sheet's own.
    std::vector<Seen> Shown() const
    {
        // With the sheet's own prompt dropped, index 0 is the first prompt the page showed. A file
        // dialog counts as a prompt, so an update that only asked for its file leaves one entry.
        const auto& all = m_Prompts.Prompts();
        return all.empty() ? std::vector<Seen>{} : std::vector<Seen>(all.begin() + 1, all.end());
    }

    // Writes the bytes into the test's home directory and returns the path. A failed open is only
    // an EXPECT, so the test goes on with whatever was written.
    QString WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const QString path = m_Home.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // A signed container whose magic chooses the kind. The payload and signature are fixed fills
    // of 300 and 60 bytes.
    static std::vector<uint8_t> Container(const char* magic)
    {
        return SignedContainer(magic, std::vector<uint8_t>(300, 0x5A), std::vector<uint8_t>(60, 0xA5));
    }

    // Counts every logged feature or output report carrying one of the seven loader, image or
    // offer commands. Zero means no firmware transfer of any kind was begun.
    static std::size_t FirmwareRequests(emulator::EmulatedDevice& device)
    {
        std::size_t count = 0;
        for (std::uint8_t command : {CmdEnterLoader, CmdImageStart, CmdHubImageStart, CmdQueryBluetoothLoader,
                                     CmdBluetoothImageStart, CmdBluetoothHelperStart, CmdOfferImage})
        {
            count += device.Log().Find(Transfer::SetFeature, command).size();
            count += device.Log().Find(Transfer::SetOutputReport, command).size();
        }
        return count;
    }
};

// An error reaches the user as a task dialog, so kind, caption and text are all compared.
void ExpectError(const Seen& seen, const QString& title, const QString& text)
{
    EXPECT_EQ(seen.Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(seen.Caption, title);
    EXPECT_EQ(seen.Text, text);
}

}  // namespace

// --- The device commands

struct CommandCase
{
    const char* Name;
    int Id;
    std::uint8_t Command;
    // Whether the page waits for the device's acknowledgement. Only then does it confirm success
    // with a message box and report a refusal.
    bool Acknowledged;
    const char* Title;
};

// Lets the test output name a case by its Name instead of its bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.Name;
}

class DeviceCommandTest : public MaintenancePageTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(DeviceCommandTest, SendsTheBareCommandAndConfirmsOnlyAnAcknowledgedOne)
{
    const CommandCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    const QString title = QString::fromUtf8(c.Title);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        // The answer for the success message box, queued before the click that shows it.
        if (c.Acknowledged)
            m_Prompts.ThenReturn(IDOK);
        Click(page, c.Id);
        const auto sent = device->Log().Find(Transfer::SetFeature, c.Command);
        ASSERT_EQ(sent.size(), 1u);
        // The command goes out as a 256-byte feature report: 1 in byte 0, the command in byte 1,
        // and zeros everywhere else, with no payload.
        std::vector<uint8_t> expected(256, 0);
        expected[0] = 1;
        expected[1] = c.Command;
        EXPECT_EQ(sent[0].Bytes, expected);
        // Unacknowledged commands finish without any prompt.
        ASSERT_EQ(Shown().size(), c.Acknowledged ? 1u : 0u);
        if (c.Acknowledged)
        {
            EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::MessageBox);
            EXPECT_EQ(Shown()[0].Caption, title);
            EXPECT_EQ(Shown()[0].Text, title + QStringLiteral(" complete."));
            EXPECT_EQ(Shown()[0].Type, UINT(MB_OK | MB_ICONINFORMATION));
        }

        // A refusing acknowledgement counts only where it is waited for.
        const std::size_t before = Shown().size();
        // Makes the device acknowledge the command with status 7. An acknowledged command turns
        // that into "error 7"; the others never read the status and show nothing.
        device->Inject(Fault::AckStatus(c.Command, 7));
        if (c.Acknowledged)
            m_Prompts.ThenReturn(IDOK);
        Click(page, c.Id);
        ASSERT_EQ(Shown().size(), before + (c.Acknowledged ? 1u : 0u));
        if (c.Acknowledged)
            ExpectError(Shown().back(), title, "The device reported that it failed to update (error 7).");
        // Removes the status fault so the next fault is the only one in play.
        device->ClearFaults();

        // A transfer that fails is shown under the command title, whatever the command.
        device->Inject(Fault::FailCall(Transfer::SetFeature, c.Command));
        m_Prompts.ThenReturn(IDOK);
        Click(page, c.Id);
        ExpectError(Shown().back(), title, DeviceUpdateErrorText);
    });
}

// Only Calibrate Range and Test CAN wait for an acknowledgement; the Bluetooth and LED commands
// are sent and left.
INSTANTIATE_TEST_SUITE_P(
    Commands, DeviceCommandTest,
    ::testing::Values(CommandCase{"ResetBluetooth", IDC_RESET_BLUETOOTH, CmdResetBluetooth, false, "Reset Bluetooth"},
                      CommandCase{"EnableBluetoothProgramming", IDC_ENABLE_BLUETOOTH_PROGRAMMING,
                                  CmdEnableBluetoothProgramming, false, "Enable Bluetooth Programming"},
                      CommandCase{"CalibrateRange", IDC_CALIBRATE_RANGE, CmdCalibrateRange, true, "Calibrate Range"},
                      CommandCase{"TestCan", IDC_TEST_CAN, CmdTestCan, true, "Test CAN"},
                      CommandCase{"StartLedTest", IDC_START_LED_TEST, CmdLedTestStart, false,
                                  "Start Automated LED Test"},
                      CommandCase{"PreviousLed", IDC_PREVIOUS_LED, CmdLedTestPrevious, false, "Test Previous LED"},
                      CommandCase{"NextLed", IDC_NEXT_LED, CmdLedTestNext, false, "Test Next LED"},
                      CommandCase{"StopLedTest", IDC_STOP_LED_TEST, CmdLedTestStop, false, "Stop LED Test"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The message exchange

TEST_F(MaintenancePageTest, ExchangeMessagesSendsTheTextAndShowsTheReplyUpToItsFirstZeroByte)
{
    auto device = AddDevice(DeviceModel::PV3);
    std::vector<std::string> received;
    // Records each text the device receives and always answers "ab", so the edits' contents can be
    // told apart from the reply.
    device->SetMessageResponder([&](std::string_view text) {
        received.emplace_back(text);
        return std::string("ab");
    });
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        // The first click sends the empty edit: received starts with "".
        Click(page, IDC_EXCHANGE_MESSAGES);
        EXPECT_EQ(TextOf(page, IDC_MESSAGE_FROM_DEVICE), QStringLiteral("ab"));

        // Non-ASCII text given as UTF-8 bytes. The device receives exactly these bytes, so the
        // page sends the edit as UTF-8.
        Type(page, IDC_MESSAGE_TO_DEVICE, "st\xC3\xA4tus");
        // Clearing the reply edit first means the "ab" seen afterwards was written by the second
        // exchange.
        Type(page, IDC_MESSAGE_FROM_DEVICE, "");
        Click(page, IDC_EXCHANGE_MESSAGES);
        EXPECT_EQ(TextOf(page, IDC_MESSAGE_FROM_DEVICE), QStringLiteral("ab"));
    });
    EXPECT_EQ(received, (std::vector<std::string>{"", "st\xC3\xA4tus"}));
    const auto sent = device->Log().Find(Transfer::SetFeature, CmdMessage);
    ASSERT_EQ(sent.size(), 2u);
    // The message report is 252 bytes long. For the empty text, everything from offset 4 onward is
    // zero, so nothing but a 4-byte header is filled in.
    EXPECT_EQ(sent[0].Length(), 252);
    EXPECT_TRUE(std::all_of(sent[0].Bytes.begin() + 4, sent[0].Bytes.end(), [](uint8_t b) { return b == 0; }));
    // A successful exchange shows no prompt.
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MaintenancePageTest, ReadRangeSendsReadCalibrationAndLeavesTheMessageEditsAlone)
{
    auto device = AddDevice(DeviceModel::PV3);
    std::vector<std::string> received;
    // The reply is a range text, which must land in the range reply edit and nowhere else.
    device->SetMessageResponder([&](std::string_view text) {
        received.emplace_back(text);
        return std::string("X 12..980");
    });
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        // Both message edits get text that Read Range must neither send nor overwrite.
        Type(page, IDC_MESSAGE_TO_DEVICE, "hello");
        Type(page, IDC_MESSAGE_FROM_DEVICE, "earlier");
        Click(page, IDC_READ_RANGE);
        EXPECT_EQ(TextOf(page, IDC_RANGE_REPLY), QStringLiteral("X 12..980"));
        EXPECT_EQ(TextOf(page, IDC_MESSAGE_FROM_DEVICE), QStringLiteral("earlier"));
    });
    // Read Range sends its own fixed text, not the message edit's contents.
    EXPECT_EQ(received, std::vector<std::string>{"Read Calibration"});
}

struct FailureCase
{
    const char* Name;
    int Id;
    // The edit that receives the command's reply, and which must keep its text when the command
    // fails.
    int ReplyEdit;
    const char* Title;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MessageFailureTest : public MaintenancePageTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(MessageFailureTest, AFailureAtTheDeviceIsShownUnderTheCommandTitleAndKeepsTheReply)
{
    const FailureCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        Type(page, c.ReplyEdit, "before");
        // The message's feature transfer fails, so the device error text is shown and the reply
        // edit is left alone.
        device->Inject(Fault::FailCall(Transfer::SetFeature, CmdMessage));
        m_Prompts.ThenReturn(IDOK);
        Click(page, c.Id);
        EXPECT_EQ(TextOf(page, c.ReplyEdit), QStringLiteral("before"));
        // A reply that is not the message's answer.
        Fault shortReply = Fault::ReplyLength(CmdMessage, 251);
        shortReply.On = Transfer::GetFeature;
        device->Inject(shortReply);
        m_Prompts.ThenReturn(IDOK);
        Click(page, c.Id);
        EXPECT_EQ(TextOf(page, c.ReplyEdit), QStringLiteral("before"));
    });
    // The two failures show their errors in order: the transfer error first, then the unexpected
    // reply.
    ASSERT_EQ(Shown().size(), 2u);
    ExpectError(Shown()[0], QString::fromUtf8(c.Title), DeviceUpdateErrorText);
    ExpectError(Shown()[1], QString::fromUtf8(c.Title), UnexpectedReplyText);
}

INSTANTIATE_TEST_SUITE_P(Commands, MessageFailureTest,
                         ::testing::Values(FailureCase{"ExchangeMessages", IDC_EXCHANGE_MESSAGES,
                                                       IDC_MESSAGE_FROM_DEVICE, "Exchange Messages"},
                                           FailureCase{"ReadRange", IDC_READ_RANGE, IDC_RANGE_REPLY, "Read Range"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Partial reset and import, and the two check boxes

TEST_F(MaintenancePageTest, ResetAsksForTheGroupsAndAFailedWriteIsShownUnderReset)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        // Brightness is moved off its default, so resetting the General group has a change to
        // write.
        g_Settings.Brightness = 9;
        // The settings write fails, so the reset's write ends in an error.
        device->Inject(Fault::FailCall(Transfer::SetFeature, CmdSettings));
        // The first scripted prompt is the group dialog: it ticks General and presses OK inside
        // the dialog, then returns IDOK.
        m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
            auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_SETTINGS_GENERAL))->Click();
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK))->Click();
            return IDOK;
        });
        // The answer for the error task dialog that follows the failed write.
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_PARTIAL_RESET);
    });
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::Dialog);
    EXPECT_EQ(Shown()[1].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(Shown()[1].Caption, QStringLiteral("Reset"));
    // The groups were replaced: the pages show them and the device may hold some of them.
    EXPECT_EQ(Shown()[1].Text, QString::fromUtf8(DeviceUpdateErrorText) + QString::fromUtf8(UnwrittenSettingsNote) +
                                   QString::fromUtf8(ApplyAllSettingsNote));
}

TEST_F(MaintenancePageTest, ResetOfTheGeneralGroupWritesItsDefaultsToTheDevice)
{
    auto device = AddDevice(DeviceModel::PV3);
    auto stored = device->GetSettings();
    stored.Block[16] = 9;  // brightness
    device->SetSettings(stored);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        ASSERT_EQ(g_Settings.Brightness, 9);
        m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
            auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_SETTINGS_GENERAL))->Click();
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK))->Click();
            return IDOK;
        });
        Click(page, IDC_PARTIAL_RESET);
        // The page's settings take their defaults at once, and the device receives them without OK
        // or Apply.
        EXPECT_EQ(g_Settings.Brightness, DeviceSettings().Brightness);
    });
    EXPECT_EQ(device->GetSettings().Block[16], DeviceSettings().Brightness);
}

TEST_F(MaintenancePageTest, ImportLoadsTheChosenGroupsFromTheFile)
{
    auto device = AddDevice(DeviceModel::PV3);
    // Values are stored as strings in the file. The Stick group's ResetZone is there to show that
    // an unchosen group is not taken.
    const QString path = m_Home.filePath(QStringLiteral("partial.pelvoro"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Brightness": "33", "Stick": {"ResetZone": "21"}})");
    }
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        const uint8_t resetZone = g_Settings.ResetZone;
        // The file dialog is answered with the file, and the group dialog then chooses General
        // alone.
        m_Prompts.ThenChooseFile(path);
        m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
            auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_SETTINGS_GENERAL))->Click();
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK))->Click();
            return IDOK;
        });
        Click(page, IDC_PARTIAL_IMPORT);
        EXPECT_EQ(g_Settings.Brightness, 33);
        EXPECT_EQ(g_Settings.ResetZone, resetZone);
    });
    // The imported brightness reaches the device straight away.
    EXPECT_EQ(device->GetSettings().Block[16], 33);
}

TEST_F(MaintenancePageTest, PowerBedControllerTravelsThroughApplyAndKeepsTheOtherFlags)
{
    auto device = AddDevice(DeviceModel::PV3);
    auto stored = device->GetSettings();
    // 0x14 leaves bit 0x02 clear, so the box starts unchecked while other bits are set that must
    // survive.
    stored.Block[FlagsAt] = 0x14;
    device->SetSettings(stored);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_POWER_BED_CONTROLLER), BST_UNCHECKED);
        // Starts from an unmodified sheet, so Apply being enabled can only come from the click.
        sheet.ClearModified();
        Click(page, IDC_POWER_BED_CONTROLLER);
        EXPECT_TRUE(Enabled(sheet, ID_APPLY_NOW));
        Click(sheet, ID_APPLY_NOW);
        // 0x14 with bit 0x02 set gives 0x16. Unchecking and applying again gives back 0x14.
        EXPECT_EQ(device->GetSettings().Block[FlagsAt], 0x16);

        Click(page, IDC_POWER_BED_CONTROLLER);
        Click(sheet, ID_APPLY_NOW);
        EXPECT_EQ(device->GetSettings().Block[FlagsAt], 0x14);

        // Read back from the device into the page.
        g_Settings.Flags = 0x02;
        // SettingsToPages then UpdateData(FALSE) reload the controls from g_Settings. Flags 0x02
        // must check the box.
        sheet.SettingsToPages();
        page.UpdateData(FALSE);
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_POWER_BED_CONTROLLER), BST_CHECKED);
    });
}

TEST_F(MaintenancePageTest, LogSettingsIsWrittenToTheProfileAtOnce)
{
    AddDevice(DeviceModel::PV3);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // Neither showing the page again nor the switch marks the page modified: it is not a device setting.
        sheet.ClearModified();
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        ASSERT_TRUE(sheet.SetActivePage(&page));
        EXPECT_FALSE(Enabled(sheet, ID_APPLY_NOW));
        Click(page, IDC_LOG_SETTINGS);
        EXPECT_EQ(theApp.m_LogSettings, 1);
        // A fresh store reads the file itself, and the default 7 would show up if the key were
        // missing. Reading 1 proves the click wrote the profile immediately.
        EXPECT_EQ(ProfileStore(ProfilePath()).GetProfileInt("Settings", "LogSettings", 7), 1u);
        EXPECT_FALSE(Enabled(sheet, ID_APPLY_NOW));
        Click(page, IDC_LOG_SETTINGS);
        EXPECT_EQ(theApp.m_LogSettings, 0);
        EXPECT_EQ(ProfileStore(ProfilePath()).GetProfileInt("Settings", "LogSettings", 7), 0u);
    });
}

// --- Firmware

TEST_F(MaintenancePageTest, CancellingAFirmwareFileDialogSendsNothing)
{
    auto device = AddDevice(DeviceModel::PV3);
    // Byte 10 of the info block at 2 makes the hub button ask for a file, instead of refusing as
    // it does with no hub attached.
    device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });  // a hub behind the joystick
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // Each file dialog is cancelled. No update kind is set, OK stays enabled, and the page
        // stays in the sheet.
        for (int id : {IDC_UPDATE_CORE_FIRMWARE, IDC_UPDATE_BLUETOOTH_FIRMWARE, IDC_UPDATE_HUB_FIRMWARE})
        {
            m_Prompts.ThenReturn(IDCANCEL);
            Click(page, id);
            Settle();
            EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
            EXPECT_TRUE(Enabled(sheet, IDOK));
            EXPECT_GE(sheet.GetPageIndex(&page), 0);
        }
    });
    EXPECT_EQ(FirmwareRequests(*device), 0u);
    // Three file dialogs were shown. Core offers .bin files with "bin" as the default extension;
    // Bluetooth offers all files with no default extension. All three use the same open flags.
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[0].Filter, QStringLiteral("Firmware (*.bin)|*.bin|All Files|*||"));
    EXPECT_EQ(Shown()[0].DefaultExtension, QStringLiteral("bin"));
    EXPECT_EQ(Shown()[1].Filter, QStringLiteral("All Files|*||"));
    EXPECT_EQ(Shown()[1].DefaultExtension, QString());
    for (const Seen& seen : Shown())
    {
        EXPECT_EQ(seen.Kind, ui::PromptKind::FileOpen);
        EXPECT_EQ(seen.Flags, DWORD(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
    }
}

struct UpdateCase
{
    const char* Name;
    int Id;
    bool Hub;
    const char* File;  // "PVFW", "ZTFW": a container; else a raw module image
    std::uint8_t StallOn;  // the first data report goes unanswered once, so the update runs a while
    // The component the emulator records as having taken the firmware, which must match the button
    // pressed.
    emulator::FirmwareTarget Target;
};

void PrintTo(const UpdateCase& c, std::ostream* out)
{
    *out << c.Name;
}

class UpdateButtonsTest : public MaintenancePageTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateButtonsTest, OkAndApplyStayDisabledUntilTheUpdateEnds)
{
    const UpdateCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    if (c.Hub)
        device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });
    const std::string kind = c.File;
    // PVFW and ZTFW rows send a signed container. The Bluetooth row sends a raw 600-byte module
    // image filled with 0x3C.
    const QString path = kind == "PVFW" || kind == "ZTFW" ? WriteFile("update.bin", Container(c.File))
                                                          : WriteFile("module.img", std::vector<uint8_t>(600, 0x3C));
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // Pending edits must not be applied while the firmware goes out.
        Click(page, IDC_POWER_BED_CONTROLLER);
        ASSERT_TRUE(Enabled(sheet, ID_APPLY_NOW));
        device->Inject(Fault::NoReply(c.StallOn));
        m_Prompts.ThenChooseFile(path);
        Click(page, c.Id);
        // Right after the click, before any wait, the update kind is set and OK and Apply are off,
        // so the page disables them itself.
        EXPECT_NE(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_FALSE(Enabled(sheet, IDOK));
        EXPECT_FALSE(Enabled(sheet, ID_APPLY_NOW));

        // The sheet rebuilds its pages for the update; the buttons stay off while it runs.
        ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&page) < 0; }));
        ASSERT_NE(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_FALSE(Enabled(sheet, IDOK));
        EXPECT_FALSE(Enabled(sheet, ID_APPLY_NOW));

        // Allows up to 15 s for the stalled update to retry, finish and give OK back.
        ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == UpdateKind::None && Enabled(sheet, IDOK); },
                              15000));
        // The emulator may record the finished image a little after the sheet has seen the end,
        // hence the separate wait.
        ASSERT_TRUE(WaitUntil([&] { return !device->Firmware().Completed().empty(); }));
    });
    const auto completed = device->Firmware().Completed();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Target, c.Target);
    // Nothing was shown: the update succeeded on its second attempt.
    EXPECT_EQ(Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateButtonsTest,
    ::testing::Values(UpdateCase{"Core", IDC_UPDATE_CORE_FIRMWARE, false, "PVFW", CmdImageStart,
                                 emulator::FirmwareTarget::Core},
                      UpdateCase{"Hub", IDC_UPDATE_HUB_FIRMWARE, true, "ZTFW", CmdHubImageStart,
                                 emulator::FirmwareTarget::Hub},
                      UpdateCase{"Bluetooth", IDC_UPDATE_BLUETOOTH_FIRMWARE, false, "raw", CmdBluetoothImageStart,
                                 emulator::FirmwareTarget::BluetoothModule}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MaintenancePageTest, AFailedUpdateGivesOkBackToo)
{
    auto device = AddDevice(DeviceModel::PV3);
    device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });
    // Signed for the joystick, not for the hub: the worker refuses it.
    const QString path = WriteFile("wrong.bin", Container("PVFW"));
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        m_Prompts.ThenChooseFile(path);
        // The answer for the error the refused update ends with.
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_HUB_FIRMWARE);
        EXPECT_FALSE(Enabled(sheet, IDOK));
        // The second page prompt is that error. By then OK must already be enabled again.
        ASSERT_TRUE(WaitUntil([&] { return Shown().size() == 2; }, 15000));
        EXPECT_TRUE(Enabled(sheet, IDOK));
    });
    EXPECT_EQ(Shown()[1].Caption, QStringLiteral("Update Firmware"));
    EXPECT_TRUE(Shown()[1].Text.endsWith(QStringLiteral("The firmware file is invalid.")));
    // The refusal comes before any loader or image command reaches the device.
    EXPECT_EQ(FirmwareRequests(*device), 0u);
}

struct RefusedImageCase
{
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
};

void PrintTo(const RefusedImageCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BluetoothImageTest : public MaintenancePageTest, public ::testing::WithParamInterface<RefusedImageCase>
{
};

TEST_P(BluetoothImageTest, AFileThatCannotBeAModuleImageIsRefusedBeforeAnythingIsSent)
{
    auto device = AddDevice(DeviceModel::PV3);
    // The chosen file holds the row's bytes. Each row must be refused after the file dialog and
    // before any update starts.
    const QString path = WriteFile("chosen.bin", GetParam().Bytes);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        m_Prompts.ThenChooseFile(path);
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_BLUETOOTH_FIRMWARE);
        Settle();
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_TRUE(Enabled(sheet, IDOK));
        EXPECT_GE(sheet.GetPageIndex(&page), 0);
    });
    ASSERT_EQ(Shown().size(), 2u);
    // Index 0 is the file dialog; index 1 is the refusal under the Bluetooth title.
    ExpectError(Shown()[1], QStringLiteral("Update Bluetooth Firmware"), QString::fromUtf8(GetParam().Message));
    EXPECT_EQ(FirmwareRequests(*device), 0u);
}

// An empty file is invalid. The joystick and hub container headers, and the image header the last
// row is named for, are each refused as not a module image.
INSTANTIATE_TEST_SUITE_P(
    Files, BluetoothImageTest,
    ::testing::Values(RefusedImageCase{"Empty", {}, "The firmware file is invalid."},
                      RefusedImageCase{"JoystickContainer", {'P', 'V', 'F', 'W', 1, 0, 0, 0},
                                       "The file is not a Bluetooth module image."},
                      RefusedImageCase{"HubContainer", {'Z', 'T', 'F', 'W', 1, 0, 0, 0},
                                       "The file is not a Bluetooth module image."},
                      RefusedImageCase{"McubootImage", {0x3d, 0xb8, 0xf3, 0x96, 0, 0, 0, 0},
                                       "The file is not a Bluetooth module image."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MaintenancePageTest, AHubUpdateWithNoHubAttachedIsRefusedBeforeTheFileIsAskedFor)
{
    auto device = AddDevice(DeviceModel::PV3);
    // Byte 10 of the info block is left as the emulator sets it, so the hub check refuses the
    // update.
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_HUB_FIRMWARE);
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_TRUE(Enabled(sheet, IDOK));
    });
    // Only the error is shown: no file dialog comes before it.
    ASSERT_EQ(Shown().size(), 1u);
    ExpectError(Shown()[0], QStringLiteral("Update ZTC Firmware via CAN"), "No hub is attached to the device.");
    EXPECT_EQ(FirmwareRequests(*device), 0u);
}

TEST_F(MaintenancePageTest, NoSecondUpdateStartsWhileOneRuns)
{
    auto device = AddDevice(DeviceModel::PV3);
    device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });
    const QString module = WriteFile("module.img", std::vector<uint8_t>(600, 0x3C));
    const QString hub = WriteFile("hub.bin", Container("ZTFW"));
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // The image start stalls, so the first Bluetooth update is still running during the next
        // clicks.
        device->Inject(Fault::NoReply(CmdBluetoothImageStart));
        m_Prompts.ThenChooseFile(module);
        Click(page, IDC_UPDATE_BLUETOOTH_FIRMWARE);
        // The kind is set during the click itself, before the sheet has removed the page.
        ASSERT_EQ(g_UpdateKind.load(), UpdateKind::Bluetooth);
        // A second click before the sheet has taken the page away: refused at once, no file is asked for.
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_CORE_FIRMWARE);
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_ALL_FIRMWARE);
        // The refused Update All also leaves m_UpdateAllFirmware off.
        EXPECT_FALSE(theApp.m_UpdateAllFirmware);
        ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == UpdateKind::None && Enabled(sheet, IDOK); },
                              15000));
        // After the update the page returns to the sheet and is shown again, ready for the second
        // scenario.
        ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&page) >= 0; }));
        sheet.SetActivePage(&page);

        // An update that starts while the file dialog is open wins; the chosen file is not sent.
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            // Never answered, that update is still running when the dialog closes, however fast the worker is; it
            // ends with its own error.
            device->Inject(Fault::NoReply(CmdBluetoothImageStart).Repeat(0));
            // Starts a Bluetooth update from inside the hub's file dialog, from a 300-byte stream
            // of 'x'. The dialog is then answered with the hub file.
            StartBluetoothFirmwareUpdate(std::make_unique<std::istringstream>(std::string(300, 'x')));
            prompt.Path = hub;
            return IDOK;
        });
        // Two answers: one for the hub's in-progress error, one for the error the background
        // update ends with.
        m_Prompts.ThenReturn(IDOK);
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_UPDATE_HUB_FIRMWARE);
        ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == UpdateKind::None && Enabled(sheet, IDOK); },
                              15000));
        // Six page prompts: core file dialog, core refusal, Update All refusal, hub file dialog,
        // hub refusal, and the background update's failure.
        ASSERT_TRUE(WaitUntil([&] { return Shown().size() == 6u; }));
    });
    // The hub file chosen in the dialog was never sent, and the loader was never entered.
    EXPECT_EQ(device->Log().Find(Transfer::SetOutputReport, CmdHubImageStart).size(), 0u);
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, CmdEnterLoader).size(), 0u);
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 6u);
    ExpectError(shown[1], QStringLiteral("Update Core Firmware"), UpdateInProgressText);
    ExpectError(shown[2], QStringLiteral("Update All Firmware to Latest"), UpdateInProgressText);
    ExpectError(shown[4], QStringLiteral("Update ZTC Firmware via CAN"), UpdateInProgressText);
    EXPECT_TRUE(shown[5].Text.startsWith(QStringLiteral("An error occurred while updating the device firmware:")))
        << shown[5].Text.toStdString();
}

TEST_F(MaintenancePageTest, UpdateAllFirmwareBringsTheCoreToTheBuiltInVersion)
{
    // Places images signed with the fixture's key and lets the built-in starter use them, so
    // Update All has a core image to compare against and send.
    InjectPlaceholderImages(Key());
    SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());
    emulator::Identity identity = emulator::Identity::For(DeviceModel::PV3);
    identity.Info[2] = 8;  // firmware 1.8.10, older than the built-in 1.9.10
    // Added straight to the backend because the identity has been edited. It starts in application
    // form.
    auto device = m_Backend.AddDevice(identity, Form::Application);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // The stalled image start keeps the update running through the checks that follow.
        device->Inject(Fault::NoReply(CmdImageStart));
        Click(page, IDC_UPDATE_ALL_FIRMWARE);
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Core);
        // The read started the update, not the page: the sheet itself keeps OK and Apply off while it runs.
        ASSERT_TRUE(WaitUntil([&] { return sheet.GetPageIndex(&page) < 0; }));
        ASSERT_NE(g_UpdateKind.load(), UpdateKind::None);
        EXPECT_FALSE(Enabled(sheet, IDOK));
        EXPECT_FALSE(Enabled(sheet, ID_APPLY_NOW));
        // The device is read again before the sheet hears that the update has ended: OK comes back after that.
        ASSERT_TRUE(WaitUntil(
            [&] { return !theApp.m_UpdateAllFirmware && IsDeviceReady() && Enabled(sheet, IDOK); }, 20000));
    });
    const auto completed = device->Firmware().Completed();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Target, emulator::FirmwareTarget::Core);
    // Comes from the read after the update: the built-in 1.9.10 gives minor 9.
    EXPECT_EQ(g_DeviceInfo.FirmwareMinor, 9);
}

// --- Serialize

namespace
{

// The list and create paths of the production database that the server answers.
const std::string ListPath = std::string("/v0/") + OSTRELAN_PRODUCTION_BASE_ID + "/" + OSTRELAN_PRODUCTION_TABLE_ID;
const std::string CreatePath = std::string("/v0/") + OSTRELAN_PRODUCTION_BASE_ID + "/Devices";

class SerializePageTest : public MaintenancePageTest
{
protected:
    void SetUp() override
    {
        MaintenancePageTest::SetUp();
        platform::HttpLimits limits;
        limits.Connect = std::chrono::milliseconds(2000);
        limits.Total = std::chrono::milliseconds(3000);
        platform::SetHttpLimits(limits);
        // The API key is placed in the profile; the missing-key test swaps in an empty profile to
        // take it away.
        m_Profile->Set("Production/ApiKey", "patKey");
        SetOnlineProfile(m_Profile);
        m_Server = std::make_unique<HttpsServer>(TestPki::Get().ProductionHosts);
        // One listed record with serial number 41. The serialization rows with no product serial
        // expect 42, one above it.
        m_Server->Routes().Get(ListPath, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"records":[{"id":"rec41","fields":{"Serial Number":41}}]})", "application/json");
        });
        // Creating a record always succeeds, with a new id.
        m_Server->Routes().Post(CreatePath, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"id":"recNew"})", "application/json");
        });
        RouteTo(m_Server->Port());
    }

    void TearDown() override
    {
        // The sheet goes first, then the server, then the online state and HTTP settings it used.
        MaintenancePageTest::TearDown();
        m_Server.reset();
        SetOnlineProfile(nullptr);
        platform::SetHttpTestRoute({});
        platform::SetHttpLimits({});
    }

    static void RouteTo(int port)
    {
        // Sends the production API host on port 443 to the given loopback port. A port with
        // nothing listening gives a transport failure.
        const std::string to = ":443:127.0.0.1:" + std::to_string(port);
        platform::SetHttpTestRoute({TestPki::Get().AuthorityFile.string(),
                                    {std::string(OSTRELAN_PRODUCTION_API_HOST) + to}});
    }

    std::vector<std::string> Requests() const
    {
        // One line per request: method, path with the query cut off, and the body after a space
        // when there is one. A create shows as "POST path {json}".
        std::vector<std::string> lines;
        for (const RecordedRequest& request : m_Server->Requests())
            lines.push_back(request.Method + " " + request.Target.substr(0, request.Target.find('?')) +
                            (request.Body.empty() ? "" : " " + request.Body));
        return lines;
    }

    // The serial text of the one serialization report the device received; nothing when none came.
    static std::optional<std::string> SerialWritten(emulator::EmulatedDevice& device)
    {
        const auto reports = device.Log().Find(Transfer::SetOutputReport, CmdSerialize);
        if (reports.size() != 1)
            return std::nullopt;
        const auto& bytes = reports[0].Bytes;
        // The serial sits in the 16 bytes at 132..147 of the report and is cut at the first NUL.
        std::string serial(bytes.begin() + 132, bytes.begin() + 148);
        return serial.substr(0, serial.find('\0'));
    }

    // Shared with the online code so that removing the key takes effect.
    std::shared_ptr<TestProfile> m_Profile = std::make_shared<TestProfile>();
    std::unique_ptr<HttpsServer> m_Server;
};

}  // namespace

struct FieldCase
{
    const char* Name;
    DeviceModel Model;
    // The three edit texts as typed. Which ones are required depends on the model.
    const char* BoardSerial;
    const char* Revision;
    const char* ProductSerial;
    const char* Error;    // null: the serialization goes through
    const char* Serial;   // the serial text the device receives
    const char* Record;   // the fields posted
};

void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SerializeFieldTest : public SerializePageTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(SerializeFieldTest, ReadsTheFieldsInOrderAndSerializesOnlyWithValidOnes)
{
    const FieldCase& c = GetParam();
    auto device = AddDevice(c.Model);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        Type(page, IDC_SERIALIZE_TECH, "JD");
        Type(page, IDC_BOARD_SERIAL, c.BoardSerial);
        Type(page, IDC_BOARD_REVISION, c.Revision);
        Type(page, IDC_PRODUCT_SERIAL, c.ProductSerial);
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_SERIALIZE);
    });
    // The tech text is kept whether or not serialization succeeds.
    EXPECT_EQ(g_SerializeTech, QStringLiteral("JD"));
    ASSERT_EQ(Shown().size(), 1u);
    // A refused case shows its error under Serialize, sends no serial report and makes no request.
    if (c.Error)
    {
        ExpectError(Shown()[0], QStringLiteral("Serialize"), QString::fromUtf8(c.Error));
        EXPECT_EQ(SerialWritten(*device), std::nullopt);
        EXPECT_TRUE(Requests().empty());
        return;
    }
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Serialization Complete"));
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Serial number applied to device."));
    EXPECT_EQ(SerialWritten(*device), std::string(c.Serial));
    ASSERT_FALSE(Requests().empty());
    // The last request posts the record's fields, with the tech text and the serial number as a
    // JSON number.
    EXPECT_EQ(Requests().back(), "POST " + CreatePath + " {\"fields\":" + c.Record + "}");
}

// Fields read like TextToInt: "12abc" gives 12, " +77" gives 77, and 99999999999 is clamped to
// 2147483647. Zero, negative and non-numeric values are refused. PV4 needs a revision and posts
// its USB serial as the board whatever was typed. PV3 needs a board serial. An empty revision is
// left out of the record. An empty product serial takes 42 from the list.
INSTANTIATE_TEST_SUITE_P(
    Fields, SerializeFieldTest,
    ::testing::Values(
        FieldCase{"Pelvoro4EmptyRevision", DeviceModel::PV4, "5", "", "7", "The board revision is required.", nullptr, nullptr},
        FieldCase{"Pelvoro4ProductSerialNotANumber", DeviceModel::PV4, "", "B2", "x1",
                  "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3EmptyBoardSerial", DeviceModel::PV3, "", "B2", "7", "The board serial is required.", nullptr, nullptr},
        FieldCase{"Pelvoro3BoardSerialZero", DeviceModel::PV3, "0", "", "", "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3BoardSerialNegative", DeviceModel::PV3, "-5", "", "", "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3BoardSerialNotANumber", DeviceModel::PV3, "abc", "", "",
                  "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3BoardSerialOnlyBlanks", DeviceModel::PV3, "  ", "", "", "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3ProductSerialZero", DeviceModel::PV3, "12", "", "0", "A positive integer was expected.", nullptr, nullptr},
        FieldCase{"Pelvoro3BoardSerialWithLettersAfter", DeviceModel::PV3, "12abc", "", "", nullptr, "42",
                  R"({"Board":"12","Product":"PV3","Serial Number":42,"Serialize Tech":"JD"})"},
        FieldCase{"Pelvoro3SignedBoardSerialAndGivenProductSerial", DeviceModel::PV3, " +77", "B2", "1234", nullptr,
                  "1234", R"({"Board":"77","Product":"PV3","Revision":"B2","Serial Number":1234,"Serialize Tech":"JD"})"},
        FieldCase{"Pelvoro3HugeProductSerialTakesTheLimit", DeviceModel::PV3, "3", "", "99999999999", nullptr,
                  "2147483647",
                  R"({"Board":"3","Product":"PV3","Serial Number":2147483647,"Serialize Tech":"JD"})"},
        FieldCase{"Pelvoro4UsesItsUsbSerialAsBoard", DeviceModel::PV4, "abc", "B2", "", nullptr, "42",
                  R"({"Board":"EMU30001","Product":"PV4","Revision":"B2","Serial Number":42,"Serialize Tech":"JD"})"},
        FieldCase{"HubWithoutRevision", DeviceModel::ZTC, "8", "", "", nullptr, "42",
                  R"({"Board":"8","Product":"ZTC","Serial Number":42,"Serialize Tech":"JD"})"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SerializePageTest, APelvoro3EntersItsLoaderWithoutBlockingTheWindowsThread)
{
    // The device comes back in its loader a while after it was told to, from its own thread; the page's wait on
    // the UI thread must see that arrival.
    auto device = AddDevice(DeviceModel::PV3);
    // The device reappears in its loader 300 ms after the command, from the emulator's own thread.
    device->SetEnterLoaderDelay(std::chrono::milliseconds(300));
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        Type(page, IDC_BOARD_SERIAL, "77");
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_SERIALIZE);
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Serialization Complete"));
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, CmdEnterLoader).size(), 1u);
    // One enter-loader command, the device left in loader form, and the serial 42 written.
    EXPECT_EQ(device->GetForm(), Form::Loader);
    EXPECT_EQ(SerialWritten(*device), std::string("42"));
}

TEST_F(SerializePageTest, APelvoro4IsReadAgainAfterItsSerialization)
{
    auto device = AddDevice(DeviceModel::PV4);
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        // Before serializing the PV4 has no serial; right after the click the info already shows
        // 42, so it has been read again.
        ASSERT_EQ(g_DeviceInfo.SerialNumber[0], '\0');
        Type(page, IDC_BOARD_REVISION, "B2");
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_SERIALIZE);
        EXPECT_EQ(std::string(g_DeviceInfo.SerialNumber), "42");
    });
}

TEST_F(SerializePageTest, TheTechTextOutlivesAFailureAndThePagesWindow)
{
    AddDevice(DeviceModel::PV4);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        Type(page, IDC_SERIALIZE_TECH, "JD");
        m_Prompts.ThenReturn(IDOK);
        // A PV4 with no revision fails. That failure is the single prompt checked at the end.
        Click(page, IDC_SERIALIZE);
        // Reloading the controls puts the stored text back over an unsaved edit.
        Type(page, IDC_SERIALIZE_TECH, "ZZ");
        page.UpdateData(FALSE);
        EXPECT_EQ(TextOf(page, IDC_SERIALIZE_TECH), QStringLiteral("JD"));
        // A new window of the page shows it too.
        sheet.RemovePage(&page);
        Settle();
        sheet.RebuildPages();
        ASSERT_TRUE(sheet.SetActivePage(&page));
        EXPECT_EQ(TextOf(page, IDC_SERIALIZE_TECH), QStringLiteral("JD"));
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("The board revision is required."));
}

TEST_F(SerializePageTest, ATransportFailureIsShownAsPlainTextUnderSerialize)
{
    auto device = AddDevice(DeviceModel::PV4);
    // Points the API host at a closed port, so the list request cannot connect.
    RouteTo(ClosedPort());
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        Type(page, IDC_BOARD_REVISION, "B2");
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_SERIALIZE);
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Serialize"));
    // The error names the API host; the stream prints the text if it does not.
    EXPECT_TRUE(Shown()[0].Text.contains(QStringLiteral(OSTRELAN_PRODUCTION_API_HOST))) << Shown()[0].Text.toStdString();
    EXPECT_EQ(SerialWritten(*device), std::nullopt);
}

TEST_F(SerializePageTest, AMissingKeyIsShownBeforeAnythingIsSent)
{
    auto device = AddDevice(DeviceModel::PV3);
    // A fresh profile without the API key replaces the fixture's. No loader command and no request
    // may follow.
    SetOnlineProfile(std::make_shared<TestProfile>());
    RunMaintenance([&](CAppPropertySheet&, CMaintenancePage& page) {
        Type(page, IDC_BOARD_SERIAL, "77");
        m_Prompts.ThenReturn(IDOK);
        Click(page, IDC_SERIALIZE);
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Serialize"));
    EXPECT_FALSE(Shown()[0].Text.isEmpty());
    EXPECT_EQ(SerialWritten(*device), std::nullopt);
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, CmdEnterLoader).size(), 0u);
    EXPECT_TRUE(Requests().empty());
}

// --- The field reading itself

TEST(MaintenanceFieldText, ReadsNumbersAsTheCRuntimeDoes)
{
    struct Case
    {
        const char* Text;
        int Value;
    };
    // Leading blanks and a sign are read, digits run up to the first other character, text with no
    // digits gives 0, and values outside int are clamped: "2147483648" gives INT_MAX.
    const Case cases[] = {
        {"12", 12},         {"12abc", 12},        {"  \t+7", 7},           {"-5", -5},
        {"abc", 0},         {"", 0},              {"+", 0},                {"2147483647", 2147483647},
        {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN}, {"0012", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maintenance_page::TextToInt(c.Text), c.Value) << c.Text;
}

// --- What the page looks like

class HighResolutionMaintenancePage : public MaintenancePageTest
{
};

TEST_F(HighResolutionMaintenancePage, RendersEveryControl)
{
    AddDevice(DeviceModel::PV3);
    RunMaintenance([&](CAppPropertySheet& sheet, CMaintenancePage& page) {
        // Every child control of the page must be visible; a failure names the control's id.
        for (CWnd* child : page.GetChildWindows())
            EXPECT_TRUE(child->IsWindowVisible()) << child->GetDlgCtrlID();
        Type(page, IDC_SERIALIZE_TECH, "JD");
        Type(page, IDC_MESSAGE_TO_DEVICE, "status");
        // The snapshot name carries QT_SCALE_FACTOR, or 1 when it is unset, so runs at different
        // scales keep separate images.
        const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
        uitest::SaveSnapshot(sheet.GetWidget(),
                             QStringLiteral("maintenance-page-scale-%1").arg(scale.isEmpty() ? "1" : scale.constData()));
    });
}
