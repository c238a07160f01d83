#include "device/LiveData.h"

#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "platform/DeviceTimeouts.h"
#include "platform/MessageQueue.h"
#include "platform/TickClock.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

LiveDataParams g_LiveParams;
LiveDataParams g_SavedLiveParams;
std::vector<LiveReport> g_LiveReports;
std::atomic<bool> g_LiveConsumerReady{false};
// Defined after the queue so that it is destroyed before it.
DeviceHandle g_LiveHandle(false);

namespace
{

// The stream's state besides its handle; all under g_DeviceLock except g_LiveWait, which is exchanged atomically so
// that only one caller ends a wait.
std::atomic<platform::ReadWait*> g_LiveWait{nullptr};
DeviceReport g_LiveBuffer;
bool g_LiveReadPending = false;
uint32_t g_LiveModeTick = 0;

// True on the wait thread while it runs OnLiveReportReady.
thread_local bool t_InLiveCallback = false;

// A wait that its own callback ended (the failure path): that callback may still be returning. The next close from
// another thread waits for it, so that no callback outlives a close (or the program's globals at exit).
std::mutex g_RetiredWaitMutex;
std::unique_ptr<platform::ReadWait> g_RetiredWait;

// A paired-host name runs from report byte 5 to at most the last byte of the 253-byte input report.
constexpr std::size_t PairedHostNameAt = 5;
constexpr std::size_t MaxPairedHostLength = DeviceReport::ApplicationInputSize - PairedHostNameAt + 1;

[[noreturn]] void Fail()
{
    throw std::runtime_error(DeviceUpdateErrorText);
}

void Post(platform::WindowHandle window, std::uint32_t message)
{
    platform::WindowMessage posted;
    posted.Message = message;
    platform::PostMessage(window, std::move(posted));
}

// Called with the lock held.
void SendLiveMode()
{
    g_LiveModeTick = GetTickCount();
    const uint8_t mode = static_cast<uint8_t>(static_cast<int>(g_LiveParams.Mode) & 0xFF);
    DeviceReport report = MakeDeviceReport(CmdLiveMode, 0, std::span(&mode, 1));
    if (!g_LiveHandle.IsOpen() || !g_LiveHandle.Handle->SetFeature(report.Bytes()))
        Fail();
}

// Called with the lock held.
void StartLiveRead()
{
    if (!g_LiveHandle.IsOpen() || g_LiveReadPending)
        return;
    if (!g_LiveHandle.Handle->BeginRead(DeviceReport::ApplicationInputSize))
        Fail();
    g_LiveReadPending = true;
}

// Called with the lock held.
void QueueLiveReport(const DeviceReport& report)
{
    if (g_LiveReports.size() >= LiveReportQueueLimit)
        g_LiveReports.erase(g_LiveReports.begin());
    LiveReport& queued = g_LiveReports.emplace_back();
    std::memcpy(&queued, &report, sizeof queued);
}

// Called with the lock held. Throws for a malformed record, which then changes nothing.
void ApplyPairedHostRecord(const DeviceReport& record)
{
    if (record.Length < 1 || record.Length > MaxPairedHostLength)
        Fail();
    const uint8_t slot = record.Payload[0];
    if (record.Length == 1)
    {
        g_PairedHosts.erase(slot);
        return;
    }
    const char* name = reinterpret_cast<const char*>(record.Bytes().data() + PairedHostNameAt);
    g_PairedHosts[slot].assign(name, record.Length - 1u);
}

// Posts WM_DEVICEINPUT whatever the handshake says: after a failure, the page must come and find the end marker.
void NotifyLiveDataWindow()
{
    platform::WindowHandle window;
    {
        std::lock_guard lock(g_DeviceLock);
        window = g_LiveParams.Window;
        g_LiveConsumerReady = false;
    }
    Post(window, WM_DEVICEINPUT);
}

void RetireWait(std::unique_ptr<platform::ReadWait> wait)
{
    std::unique_ptr<platform::ReadWait> previous;
    {
        std::lock_guard lock(g_RetiredWaitMutex);
        previous = std::exchange(g_RetiredWait, std::move(wait));
    }
    // An older retired wait belongs to another callback: waiting for it here is safe, no lock is held.
}

void EndRetiredWait()
{
    std::unique_ptr<platform::ReadWait> retired;
    {
        std::lock_guard lock(g_RetiredWaitMutex);
        retired = std::move(g_RetiredWait);
    }
    if (retired)
        retired->Unregister();
}

// A callback may still be running on the stream's wait thread when the program's globals go: end it first.
void EndStreamAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { CloseLiveData(); }); });
}

}  // namespace

void StartLiveData(LiveMode mode, platform::WindowHandle window, bool notifyWhenReady)
{
    if (g_UpdateKind.load() != UpdateKind::None || g_JoystickMode)
        return;

    bool failed = false;
    {
        std::lock_guard lock(g_DeviceLock);
        try
        {
            g_LiveParams.Window = window;
            g_LiveParams.NotifyWhenReady = notifyWhenReady;
            g_LiveConsumerReady = true;

            if (!g_LiveHandle.IsOpen())
            {
                // Another form than the application (the loader) leaves the handle open without a stream.
                if (g_LiveHandle.Open(false) != ConnectionState::Application)
                    return;
                EndStreamAtExit();
                std::unique_ptr<platform::ReadWait> wait =
                    g_LiveHandle.Handle->RegisterReadWait(OnLiveReportReady, platform::GetDeviceTimeouts().LiveWait);
                if (!wait)
                    Fail();
                // A closed stream has no wait left (CloseLiveData takes both), so nothing is replaced here.
                g_LiveWait.store(wait.release());
                StartLiveRead();
            }

            if (mode != g_LiveParams.Mode)
            {
                g_LiveReports.clear();
                g_LiveParams.Mode = mode;
                SendLiveMode();
            }
        }
        catch (const std::exception&)
        {
            failed = true;
        }
    }
    if (failed)
        CloseLiveData();
}

void StopLiveData()
{
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveParams.Mode = LiveMode::Off;
        if (!g_LiveHandle.IsOpen())
            return;
        try
        {
            SendLiveMode();
        }
        catch (const std::exception&)
        {
            // The stream is closed all the same.
        }
    }
    CloseLiveData();
}

void CloseLiveData()
{
    // Outside the lock: a callback that waits for the lock meanwhile gets it, finds the stream closed and ends.
    std::unique_ptr<platform::ReadWait> wait(g_LiveWait.exchange(nullptr));
    if (t_InLiveCallback)
    {
        // The callback's own wait: it ends when the connection goes below, and its thread once this callback returns.
        RetireWait(std::move(wait));
    }
    else
    {
        if (wait)
            wait->Unregister();
        EndRetiredWait();
    }

    std::unique_ptr<platform::HidConnection> connection;
    std::unique_ptr<platform::ReadWait> lateWait;
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveReadPending = false;
        // A wait registered by a start that ran between the exchange above and this lock.
        lateWait.reset(g_LiveWait.exchange(nullptr));
        connection = std::move(g_LiveHandle.Handle);
        g_LiveReports.clear();
        LiveReport& marker = g_LiveReports.emplace_back();
        std::memset(&marker, 0, sizeof marker);
    }
    // Released outside the lock, since ending a wait waits for its running callback.
    lateWait.reset();
    connection.reset();
}

std::vector<LiveReport> TakeLiveReports()
{
    std::lock_guard lock(g_DeviceLock);
    return std::exchange(g_LiveReports, {});
}

void OnLiveReportReady(bool timedOut)
{
    t_InLiveCallback = true;
    struct Leave
    {
        ~Leave() { t_InLiveCallback = false; }
    } leave;

    bool failed = false;
    {
        std::lock_guard lock(g_DeviceLock);
        if (!g_LiveHandle.IsOpen())
            return;
        try
        {
            if (!timedOut)
            {
                g_LiveReadPending = false;
                platform::HidResult result = g_LiveHandle.Handle->GetReadResult(g_LiveBuffer.Bytes());
                // The removal handling closes the stream; until then no new read.
                if (result.Status == platform::HidStatus::NotConnected)
                    return;
                if (!result || result.Bytes != DeviceReport::ApplicationInputSize)
                    Fail();

                switch (g_LiveBuffer.Command)
                {
                case CmdLiveData:
                    if (g_LiveBuffer.Length != 20)
                        Fail();
                    QueueLiveReport(g_LiveBuffer);
                    break;
                case CmdPairedHost:
                    ApplyPairedHostRecord(g_LiveBuffer);
                    Post(g_LiveParams.Window, WM_PAIREDDEVICESCHANGED);
                    break;
                default:
                    Fail();
                }

                if (g_LiveConsumerReady || !g_LiveParams.NotifyWhenReady)
                {
                    Post(g_LiveParams.Window, WM_DEVICEINPUT);
                    g_LiveConsumerReady = false;
                }
                StartLiveRead();
            }

            const auto keepAlive = static_cast<uint32_t>(platform::GetDeviceTimeouts().KeepAlive.count());
            if (static_cast<uint32_t>(GetTickCount() - g_LiveModeTick) >= keepAlive)
                SendLiveMode();
        }
        catch (const std::exception&)
        {
            failed = true;
        }
    }
    if (failed)
    {
        CloseLiveData();
        NotifyLiveDataWindow();
    }
}
