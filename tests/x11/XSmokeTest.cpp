// The real executables in a real X server: the window the server maps, its pages, a screenshot of the screen, a second
// start that raises the first window, closing, the page keys, the installed program without a device, and an import
// and Apply done with the keyboard.
#include "tests/e2e/EmulatedProgram.h"
#include "tests/x11/XServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>

namespace
{

using State = QMap<QString, QString>;

const QString MainWindowTitle = QStringLiteral("Ostrelan");
constexpr int WindowTimeout = 15000;

bool DeviceRead(const State& state)
{
    return state.value(QStringLiteral("line")) == QStringLiteral("Serial number:");
}

bool Shown(const State& state)
{
    return state.value(QStringLiteral("window")) == QStringLiteral("shown");
}

// A window the server shows blank (never painted) is one colour throughout.
int ColoursIn(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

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

class XSmokeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_Folders.Runtime());
        if (!m_Server.Start(environment))
            GTEST_SKIP() << "no X server for the smoke test: " << m_Server.Error().toStdString();
    }

    // The programs' environment: the test's user folders, Qt's X11 platform on this server, the scale given.
    QProcessEnvironment ProgramEnvironment(double scale = 1.0) const
    {
        QProcessEnvironment environment = m_Folders.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_Server.DisplayName());
        for (const char* name : {"WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
            environment.remove(QString::fromLatin1(name));
        if (scale != 1.0)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        return environment;
    }

    // The emulator-backed program with its window mapped; the window, or 0 after a failed assertion.
    XWindow StartEmulated(EmulatedProgram& program, const QStringList& arguments, double scale = 1.0)
    {
        program.Process().setProcessEnvironment(ProgramEnvironment(scale));
        EXPECT_TRUE(program.Start(arguments));
        std::optional<XWindow> window = m_Server.WaitForWindow(MainWindowTitle, program.Process().processId(),
                                                               WindowTimeout);
        EXPECT_TRUE(window) << "no window titled \"Ostrelan\" was mapped";
        return window.value_or(0);
    }

    // The window's part of the screen once it has been painted and has stopped changing; bounded.
    QImage SettledImage(XWindow window)
    {
        QImage previous;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < WindowTimeout)
        {
            QImage current = m_Server.Screenshot().copy(m_Server.Geometry(window));
            if (!previous.isNull() && current == previous && ColoursIn(current) > 1)
                return current;
            previous = current;
            QThread::msleep(100);
        }
        return previous;
    }

    void SaveScreenshot(const QString& name)
    {
        const QString path = SnapshotPath(name);
        if (path.isEmpty())
            return;
        EXPECT_TRUE(m_Server.Screenshot().save(path, "PNG")) << path.toStdString();
    }

    UserFolders m_Folders;
    XServer m_Server;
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

    m_Server.Focus(window);
    if (QString::fromLatin1(GetParam()) == QStringLiteral("Escape"))
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Escape")));
    else
        m_Server.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, XCloseTest, ::testing::Values("Escape", "CloseRequest"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The page keys as a keyboard gives them, from the first, a middle and the last of the six pages, each wrapping
// around. X gives Shift+Tab as its own key (ISO_Left_Tab), which Qt reports as Backtab with Shift still held.
struct PageKeyCase
{
    const char* Case;
    int Start;
    const char* Keys;
    int Expected;
};

void PrintTo(const PageKeyCase& c, std::ostream* out)
{
    *out << c.Case;
}

class XPageKeyTest : public XSmokeTest, public ::testing::WithParamInterface<PageKeyCase>
{
};

TEST_P(XPageKeyTest, APageKeyMovesToTheNextOrPreviousPageAndWraps)
{
    const PageKeyCase& c = GetParam();
    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    auto sixPages = [](const State& state) { return state.value("pages").split(u',').size() == 6; };
    ASSERT_TRUE(sixPages(program.WaitForState(sixPages))) << program.State().value("pages").toStdString();
    m_Server.Focus(window);

    auto activeIs = [](int index) {
        return [index](const State& state) { return state.value("active") == QString::number(index); };
    };
    // The start page is reached with Ctrl+Page Down.
    for (int page = 1; page <= c.Start; ++page)
    {
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));
        ASSERT_TRUE(activeIs(page)(program.WaitForState(activeIs(page)))) << "the start page " << c.Start;
    }
    ASSERT_TRUE(m_Server.PressKeys(QString::fromLatin1(c.Keys)));
    const State state = program.WaitForState(activeIs(c.Expected));
    EXPECT_EQ(state.value("active"), QString::number(c.Expected)) << c.Keys << " from page " << c.Start;

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

const PageKeyCase XPageKeyCases[] = {
    {"CtrlTabFromTheFirst", 0, "ctrl+Tab", 1},
    {"CtrlTabFromAMiddle", 3, "ctrl+Tab", 4},
    {"CtrlTabFromTheLastWraps", 5, "ctrl+Tab", 0},
    {"CtrlShiftTabFromTheFirstWraps", 0, "ctrl+shift+Tab", 5},
    {"CtrlShiftTabFromAMiddle", 3, "ctrl+shift+Tab", 2},
    {"CtrlShiftTabFromTheLast", 5, "ctrl+shift+Tab", 4},
    {"CtrlPageDownFromTheFirst", 0, "ctrl+Next", 1},
    {"CtrlPageDownFromAMiddle", 3, "ctrl+Next", 4},
    {"CtrlPageDownFromTheLastWraps", 5, "ctrl+Next", 0},
    {"CtrlPageUpFromTheFirstWraps", 0, "ctrl+Prior", 5},
    {"CtrlPageUpFromAMiddle", 3, "ctrl+Prior", 2},
    {"CtrlPageUpFromTheLast", 5, "ctrl+Prior", 4},
};

INSTANTIATE_TEST_SUITE_P(Keys, XPageKeyTest, ::testing::ValuesIn(XPageKeyCases),
                         [](const ::testing::TestParamInfo<PageKeyCase>& info) {
                             return std::string(info.param.Case);
                         });

// The real file dialog, driven from the keyboard: the file chosen without an extension is imported although one
// with the dialog's extension lies beside it; a pipe chosen next is refused at once in a message that names it.
TEST_F(XSmokeTest, ImportSettingsTakesTheFileChosenInTheRealDialog)
{
    QTemporaryDir files;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString chosen = write(QStringLiteral("backup"), R"({"Brightness": "33"})");
    write(QStringLiteral("backup.pelvoro"), R"({"Brightness": "66"})");
    const QString pipe = files.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    const long pid = program.Process().processId();
    auto brightness = [&] { return program.Command(QStringLiteral("setting Brightness")).value(0); };
    const QString before = brightness();

    // "&Import Settings..." on the General page, then the name typed into the dialog's file name box.
    auto choose = [&](const QString& path) {
        m_Server.Focus(window);
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+i")));
        const std::optional<XWindow> dialog = m_Server.WaitForWindow(QStringLiteral("Open"), pid, WindowTimeout);
        ASSERT_TRUE(dialog) << "no file dialog";
        m_Server.Focus(*dialog);
        ASSERT_TRUE(m_Server.TypeText(path));
        QThread::msleep(300);  // the name box's completion settles
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    };

    choose(chosen);
    QElapsedTimer timer;
    timer.start();
    while (brightness() != QStringLiteral("setting\t33") && timer.elapsed() < WindowTimeout)
        QThread::msleep(100);
    EXPECT_EQ(brightness(), QStringLiteral("setting\t33")) << "was " << before.toStdString();

    choose(pipe);
    const std::optional<XWindow> error = m_Server.WaitForWindow(QStringLiteral("Import Settings"), pid, WindowTimeout);
    ASSERT_TRUE(error) << "no message for the pipe";
    SettledImage(*error);
    SaveScreenshot(QStringLiteral("x11-import-pipe-refused"));
    m_Server.Focus(*error);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    EXPECT_EQ(brightness(), QStringLiteral("setting\t33"));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A settings log copy that cannot be written, as the program shows it when the device has been read.
TEST_F(XSmokeTest, ALogCopyThatCannotBeWrittenIsExplainedInTheRealWindow)
{
    QTemporaryDir folders;
    for (const char* application : {"ostrelan", "ostrelan-emulated"})
    {
        QDir(folders.path()).mkpath(QStringLiteral("config/Halvorix"));
        QFile profile(folders.filePath(QStringLiteral("config/Halvorix/%1.conf").arg(QString::fromLatin1(application))));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Settings]\nLogSettings=1\n");
    }
    QFile blocker(folders.filePath(QStringLiteral("state")));  // a file where the copies' folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EmulatedProgram program(m_Folders);
    QProcessEnvironment environment = ProgramEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), blocker.fileName());
    program.Process().setProcessEnvironment(environment);
    ASSERT_TRUE(program.Start({"--device", "pv3"}));
    const std::optional<XWindow> message =
        m_Server.WaitForWindow(QStringLiteral("Apply Settings To Device"), program.Process().processId(), WindowTimeout);
    ASSERT_TRUE(message) << "no message about the log copy";
    SettledImage(*message);
    SaveScreenshot(QStringLiteral("x11-log-copy-refused"));
    m_Server.Focus(*message);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    program.Command(QStringLiteral("quit"));
}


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

class XCloseDuringUpdateTest : public XSmokeTest, public ::testing::WithParamInterface<RestartCase>
{
};

TEST_P(XCloseDuringUpdateTest, AnswerYesThenEveryNewStartShowsAWindow)
{
    const RestartCase& c = GetParam();
    EmulatedProgram first(m_Folders);
    const XWindow window = StartEmulated(first, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(first.WaitForState(DeviceRead)));
    // Every data report takes 1.5 s at the device: the worker is inside one when the update is told to stop.
    first.Command(QStringLiteral("fault delay 10 1500"));
    first.Command(QStringLiteral("update bluetooth 20000"));
    ASSERT_TRUE(first
                    .WaitForState([](const State& s) {
                        return s.value("line").startsWith(QStringLiteral("Updating Bluetooth firmware"));
                    })
                    .value("line")
                    .startsWith(QStringLiteral("Updating Bluetooth firmware")));

    m_Server.WatchMaps();
    m_Server.Focus(window);
    if (QString::fromLatin1(c.Way) == QStringLiteral("Escape"))
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Escape")));
    else
        m_Server.RequestClose(window);

    // The question: a second window of the program's, titled like the main window.
    std::optional<XWindow> question;
    QElapsedTimer timer;
    timer.start();
    while (!question && timer.elapsed() < WindowTimeout)
    {
        for (XWindow mapped : m_Server.MappedSinceWatch())
        {
            if (mapped != window && m_Server.Viewable(mapped) && m_Server.Title(mapped) == MainWindowTitle &&
                m_Server.Pid(mapped) == first.Process().processId())
                question = mapped;
        }
        QThread::msleep(20);
    }
    ASSERT_TRUE(question) << "closing during the update asked nothing";
    EXPECT_EQ(first.Process().state(), QProcess::Running);
    SaveScreenshot(QStringLiteral("x11-close-during-update-question"));
    m_Server.Focus(*question);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+y")));

    timer.restart();
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, c.AfterMilliseconds - timer.elapsed())));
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

// A settings file imported through the file dialog, one other field changed and applied, all with the keyboard: every
// time reaches the device as the file gave it, not a millisecond less.
TEST_F(XSmokeTest, TimesImportedAndAppliedWithAnotherEditReachTheDeviceUnchanged)
{
    const QString file = m_Folders.Runtime() + QStringLiteral("/Times.pelvoro");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"Version": "1",
 "Stick": {"GestureHoldTime": "1005", "RecenterTime": "1005", "EdgeActivationTime": "4007"},
 "SipAndPuff": {"IncompleteTime": "1005", "ResetTime": "1005", "ScrollHoldTime": "4007", "HelpGestureTime": "4007"}})");
    }
    const std::pair<const char*, int> times[] = {
        {"IncompleteTime", 1005}, {"ResetTime", 1005},          {"GestureHoldTime", 1005}, {"RecenterTime", 1005},
        {"ScrollHoldTime", 4007}, {"EdgeActivationTime", 4007}, {"HelpGestureTime", 4007},
    };

    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    auto setting = [&](const char* field) {
        const QStringList lines = program.Command(QStringLiteral("setting %1").arg(QString::fromLatin1(field)));
        return lines.isEmpty() ? QString() : lines.back().section(u'\t', 1);
    };

    // "Import Settings..." on the General page, then the file's path typed into the file dialog.
    m_Server.WatchMaps();
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+i")));
    QElapsedTimer timer;
    timer.start();
    std::vector<XWindow> mapped;
    while (mapped.empty() && timer.elapsed() < WindowTimeout)
    {
        mapped = m_Server.MappedSinceWatch();
        QThread::msleep(50);
    }
    ASSERT_FALSE(mapped.empty()) << "no file dialog";
    m_Server.Focus(mapped.front());
    QThread::msleep(300);
    ASSERT_TRUE(m_Server.TypeText(file));
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    timer.restart();
    while (setting("GestureHoldTime") != QStringLiteral("1005") && timer.elapsed() < WindowTimeout)
        QThread::msleep(100);
    ASSERT_EQ(setting("GestureHoldTime"), QStringLiteral("1005")) << "the import did not reach the device";

    // One other field: the brightness, then Apply.
    const QString brightness = setting("Brightness") == QStringLiteral("55") ? QStringLiteral("56") : QStringLiteral("55");
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+b")));
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(m_Server.TypeText(brightness));
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+a")));
    timer.restart();
    while (setting("Brightness") != brightness && timer.elapsed() < WindowTimeout)
        QThread::msleep(100);
    ASSERT_EQ(setting("Brightness"), brightness) << "Apply did not reach the device";

    for (const auto& [field, milliseconds] : times)
        EXPECT_EQ(setting(field), QString::number(milliseconds)) << field;

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
