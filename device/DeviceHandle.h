// The scoped open of the device that every device operation keeps on its own stack, and the report primitives
// that work on it. Opening stops the live-data stream and saves its parameters; closing restarts it.
#pragma once

#include "device/DeviceDiscovery.h"
#include "device/DeviceReport.h"
#include "platform/HidBackend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

class DeviceHandle
{
public:
    // restoreLiveData is false only for the live-data stream's own handle.
    explicit DeviceHandle(bool restoreLiveData = true) : RestoreLiveData(restoreLiveData) {}
    // Closes the handle and, for an operation's handle, restarts the live-data stream with the saved parameters.
    // Never throws.
    ~DeviceHandle();
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    // Searches the HID interfaces for the device and opens it: the first application interface wins, else the last
    // loader interface. Sets g_DeviceType (only on a match) and g_LoaderMode. Not finding the device is no failure.
    // Throws during a firmware update (unless allowed, or the device is a PV4) and when the list cannot be had.
    ConnectionState Open(bool allowDuringUpdate);
    // Open that requires the running application.
    void OpenApplication(bool allowDuringUpdate);
    // Open that requires the loader, sending the device into it first when it runs its application. A stop that
    // has come by the time the device would be sent there sends nothing; one that comes during the wait for the
    // loader ends the wait at once. Either throws FirmwareUpdateStopped.
    void OpenLoader(bool allowDuringUpdate, std::stop_token stop = {});

    bool IsOpen() const { return Handle != nullptr; }
    // Closes the connection without touching the live-data stream.
    void CloseHandle() { Handle.reset(); }

    // The report primitives. Each throws std::runtime_error with the user-facing text; none closes the handle.
    // A bare command as a feature report (Index 0, Length 0, zero payload); no acknowledgement is read.
    void SendFeature(DeviceCommand command);
    // The report as an output report, then its acknowledgement when asked for.
    void WriteReport(const DeviceReport& report, bool waitForAck);
    // Reads input reports until one with the expected Command and Length arrives, dropping unsolicited live reports
    // and paired-host records; any other report, or none within the read time-out, fails.
    DeviceReport& ReadReport(DeviceReport& buffer, DeviceCommand command, uint8_t length);
    // Reads an acknowledgement; returns only when its status is 0.
    void ReadAck();

    // Bounds every later read on this handle further: each waits at most perRead and none goes past deadline (a
    // tick of GetTickCount), for exchanges that must end within a total time. Kept across opens.
    void LimitReads(std::chrono::milliseconds perRead, std::uint32_t deadline);

    std::unique_ptr<platform::HidConnection> Handle;  // null while closed
    bool RestoreLiveData;

private:
    // The form this handle's last search found. Reads size themselves by it rather than by g_LoaderMode, which the
    // UI thread's removal handling may reset while a firmware worker talks to the loader it has just opened.
    bool m_LoaderForm = false;

    struct ReadLimit
    {
        std::chrono::milliseconds PerRead;
        std::uint32_t Deadline;
    };
    std::optional<ReadLimit> m_ReadLimit;
};
