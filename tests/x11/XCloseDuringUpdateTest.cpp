// Closing a window that runs a firmware update, and starting the program again while the first one ends.
#include "tests/x11/XProgramTest.h"

#include <QProcess>
#include <QThread>

#include <ostream>
#include <string>

namespace
{

// A window running a firmware update, closed by real input and the question answered Yes by keyboard; the program
// is started again while the first is still stopping its worker (0.1 s, 0.6 s) and after it has gone (3 s). Every
// start shows a window.
struct RestartCase
{
    const char* Name;
    const char* Way;  // "Escape" or "CloseRequest"
    int AfterMilliseconds;
};

void PrintTo(const RestartCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The program's window running a Bluetooth update, closed as the user does.
class XUpdateRunningTest : public XProgramTest
{
protected:
    // Starts the program on a device and an update whose every data report takes 1.5 s at the device (the worker is
    // inside one when the update is told to stop), then closes the window the way given; the window and the
    // question that closing asks (a second window of the program's, titled like the main window).
    void AskToClose(EmulatedProgram& program, const QString& way, XWindow& window, XWindow& question)
    {
        window = StartEmulated(program, {"--device", "pv3"});
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
        program.Command(QStringLiteral("fault delay 10 1500"));
        program.Command(QStringLiteral("update bluetooth 20000"));
        ASSERT_TRUE(program
                        .WaitForState([](const State& s) {
                            return s.value("line").startsWith(QStringLiteral("Updating Bluetooth firmware"));
                        })
                        .value("line")
                        .startsWith(QStringLiteral("Updating Bluetooth firmware")));

        m_Server.WatchMaps();
        ASSERT_NO_FATAL_FAILURE(CloseAsTheUser(window, way));
        const std::optional<XWindow> asked = WaitForNewWindow(program.Process().processId(), MainWindowTitle);
        ASSERT_TRUE(asked) << "closing during the update asked nothing";
        question = *asked;
    }
};

class XCloseDuringUpdateTest : public XUpdateRunningTest, public ::testing::WithParamInterface<RestartCase>
{
};

TEST_P(XCloseDuringUpdateTest, AnswerYesThenEveryNewStartShowsAWindow)
{
    const RestartCase& c = GetParam();
    EmulatedProgram first(m_Folders);
    XWindow window = 0;
    XWindow question = 0;
    ASSERT_NO_FATAL_FAILURE(AskToClose(first, QString::fromLatin1(c.Way), window, question));
    EXPECT_EQ(first.Process().state(), QProcess::Running);
    SaveScreenshot(QStringLiteral("x11-close-during-update-question"));
    m_Server.Focus(question);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+y")));

    QThread::msleep(static_cast<unsigned long>(c.AfterMilliseconds));
    EmulatedProgram second(m_Folders);
    const XWindow shown = StartEmulated(second, {"--device", "pv3"});
    EXPECT_NE(shown, 0u) << "the start " << c.AfterMilliseconds << " ms after Yes showed no window";
    EXPECT_EQ(first.WaitForExit(15000), 0);
    EXPECT_TRUE(Shown(second.State()));
    second.Command(QStringLiteral("quit"));
    EXPECT_EQ(second.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Restarts, XCloseDuringUpdateTest,
                         ::testing::Values(RestartCase{"EscapeThenAfter100ms", "Escape", 100},
                                           RestartCase{"CloseRequestThenAfter600ms", "CloseRequest", 600},
                                           RestartCase{"EscapeThenAfter3s", "Escape", 3000}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.Name); });

// The question left open while the update fails: it goes by itself, the update's error shows in its place, and once
// that is dismissed with Return the window is still there and Escape closes it without asking.
class XQuestionOutlivedTest : public XUpdateRunningTest
{
};

TEST_F(XQuestionOutlivedTest, TheQuestionGoesWhenTheUpdateFails)
{
    EmulatedProgram program(m_Folders);
    XWindow window = 0;
    XWindow question = 0;
    ASSERT_NO_FATAL_FAILURE(AskToClose(program, QStringLiteral("Escape"), window, question));
    const long pid = program.Process().processId();
    SettledImage(question);
    SaveScreenshot(QStringLiteral("x11-question-before-the-update-fails"));

    m_Server.WatchMaps();
    program.Command(QStringLiteral("unplug"));
    const std::optional<XWindow> error = WaitForNewWindow(pid, QStringLiteral("Update Firmware"));
    ASSERT_TRUE(error) << "the update's error did not show";
    EXPECT_TRUE(Eventually([&] { return !m_Server.Viewable(question); })) << "the question stayed";
    SettledImage(*error);
    SaveScreenshot(QStringLiteral("x11-update-error-after-question"));

    m_Server.Focus(*error);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(Eventually([&] { return !m_Server.Viewable(*error); }));
    EXPECT_EQ(program.Process().state(), QProcess::Running);
    EXPECT_TRUE(m_Server.Viewable(window));

    m_Server.WatchMaps();
    ASSERT_NO_FATAL_FAILURE(CloseAsTheUser(window, QStringLiteral("Escape")));
    EXPECT_EQ(program.WaitForExit(WindowTimeout), 0) << "closing with nothing running did not close";
    EXPECT_TRUE(m_Server.MappedSinceWatch().empty()) << "closing asked again";
}

}  // namespace
