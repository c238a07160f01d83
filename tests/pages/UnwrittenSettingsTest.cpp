// An import or reset whose device write fails part-way: the pages show the settings that were being written and Apply
// is on, the error says that the device may hold part of them, and one Apply makes the device hold exactly what the
// same import or reset gives when nothing fails. A write that sends nothing (the device went while the command asked,
// or cannot be opened) says that the device is unchanged. Either message offers Apply only when the window does; when
// the device has gone, before the write or during it, it says to connect the device and repeat the command.
#include "app/DevicePropertyPage.h"
#include "app/LoadSettingsDlg.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "platform/DeviceNotifications.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"
#include "tests/pages/support/PageUserActions.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

using apptest::SheetTest;
using emulator::DeviceModel;
using emulator::Fault;
using emulator::Transfer;
using namespace pagetest;

namespace
{

enum class Command
{
    GeneralImport,      // every group from the file
    GeneralReset,       // the factory settings, after the device's own reset
    MaintenanceImport,  // the groups chosen: all of them
    MaintenanceReset,   // the groups chosen: all of them, so after the device's own reset too
};

struct FailureCase
{
    const char* Name;
    Command Run;
    Fault Failure;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.Name;
}

bool IsImport(Command command)
{
    return command == Command::GeneralImport || command == Command::MaintenanceImport;
}

class FailedWriteTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        theApp.m_AreAllFeaturesVisible = true;
    }

    // The device as it is before each run: other values than the file's and the defaults', and actions of its own.
    static emulator::SettingsStore StartingStore()
    {
        DeviceSettings settings;
        std::memcpy(settings.Block().data(), g_SettingsDefaults[0], DeviceSettings::BlockSize);
        settings.Brightness = 44;
        settings.GestureHoldTime = 800;
        settings.ScrollHoldTime = 2500;
        settings.ResetZone = 20;
        emulator::SettingsStore store;
        std::copy(settings.Block().begin(), settings.Block().end(), store.Block.begin());
        store.SetDataLength(0);
        return store;
    }

    // A settings file whose times are 1005 and 4007 ms.
    QString WriteSettingsFile()
    {
        DeviceSettings settings;
        settings.Brightness = 12;
        settings.GestureHoldTime = 1005;
        settings.RecenterTime = 1005;
        settings.IncompleteTime = 1005;
        settings.ResetTime = 1005;
        settings.ScrollHoldTime = 4007;
        settings.ResetZone = 33;
        settings.Actions[0] = "[USB]";
        const QString path = m_Home.filePath(QStringLiteral("Bedroom.pelvoro"));
        settings.Save(std::filesystem::path(QFile::encodeName(path).toStdString()));
        return path;
    }

    // Runs the command from its page as the user does; the Import Settings dialog is answered with every group, and
    // an error box, when one is expected, with OK. beforeWrite runs while the command's last prompt is still open.
    void Run(CAppPropertySheet& sheet, Command command, const QString& file, bool fails,
             const std::function<void()>& beforeWrite = [] {})
    {
        const bool maintenance = command == Command::MaintenanceImport || command == Command::MaintenanceReset;
        CDevicePropertyPage& page = maintenance ? static_cast<CDevicePropertyPage&>(sheet.m_MaintenancePage)
                                                : sheet.m_GeneralPage;
        ASSERT_TRUE(sheet.SetActivePage(&page));
        if (IsImport(command))
        {
            m_Prompts.Then([=](ui::Prompt& prompt) -> INT_PTR {
                prompt.Path = file;
                if (!maintenance)
                    beforeWrite();
                return IDOK;
            });
        }
        if (command == Command::GeneralReset)
        {
            m_Prompts.Then([=](ui::Prompt&) -> INT_PTR {
                beforeWrite();
                return IDYES;
            });
            ++m_Questions;
        }
        if (maintenance)
        {
            m_Prompts.Then([=](ui::Prompt& prompt) -> INT_PTR {
                auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
                Click(dialog, IDC_SELECT_ALL);
                Click(dialog, IDOK);
                beforeWrite();
                return IDOK;
            });
        }
        if (fails)
            m_Prompts.ThenReturn(IDOK);
        const int button = command == Command::GeneralImport ? IDC_IMPORT_SETTINGS
                           : command == Command::GeneralReset ? IDC_RESET
                           : command == Command::MaintenanceImport ? IDC_PARTIAL_IMPORT
                                                                   : IDC_PARTIAL_RESET;
        Click(page, button);
    }

    // The reset's questions, which are no errors.
    int m_Questions = 0;

    int ErrorsShown() const
    {
        int errors = 0;
        for (const auto& prompt : m_Prompts.Prompts())
            errors += prompt.Kind == ui::PromptKind::TaskDialog || prompt.Kind == ui::PromptKind::MessageBox ? 1 : 0;
        return errors - m_Questions;
    }

    void WaitForDevice(CAppPropertySheet& sheet)
    {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageIndex(&sheet.m_MaintenancePage) >= 0; }));
    }

    // What the command writes when nothing fails, found by running it on a device that starts as StartingStore.
    emulator::SettingsStore FaultFreeResult(emulator::EmulatedDevice& device, Command command, const QString& file)
    {
        device.SetSettings(StartingStore());
        RunSheet([&](CAppPropertySheet& sheet) {
            WaitForDevice(sheet);
            Run(sheet, command, file, false);
        });
        EXPECT_EQ(ErrorsShown(), 0);
        const emulator::SettingsStore written = device.GetSettings();
        EXPECT_NE(written, StartingStore());
        device.SetSettings(StartingStore());
        return written;
    }

    // Every page shows what was being written, and stays marked for Apply when another device comes meanwhile;
    // then Apply is pressed.
    void ExpectNewSettingsShownThenApply(CAppPropertySheet& sheet, Command command, const QString& snapshot)
    {
        EXPECT_TRUE(ApplyEnabled(sheet));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_BRIGHTNESS),
                  IsImport(command) ? QStringLiteral("12") : QString::number(DeviceSettings().Brightness));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_StickPage));
        EXPECT_EQ(TextOf(sheet.m_StickPage, IDC_GESTURE_HOLD_TIME), IsImport(command) ? QStringLiteral("1.005") : QStringLiteral("1"));
        uitest::SaveSnapshot(sheet.GetWidget(), snapshot);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
        EXPECT_EQ(TextOf(sheet.m_SipAndPuffPage, IDC_SCROLL_HOLD_TIME), IsImport(command) ? QStringLiteral("4.007") : QStringLiteral("1"));
        EXPECT_TRUE(ApplyEnabled(sheet));

        platform::GetDeviceNotifications().Notify(DBT_DEVICEARRIVAL, "\\\\?\\HID#VID_046D&PID_C077#7&1a2b#{guid}");
        uitest::ProcessEvents(100);
        EXPECT_TRUE(ApplyEnabled(sheet));

        ASSERT_TRUE(PressApply(sheet));
        EXPECT_FALSE(ApplyEnabled(sheet));
    }

    // The removal handled: no device, no Apply, the General page alone. Back again, the device is read and its
    // brightness shown, with nothing to apply.
    void ExpectGoneThenReadWhenBack(CAppPropertySheet& sheet, emulator::EmulatedDevice& device, const QString& snapshot,
                                    const QString& brightnessWhenBack)
    {
        EXPECT_TRUE(WaitUntil([&] {
            return TextOf(sheet.m_GeneralPage, IDC_STATE_LINE).startsWith(QStringLiteral("No Ostrelan device connected."));
        }));
        EXPECT_FALSE(ApplyEnabled(sheet));
        EXPECT_EQ(sheet.GetPageCount(), 1);
        uitest::SaveSnapshot(sheet.GetWidget(), snapshot);

        device.Plug(emulator::Form::Application);
        WaitForDevice(sheet);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_BRIGHTNESS), brightnessWhenBack);
        EXPECT_FALSE(ApplyEnabled(sheet));
    }

    // The note that follows the message's first note when the device has gone.
    static QString ConnectThenRepeat(Command command)
    {
        return QString::fromUtf8(IsImport(command) ? ConnectThenImportNote : ConnectThenResetNote);
    }

    static void ExpectSameSettings(const emulator::SettingsStore& written, const emulator::SettingsStore& expected)
    {
        EXPECT_EQ(HexBytes(written.Block), HexBytes(expected.Block));
        EXPECT_EQ(written.Curves, expected.Curves);
        EXPECT_EQ(HexBytes(written.Table), HexBytes(expected.Table));
        EXPECT_EQ(HexBytes(written.Data), HexBytes(expected.Data));
    }
};

class UnwrittenSettingsTest : public FailedWriteTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(UnwrittenSettingsTest, ThePagesShowTheNewSettingsAndOneApplyWritesThemAll)
{
    const FailureCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    const QString file = WriteSettingsFile();
    const emulator::SettingsStore expected = FaultFreeResult(*device, c.Run, file);

    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForDevice(sheet);
        device->Inject(c.Failure);
        Run(sheet, c.Run, file, true);

        ASSERT_EQ(ErrorsShown(), 1);
        const auto& error = m_Prompts.Prompts().back();
        EXPECT_EQ(error.Kind, ui::PromptKind::TaskDialog);
        const QString notes = QString::fromUtf8(UnwrittenSettingsNote) + QString::fromUtf8(ApplyAllSettingsNote);
        EXPECT_TRUE(error.Text.endsWith(notes)) << error.Text.toStdString();
        EXPECT_GT(error.Text.size(), notes.size());
        EXPECT_NE(device->GetSettings(), expected) << "the fault stopped the write";
        ExpectNewSettingsShownThenApply(sheet, c.Run, QStringLiteral("unwritten-") + QString::fromLatin1(c.Name));
    });
    ExpectSameSettings(device->GetSettings(), expected);
}

Fault FailedCall(uint8_t command)
{
    return Fault::FailCall(Transfer::SetFeature, command);
}

// The second action-table report is acknowledged with an error: the block and the curves are in, the table is not.
Fault LaterReportRefused()
{
    return Fault::AckStatus(CmdActionTable, 3).After(1);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnwrittenSettingsTest,
    ::testing::Values(FailureCase{"GeneralImportFirstReport", Command::GeneralImport, FailedCall(CmdSettings)},
                      FailureCase{"GeneralImportLaterReport", Command::GeneralImport, LaterReportRefused()},
                      FailureCase{"GeneralResetFirstReport", Command::GeneralReset, FailedCall(CmdResetSettings)},
                      FailureCase{"GeneralResetLaterReport", Command::GeneralReset, LaterReportRefused()},
                      FailureCase{"MaintenanceImportFirstReport", Command::MaintenanceImport, FailedCall(CmdSettings)},
                      FailureCase{"MaintenanceImportLaterReport", Command::MaintenanceImport, LaterReportRefused()},
                      FailureCase{"MaintenanceResetFirstReport", Command::MaintenanceReset, FailedCall(CmdResetSettings)},
                      FailureCase{"MaintenanceResetLaterReport", Command::MaintenanceReset, LaterReportRefused()}),
    [](const auto& info) { return std::string(info.param.Name); });

// A write that sends nothing: the device goes while the command's last prompt is open, or cannot be opened.
enum class Unreached
{
    DeviceGone,
    CannotBeOpened,
};

struct UnreachedCase
{
    const char* Name;
    Command Run;
    Unreached How;
};

void PrintTo(const UnreachedCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The settings reports of a write, reset included.
int SettingsWrites(emulator::EmulatedDevice& device)
{
    int writes = 0;
    for (const emulator::LoggedTransfer& transfer : device.Log().Entries())
    {
        const std::uint8_t command = transfer.Command();
        const bool settings = command == CmdResetSettings || command == CmdSettings || command == CmdVelocityCurve1 ||
                              command == CmdVelocityCurve2 || command == CmdActionTable || command == CmdActionData;
        writes += transfer.Kind == Transfer::SetFeature && settings ? 1 : 0;
    }
    return writes;
}

class NothingSentTest : public FailedWriteTest, public ::testing::WithParamInterface<UnreachedCase>
{
};

TEST_P(NothingSentTest, TheMessageSaysTheDeviceIsUnchanged)
{
    const UnreachedCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    const QString file = WriteSettingsFile();
    const emulator::SettingsStore expected = FaultFreeResult(*device, c.Run, file);

    const QString error = QStringLiteral("An error occurred when updating the device.\n\n"
                                         "The new settings were not written; the device is unchanged.");
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForDevice(sheet);
        device->Log().Clear();
        Run(sheet, c.Run, file, true, [&] {
            if (c.How == Unreached::CannotBeOpened)
            {
                m_Backend.FailOpens(1000000);
                return;
            }
            device->Unplug();
            EXPECT_TRUE(WaitUntil([&] {
                return TextOf(sheet.m_GeneralPage, IDC_STATE_LINE).startsWith(QStringLiteral("No Ostrelan device connected."));
            }));
        });
        m_Backend.FailOpens(0);

        ASSERT_EQ(ErrorsShown(), 1);
        EXPECT_EQ(m_Prompts.Prompts().back().Kind, ui::PromptKind::TaskDialog);
        EXPECT_EQ(SettingsWrites(*device), 0);
        EXPECT_EQ(device->GetSettings(), StartingStore());
        if (c.How == Unreached::CannotBeOpened)
        {
            EXPECT_EQ(m_Prompts.Prompts().back().Text.toStdString(),
                      (error + QStringLiteral(" Click Apply to write them to the device.")).toStdString());
            // The device is there: the new settings wait for Apply, which writes them all once it opens.
            ExpectNewSettingsShownThenApply(sheet, c.Run, QStringLiteral("unopened-") + QString::fromLatin1(c.Name));
            return;
        }
        EXPECT_EQ(m_Prompts.Prompts().back().Text.toStdString(), (error + ConnectThenRepeat(c.Run)).toStdString());
        // Back again, it shows what it holds.
        ExpectGoneThenReadWhenBack(sheet, *device, QStringLiteral("gone-") + QString::fromLatin1(c.Name),
                                   QStringLiteral("44"));
    });
    ExpectSameSettings(device->GetSettings(), c.How == Unreached::CannotBeOpened ? expected : StartingStore());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NothingSentTest,
    ::testing::Values(UnreachedCase{"GeneralImportDeviceGone", Command::GeneralImport, Unreached::DeviceGone},
                      UnreachedCase{"GeneralImportCannotBeOpened", Command::GeneralImport, Unreached::CannotBeOpened},
                      UnreachedCase{"GeneralResetDeviceGone", Command::GeneralReset, Unreached::DeviceGone},
                      UnreachedCase{"GeneralResetCannotBeOpened", Command::GeneralReset, Unreached::CannotBeOpened},
                      UnreachedCase{"MaintenanceImportDeviceGone", Command::MaintenanceImport, Unreached::DeviceGone},
                      UnreachedCase{"MaintenanceImportCannotBeOpened", Command::MaintenanceImport,
                                    Unreached::CannotBeOpened},
                      UnreachedCase{"MaintenanceResetDeviceGone", Command::MaintenanceReset, Unreached::DeviceGone},
                      UnreachedCase{"MaintenanceResetCannotBeOpened", Command::MaintenanceReset,
                                    Unreached::CannotBeOpened}),
    [](const auto& info) { return std::string(info.param.Name); });

// The device takes the settings block of the write (after the reset report, for a reset) and leaves before it answers:
// it may hold part of the new settings, and the window, which learns of the removal just after the failure, offers no
// Apply.
struct LeavingCase
{
    const char* Name;
    Command Run;
};

void PrintTo(const LeavingCase& c, std::ostream* out)
{
    *out << c.Name;
}

class DeviceLeavesTest : public FailedWriteTest, public ::testing::WithParamInterface<LeavingCase>
{
};

TEST_P(DeviceLeavesTest, TheMessageSaysThatTheDeviceMayHoldPartAndToConnectItAndRepeatTheCommand)
{
    const LeavingCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    device->SetSettings(StartingStore());
    const QString file = WriteSettingsFile();

    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForDevice(sheet);
        device->Log().Clear();
        device->Inject(Fault::Disconnect(CmdSettings));
        Run(sheet, c.Run, file, true);

        ASSERT_EQ(ErrorsShown(), 1);
        EXPECT_EQ(m_Prompts.Prompts().back().Kind, ui::PromptKind::TaskDialog);
        EXPECT_EQ(m_Prompts.Prompts().back().Text.toStdString(),
                  (QStringLiteral("An error occurred when updating the device.\n\n"
                                  "The device may now hold only part of the new settings.") +
                   ConnectThenRepeat(c.Run))
                      .toStdString());
        EXPECT_GT(SettingsWrites(*device), 0);
        EXPECT_NE(device->GetSettings(), StartingStore()) << "the settings block reached the device";
        EXPECT_EQ(HexBytes(device->GetSettings().Table), HexBytes(StartingStore().Table)) << "the action table did not";

        // Back again, it shows the part it holds.
        ExpectGoneThenReadWhenBack(sheet, *device, QStringLiteral("left-") + QString::fromLatin1(c.Name),
                                   IsImport(c.Run) ? QStringLiteral("12") : QString::number(DeviceSettings().Brightness));
    });
}

INSTANTIATE_TEST_SUITE_P(Commands, DeviceLeavesTest,
                         ::testing::Values(LeavingCase{"GeneralImport", Command::GeneralImport},
                                           LeavingCase{"GeneralReset", Command::GeneralReset},
                                           LeavingCase{"MaintenanceImport", Command::MaintenanceImport},
                                           LeavingCase{"MaintenanceReset", Command::MaintenanceReset}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
