// Every open dialog of the program given every kind of file a person may pick, in the real sheet against the
// device emulator: exactly the chosen file is read; anything else is refused at once under the command's title with
// a message that names the file and the cause, and the device gets nothing.
#include "app/AppPropertySheet.h"
#include "app/LoadSettingsDlg.h"
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "pages/AddRemoteControlActionDlg.h"
#include "pages/MaintenancePage.h"
#include "res/Resource.h"
#include "tests/app/support/FirmwareSheetFixture.h"
#include "tests/pages/support/PageUserActions.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

using apptest::FirmwareSheetTest;
using emulator::DeviceModel;
using Seen = uitest::PromptScript::Seen;

namespace
{

// The six commands whose open dialogs are driven; each is paired with every Pick in the
// instantiation at the end, giving 48 rows.
enum class Command
{
    GeneralImport,
    MaintenanceImport,
    CoreUpdate,
    BluetoothUpdate,
    HubUpdate,
    SignalImport,
};

// The kinds of path MakePick prepares; ExpectedMessage decides for each kind, and for some per
// command, whether the file must be read or refused.
enum class Pick
{
    NoExtension,     // an existing file without an extension
    BesideExtended,  // the same, beside one named with the dialog's extension
    Fifo,
    DevZero,
    Folder,
    Empty,
    SparseOverLimit,
    Unreadable,
};

// The facts a row checks against: Name forms the row's name, Title is compared with the refusal's
// caption, and Limit sets both the SparseOverLimit file's size and the number in its message.
struct CommandInfo
{
    const char* Name;
    const char* Title;      // the caption of its messages
    const char* Extension;  // what the other file of BesideExtended is named with
    std::size_t Limit;      // the largest file it reads
};

// One mebibyte, 1 << 20 = 1048576 bytes; dividing a Limit by it gives the number printed in the
// too-large message, for example 16 * MiB / MiB = 16.
constexpr std::size_t MiB = std::size_t(1) << 20;

// SignalImport breaks out of the switch to the final return, so a value outside the listed cases
// also gets the signal import's facts.
CommandInfo InfoOf(Command command)
{
    switch (command)
    {
    case Command::GeneralImport:
        return {"GeneralImport", "Import Settings", "pelvoro", 4 * MiB};
    case Command::MaintenanceImport:
        return {"MaintenanceImport", "Import Settings", "pelvoro", 4 * MiB};
    case Command::CoreUpdate:
        return {"CoreUpdate", "Update Core Firmware", "bin", 16 * MiB};
    case Command::BluetoothUpdate:
        return {"BluetoothUpdate", "Update Bluetooth Firmware", "bin", 16 * MiB};
    case Command::HubUpdate:
        return {"HubUpdate", "Update ZTC Firmware via CAN", "bin", 16 * MiB};
    case Command::SignalImport:
        break;
    }
    return {"SignalImport", "Import Signal From File", "txt", 1 * MiB};
}

const char* NameOf(Pick pick)
{
    // Indexed by the enumerator's underlying value, so this order must match Pick's declaration
    // order; a new Pick needs its name in the same position here.
    constexpr const char* names[] = {"NoExtension", "BesideExtended", "Fifo",           "DevZero",
                                     "Folder",      "Empty",          "SparseOverLimit", "Unreadable"};
    return names[static_cast<int>(pick)];
}

// The two settings imports, for which an empty file is refused as a parse error.
bool IsSettings(Command command)
{
    return command == Command::GeneralImport || command == Command::MaintenanceImport;
}

// The three firmware updates, for which an empty file is refused as invalid firmware.
bool IsFirmware(Command command)
{
    return command == Command::CoreUpdate || command == Command::BluetoothUpdate || command == Command::HubUpdate;
}

// A signed container whose first section is filled with `fill`, so that what the device received tells the files
// apart.
std::vector<uint8_t> Container(const char* magic, uint8_t fill)
{
    // The first section is 300 bytes of the fill and the second argument 60 bytes of 0xA5; the
    // firmware check in the test body compares Sections[0].Data with 300 bytes of ChosenMark, so
    // the 300 must stay in step with it.
    return FirmwareSheetTest::SignedContainer(magic, std::vector<uint8_t>(300, fill), std::vector<uint8_t>(60, 0xA5));
}

// Distinct marks keep the two files of BesideExtended apart: a read of the neighbour would show 66
// where 33 is expected, in the settings, the signal text or the firmware sections.
constexpr uint8_t ChosenMark = 33;  // in the chosen file
constexpr uint8_t OtherMark = 66;   // in the file beside it

// A file of the command's kind, told apart by its mark.
QByteArray ContentOf(Command command, uint8_t mark)
{
    // Each command gets content it accepts: settings JSON whose Brightness string carries the mark
    // (33 gives {"Brightness": "33"}), a signed container for core and hub, 600 raw bytes of the
    // mark for Bluetooth, and for the signal import a text such as "0001 0033".
    switch (command)
    {
    case Command::GeneralImport:
    case Command::MaintenanceImport:
        return QByteArray(R"({"Brightness": ")") + QByteArray::number(mark) + R"("})";
    case Command::CoreUpdate:
    case Command::HubUpdate:
    {
        // Core and hub containers differ only in their magic, so each update gets the kind of
        // container it takes.
        const auto bytes = Container(command == Command::CoreUpdate ? "PVFW" : "ZTFW", mark);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    case Command::BluetoothUpdate:
        return QByteArray(600, char(mark));
    case Command::SignalImport:
        break;
    }
    return QByteArray("0001 00") + QByteArray::number(mark);
}

// Opens the pipe for writing when a reader has been stuck on it for longer than any row may take, so that code that
// waits for a writer fails the time bound instead of hanging the suite.
class PipeRescue
{
public:
    // The thread polls every 20 ms until the destructor sets m_Done; once the 1.5 s deadline has
    // passed it tries a write-open on every pass.
    explicit PipeRescue(std::string path)
        : m_Thread([this, path = std::move(path)] {
              // The deadline is fixed when the rescue is built, before the sheet runs; a reader
              // still blocked on the pipe after it is let through.
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
              while (!m_Done)
              {
                  if (std::chrono::steady_clock::now() >= deadline)
                  {
                      // Succeeds only while a reader has the pipe open.
                      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      // With O_NONBLOCK the open fails when no reader has the pipe, and the loop
                      // simply tries again; opening and closing at once lets a blocked reader go
                      // on and meet end of file.
                      if (fd >= 0)
                          ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    // Sets the flag and waits for the thread, so no open is tried once the rescue is gone.
    ~PipeRescue()
    {
        m_Done = true;
        m_Thread.join();
    }

private:
    // Declared before m_Thread, so it is initialised before the thread that reads it starts.
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

// Parameterised by a command and a pick; each row builds its file in m_Home, then drives the real
// sheet and compares prompts, device log and settings.
class ChosenFileTest : public FirmwareSheetTest, public ::testing::WithParamInterface<std::tuple<Command, Pick>>
{
protected:
    // Set after the fixture's own setup and before RunSheet, so the sheet starts with every
    // feature shown.
    void SetUp() override
    {
        FirmwareSheetTest::SetUp();
        theApp.m_AreAllFeaturesVisible = true;
    }

    // Writes into the test's home folder; a failed open or a short write is reported without
    // ending the row, and the path is returned either way.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_Home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The path the person picks, made as the row asks.
    QString MakePick(Command command, Pick pick)
    {
        const CommandInfo info = InfoOf(command);
        switch (pick)
        {
        case Pick::NoExtension:
            return Write(QStringLiteral("chosen"), ContentOf(command, ChosenMark));
        // Both files carry valid content but different marks, so only the outcome shows which was
        // read; the extended one is written first and the path returned is the one without the
        // extension.
        case Pick::BesideExtended:
            Write(QStringLiteral("chosen.") + QString::fromUtf8(info.Extension), ContentOf(command, OtherMark));
            return Write(QStringLiteral("chosen"), ContentOf(command, ChosenMark));
        case Pick::Fifo:
        {
            const QString path = m_Home.filePath(QStringLiteral("pipe"));
            // A FIFO with no writer: opening it to read would block, which PipeRescue bounds and
            // the one-second check in the test body catches.
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            return path;
        }
        case Pick::DevZero:
            // A device file that never ends, which must be refused rather than read.
            return QStringLiteral("/dev/zero");
        case Pick::Folder:
        {
            const QString path = m_Home.filePath(QStringLiteral("folder"));
            EXPECT_TRUE(QDir().mkdir(path));
            return path;
        }
        case Pick::Empty:
            return Write(QStringLiteral("empty"), QByteArray());
        case Pick::SparseOverLimit:
        {
            // Created empty and then extended by resize_file to one byte over the limit, for
            // example 4 MiB + 1 = 4194305 bytes for a settings import, without writing that many
            // bytes.
            const QString path = Write(QStringLiteral("sparse"), QByteArray());
            std::filesystem::resize_file(QFile::encodeName(path).toStdString(), info.Limit + 1);
            return path;
        }
        case Pick::Unreadable:
        {
            const QString path = Write(QStringLiteral("secret"), ContentOf(command, ChosenMark));
            // An empty permission set, so only root can open it; the test body skips this pick
            // when run as root.
            EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
            return path;
        }
        }
        // Reached only for a value outside Pick's enumerators.
        return {};
    }

    // The message the row must show, or none when the chosen file is read.
    static QString ExpectedMessage(Command command, Pick pick, const QString& path)
    {
        // Every read refusal shares this form; for a folder at /h/folder it reads: The file
        // "/h/folder" could not be read: Is a directory.
        auto cannotRead = [&](const QString& cause) {
            return QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, cause);
        };
        switch (pick)
        {
        case Pick::NoExtension:
        case Pick::BesideExtended:
            return {};
        case Pick::Fifo:
        case Pick::DevZero:
            return cannotRead(QStringLiteral("Not a regular file"));
        case Pick::Folder:
            return cannotRead(QStringLiteral("Is a directory"));
        case Pick::SparseOverLimit:
            // The firmware updates give "File too large (more than 16 MiB)", the settings imports
            // 4 and the signal import 1.
            return cannotRead(QStringLiteral("File too large (more than %1 MiB)").arg(InfoOf(command).Limit / MiB));
        case Pick::Unreadable:
            return cannotRead(QStringLiteral("Permission denied"));
        case Pick::Empty:
            // An empty file passes the read checks and fails only in parsing: settings show the
            // path followed by "(1): expected value", firmware shows the invalid-firmware text,
            // and a signal import takes it.
            if (IsSettings(command))
                return path + QStringLiteral("(1): expected value");
            if (IsFirmware(command))
                return QStringLiteral("The firmware file is invalid.");
            return {};  // an empty signal is an empty signal
        }
        return {};
    }

    // Picks the path in the command's open dialog and answers what follows; returns the signal edit's text for a
    // signal import.
    QString Run(CAppPropertySheet& sheet, Command command, const QString& path, bool messageExpected)
    {
        // Each branch queues its answers in the order the prompts will come and only then starts
        // the command; an answer left over shows in Unused afterwards.
        CMaintenancePage& maintenance = sheet.m_MaintenancePage;
        QString signal;
        switch (command)
        {
        case Command::GeneralImport:
            m_Prompts.ThenChooseFile(path);
            // The OK for the refusal is queued only when one is expected, so a message too many or
            // too few shows in the message count or in Unused.
            if (messageExpected)
                m_Prompts.ThenReturn(IDOK);
            pagetest::Click(sheet.m_GeneralPage, IDC_IMPORT_SETTINGS);
            break;
        case Command::MaintenanceImport:
            m_Prompts.ThenChooseFile(path);
            // The settings groups dialog follows the file dialog for this import; every group is
            // selected so that Brightness is among what is taken.
            m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
                auto& groups = static_cast<CLoadSettingsDlg&>(*prompt.Window);
                pagetest::Click(groups, IDC_SELECT_ALL);
                pagetest::Click(groups, IDOK);
                return IDOK;
            });
            if (messageExpected)
                m_Prompts.ThenReturn(IDOK);
            pagetest::Click(maintenance, IDC_PARTIAL_IMPORT);
            break;
        case Command::CoreUpdate:
        case Command::BluetoothUpdate:
        case Command::HubUpdate:
            m_Prompts.ThenChooseFile(path);
            if (messageExpected)
                m_Prompts.ThenReturn(IDOK);
            pagetest::Click(maintenance, command == Command::CoreUpdate        ? IDC_UPDATE_CORE_FIRMWARE
                                         : command == Command::BluetoothUpdate ? IDC_UPDATE_BLUETOOTH_FIRMWARE
                                                                               : IDC_UPDATE_HUB_FIRMWARE);
            break;
        case Command::SignalImport:
        {
            // The signal import runs inside its own modal dialog: its first prompt is that dialog,
            // where the script types text, presses import, reads the edit and cancels.
            CAddRemoteActionDlg dialog(&maintenance);
            m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
                auto& open = static_cast<CAddRemoteActionDlg&>(*prompt.Window);
                // Text put there beforehand, so the check of the edit tells an edit replaced by
                // the import from one left as it was.
                open.SetDlgItemText(IDC_REMOTE_SIGNAL, QStringLiteral("typed before"));
                pagetest::Click(open, IDC_REMOTE_IMPORT);
                // Read inside the script, while the dialog is still open.
                signal = open.GetDlgItemText(IDC_REMOTE_SIGNAL);
                return IDCANCEL;
            });
            // Queued after the dialog's own prompt, because the file dialog opens from within it.
            m_Prompts.ThenChooseFile(path);
            if (messageExpected)
                m_Prompts.ThenReturn(IDOK);
            dialog.DoModal();
            break;
        }
        }
        return signal;
    }
};

TEST_P(ChosenFileTest, ReadsExactlyTheChosenFileOrRefusesItAtOnce)
{
    const auto [command, pick] = GetParam();
    // Root passes permission checks, so the Unreadable file would be read and the row could not
    // hold.
    if (pick == Pick::Unreadable && ::geteuid() == 0)
        GTEST_SKIP() << "runs as root, who may read every file: no file can be unreadable here";

    auto device = AddDevice(DeviceModel::PV3);
    device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });  // a hub behind the joystick
    const QString path = MakePick(command, pick);
    const QString message = ExpectedMessage(command, pick, path);
    const bool refused = !message.isEmpty();
    // Only a FIFO row gets a rescue; it starts before the sheet runs and stops when the test body
    // ends.
    std::optional<PipeRescue> rescue;
    if (pick == Pick::Fifo)
        rescue.emplace(QFile::encodeName(path).toStdString());

    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageIndex(&sheet.m_MaintenancePage) >= 0; }));
        // The page of the command is shown, as the person sees it.
        ASSERT_TRUE(sheet.SetActivePage(command == Command::GeneralImport
                                            ? static_cast<CPropertyPage*>(&sheet.m_GeneralPage)
                                            : &sheet.m_MaintenancePage));
        Settle(100);
        // Snapshots taken after settling, so the comparisons cover only what the command changes;
        // the log is cleared for the same reason.
        const DeviceSettings settingsBefore = g_Settings;
        const emulator::SettingsStore storedBefore = device->GetSettings();
        // Prompts shown before this point, the sheet's own among them, are left out of the checks
        // below.
        const std::size_t promptsBefore = m_Prompts.Prompts().size();
        device->Log().Clear();

        const auto start = std::chrono::steady_clock::now();
        const QString signal = Run(sheet, command, path, refused);
        // Refusals must be immediate, so a FIFO opened and left waiting until PipeRescue's 1.5 s
        // deadline fails here rather than passing slowly.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the window hung";

        // The file dialog, the settings groups for the Maintenance import, and the message when there is one.
        const std::vector<Seen> shown(m_Prompts.Prompts().begin() + std::ptrdiff_t(promptsBefore),
                                      m_Prompts.Prompts().end());
        const auto messages = std::count_if(shown.begin(), shown.end(), [](const Seen& seen) {
            return seen.Kind == ui::PromptKind::MessageBox || seen.Kind == ui::PromptKind::TaskDialog;
        });
        EXPECT_EQ(messages, refused ? 1 : 0);
        // The refusal is the last prompt, after the file dialog; the check that shown is not empty
        // keeps back() defined.
        if (refused && !shown.empty())
        {
            EXPECT_EQ(shown.back().Caption.toStdString(), InfoOf(command).Title);
            EXPECT_EQ(shown.back().Text.toStdString(), message.toStdString());
        }
        EXPECT_EQ(m_Prompts.Unused(), 0u);

        if (refused)
        {
            // Another 100 ms, so a transfer started after the message would still be in the log.
            Settle(100);
            EXPECT_TRUE(device->Log().Entries().empty()) << device->Log().Entries().size() << " transfers";
            EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
            // Both the program's settings and the device's stored block must be unchanged byte for
            // byte.
            EXPECT_TRUE(std::ranges::equal(g_Settings.Block(), settingsBefore.Block()));
            EXPECT_EQ(device->GetSettings().Block, storedBefore.Block);
            if (command == Command::SignalImport)
            {
                EXPECT_TRUE(signal.isEmpty());
            }
            return;
        }

        // What the chosen file holds arrived, not its neighbour's.
        const QByteArray chosen = pick == Pick::Empty ? QByteArray() : ContentOf(command, ChosenMark);
        switch (command)
        {
        case Command::GeneralImport:
        case Command::MaintenanceImport:
            EXPECT_EQ(g_Settings.Brightness, ChosenMark);
            EXPECT_EQ(device->GetSettings().Block[16], ChosenMark);
            break;
        case Command::SignalImport:
            EXPECT_EQ(signal, QString::fromUtf8(chosen));
            break;
        case Command::CoreUpdate:
        case Command::BluetoothUpdate:
        case Command::HubUpdate:
        {
            // Up to 20 s for the transfer to finish and then for the update state to return to
            // None; exactly one completed image may result.
            ASSERT_TRUE(WaitUntil([&] { return !device->Firmware().Completed().empty(); }, 20000));
            ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == UpdateKind::None; }, 20000));
            const auto completed = device->Firmware().Completed();
            ASSERT_EQ(completed.size(), 1u);
            // A Bluetooth image is compared whole with the file's 600 bytes; a container is
            // compared by its first section's 300 bytes of ChosenMark.
            if (command == Command::BluetoothUpdate)
            {
                EXPECT_EQ(completed[0].Image, std::vector<uint8_t>(chosen.begin(), chosen.end()));
            }
            else
            {
                ASSERT_FALSE(completed[0].Sections.empty());
                EXPECT_EQ(completed[0].Sections[0].Data, std::vector<uint8_t>(300, ChosenMark));
            }
            break;
        }
        }
    });
}

// 6 commands times 8 picks; each row is named Command_Pick, for example HubUpdate_Fifo.
INSTANTIATE_TEST_SUITE_P(
    EveryOpenDialog, ChosenFileTest,
    ::testing::Combine(::testing::Values(Command::GeneralImport, Command::MaintenanceImport, Command::CoreUpdate,
                                         Command::BluetoothUpdate, Command::HubUpdate, Command::SignalImport),
                       ::testing::Values(Pick::NoExtension, Pick::BesideExtended, Pick::Fifo, Pick::DevZero,
                                         Pick::Folder, Pick::Empty, Pick::SparseOverLimit, Pick::Unreadable)),
    [](const auto& info) {
        return std::string(InfoOf(std::get<0>(info.param)).Name) + "_" + NameOf(std::get<1>(info.param));
    });

}  // namespace
