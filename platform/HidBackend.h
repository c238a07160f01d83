// HID access as the device link sees it: enumerate the system's HID interfaces, open one, and move reports.
// The program selects one backend at start-up (the Linux hidraw backend, the device emulator, or a test double).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform
{

enum class HidStatus : std::uint8_t
{
    Ok,
    Pending,          // the asynchronous read has not completed yet
    InvalidFunction,  // the interface refuses this kind of transfer (a device in joystick mode refuses output reports)
    NotConnected,     // the device is gone
    TimedOut,         // a bounded read saw no report in time
    Failed,           // any other failure
};

struct HidResult
{
    HidStatus Status = HidStatus::Ok;
    std::size_t Bytes = 0;  // reads: the length of the report received (may differ from the buffer's size)

    explicit operator bool() const { return Status == HidStatus::Ok; }
};

// One HID interface as the system lists it, in the Windows forms the device link matches word for word:
//   HardwareId    "HID\VID_xxxx&PID_xxxx&REV_xxxx", plus "&ColNN" when the interface has several top-level collections
//   InterfacePath "\\?\HID#VID_xxxx&PID_xxxx&ColNN#<instance>" (no "&ColNN" for a single collection);
//                 also the name that arrival and removal notifications carry, and what Open takes.
struct HidInterfaceInfo
{
    std::string HardwareId;
    std::string InterfacePath;
};

// A repeating wait on the asynchronous read of one connection. The callback runs on the wait's own worker thread,
// one call at a time, and must not throw: with timedOut false once for every completed read (collect it with
// GetReadResult), with timedOut true after every time-out period in which no read completed. The period restarts
// after each call. The wait's thread is one of the worker threads that JoinWorkerThreads ends at exit.
class ReadWait
{
public:
    virtual ~ReadWait() = default;  // unregisters

    // Ends the wait. From any other thread it returns only after a callback that is running has finished, so no
    // callback runs once it has returned: do not hold a lock that the callback takes. From within the callback it
    // returns at once and the running callback is the last one. Calling it again does nothing.
    virtual void Unregister() = 0;
};

// One open interface; destroying it closes it. The transfers may be called from any thread.
class HidConnection
{
public:
    static constexpr std::size_t ReportSize = 256;

    virtual ~HidConnection() = default;

    virtual HidResult SetFeature(std::span<const std::uint8_t, ReportSize> report) = 0;
    // The caller presets byte 0 to the report id; the reply replaces the buffer.
    virtual HidResult GetFeature(std::span<std::uint8_t, ReportSize> report) = 0;
    virtual HidResult SetOutputReport(std::span<const std::uint8_t, ReportSize> report) = 0;

    // Reads the next input report, waiting at most timeout. Bytes is the report's own length; at most buffer.size()
    // bytes are copied, so a caller that compares Bytes with its expected size sees short and long reports alike.
    // A time-out gives TimedOut.
    virtual HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;

    // The USB serial-number string (UTF-8); nothing when the device has none or it cannot be read.
    virtual std::optional<std::string> GetSerialNumberString() = 0;

    // Asynchronous read of one input report of up to size bytes (at most ReportSize). Ok when the read was started
    // (it is carried out while a wait is registered, and its completion wakes that wait); Failed when a read is
    // already outstanding. A device that is gone shows in the read's result as NotConnected.
    virtual HidResult BeginRead(std::size_t size) = 0;
    // The result of the completed read, without waiting: Pending while it has not completed, else its status and
    // Bytes as for Read, the report copied into out (bytes past the report are zeroed). Collecting it ends the read.
    virtual HidResult GetReadResult(std::span<std::uint8_t> out) = 0;
    virtual std::unique_ptr<ReadWait> RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                       std::chrono::milliseconds timeout) = 0;
};

class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Every present HID interface, in a stable order; nothing when the list cannot be had.
    virtual std::optional<std::vector<HidInterfaceInfo>> EnumerateInterfaces() = 0;
    // Opens the interface named by its InterfacePath for reading and writing; nullptr when that fails.
    virtual std::unique_ptr<HidConnection> Open(const std::string& interfacePath) = 0;
};

// The backend in use. Until one is set, a backend that lists no interface. Set it at start-up (or in a test's
// set-up) before any thread uses it; the caller keeps the backend alive while it is installed.
HidBackend& GetHidBackend();
void SetHidBackend(HidBackend* backend);  // nullptr restores the empty backend

}  // namespace platform
