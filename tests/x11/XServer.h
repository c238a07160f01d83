// A virtual X server (Xvfb) of one test, and a small client of the test's own that looks at it as the server sees it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

struct _XDisplay;
typedef unsigned long XWindow;

class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a display number it picks itself (free at that moment) with the environment given, and
    // connects. False, with Error(), when it cannot start or connect within the time.
    bool Start(const QProcessEnvironment& environment, int timeoutMilliseconds = 10000);
    QString Error() const { return m_Error; }
    // ":N"
    QString DisplayName() const { return m_DisplayName; }
    // The server's process, -1 when none runs.
    pid_t Pid() const { return m_Pid; }
    // Ends the server (after closing the connection); bounded.
    void Stop();

    // Top-level windows, bottom to top.
    std::vector<XWindow> TopLevelWindows();
    QString Title(XWindow window);
    bool Viewable(XWindow window);
    QRect Geometry(XWindow window);
    // _NET_WM_PID, 0 when not set.
    long Pid(XWindow window);
    // The viewable top-level window with this title and, when pid is not 0, this process; waits (bounded).
    std::optional<XWindow> WaitForWindow(const QString& title, long pid, int timeoutMilliseconds);
    // A mapped window of the test's own over the given rectangle, on top.
    XWindow Cover(const QRect& rectangle);

    // From now on, top-level windows that get mapped are recorded.
    void WatchMaps();
    // The top-level windows mapped since WatchMaps().
    std::vector<XWindow> MappedSinceWatch();

    // Real input, through the server's XTEST extension, as a keyboard and a mouse give it.
    // Presses a combination such as "ctrl+shift+Tab", "Escape" or "alt+o" (key names as X names them; modifiers
    // ctrl, shift, alt, super), then releases it in reverse order. False when a key is not on the server's keyboard.
    bool PressKeys(const QString& combination);
    // Types the text key by key, with Shift where the keyboard needs it. False when a character has no key.
    bool TypeText(const QString& text);
    // Moves the pointer to the point on the screen and clicks the button there.
    void Click(const QPoint& point, int button = 1);
    // Presses the button at one point, moves the pointer with it held to the other in a few steps, and releases it.
    void Drag(const QPoint& from, const QPoint& to, int button = 1);
    // Gives the window the keyboard focus, as a window manager would on a click into it (none runs here).
    void Focus(XWindow window);
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void RequestClose(XWindow window);

    // The whole screen as the server holds it.
    QImage Screenshot();

    // The text a selection ("CLIPBOARD", "PRIMARY") holds, asked of its owner as a program that pastes asks; nothing
    // when the selection has no owner, or it gives no text within the time.
    std::optional<QString> SelectionText(const char* selection, int timeoutMilliseconds = 5000);

private:
    void Sync();
    unsigned long Intern(const char* name);
    // The key that gives this symbol, with whether Shift is needed for it; 0 when none does.
    unsigned char KeyFor(unsigned long symbol, bool& shifted);

    // A window of the test's own, never mapped, where owners of a selection put its text.
    XWindow m_Requestor = 0;
    pid_t m_Pid = -1;
    _XDisplay* m_Display = nullptr;
    QString m_DisplayName;
    QString m_Error;
};

// Where the screenshots go: $OSTRELAN_SNAPSHOT_DIR, empty when not set.
QString SnapshotPath(const QString& name);
