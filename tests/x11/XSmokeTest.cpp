// The real executables in a real X server: the window the server maps, its pages, a screenshot of the screen, a second
// start that raises the first window, closing by the keyboard and by the window manager, and the installed program
// without a device.
#include "tests/x11/XProgramTest.h"

#include <QProcess>
#include <QThread>
#include <QElapsedTimer>

#include <algorithm>

namespace
{

// The share of pixels that differ between two images; all when their sizes differ.
double DifferingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (double(a.width()) * a.height());
}

int StackIndex(const std::vector<XWindow>& windows, XWindow window)
{
    auto it = std::find(windows.begin(), windows.end(), window);
    return it == windows.end() ? -1 : int(it - windows.begin());
}

class XSmokeTest : public XProgramTest
{
};

class XSmokeScaleTest : public XSmokeTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(XSmokeScaleTest, TheEmulatedDeviceShowsItsPagesInAPaintedWindowOnTheScreen)
{
    const int scale = GetParam();
    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"}, scale);
    ASSERT_NE(window, 0u);

    State state = program.WaitForState(DeviceRead);
    ASSERT_TRUE(DeviceRead(state)) << state.value("line").toStdString();
    EXPECT_TRUE(Shown(state));
    EXPECT_EQ(state.value("title"), QStringLiteral("Pelvoro 3 overview"));
    // The tabs, first the General page; none without a title.
    const QStringList pages = state.value("pages").split(u',');
    EXPECT_EQ(pages.value(0), QStringLiteral("General")) << state.value("pages").toStdString();
    EXPECT_FALSE(pages.contains(QString())) << state.value("pages").toStdString();

    // The whole window lies on the screen and the server holds a painted window there, not a blank rectangle.
    const QImage screen = m_Server.Screenshot();
    ASSERT_FALSE(screen.isNull());
    const QRect geometry = m_Server.Geometry(window);
    EXPECT_TRUE(screen.rect().contains(geometry)) << geometry.x() << "," << geometry.y() << " " << geometry.width()
                                                  << "x" << geometry.height();
    EXPECT_GT(ColoursIn(SettledImage(window)), 8);
    SaveScreenshot(QStringLiteral("x11-pv3-scale%1").arg(scale));

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, XSmokeScaleTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Scale" + std::to_string(info.param);
                         });

TEST_F(XSmokeTest, AtTwiceTheScaleTheWindowIsTwiceAsLarge)
{
    QSize sizes[2];
    for (int scale : {1, 2})
    {
        EmulatedProgram program(m_Folders);
        const XWindow window = StartEmulated(program, {}, scale);
        ASSERT_NE(window, 0u);
        sizes[scale - 1] = m_Server.Geometry(window).size();
        program.Command(QStringLiteral("quit"));
        ASSERT_EQ(program.WaitForExit(), 0);
    }
    EXPECT_NEAR(sizes[1].width(), 2 * sizes[0].width(), 2);
    EXPECT_NEAR(sizes[1].height(), 2 * sizes[0].height(), 2);
}

TEST_F(XSmokeTest, ASecondStartRaisesTheFirstWindowAndMapsNoneOfItsOwn)
{
    EmulatedProgram first(m_Folders);
    const XWindow window = StartEmulated(first, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(first.WaitForState(DeviceRead)));

    // A window of the test's own lies over the program's.
    const XWindow cover = m_Server.Cover(m_Server.Geometry(window));
    ASSERT_GT(StackIndex(m_Server.TopLevelWindows(), cover), StackIndex(m_Server.TopLevelWindows(), window));
    m_Server.WatchMaps();

    EmulatedProgram second(m_Folders);
    second.Process().setProcessEnvironment(ProgramEnvironment());
    ASSERT_TRUE(second.Start({"--device", "pv3"}));
    EXPECT_EQ(second.WaitForExit(10000), 0);

    QElapsedTimer timer;
    timer.start();
    // The focus is not looked at: without a window manager the server drops the program's request for it, whose
    // time stamp is older than the cover's.
    while (timer.elapsed() < 5000 &&
           StackIndex(m_Server.TopLevelWindows(), window) < StackIndex(m_Server.TopLevelWindows(), cover))
        QThread::msleep(20);
    EXPECT_GT(StackIndex(m_Server.TopLevelWindows(), window), StackIndex(m_Server.TopLevelWindows(), cover))
        << "the first window was not raised over the test's window";
    EXPECT_TRUE(m_Server.MappedSinceWatch().empty()) << "a window was mapped during the second start";

    // One window of the program, the first's, still showing.
    int titled = 0;
    for (XWindow top : m_Server.TopLevelWindows())
        titled += m_Server.Viewable(top) && m_Server.Title(top) == MainWindowTitle;
    EXPECT_EQ(titled, 1);
    EXPECT_TRUE(Shown(first.State()));

    first.Command(QStringLiteral("quit"));
    EXPECT_EQ(first.WaitForExit(), 0);
}

// The window closed by the keyboard's Escape and by the window manager's close request: the program ends.
class XCloseTest : public XSmokeTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(XCloseTest, ClosingTheWindowEndsTheProgram)
{
    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));

    ASSERT_NO_FATAL_FAILURE(CloseAsTheUser(window, QString::fromLatin1(GetParam())));
    EXPECT_EQ(program.WaitForExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, XCloseTest, ::testing::Values("Escape", "CloseRequest"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The installed program finds no device here (the Linux backend sees no hidraw node of the family). It has no
// command channel, so its window is compared with the emulator-backed program's without a device, whose state line
// the test reads: the same pixels, the same "No Ostrelan device connected.".
TEST_F(XSmokeTest, TheProgramWithoutADeviceShowsTheNoDeviceWindow)
{
    QImage expected;
    {
        EmulatedProgram reference(m_Folders);
        const XWindow window = StartEmulated(reference, {});
        ASSERT_NE(window, 0u);
        const State state = reference.WaitForState(Shown);
        ASSERT_EQ(state.value("line"), QStringLiteral("No Ostrelan device connected."));
        expected = SettledImage(window);
        reference.Command(QStringLiteral("quit"));
        ASSERT_EQ(reference.WaitForExit(), 0);
    }

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(OSTRELAN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const std::optional<XWindow> window = m_Server.WaitForWindow(MainWindowTitle, program.processId(), WindowTimeout);
    ASSERT_TRUE(window) << "the program mapped no window titled \"Ostrelan\"";

    const QImage shown = SettledImage(*window);
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "the window differs from the no-device window in "
                                   << DifferingShare(shown, expected) * 100 << " % of its pixels";
    SaveScreenshot(QStringLiteral("x11-no-device"));

    // The program has no command channel; it is ended from outside, and must go.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

}  // namespace
