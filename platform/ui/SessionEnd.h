// The end of the user's session as the program sees it: the desktop's session manager ending the session at logout
// (it reaches the application as its Quit event), or a termination signal from outside (SIGTERM, SIGHUP, SIGINT),
// which takes the same road. A SIGHUP or SIGINT that the program was started with ignored (nohup, a background job)
// stays ignored. Every window is then asked to close, as at logout; IsEnding() tells the windows to close
// without asking the user anything on the way. A signal is handled on the UI thread once its event loop runs; while
// none runs (the program is already on its way out) it changes nothing.
#pragma once

#include <memory>

class QObject;
class QSocketNotifier;

namespace ui
{

class SessionEnd
{
public:
    // Starts watching; one object at a time. The signals' earlier handlers come back when it goes.
    SessionEnd();
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    bool IsEnding() const { return m_Ending; }

private:
    void OnSignal();

    bool m_Ending = false;
    std::unique_ptr<QObject> m_QuitWatch;
    std::unique_ptr<QSocketNotifier> m_SignalNotifier;
};

}  // namespace ui
