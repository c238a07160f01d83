/*
 * Runs one Xvfb per test and talks to it over a single Xlib connection of its own. Start forks and
 * execs Xvfb with -displayfd aimed at a pipe, reads the display number the server writes there,
 * then opens m_Display; every other method uses that connection, so each needs a successful Start
 * first. Stop closes the connection, destroying the selection requestor window, before ending and
 * reaping the process, and the destructor calls it. The event queue is shared: WatchMaps empties
 * it, MappedSinceWatch drains it for root MapNotify events, and SelectionText removes only its own
 * SelectionNotify, so recorded maps stay queued.
 */
#include "tests/x11/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A window may go between listing it and asking about it; the question then fails instead of ending the test.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Returning instead of exiting lets the failed request come back to its caller, which then
    // falls back to its empty result (false, an empty rectangle, a null title, pid 0).
    return 0;
}

// Waits for the process to end, at most this long; true when it has.
bool Reap(pid_t pid, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        // ECHILD means the process is no longer a child to wait for, for instance already reaped,
        // so it counts as ended.
        pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD))
            return true;
        if (timer.elapsed() >= timeoutMilliseconds)
            return false;
        // Polling every 10 ms, so the wait can overrun the limit by about one step.
        QThread::msleep(10);
    }
}

}  // namespace

XServer::~XServer()
{
    Stop();
}

bool XServer::Start(const QProcessEnvironment& environment, int timeoutMilliseconds)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
    {
        m_Error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    int ends[2];
    // O_CLOEXEC keeps both ends out of any other program this process starts; the child clears the
    // flag on the write end alone before its exec.
    if (::pipe2(ends, O_CLOEXEC) != 0)
    {
        m_Error = QStringLiteral("no pipe: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }

    // Everything the child needs is made before the fork: after it, only calls safe between fork and exec.
    const std::string path = program.toStdString();
    // File descriptor numbers survive fork, so the number written here is the one the child's Xvfb
    // will write to.
    const std::string displayFd = std::to_string(ends[1]);
    // The 24-bit depth is what Screenshot's RGB32 path expects; -noreset keeps the server as it is
    // when its last client disconnects.
    std::vector<std::string> arguments = {path,       "-displayfd", displayFd, "-screen", "0", "2048x1536x24",
                                          "-dpi",     "96",         "-nolisten", "tcp",   "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toStdString());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Taken before the fork, so the child can tell whether this process is still its parent.
    const pid_t parent = ::getpid();

    m_Pid = ::fork();
    if (m_Pid == 0)
    {
        // The server goes with the test, even when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; the
        // child exits instead of leaving an orphan server.
        if (::getppid() != parent)
            ::_exit(127);
        ::fcntl(ends[1], F_SETFD, 0);
        // If /dev/null cannot be opened, null is -1, the dup2 calls fail and the inherited streams
        // stay.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // A failed fork leaves m_Pid at -1, so Stop never signals anything for it.
    if (m_Pid < 0)
    {
        ::close(ends[0]);
        m_Error = QStringLiteral("no process for Xvfb: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }

    // Xvfb writes its display number once it takes connections.
    std::string number;
    QElapsedTimer timer;
    timer.start();
    // Reads until a newline; for example "1\n" becomes the number "1" and the display ":1".
    while (number.empty() || number.back() != '\n')
    {
        pollfd wait{ends[0], POLLIN, 0};
        // The budget left is recomputed each round, so the whole read is bounded by
        // timeoutMilliseconds however many partial reads come.
        int left = timeoutMilliseconds - int(timer.elapsed());
        if (left <= 0 || ::poll(&wait, 1, left) <= 0)
            break;
        char buffer[32];
        ssize_t count = ::read(ends[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        number.append(buffer, std::size_t(count));
    }
    ::close(ends[0]);
    // Time-out, end of file and read errors all end here; Stop then kills and reaps the child.
    if (number.empty() || number.back() != '\n')
    {
        m_Error = QStringLiteral("Xvfb gave no display within %1 ms").arg(timeoutMilliseconds);
        Stop();
        return false;
    }
    number.pop_back();
    m_DisplayName = QStringLiteral(":") + QString::fromStdString(number);

    // The handler is process-wide and set before the connection opens, so it covers every request
    // below.
    XSetErrorHandler(IgnoreXErrors);
    m_Display = XOpenDisplay(m_DisplayName.toLocal8Bit().constData());
    if (!m_Display)
    {
        m_Error = QStringLiteral("no connection to Xvfb on ") + m_DisplayName;
        Stop();
        return false;
    }
    return true;
}

void XServer::Stop()
{
    if (m_Display)
    {
        // The requestor belongs to this connection, so it is destroyed before the connection
        // closes.
        if (m_Requestor)
            XDestroyWindow(m_Display, m_Requestor);
        m_Requestor = 0;
        XCloseDisplay(m_Display);
        m_Display = nullptr;
    }
    if (m_Pid > 0)
    {
        ::kill(m_Pid, SIGTERM);
        if (!Reap(m_Pid, 5000))
        {
            ::kill(m_Pid, SIGKILL);
            Reap(m_Pid, 5000);
        }
        // Cleared even if the second wait timed out, so a later Stop or Start does not signal that
        // process again.
        m_Pid = -1;
    }
}

void XServer::Sync()
{
    XSync(m_Display, False);
}

unsigned long XServer::Intern(const char* name)
{
    return XInternAtom(m_Display, name, False);
}

std::vector<XWindow> XServer::TopLevelWindows()
{
    std::vector<XWindow> windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // No window manager runs here, so the root's children are the top-level windows, listed in
    // stacking order.
    if (XQueryTree(m_Display, DefaultRootWindow(m_Display), &root, &parent, &children, &count))
    {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

QString XServer::Title(XWindow window)
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Asks for at most 1024 32-bit units of UTF-8, so longer titles come back cut short.
    if (XGetWindowProperty(m_Display, window, Intern("_NET_WM_NAME"), 0, 1024, False, Intern("UTF8_STRING"), &type,
                           &format, &count, &after, &data) == Success &&
        data)
    {
        if (type == Intern("UTF8_STRING") && format == 8)
            title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        // A null title means _NET_WM_NAME was absent or of another type; then WM_NAME is tried,
        // read as Latin-1.
        if (!title.isNull())
            return title;
    }
    char* name = nullptr;
    if (XFetchName(m_Display, window, &name) && name)
    {
        title = QString::fromLatin1(name);
        XFree(name);
    }
    return title;
}

bool XServer::Viewable(XWindow window)
{
    XWindowAttributes attributes{};
    // A window that has gone makes the call fail, which reads as not viewable.
    return XGetWindowAttributes(m_Display, window, &attributes) && attributes.map_state == IsViewable;
}

QRect XServer::Geometry(XWindow window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_Display, window, &attributes))
        return QRect();
    // The position is relative to the parent; for a top-level window here that is the root, so
    // screen coordinates.
    return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
}

long XServer::Pid(XWindow window)
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(m_Display, window, Intern("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data)
    {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<const long*>(data);
        XFree(data);
    }
    return pid;
}

std::optional<XWindow> XServer::WaitForWindow(const QString& title, long pid, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // A do-while, so a time-out of zero still scans the windows once.
    do
    {
        for (XWindow window : TopLevelWindows())
        {
            // Viewable is checked first; Title and Pid each cost round trips to the server.
            if (Viewable(window) && Title(window) == title && (pid == 0 || Pid(window) == pid))
                return window;
        }
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMilliseconds);
    return std::nullopt;
}

XWindow XServer::Cover(const QRect& rectangle)
{
    const int screen = DefaultScreen(m_Display);
    Window window = XCreateSimpleWindow(m_Display, DefaultRootWindow(m_Display), rectangle.x(), rectangle.y(),
                                        unsigned(rectangle.width()), unsigned(rectangle.height()), 0,
                                        BlackPixel(m_Display, screen), WhitePixel(m_Display, screen));
    XStoreName(m_Display, window, "cover");
    // XMapRaised puts the cover on top of every window; Sync makes sure it is mapped before
    // returning.
    XMapRaised(m_Display, window);
    Sync();
    return window;
}

void XServer::WatchMaps()
{
    // SubstructureNotifyMask on the root reports maps of its children, the top-level windows; it
    // replaces any earlier mask this client set there.
    XSelectInput(m_Display, DefaultRootWindow(m_Display), SubstructureNotifyMask);
    Sync();
    // Events already queued are thrown away, so only maps after this call are recorded; calling
    // again starts the record over.
    while (XPending(m_Display))
    {
        XEvent event;
        XNextEvent(m_Display, &event);
    }
}

std::vector<XWindow> XServer::MappedSinceWatch()
{
    Sync();
    std::vector<XWindow> mapped;
    while (XPending(m_Display))
    {
        XEvent event;
        XNextEvent(m_Display, &event);
        // Only maps reported to the root count, so windows mapped inside other windows are left
        // out; the test's own covers do count.
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(m_Display))
            mapped.push_back(event.xmap.window);
    }
    return mapped;
}

unsigned char XServer::KeyFor(unsigned long symbol, bool& shifted)
{
    shifted = false;
    const KeyCode key = XKeysymToKeycode(m_Display, symbol);
    if (key == 0)
        return 0;
    // Shift is needed only when the key's first level is not the symbol but its second is: for a
    // key with 'a' then 'A', asking for 'A' gives shifted true.
    shifted = XkbKeycodeToKeysym(m_Display, key, 0, 0) != symbol && XkbKeycodeToKeysym(m_Display, key, 0, 1) == symbol;
    return key;
}

bool XServer::PressKeys(const QString& combination)
{
    // Only these aliases are matched regardless of case; any other part goes to XStringToKeysym
    // exactly as written.
    static const std::pair<const char*, const char*> modifiers[] = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    std::vector<KeyCode> keys;
    for (const QString& part : combination.split(QLatin1Char('+')))
    {
        QByteArray name = part.toLatin1();
        for (const auto& [alias, symbolName] : modifiers)
            if (part.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0)
                name = symbolName;
        const KeySym symbol = XStringToKeysym(name.constData());
        bool shifted = false;
        // Every part is resolved before any key goes down, so an unknown name sends nothing at
        // all.
        const KeyCode key = symbol == NoSymbol ? 0 : KeyFor(symbol, shifted);
        if (key == 0)
            return false;
        keys.push_back(key);
    }
    // All keys go down in order, then up in reverse: "ctrl+Prior" is Control_L down, Prior down,
    // Prior up, Control_L up. The shifted flag is ignored here.
    for (KeyCode key : keys)
        XTestFakeKeyEvent(m_Display, key, True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        XTestFakeKeyEvent(m_Display, *it, False, CurrentTime);
    Sync();
    return true;
}

bool XServer::TypeText(const QString& text)
{
    const KeyCode shift = XKeysymToKeycode(m_Display, XK_Shift_L);
    for (const QChar character : text)
    {
        // Latin-1 characters are their own key symbols.
        const KeySym symbol = character.unicode() < 0x100 ? KeySym(character.unicode()) : NoSymbol;
        bool shifted = false;
        const KeyCode key = symbol == NoSymbol ? 0 : KeyFor(symbol, shifted);
        // Characters before this one have already been typed when it fails.
        if (key == 0)
            return false;
        if (shifted)
            XTestFakeKeyEvent(m_Display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, key, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_Display, shift, False, CurrentTime);
        // Syncing after each character keeps the presses in order at the server before the next
        // one goes out.
        Sync();
    }
    return true;
}

void XServer::Click(const QPoint& point, int button)
{
    // The move is absolute, in the default screen's coordinates.
    XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), point.x(), point.y(), CurrentTime);
    XTestFakeButtonEvent(m_Display, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(m_Display, unsigned(button), False, CurrentTime);
    Sync();
}

void XServer::Drag(const QPoint& from, const QPoint& to, int button)
{
    constexpr int Steps = 8;
    XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(m_Display, unsigned(button), True, CurrentTime);
    Sync();
    for (int step = 1; step <= Steps; ++step)
    {
        // Moves a further eighth of the way each step; the last step lands exactly on the end
        // point.
        const QPoint at = from + (to - from) * step / Steps;
        XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), at.x(), at.y(), CurrentTime);
        Sync();
    }
    XTestFakeButtonEvent(m_Display, unsigned(button), False, CurrentTime);
    Sync();
}

void XServer::Focus(XWindow window)
{
    XSetInputFocus(m_Display, window, RevertToPointerRoot, CurrentTime);
    Sync();
}

void XServer::RequestClose(XWindow window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW; with no event mask it goes to the client
    // that created the window.
    event.xclient.data.l[0] = long(Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_Display, window, False, NoEventMask, &event);
    Sync();
}

QImage XServer::Screenshot()
{
    const int screen = DefaultScreen(m_Display);
    const int width = DisplayWidth(m_Display, screen), height = DisplayHeight(m_Display, screen);
    XImage* image =
        XGetImage(m_Display, DefaultRootWindow(m_Display), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage copy;
    // The server here is 24 bits deep, 32 bits a pixel, in this machine's order: the layout of RGB32.
    if (image->bits_per_pixel == 32 && image->depth == 24 && image->byte_order == LSBFirst)
        copy = QImage(reinterpret_cast<const uchar*>(image->data), width, height, image->bytes_per_line,
                      QImage::Format_RGB32)
                   .copy();
    XDestroyImage(image);
    return copy;
}

std::optional<QString> XServer::SelectionText(const char* selection, int timeoutMilliseconds)
{
    // Created once and reused; Stop destroys it.
    if (!m_Requestor)
        m_Requestor = XCreateSimpleWindow(m_Display, DefaultRootWindow(m_Display), 0, 0, 1, 1, 0, 0, 0);
    const ::Atom utf8 = Intern("UTF8_STRING");
    const ::Atom property = Intern("OSTRELAN_TEST_SELECTION");
    // An answer left over from an earlier call is deleted, so it cannot be read as this one.
    XDeleteProperty(m_Display, m_Requestor, property);
    XConvertSelection(m_Display, Intern(selection), utf8, property, m_Requestor, CurrentTime);
    Sync();

    // Only the answer is taken from the queue: the map events a test watches stay there.
    XEvent event{};
    QElapsedTimer timer;
    timer.start();
    // XCheckTypedWindowEvent takes out only the matching event and leaves the rest of the queue in
    // order.
    while (!XCheckTypedWindowEvent(m_Display, m_Requestor, SelectionNotify, &event))
    {
        const int left = timeoutMilliseconds - int(timer.elapsed());
        if (left <= 0)
            return std::nullopt;
        pollfd wait{ConnectionNumber(m_Display), POLLIN, 0};
        ::poll(&wait, 1, std::min(left, 50));
        // Moves whatever the server has sent into the queue without blocking, so the check above
        // can see it.
        XEventsQueued(m_Display, QueuedAfterReading);
    }
    // A None property means the owner refused to convert, or there was no owner.
    if (event.xselection.property == None)
        return std::nullopt;

    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<QString> text;
    // Reads up to 65536 32-bit units and deletes the property; text of any other type, an
    // incremental transfer included, gives nothing.
    if (XGetWindowProperty(m_Display, m_Requestor, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data)
    {
        if (type == utf8 && format == 8)
            text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    return text;
}

QString SnapshotPath(const QString& name)
{
    // With the variable unset or empty no path is given, and callers save nothing; otherwise the
    // folder is created if needed.
    const QString folder = qEnvironmentVariable("OSTRELAN_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}
