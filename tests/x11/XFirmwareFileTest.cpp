// Firmware files through the real file dialog, typed on the keyboard.
#include "tests/x11/XProgramTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

class XFirmwareFileTest : public XProgramTest
{
protected:
    // The program started in the folder given, on the Maintenance page; its window, or 0 after a failed assertion.
    XWindow StartOnTheMaintenancePage(EmulatedProgram& program, const QString& folder, double scale = 1.0)
    {
        program.Process().setWorkingDirectory(folder);  // the dialog opens in the program's folder
        const XWindow window = StartEmulated(program, {"--device", "pv3", "--show-all"}, scale);
        EXPECT_NE(window, 0u);
        EXPECT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
        // The Maintenance page is the last one: Ctrl+Page Up from the first wraps to it.
        const QString last = QString::number(program.State().value(QStringLiteral("pages")).split(u',').size() - 1);
        auto onTheLast = [&](const State& state) { return state.value(QStringLiteral("active")) == last; };
        m_Server.Focus(window);
        EXPECT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Prior")));
        const bool shown = onTheLast(program.WaitForState(onTheLast));
        EXPECT_TRUE(shown) << "the Maintenance page did not come";
        return shown ? window : 0;
    }

    // The message the empty firmware file brings, read and closed.
    void ExpectInvalidFileMessage(EmulatedProgram& program, const QString& screenshot)
    {
        const long pid = program.Process().processId();
        const std::optional<XWindow> error =
            m_Server.WaitForWindow(QStringLiteral("Update Core Firmware"), pid, WindowTimeout);
        ASSERT_TRUE(error) << "no message about the empty firmware file";
        EXPECT_TRUE(program.Command(QStringLiteral("prompt"))
                        .value(0)
                        .startsWith(QStringLiteral("prompt\tUpdate Core Firmware\tThe firmware file is invalid.")))
            << program.Command(QStringLiteral("prompt")).value(0).toStdString();
        SettledImage(*error);
        SaveScreenshot(screenshot);
        m_Server.Focus(*error);
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    }
};

// Update Core Firmware takes a name typed without its extension where only the file with the dialog's extension
// exists: that file is read (an empty one is refused as invalid, under the button's title), not reported missing.
TEST_F(XFirmwareFileTest, UpdateCoreFirmwareTakesANameTypedWithoutItsExtension)
{
    QTemporaryDir files;
    QFile empty(files.filePath(QStringLiteral("only.bin")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    EmulatedProgram program(m_Folders);
    const XWindow window = StartOnTheMaintenancePage(program, files.path());
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(
        ChooseInFileDialog(window, program.Process().processId(), QStringLiteral("alt+f"), QStringLiteral("only")));
    ASSERT_NO_FATAL_FAILURE(ExpectInvalidFileMessage(program, QStringLiteral("x11-firmware-typed-without-extension")));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// Update Core Firmware enters a folder typed with Return with the name box emptied, so the name typed next is the
// file in that folder (an empty one, refused as invalid). At twice the scale, as a high-resolution screen shows it.
TEST_F(XFirmwareFileTest, UpdateCoreFirmwareTakesAFileTypedAfterAFolder)
{
    QTemporaryDir files;
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("sub")));
    QFile empty(files.filePath(QStringLiteral("sub/inner.bin")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    EmulatedProgram program(m_Folders);
    const XWindow window = StartOnTheMaintenancePage(program, files.path(), 2.0);
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(ChooseInFolderInFileDialog(window, program.Process().processId(), QStringLiteral("alt+f"),
                                                       QStringLiteral("sub"), QStringLiteral("inner"),
                                                       QStringLiteral("x11-firmware-folder-entered-scale2")));
    ASSERT_NO_FATAL_FAILURE(ExpectInvalidFileMessage(program, QStringLiteral("x11-firmware-file-in-folder-scale2")));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
