// Closing the main window while a firmware update runs: Cancel, Escape and the window's close button ask first; No
// keeps the window and lets the update finish, Yes stops the update and the worker ends within its bound.
#include "app/AppPropertySheet.h"
#include "device/DeviceIdentity.h"
#include "device/DeviceState.h"
#include "device/FirmwareUpdateStarter.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/firmware/FirmwareUpdate.h"
#include "platform/WorkerThreads.h"
#include "tests/app/support/FirmwareSheetFixture.h"
#include "tools/firmware-image/PlaceholderImages.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <sstream>
#include <tuple>

using apptest::FirmwareSheetTest;
using emulator::DeviceModel;
using emulator::Fault;
using emulator::FirmwareTarget;
using emulator::Form;

namespace
{

using namespace std::chrono_literals;

const QString Question = QStringLiteral(
    "A firmware update is still running. Closing Ostrelan now stops the update, and the device may stay in its loader "
    "until it is updated again.\n\nDo you want to close Ostrelan anyway?");

// What RunSheet returns when the body left the sheet open.
constexpr INT_PTR LeftOpen = -5;
// The first firmware report of each update is held this long at the device, so the update still runs when the
// window is closed.
constexpr auto HeldReport = 1s;

struct KindCase
{
    const char* Name;
    UpdateKind Kind;
    std::uint8_t FirstReport;  // the report that is held
    FirmwareTarget Target;
    bool StartedByRead;  // the device's first read starts it (the firmware is older than the built-in one)
};

const KindCase Kinds[] = {
    {"Core", UpdateKind::Core, CmdImageStart, FirmwareTarget::Core, false},
    {"Hub", UpdateKind::Hub, CmdHubImageStart, FirmwareTarget::Hub, false},
    {"Bluetooth", UpdateKind::Bluetooth, CmdBluetoothImageStart, FirmwareTarget::BluetoothModule, false},
    {"StartedByRead", UpdateKind::Core, CmdImageStart, FirmwareTarget::Core, true},
};

void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.Name;
}

enum class Way
{
    Cancel,       // the sheet's Cancel button
    Escape,       // the Escape key
    CloseButton,  // the window manager's close button
};

const char* NameOf(Way way)
{
    switch (way)
    {
    case Way::Cancel:
        return "Cancel";
    case Way::Escape:
        return "Escape";
    case Way::CloseButton:
        return "CloseButton";
    }
    return "";
}

class CloseDuringUpdateTest : public FirmwareSheetTest
{
protected:
    // Synchronous device reads may take three seconds here.
    CloseDuringUpdateTest() : FirmwareSheetTest(3s)
    {
    }

    // A Pelvoro 3 ready for the update, its first firmware report held.
    std::shared_ptr<emulator::EmulatedDevice> AddDeviceFor(const KindCase& c)
    {
        std::shared_ptr<emulator::EmulatedDevice> device;
        if (c.StartedByRead)
        {
            InjectPlaceholderImages(Key());
            SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());
            emulator::Identity identity = emulator::Identity::For(DeviceModel::PV3);
            identity.Info[2] = 8;  // firmware 1.8.10, older than the built-in 1.9.10
            device = m_Backend.AddDevice(identity, Form::Application);
        }
        else
        {
            device = AddDevice(DeviceModel::PV3);
        }
        if (c.Kind == UpdateKind::Hub)
            device->ChangeInfo([](std::array<std::uint8_t, 36>& info) { info[10] = 2; });  // a hub behind it
        device->Inject(Fault::Delay(c.FirstReport, HeldReport));
        return device;
    }

    // Starts the update as the Maintenance page does from a file; a read starts its own.
    static void StartUpdate(const KindCase& c)
    {
        if (c.StartedByRead)
            return;
        if (c.Kind == UpdateKind::Bluetooth)
        {
            StartBluetoothFirmwareUpdate(std::make_unique<std::istringstream>(std::string(2000, '\x3C')));
            return;
        }
        const std::vector<uint8_t> bytes = SignedContainer(
            c.Kind == UpdateKind::Hub ? "ZTFW" : "PVFW", std::vector<uint8_t>(3000, 0x5A), std::vector<uint8_t>(600, 0xA5));
        StartFirmwareUpdate(c.Kind, std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
    }

    // Closes the window as the window layer receives each way.
    static void Close(CAppPropertySheet& sheet, Way way)
    {
        QWidget* window = sheet.GetWidget();
        switch (way)
        {
        case Way::Cancel:
            static_cast<QAbstractButton*>(sheet.GetDlgItem(IDCANCEL)->GetWidget())->click();
            break;
        case Way::Escape:
        {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
            break;
        }
        case Way::CloseButton:
            window->close();
            break;
        }
    }

    static bool OkEnabled(CAppPropertySheet& sheet)
    {
        CWnd* ok = sheet.GetDlgItem(IDOK);
        return ok && ok->IsWindowEnabled();
    }
};

class CloseDuringUpdateMatrix : public CloseDuringUpdateTest,
                                public ::testing::WithParamInterface<std::tuple<KindCase, Way, bool>>
{
};

TEST_P(CloseDuringUpdateMatrix, AsksFirstAndTheAnswerDecides)
{
    const auto& [c, way, yes] = GetParam();
    auto device = AddDeviceFor(c);
    bool askedWhileRunning = false;
    const INT_PTR result = RunSheet(
        [&](CAppPropertySheet& sheet) {
            StartUpdate(c);
            ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == c.Kind; }));
            m_Prompts.Then([&](ui::Prompt&) -> INT_PTR {
                askedWhileRunning = IsFirmwareUpdateRunning();
                return yes ? IDYES : IDNO;
            });
            Close(sheet, way);
            ASSERT_EQ(m_Prompts.Unused(), 0u) << "closing did not ask";
            const auto& asked = m_Prompts.Prompts().back();
            EXPECT_EQ(asked.Kind, ui::PromptKind::MessageBox);
            EXPECT_EQ(asked.Caption, QStringLiteral("Ostrelan"));
            EXPECT_EQ(asked.Text, Question);
            EXPECT_EQ(asked.Type, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
            EXPECT_TRUE(askedWhileRunning);
            if (yes)
                return;

            // No: the window stays and the update runs to its end; the device is read again and is right.
            EXPECT_TRUE(sheet.GetWidget()->isVisible());
            ASSERT_TRUE(WaitUntil([&] { return !IsFirmwareUpdateRunning() && OkEnabled(sheet); }, 20000));
            ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && !IsFirmwareUpdateRunning(); }, 20000));
            // Once it has ended, closing asks nothing.
            Close(sheet, way);
        },
        LeftOpen);

    const auto completed = device->Firmware().Completed();
    if (yes)
    {
        EXPECT_EQ(result, IDCANCEL);
        // What the program's exit does: the update is told to stop and its worker joined, within the stop's bound.
        const auto start = std::chrono::steady_clock::now();
        platform::JoinWorkerThreads();
        EXPECT_LT(std::chrono::steady_clock::now() - start, FirmwareUpdateStopBound());
        EXPECT_FALSE(IsFirmwareUpdateRunning());
        EXPECT_TRUE(device->Firmware().Completed().empty()) << "the update was not stopped";
    }
    else
    {
        EXPECT_EQ(result, IDCANCEL) << "the window did not close once the update had ended";
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_EQ(completed[0].Target, c.Target);
        if (c.StartedByRead)
        {
            EXPECT_EQ(g_DeviceInfo.FirmwareMinor, 9);
        }
        // The question was the only prompt besides the sheet: no error was shown.
        EXPECT_EQ(m_Prompts.Prompts().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(KindsWaysAnswers, CloseDuringUpdateMatrix,
                         ::testing::Combine(::testing::ValuesIn(Kinds),
                                            ::testing::Values(Way::Cancel, Way::Escape, Way::CloseButton),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    NameOf(std::get<1>(info.param)) + "_" + (std::get<2>(info.param) ? "Yes" : "No");
                         });

// The update ends while the question is still open: the question goes by itself, answered No, the window stays,
// and the update's outcome shows after the question has gone. A later close asks nothing.
enum class Ending
{
    Success,
    Unplugged,  // the device is pulled out while the question is open
};

class EndWhileAskedTest : public CloseDuringUpdateTest, public ::testing::WithParamInterface<Ending>
{
};

TEST_P(EndWhileAskedTest, TheQuestionGoesAndTheOutcomeShows)
{
    const Ending ending = GetParam();
    const KindCase& c = Kinds[0];
    auto device = AddDeviceFor(c);
    bool questionOpen = false;
    bool ended = false;
    bool errorOverQuestion = false;
    const INT_PTR result = RunSheet(
        [&](CAppPropertySheet& sheet) {
            StartUpdate(c);
            ASSERT_TRUE(WaitUntil([&] { return g_UpdateKind.load() == c.Kind; }));
            // The user leaves the question open; had it stayed, Yes would close the window.
            m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
                questionOpen = true;
                if (ending == Ending::Unplugged)
                    device->Unplug();
                ended = WaitUntil([&] { return prompt.EndedWith.has_value(); }, 20000);
                questionOpen = false;
                return IDYES;
            });
            if (ending == Ending::Unplugged)
            {
                m_Prompts.Then([&](ui::Prompt&) -> INT_PTR {
                    errorOverQuestion = questionOpen;
                    return IDOK;
                });
            }
            Close(sheet, Way::Escape);
            EXPECT_TRUE(ended) << "the question outlived the update";
            EXPECT_TRUE(sheet.GetWidget()->isVisible());

            ASSERT_TRUE(WaitUntil([&] { return m_Prompts.Unused() == 0 && !IsFirmwareUpdateRunning(); }, 20000));
            if (ending == Ending::Success)
                ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && OkEnabled(sheet); }, 20000));
            else
                ASSERT_TRUE(WaitUntil([&] { return OkEnabled(sheet); }));
            Settle();
            // Nothing runs: closing asks nothing.
            Close(sheet, Way::Escape);
        },
        LeftOpen);

    EXPECT_EQ(result, IDCANCEL) << "the window did not close once the update had ended";
    const auto& prompts = m_Prompts.Prompts();
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].Text, Question);
    if (ending == Ending::Success)
    {
        EXPECT_EQ(device->Firmware().Completed().size(), 1u);
        // As without the question: nothing more is shown.
        EXPECT_EQ(prompts.size(), 2u);
        return;
    }
    EXPECT_TRUE(device->Firmware().Completed().empty());
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(prompts[2].Caption, QStringLiteral("Update Firmware"));
    EXPECT_TRUE(prompts[2].Text.startsWith(QStringLiteral("An error occurred while updating the device firmware:\n\n")))
        << prompts[2].Text.toStdString();
    EXPECT_FALSE(errorOverQuestion) << "the error came while the question was open";
}

INSTANTIATE_TEST_SUITE_P(Endings, EndWhileAskedTest, ::testing::Values(Ending::Success, Ending::Unplugged),
                         [](const auto& info) {
                             return std::string(info.param == Ending::Success ? "Success" : "Unplugged");
                         });

TEST_F(CloseDuringUpdateTest, WithoutAnUpdateCancelClosesWithoutAsking)
{
    AddDevice(DeviceModel::PV3);
    const INT_PTR result = RunSheet(
        [&](CAppPropertySheet& sheet) {
            ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady(); }));
            Close(sheet, Way::Escape);
        },
        LeftOpen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_Prompts.Prompts().size(), 1u);
}

// The question as the screen shows it, at 96 dpi and (Scale2) at 192 dpi; Enter answers No.
class HighResolutionCloseQuestion : public CloseDuringUpdateTest
{
};

TEST_F(HighResolutionCloseQuestion, IsReadableAndEnterKeepsTheWindow)
{
    auto device = AddDeviceFor(Kinds[2]);
    int buttons = 0;
    QString defaultButton;
    const INT_PTR result = RunSheet(
        [&](CAppPropertySheet& sheet) {
            StartUpdate(Kinds[2]);
            ASSERT_TRUE(WaitUntil([&] { return IsFirmwareUpdateRunning(); }));
            // The box itself, on the (offscreen) screen.
            {
                uitest::OnScreenMessageBox screen([&](QMessageBox& box) {
                    buttons = int(box.buttons().size());
                    defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
                    const int dpi = qRound(96 * box.devicePixelRatioF());
                    uitest::SaveSnapshot(&box, QStringLiteral("close-during-update-question-%1dpi").arg(dpi));
                    QTest::keyClick(&box, Qt::Key_Return);
                });
                Close(sheet, Way::Escape);
            }
            EXPECT_TRUE(IsFirmwareUpdateRunning() || !device->Firmware().Completed().empty());
            ASSERT_TRUE(WaitUntil([&] { return !IsFirmwareUpdateRunning(); }, 20000));
        },
        LeftOpen);
    EXPECT_EQ(result, LeftOpen);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(defaultButton.remove(u'&'), QStringLiteral("No"));
}

}  // namespace
