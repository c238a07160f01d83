// An import or reset whose device write fails part-way: the pages show the settings that were being written and Apply
// is on, the error says that the device may hold part of them, and one Apply makes the device hold exactly what the
// same import or reset gives when nothing fails.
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

class UnwrittenSettingsTest : public SheetTest, public ::testing::WithParamInterface<FailureCase>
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
    // an error box, when one is expected, with OK.
    void Run(CAppPropertySheet& sheet, Command command, const QString& file, bool fails)
    {
        const bool maintenance = command == Command::MaintenanceImport || command == Command::MaintenanceReset;
        CDevicePropertyPage& page = maintenance ? static_cast<CDevicePropertyPage&>(sheet.m_MaintenancePage)
                                                : sheet.m_GeneralPage;
        ASSERT_TRUE(sheet.SetActivePage(&page));
        if (IsImport(command))
            m_Prompts.ThenChooseFile(file);
        if (command == Command::GeneralReset)
        {
            m_Prompts.ThenReturn(IDYES);
            ++m_Questions;
        }
        if (maintenance)
        {
            m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
                auto& dialog = static_cast<CLoadSettingsDlg&>(*prompt.Window);
                Click(dialog, IDC_SELECT_ALL);
                Click(dialog, IDOK);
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
};

TEST_P(UnwrittenSettingsTest, ThePagesShowTheNewSettingsAndOneApplyWritesThemAll)
{
    const FailureCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    const QString file = WriteSettingsFile();

    // What the command gives the device when nothing fails.
    device->SetSettings(StartingStore());
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForDevice(sheet);
        Run(sheet, c.Run, file, false);
    });
    ASSERT_EQ(ErrorsShown(), 0);
    const emulator::SettingsStore expected = device->GetSettings();
    ASSERT_NE(expected, StartingStore());

    device->SetSettings(StartingStore());
    RunSheet([&](CAppPropertySheet& sheet) {
        WaitForDevice(sheet);
        device->Inject(c.Failure);
        Run(sheet, c.Run, file, true);

        ASSERT_EQ(ErrorsShown(), 1);
        const auto& error = m_Prompts.Prompts().back();
        EXPECT_EQ(error.Kind, ui::PromptKind::TaskDialog);
        EXPECT_TRUE(error.Text.endsWith(QString::fromUtf8(UnwrittenSettingsNote))) << error.Text.toStdString();
        EXPECT_GT(error.Text.size(), QString::fromUtf8(UnwrittenSettingsNote).size());
        EXPECT_NE(device->GetSettings(), expected) << "the fault stopped the write";
        EXPECT_TRUE(ApplyEnabled(sheet));

        // Every page shows what was being written.
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_GeneralPage));
        EXPECT_EQ(TextOf(sheet.m_GeneralPage, IDC_BRIGHTNESS),
                  IsImport(c.Run) ? QStringLiteral("12") : QString::number(DeviceSettings().Brightness));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_StickPage));
        EXPECT_EQ(TextOf(sheet.m_StickPage, IDC_GESTURE_HOLD_TIME), IsImport(c.Run) ? QStringLiteral("1.005") : QStringLiteral("1"));
        uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("unwritten-") + QString::fromLatin1(c.Name));
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SipAndPuffPage));
        EXPECT_EQ(TextOf(sheet.m_SipAndPuffPage, IDC_SCROLL_HOLD_TIME), IsImport(c.Run) ? QStringLiteral("4.007") : QStringLiteral("1"));
        EXPECT_TRUE(ApplyEnabled(sheet));

        // Another device plugged in meanwhile leaves them to be applied.
        platform::GetDeviceNotifications().Notify(DBT_DEVICEARRIVAL, "\\\\?\\HID#VID_046D&PID_C077#7&1a2b#{guid}");
        uitest::ProcessEvents(100);
        EXPECT_TRUE(ApplyEnabled(sheet));

        ASSERT_TRUE(PressApply(sheet));
        EXPECT_FALSE(ApplyEnabled(sheet));
    });
    const emulator::SettingsStore written = device->GetSettings();
    EXPECT_EQ(HexBytes(written.Block), HexBytes(expected.Block));
    EXPECT_EQ(written.Curves, expected.Curves);
    EXPECT_EQ(HexBytes(written.Table), HexBytes(expected.Table));
    EXPECT_EQ(HexBytes(written.Data), HexBytes(expected.Data));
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

}  // namespace
