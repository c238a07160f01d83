// The main sheet's messages and commands: device state changes with errors, finished firmware updates and the
// edge-gesture offer, device notifications, Apply, the settings log copies and the error dialog.
#include "app/AppPropertySheet.h"
#include "app/SettingsLog.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceState.h"
#include "device/firmware/FirmwareUpdate.h"
#include "model/DeviceSettings.h"
#include "platform/DeviceNotifications.h"
#include "platform/MessageQueue.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>

using apptest::SheetTest;
using emulator::DeviceModel;
using emulator::Transfer;

namespace
{

class SheetMessagesTest : public SheetTest
{
protected:
    static void Post(CAppPropertySheet& sheet, std::uint32_t id, std::uintptr_t wParam, std::any payload = {})
    {
        // Posts an id, a wParam and any payload to the sheet's window, then settles, so the
        // handler has run before the caller checks anything.
        platform::WindowMessage message;
        message.Message = id;
        message.WParam = wParam;
        message.Payload = std::move(payload);
        platform::PostMessage(sheet.GetSafeHwnd(), std::move(message));
        Settle();
    }

    static bool ApplyEnabled(CAppPropertySheet& sheet) { return sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled(); }

    static std::size_t Writes(emulator::EmulatedDevice& device, std::uint8_t command)
    {
        // Counts the SetFeature transfers carrying this command in the emulated device's log.
        // Tests compare counts taken before and after an action.
        return device.Log().Find(Transfer::SetFeature, command).size();
    }

    // The prompts after the sheet's own.
    std::vector<uitest::PromptScript::Seen> Shown() const
    {
        auto prompts = m_Prompts.Prompts();
        // The first prompt is the sheet itself, recorded as a PropertySheet prompt. Dropping it
        // makes index 0 the first message shown, and this assumes the sheet has run.
        prompts.erase(prompts.begin());
        return prompts;
    }
};

// --- Device state changes

TEST_F(SheetMessagesTest, AnErrorWithTheStateChangeIsShownTitledOstrelanAfterTheRebuild)
{
    // The error travels as the std::string payload of WM_DEVICESTATECHANGED. The scripted reply
    // checks that the page already shows the serial-number line when the error opens, so the
    // rebuild comes first.
    RunSheet([&](CAppPropertySheet& sheet) {
        g_SerialNumber = "1234";
        g_DeviceType = DeviceType::PV3;
        m_Prompts.Then([&](ui::Prompt&) -> INT_PTR {
            // Already rebuilt when the error shows.
            EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_STATE_LINE), QStringLiteral("Serial number:"));
            return IDOK;
        });
        Post(sheet, WM_DEVICESTATECHANGED, 0, std::string("Unable to read settings from device."));
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Ostrelan"));
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Unable to read settings from device."));
}

// --- Device notifications

TEST_F(SheetMessagesTest, ANotificationAboutAnotherDeviceStillClearsTheModifiedState)
{
    // The arrival names a device path other than the emulated one. The sheet still re-reads and
    // drops the pending edit, and the device stays ready.
    AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("61"));
        ASSERT_TRUE(ApplyEnabled(sheet));
        platform::GetDeviceNotifications().Notify(DBT_DEVICEARRIVAL, "\\\\?\\HID#VID_046D&PID_C077#7&1a2b#{guid}");
        EXPECT_TRUE(WaitUntil([&] { return !ApplyEnabled(sheet); }));
        EXPECT_TRUE(IsDeviceReady());
    });
}

TEST_F(SheetMessagesTest, UnplugShowsNoDeviceAndPlugReadsTheDeviceAgain)
{
    // Unplugging must bring back the no-device line and the generic overview title. Plugging back
    // in application form must read the serial number from the emulator again.
    auto device = AddDevice(DeviceModel::PV4);
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page, IDC_OVERVIEW_GROUP) == "Pelvoro 4 overview"; }));
        device->Unplug();
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page, IDC_STATE_LINE) == "No Ostrelan device connected."; }));
        EXPECT_EQ(TextOf(page, IDC_OVERVIEW_GROUP), QStringLiteral("Ostrelan device overview"));
        device->Plug(emulator::Form::Application);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page, IDC_STATE_LINE) == "Serial number:"; }));
        EXPECT_EQ(TextOf(page, IDC_SERIAL_NUMBER), QStringLiteral("EMU30001"));
    });
}

TEST_F(SheetMessagesTest, ADeviceThatCannotBeOpenedIsNotCalledMissing)
{
    // Every open fails. The single error, answered OK, comes before the sheet's own entry, which
    // is why the raw prompt list is checked here instead of Shown().
    auto device = AddDevice(DeviceModel::PV3);
    m_Backend.FailOpens(1000000);
    m_Prompts.Then([](ui::Prompt&) -> INT_PTR { return IDOK; });
    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        EXPECT_EQ(TextOf(page, IDC_STATE_LINE), QStringLiteral("Ostrelan device found, but it cannot be opened."));
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("sheet-device-not-opened"));
        device->Unplug();
        EXPECT_TRUE(WaitUntil([&] { return TextOf(page, IDC_STATE_LINE) == "No Ostrelan device connected."; }));
    });
    // Said once, before the window shows; the removal says nothing more.
    const auto& prompts = m_Prompts.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(prompts[0].Caption, QStringLiteral("Ostrelan"));
    EXPECT_TRUE(prompts[0].Text.contains(QStringLiteral("70-ostrelan.rules")));
    EXPECT_EQ(prompts[1].Kind, ui::PromptKind::PropertySheet);
}

// --- Apply

TEST_F(SheetMessagesTest, ShowingWhatTheDeviceHoldsIsNoEditAndLeavesApplyDisabled)
{
    // Byte 16 of the stored block holds brightness. Loading it into the page must not count as an
    // edit. Settle(100) gives any late change notice time to arrive before Apply is checked.
    auto device = AddDevice(DeviceModel::PV3);
    emulator::SettingsStore stored = device->GetSettings();
    stored.Block[16] = 45;  // brightness
    device->SetSettings(stored);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return TextOf(sheet.m_GeneralPage, IDC_BRIGHTNESS) == "45"; }));
        Settle(100);
        EXPECT_FALSE(ApplyEnabled(sheet));
        // The user's edit does.
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("46"));
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
}

TEST_F(SheetMessagesTest, ApplyWritesTheEditedSettingsAndClearsTheModifiedState)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        // The edit enables Apply. Clicking it through OnCmdMsg writes the settings before the call
        // returns, since the stored byte is checked straight after.
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("64"));
        ASSERT_TRUE(ApplyEnabled(sheet));
        sheet.OnCmdMsg(BN_CLICKED, ID_APPLY_NOW);
        EXPECT_EQ(device->GetSettings().Block[16], 64);
        EXPECT_FALSE(ApplyEnabled(sheet));
    });
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SheetMessagesTest, AValidationFailureInApplyWritesNothingAndKeepsThePagesModified)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        const std::size_t before = Writes(*device, emulator::command::Settings);
        // 500 is outside 0..100. Validation stops Apply before any Settings write, and the pages
        // stay modified.
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("500"));
        m_Prompts.ThenReturn(IDOK);
        sheet.OnCmdMsg(BN_CLICKED, ID_APPLY_NOW);
        EXPECT_EQ(Writes(*device, emulator::command::Settings), before);
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Please enter an integer between 0 and 100."));
}

TEST_F(SheetMessagesTest, ADeviceFailureInApplyIsShownAndThePagesStayModified)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("65"));
        // A nonzero acknowledgement status on the Settings write makes ApplySettings return false
        // and show one error box.
        device->Inject(emulator::Fault::AckStatus(emulator::command::Settings, 7));
        m_Prompts.ThenReturn(IDOK);
        EXPECT_FALSE(sheet.ApplySettings());
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Apply Settings To Device"));
    EXPECT_EQ(Shown()[0].Type, UINT(MB_OK | MB_ICONERROR));
}

// --- Finished firmware updates

struct UpdatedCase
{
    const char* Name;
    // ShowAll and LoaderAtStart, together with the firmware version recorded when the update
    // started, decide whether the offer appears. Error, when set, is posted as the message's
    // payload.
    bool ShowAll;
    bool LoaderAtStart;
    uint16_t Major;
    uint16_t Minor;
    const char* Error;
    bool Offer;
};

void PrintTo(const UpdatedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FirmwareUpdatedTest : public SheetMessagesTest, public ::testing::WithParamInterface<UpdatedCase>
{
};

TEST_P(FirmwareUpdatedTest, OffersTheEdgeGestureDefaultsOnlyAfterASuccessfulUpdateFromBefore1_3)
{
    // The offer appears only when all features are hidden, the update did not start in the loader,
    // no error is posted, and the starting version is major 1 with a minor below 3. Of the cases,
    // only 1.0 and 1.2 produce it. Answering No leaves the device untouched.
    const UpdatedCase& c = GetParam();
    RunSheet([&](CAppPropertySheet& sheet) {
        theApp.m_AreAllFeaturesVisible = c.ShowAll;
        g_LoaderModeAtUpdateStart = c.LoaderAtStart;
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        g_DeviceInfoAtUpdateStart.FirmwareMajor = c.Major;
        g_DeviceInfoAtUpdateStart.FirmwareMinor = c.Minor;
        if (c.Offer || c.Error)
            m_Prompts.ThenReturn(c.Offer ? IDNO : IDOK);
        // A failure is posted as a std::string payload. A success carries no payload.
        Post(sheet, WM_FIRMWAREUPDATED, 1, c.Error ? std::any(std::string(c.Error)) : std::any());
    });
    ASSERT_EQ(Shown().size(), c.Offer || c.Error ? 1u : 0u);
    if (c.Offer)
    {
        EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::MessageBox);
        EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Set Default Actions"));
        EXPECT_EQ(Shown()[0].Type, UINT(MB_YESNO | MB_ICONINFORMATION));
        EXPECT_TRUE(Shown()[0].Text.startsWith(QStringLiteral("The Ostrelan now supports edge gestures.")));
    }
    else if (c.Error)
    {
        EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::TaskDialog);
        EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Update Firmware"));
        EXPECT_EQ(Shown()[0].Text,
                  QStringLiteral("An error occurred while updating the device firmware:\n\n") + c.Error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareUpdatedTest,
    ::testing::Values(UpdatedCase{"From1_2", false, false, 1, 2, nullptr, true},
                      UpdatedCase{"From1_0", false, false, 1, 0, nullptr, true},
                      UpdatedCase{"From1_3", false, false, 1, 3, nullptr, false},
                      UpdatedCase{"From2_0", false, false, 2, 0, nullptr, false},
                      UpdatedCase{"From0_2", false, false, 0, 2, nullptr, false},
                      UpdatedCase{"ShowAll", true, false, 1, 2, nullptr, false},
                      UpdatedCase{"StartedInTheLoader", false, true, 1, 2, nullptr, false},
                      UpdatedCase{"Failed", false, false, 1, 2, "The device did not answer.", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SheetMessagesTest, OnlyANonCoreUpdateReadsTheDeviceAgain)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        const std::size_t reads = device->Log().Find(Transfer::GetFeature, emulator::command::Info).size();
        // wParam 1, as the core-update test below posts it, leaves the Info reads unchanged.
        // wParam 0 reads the device again.
        Post(sheet, WM_FIRMWAREUPDATED, 1);
        EXPECT_EQ(device->Log().Find(Transfer::GetFeature, emulator::command::Info).size(), reads);
        Post(sheet, WM_FIRMWAREUPDATED, 0);
        EXPECT_GT(device->Log().Find(Transfer::GetFeature, emulator::command::Info).size(), reads);
    });
}

TEST_F(SheetMessagesTest, YesAfterAHubUpdateWritesTheDefaultActionsAtOnce)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        g_Settings.Actions[0] = "[USB]";
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        g_DeviceInfoAtUpdateStart.FirmwareMajor = 1;
        g_DeviceInfoAtUpdateStart.FirmwareMinor = 2;
        const std::size_t tables = Writes(*device, emulator::command::ActionTable);
        m_Prompts.ThenReturn(IDYES);
        // Yes after an update posted with wParam 0, from firmware 1.2, writes the action table
        // while handling the message.
        Post(sheet, WM_FIRMWAREUPDATED, 0);
        EXPECT_GT(Writes(*device, emulator::command::ActionTable), tables);
    });
}

TEST_F(SheetMessagesTest, YesAfterACoreUpdateWaitsForTheDeviceToComeBack)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        // The update announces itself, the device restarts.
        g_UpdateKind = UpdateKind::Core;
        Post(sheet, WM_DEVICESTATECHANGED, 0);
        device->Unplug();
        Settle();
        g_UpdateKind = UpdateKind::None;
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        g_DeviceInfoAtUpdateStart.FirmwareMajor = 1;
        g_DeviceInfoAtUpdateStart.FirmwareMinor = 2;
        const std::size_t tables = Writes(*device, emulator::command::ActionTable);
        m_Prompts.ThenReturn(IDYES);
        Post(sheet, WM_FIRMWAREUPDATED, 1);
        EXPECT_EQ(Writes(*device, emulator::command::ActionTable), tables);

        device->Plug(emulator::Form::Application);
        // The deferred write happens once the device is back in application form. Only the
        // question is shown, so the write succeeded.
        EXPECT_TRUE(WaitUntil([&] { return Writes(*device, emulator::command::ActionTable) > tables; }));
    });
    EXPECT_EQ(Shown().size(), 1u);  // the question alone: no failure
}

TEST_F(SheetMessagesTest, AFailedWriteOfTheDefaultActionsIsShownAndTheProgramGoesOn)
{
    // With no device added, the write of the default actions after Yes fails. The second prompt
    // reports it, and the run continues to its end.
    RunSheet([&](CAppPropertySheet& sheet) {
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        g_DeviceInfoAtUpdateStart.FirmwareMajor = 1;
        g_DeviceInfoAtUpdateStart.FirmwareMinor = 1;
        m_Prompts.ThenReturn(IDYES);
        m_Prompts.ThenReturn(IDOK);
        Post(sheet, WM_FIRMWAREUPDATED, 0);
    });
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(Shown()[1].Caption, QStringLiteral("Set Default Actions"));
}

TEST_F(SheetMessagesTest, AfterAnUpdateOkComesBackAndApplyOnlyForPendingEdits)
{
    AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        // Forcing OK off and Apply on shows that the message resets both. OK comes back, and Apply
        // follows the pages. After an edit, with Apply forced off, a second post turns Apply on
        // again.
        sheet.GetDlgItem(IDOK)->EnableWindow(FALSE);
        sheet.GetDlgItem(ID_APPLY_NOW)->EnableWindow(TRUE);
        g_DeviceInfoAtUpdateStart = DeviceInfo{};
        Post(sheet, WM_FIRMWAREUPDATED, 1);
        EXPECT_TRUE(sheet.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(ApplyEnabled(sheet));

        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("66"));
        sheet.GetDlgItem(ID_APPLY_NOW)->EnableWindow(FALSE);
        Post(sheet, WM_FIRMWAREUPDATED, 1);
        EXPECT_TRUE(ApplyEnabled(sheet));
    });
}

// --- Settings log copies

TEST(SettingsLogNameTest, KeepsTheFormatAndOnlySafeCharactersOfTheSerial)
{
    // The name is built as the serial, a space, the time in yyyy-MM-dd hh-mm-ss-zzz form, a space,
    // the kind letter and the extension, so 21 ms appears as "021". In these cases only ASCII
    // letters, digits, '-' and '_' of the serial survive: dots, slashes, spaces, newlines and
    // multi-byte characters are dropped, and an empty result leaves the name starting with the
    // space.
    const QDateTime time(QDate(2024, 3, 7), QTime(9, 5, 4, 21));
    struct Case
    {
        const char* Serial;
        char Kind;
        const char* Name;
    };
    const Case cases[] = {
        {"1234", 'R', "1234 2024-03-07 09-05-04-021 R.pelvoro"},
        {"", 'W', " 2024-03-07 09-05-04-021 W.pelvoro"},
        {"../x", 'R', "x 2024-03-07 09-05-04-021 R.pelvoro"},
        {"a/b", 'R', "ab 2024-03-07 09-05-04-021 R.pelvoro"},
        {"AB-12_z", 'W', "AB-12_z 2024-03-07 09-05-04-021 W.pelvoro"},
        {"..", 'R', " 2024-03-07 09-05-04-021 R.pelvoro"},
        {"s\xC3\xA9rie 7\n", 'R', "srie7 2024-03-07 09-05-04-021 R.pelvoro"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsLogFileName(c.Serial, time, c.Kind), c.Name) << c.Serial;
}

TEST_F(SheetMessagesTest, LogCopiesGoToTheUsersFolderNeverTheCurrentOne)
{
    QDir current = QDir::current();
    QTemporaryDir elsewhere;
    // A temporary current folder shows whether any copy lands there. The original folder is
    // restored before the checks.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    AddDevice(DeviceModel::PV3);
    theApp.m_LogSettings = 1;
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        Settle(100);
        sheet.LogSettings('W');
    });
    QDir::setCurrent(current.path());
    QDir folder(QString::fromStdString(SettingsLogFolder().string()));
    EXPECT_TRUE(folder.path().startsWith(m_Home.path()));
    const QStringList copies = folder.entryList({QStringLiteral("*.pelvoro")}, QDir::Files);
    // The sheet's reads leave at least one R copy, and the explicit LogSettings('W') leaves
    // exactly one W copy. The folder must sit under the test home and be readable by neither group
    // nor others.
    EXPECT_TRUE(copies.filter(QRegularExpression("^EMU10001 .* R\\.pelvoro$")).size() >= 1) << copies.join(",").toStdString();
    EXPECT_EQ(copies.filter(QRegularExpression("^EMU10001 .* W\\.pelvoro$")).size(), 1);
    EXPECT_TRUE(QDir(elsewhere.path()).entryList({QStringLiteral("*.pelvoro")}).isEmpty());
    EXPECT_EQ(QFileInfo(folder.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SheetMessagesTest, ALogCopyThatCannotBeWrittenSaysWhyAndApplyGoesOn)
{
    // The state folder is a file: nothing can be made below it.
    QFile blocker(m_Home.filePath(QStringLiteral("state")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        Settle(100);
        theApp.m_LogSettings = 1;
        sheet.m_GeneralPage.GetDlgItem(IDC_BRIGHTNESS)->SetWindowText(QStringLiteral("65"));
        m_Prompts.ThenReturn(IDOK);
        // Apply still succeeds and writes 65. The only message names the copy's full path and the
        // reason, with the home path escaped so the regular expression can use it.
        EXPECT_TRUE(sheet.ApplySettings());
        EXPECT_EQ(device->GetSettings().Block[16], 65);
    });
    // One message, about the copy alone.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Caption, QStringLiteral("Apply Settings To Device"));
    const QRegularExpression text(
        QStringLiteral("^The settings log copy \"%1/Halvorix/ostrelan/settings-log/EMU10001 [0-9 -]+ W\\.pelvoro\" "
                       "could not be written: Not a directory\\.\n\nOnly the copy is missing; the settings "
                       "themselves are not affected\\.$")
            .arg(QRegularExpression::escape(m_Home.filePath(QStringLiteral("state")))));
    EXPECT_TRUE(text.match(Shown()[0].Text).hasMatch()) << Shown()[0].Text.toStdString();
}

// --- The error dialog

TEST_F(SheetMessagesTest, TheErrorDialogShowsOutsideTextAsTextAndItsLinkOpensOnlyTheSupportSite)
{
    QString support;
    RunSheet([&](CAppPropertySheet& sheet) {
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            // A link the content pretends to hold, and one the footer does not hold, both open the support site.
            prompt.ClickLink(QStringLiteral("file:///etc/passwd"));
            return IDOK;
        });
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            support = prompt.Text;
            return TRUE;
        });
        sheet.ShowError(QStringLiteral("Ostrelan"), QStringLiteral("<a href=\"file:///etc/passwd\">click</a>"));
    });
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("<a href=\"file:///etc/passwd\">click</a>"));
    EXPECT_TRUE(Shown()[0].Footer.contains(QStringLiteral(">Troubleshooting tips</a>")));
    EXPECT_EQ(Shown()[1].Kind, ui::PromptKind::OpenDocument);
    EXPECT_TRUE(support.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(Shown()[0].Footer.contains(support));
}

}  // namespace
