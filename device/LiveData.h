// The live-data stream: a second connection to the device that receives its unsolicited live reports and
// paired-host records while a live page is shown, the queue of live reports that pages take, and the filling of the
// paired-host map. All of its state is guarded by g_DeviceLock.
#pragma once

#include "device/DeviceHandle.h"
#include "device/LiveReport.h"
#include "platform/WindowMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The one payload byte of CmdLiveMode.
enum class LiveMode : int
{
    Off = 0,
    General = 9,
    Stick = 10,
    SipAndPuff = 15,
};

struct LiveDataParams
{
    LiveMode Mode = LiveMode::Off;  // Off while the stream is stopped
    platform::WindowHandle Window = platform::NoWindow;  // receives WM_DEVICEINPUT and WM_PAIREDDEVICESCHANGED
    bool NotifyWhenReady = false;  // the ready handshake is in force for this window
};

// Posted (wParam 0, lParam 0) to the stream's window: live reports or the end marker wait in g_LiveReports.
constexpr std::uint32_t WM_DEVICEINPUT = WM_APP + 2;
// Posted (wParam 0, lParam 0) to the stream's window: g_PairedHosts changed.
constexpr std::uint32_t WM_PAIREDDEVICESCHANGED = WM_APP + 5;

// The most reports the queue holds. A page that does not draw (hidden, minimised) takes nothing; beyond this the
// oldest reports are dropped, so the queue keeps the newest.
constexpr std::size_t LiveReportQueueLimit = 1024;

// The parameters in force, and the copy an operation's DeviceHandle takes to restart the stream. Both under
// g_DeviceLock.
extern LiveDataParams g_LiveParams;
extern LiveDataParams g_SavedLiveParams;
// Live reports not yet taken by a page, oldest first. Under g_DeviceLock.
extern std::vector<LiveReport> g_LiveReports;
// The ready handshake: the window may be told of new data. Consumers set it after drawing, without the lock.
extern std::atomic<bool> g_LiveConsumerReady;
// The stream's own connection; opening and closing it never stops or restarts the stream.
extern DeviceHandle g_LiveHandle;

// Starts the stream, or re-targets it to another window and handshake; a changed mode empties the queue and is
// sent to the device. Does nothing during a firmware update or in joystick mode. Never throws: a failure closes
// the stream.
void StartLiveData(LiveMode mode, platform::WindowHandle window, bool notifyWhenReady);
// Tells the device Off and closes the stream; does nothing more when the stream is closed. Never throws.
void StopLiveData();
// Ends the stream and leaves the end-of-live-data marker alone in the queue. Waits for a callback that is running
// on another thread, so it must not be called while holding g_DeviceLock.
void CloseLiveData();
// Moves every queued report out, oldest first.
std::vector<LiveReport> TakeLiveReports();

// The repeating wait's callback: collects a completed read (timedOut false) and keeps the device's live mode alive.
void OnLiveReportReady(bool timedOut);
