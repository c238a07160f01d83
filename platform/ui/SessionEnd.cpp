#include "platform/ui/SessionEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ui
{

namespace
{

constexpr std::array<int, 3> TerminationSignals = {SIGTERM, SIGHUP, SIGINT};

// A hang-up or an interrupt that the program was started to ignore (nohup, a background job) stays ignored; a
// SIGTERM is always the request to end.
bool KeepsInheritedIgnore(int number)
{
    return number != SIGTERM;
}

// The handler only writes a byte here; the UI thread reads it (a signal handler may do nothing more).
int g_SignalPipe[2] = {-1, -1};
std::array<struct sigaction, TerminationSignals.size()> g_PreviousActions{};
std::array<bool, TerminationSignals.size()> g_Handled{};

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_SignalPipe[1], &byte, 1);
    errno = saved;
}

// Notes the application's Quit event before the windows are asked to close.
class QuitWatch : public QObject
{
public:
    explicit QuitWatch(bool& ending) : m_Ending(ending) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            m_Ending = true;
        return false;
    }

private:
    bool& m_Ending;
};

}  // namespace

SessionEnd::SessionEnd()
{
    m_QuitWatch = std::make_unique<QuitWatch>(m_Ending);
    QCoreApplication::instance()->installEventFilter(m_QuitWatch.get());

    // Without the pipe the signals keep their default: the program ends at once.
    if (::pipe2(g_SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_SignalPipe[0] = g_SignalPipe[1] = -1;
        return;
    }
    m_SignalNotifier = std::make_unique<QSocketNotifier>(g_SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_SignalNotifier.get(), &QSocketNotifier::activated, m_QuitWatch.get(), [this] { OnSignal(); });

    struct sigaction action{};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < TerminationSignals.size(); ++index)
    {
        const int number = TerminationSignals[index];
        g_Handled[index] = ::sigaction(number, nullptr, &g_PreviousActions[index]) == 0 &&
                           !(g_PreviousActions[index].sa_handler == SIG_IGN && KeepsInheritedIgnore(number)) &&
                           ::sigaction(number, &action, nullptr) == 0;
    }
}

SessionEnd::~SessionEnd()
{
    if (g_SignalPipe[0] >= 0)
    {
        for (std::size_t index = 0; index < TerminationSignals.size(); ++index)
        {
            if (g_Handled[index])
                ::sigaction(TerminationSignals[index], &g_PreviousActions[index], nullptr);
            g_Handled[index] = false;
        }
        m_SignalNotifier.reset();
        ::close(g_SignalPipe[0]);
        ::close(g_SignalPipe[1]);
        g_SignalPipe[0] = g_SignalPipe[1] = -1;
    }
}

void SessionEnd::OnSignal()
{
    char buffer[16];
    while (::read(g_SignalPipe[0], buffer, sizeof buffer) > 0)
    {
    }
    // As at logout: the application's Quit asks every window to close and then ends the event loops.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

}  // namespace ui
