/*
 * Helpers shared by the X11 tests. SetUp starts a private X server, skipping the test when none
 * can start; programs are then started on that server at the scale asked for, and every wait polls
 * until WindowTimeout. WaitForNewWindow only sees windows mapped after the latest WatchMaps call,
 * so a helper calls WatchMaps before the key press or command that should bring the window. The
 * file dialog helpers type into the dialog and try again, because keys sent before the dialog has
 * the focus are lost.
 */
#include "tests/x11/XProgramTest.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <vector>

// Counts distinct pixel values; for example, a window captured while still all one colour gives 1.
int ColoursIn(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// A state whose line reads "Serial number:" is taken as the device having been read.
bool DeviceRead(const State& state)
{
    return state.value(QStringLiteral("line")) == QStringLiteral("Serial number:");
}

bool Shown(const State& state)
{
    return state.value(QStringLiteral("window")) == QStringLiteral("shown");
}

// The server gets its own runtime folder. GTEST_SKIP marks the test skipped, not failed, when no
// server starts.
void XProgramTest::SetUp()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_Folders.Runtime());
    if (!m_Server.Start(environment))
        GTEST_SKIP() << "no X server for the test: " << m_Server.Error().toStdString();
}

QProcessEnvironment XProgramTest::ProgramEnvironment(double scale) const
{
    QProcessEnvironment environment = m_Folders.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_Server.DisplayName());
    // These are removed so the host's Wayland or scaling settings cannot change where or how large
    // the window is drawn.
    for (const char* name : {"WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        environment.remove(QString::fromLatin1(name));
    // At 1.0 no factor is set at all; 2.0 sets "2".
    if (scale != 1.0)
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    return environment;
}

// EXPECT rather than ASSERT so a value can still be returned. It returns 0 when no window came,
// and the callers assert on that.
XWindow XProgramTest::StartEmulated(EmulatedProgram& program, const QStringList& arguments, double scale)
{
    program.Process().setProcessEnvironment(ProgramEnvironment(scale));
    EXPECT_TRUE(program.Start(arguments));
    std::optional<XWindow> window =
        m_Server.WaitForWindow(MainWindowTitle, program.Process().processId(), WindowTimeout);
    EXPECT_TRUE(window) << "no window titled \"Ostrelan\" was mapped";
    return window.value_or(0);
}

QImage XProgramTest::SettledImage(XWindow window)
{
    QImage previous;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WindowTimeout)
    {
        QImage current = m_Server.Screenshot().copy(m_Server.Geometry(window));
        // Accepts a capture only when it equals the one taken 100 ms before and has more than one
        // colour, so a blank or still-drawing window is not taken as settled.
        if (!previous.isNull() && current == previous && ColoursIn(current) > 1)
            return current;
        previous = current;
        QThread::msleep(100);
    }
    // On timeout this is the last capture, which may still be changing or blank.
    return previous;
}

void XProgramTest::SaveScreenshot(const QString& name)
{
    const QString path = SnapshotPath(name);
    if (path.isEmpty())
        return;
    EXPECT_TRUE(m_Server.Screenshot().save(path, "PNG")) << path.toStdString();
}

std::optional<XWindow> XProgramTest::WaitForNewWindow(long pid, const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<XWindow> candidates;
    while (timer.elapsed() < WindowTimeout)
    {
        // A window is asked about again each round: its properties may come after its map.
        for (XWindow mapped : m_Server.MappedSinceWatch())
            candidates.push_back(mapped);
        // Every window mapped since WatchMaps is checked again each round. A null title matches
        // any title, but an empty non-null one matches only an empty title.
        for (XWindow mapped : candidates)
        {
            if (m_Server.Viewable(mapped) && m_Server.Pid(mapped) == pid &&
                (title.isNull() || m_Server.Title(mapped) == title))
                return mapped;
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Any way other than "Escape" sends the window manager's close request instead.
void XProgramTest::CloseAsTheUser(XWindow window, const QString& way)
{
    m_Server.Focus(window);
    if (way == QStringLiteral("Escape"))
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Escape")));
    else
        m_Server.RequestClose(window);
}

bool XProgramTest::Eventually(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the first sleep, so one that already holds returns at once.
    // Otherwise it is polled every 100 ms until WindowTimeout, and then false is returned.
    while (!condition())
    {
        if (timer.elapsed() >= WindowTimeout)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void XProgramTest::ChooseInImportDialog(XWindow window, long pid, const QString& path)
{
    ChooseInFileDialog(window, pid, QStringLiteral("alt+i"), path);
}

void XProgramTest::ChooseInFileDialog(XWindow window, long pid, const QString& keys, const QString& name)
{
    m_Server.WatchMaps();
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(keys));
    const std::optional<XWindow> dialog = WaitForNewWindow(pid);
    ASSERT_TRUE(dialog) << "no file dialog";
    // Keys typed before the dialog has taken the focus go nowhere, and a busy machine can make that take long: the
    // name is typed again (over whatever the box holds) until the dialog closes.
    SettledImage(*dialog);
    QElapsedTimer timer;
    timer.start();
    // At most three attempts. Each one waits up to 3 s for the dialog to close, and the dialog
    // closing is what marks the name as taken.
    for (int attempt = 0; attempt < 3 && m_Server.Viewable(*dialog); ++attempt)
    {
        m_Server.Focus(*dialog);
        QThread::msleep(200);
        // Ctrl+A selects what the box holds, so the typed name replaces text left from an earlier
        // attempt.
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(m_Server.TypeText(name));
        QThread::msleep(300);  // the name box's completion settles
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
        timer.restart();
        while (m_Server.Viewable(*dialog) && timer.elapsed() < 3000)
            QThread::msleep(50);
    }
    ASSERT_FALSE(m_Server.Viewable(*dialog)) << "the file dialog did not take the name";
}

void XProgramTest::ChooseInFolderInFileDialog(XWindow window, long pid, const QString& keys, const QString& folder,
                                              const QString& name, const QString& screenshot)
{
    m_Server.WatchMaps();
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(keys));
    const std::optional<XWindow> dialog = WaitForNewWindow(pid);
    ASSERT_TRUE(dialog) << "no file dialog";
    // Keys typed before the dialog has the focus go nowhere: the folder's name is typed again (over whatever the box
    // holds) until the dialog shows much more than its text cursor's blink changed.
    const QImage untouched = SettledImage(*dialog);
    auto changed = [&](const QImage& now) {
        if (now.size() != untouched.size())
            return true;
        int pixels = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                pixels += now.pixel(x, y) != untouched.pixel(x, y);
        // More than 200 changed pixels, or a change in size, counts as the dialog having entered
        // the folder. A blinking cursor changes fewer pixels than that.
        return pixels > 200;
    };
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt)
    {
        m_Server.Focus(*dialog);
        QThread::msleep(200);
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(m_Server.TypeText(folder));
        QThread::msleep(300);  // the name box's completion settles
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
        QThread::msleep(300);
        // Return on a folder must keep the dialog open; if it closes, the folder was taken as the
        // file.
        ASSERT_TRUE(m_Server.Viewable(*dialog)) << "the file dialog closed on the folder";
        taken = changed(SettledImage(*dialog));
    }
    ASSERT_TRUE(taken) << "the file dialog did not take the folder's name";
    if (!screenshot.isEmpty())
        SaveScreenshot(screenshot);
    // No Ctrl+A here: entering the folder emptied the name box, so the name is typed once.
    ASSERT_TRUE(m_Server.TypeText(name));
    QThread::msleep(300);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(Eventually([&] { return !m_Server.Viewable(*dialog); })) << "the file dialog did not take the file";
}
