// Firmware files through the real file dialog, typed on the keyboard.
#include "tests/x11/XProgramTest.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{

class XFirmwareFileTest : public XProgramTest
{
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
    program.Process().setWorkingDirectory(files.path());  // the dialog opens in the program's folder
    const XWindow window = StartEmulated(program, {"--device", "pv3", "--show-all"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    const long pid = program.Process().processId();

    // The Maintenance page is the last one: Ctrl+Page Up from the first wraps to it.
    const QString last = QString::number(program.State().value(QStringLiteral("pages")).split(u',').size() - 1);
    auto onTheLast = [&](const State& state) { return state.value(QStringLiteral("active")) == last; };
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Prior")));
    ASSERT_TRUE(onTheLast(program.WaitForState(onTheLast))) << "the Maintenance page did not come";

    ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(window, pid, QStringLiteral("alt+f"), QStringLiteral("only")));
    const std::optional<XWindow> error =
        m_Server.WaitForWindow(QStringLiteral("Update Core Firmware"), pid, WindowTimeout);
    ASSERT_TRUE(error) << "no message about the empty firmware file";
    EXPECT_TRUE(program.Command(QStringLiteral("prompt"))
                    .value(0)
                    .startsWith(QStringLiteral("prompt\tUpdate Core Firmware\tThe firmware file is invalid.")))
        << program.Command(QStringLiteral("prompt")).value(0).toStdString();
    SettledImage(*error);
    SaveScreenshot(QStringLiteral("x11-firmware-typed-without-extension"));
    m_Server.Focus(*error);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
