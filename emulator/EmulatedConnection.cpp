/*
 * Connects one open handle's HID calls to the shared EmulatedDevice and buffers the input reports
 * the device pushes to it. Set and get calls first check the disconnected flag, then go to the
 * device's Request or ReadFeature. Deliver queues reports and MarkDisconnected empties the queue,
 * and both wake readers waiting on m_Arrived. The blocking Read and the overlapped reader's wait
 * thread both end in ReadInput.
 */
#include "emulator/EmulatedConnection.h"

#include "emulator/EmulatedDevice.h"

#include <algorithm>

namespace emulator
{

namespace
{

// Copies the caller's span into an owned Report, so the device never keeps a view into the host's
// buffer.
Report ToReport(std::span<const std::uint8_t, wire::ReportSize> bytes)
{
    Report report;
    std::copy(bytes.begin(), bytes.end(), report.begin());
    return report;
}

}  // namespace

EmulatedConnection::EmulatedConnection(std::shared_ptr<EmulatedDevice> device, std::uint64_t id)
    : m_Device(std::move(device)),
      m_Id(id),
      m_Reader([this](std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::stop_token stop) {
          // The wait thread passes its own stop token, so stopping the reader ends a pending wait
          // early instead of after the full timeout.
          return ReadInput(buffer, timeout, stop);
      })
{
}

EmulatedConnection::~EmulatedConnection()
{
    // Removes this connection from the device's delivery list; if it was the last one, the device
    // may carry out a restart set with RestartWhenClosed.
    m_Device->Detach(*this);
}

platform::HidResult EmulatedConnection::SetFeature(std::span<const std::uint8_t, ReportSize> report)
{
    if (IsDisconnected())
        return {platform::HidStatus::NotConnected, 0};
    return m_Device->Request(*this, Transfer::SetFeature, ToReport(report));
}

platform::HidResult EmulatedConnection::GetFeature(std::span<std::uint8_t, ReportSize> report)
{
    if (IsDisconnected())
        return {platform::HidStatus::NotConnected, 0};
    return m_Device->ReadFeature(*this, report);
}

platform::HidResult EmulatedConnection::SetOutputReport(std::span<const std::uint8_t, ReportSize> report)
{
    if (IsDisconnected())
        return {platform::HidStatus::NotConnected, 0};
    return m_Device->Request(*this, Transfer::SetOutputReport, ToReport(report));
}

platform::HidResult EmulatedConnection::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    // A default stop token can never be stopped, so only a report, a disconnect or the timeout
    // ends this wait.
    return ReadInput(buffer, timeout, std::stop_token());
}

std::optional<std::string> EmulatedConnection::GetSerialNumberString()
{
    if (IsDisconnected())
        return std::nullopt;
    return m_Device->GetIdentity().UsbSerial;
}

platform::HidResult EmulatedConnection::BeginRead(std::size_t size)
{
    if (IsDisconnected())
        return {platform::HidStatus::NotConnected, 0};
    return m_Reader.BeginRead(size);
}

platform::HidResult EmulatedConnection::GetReadResult(std::span<std::uint8_t> out)
{
    return m_Reader.GetReadResult(out);
}

std::unique_ptr<platform::ReadWait> EmulatedConnection::RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                                         std::chrono::milliseconds timeout)
{
    return m_Reader.RegisterReadWait(std::move(callback), timeout);
}

void EmulatedConnection::Deliver(std::vector<std::uint8_t> report)
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_Disconnected)
            return;
        // Reports that arrive after MarkDisconnected are dropped, so a later read sees the
        // disconnect rather than stale input.
        m_Input.push_back(std::move(report));
    }
    m_Arrived.notify_all();
}

void EmulatedConnection::MarkDisconnected()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Disconnected = true;
        m_Input.clear();
    }
    m_Arrived.notify_all();
}

bool EmulatedConnection::IsDisconnected() const
{
    std::lock_guard lock(m_Mutex);
    return m_Disconnected;
}

platform::HidResult EmulatedConnection::ReadInput(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                                  std::stop_token stop)
{
    // An injected read fault fails the call at once, before any wait, and leaves any queued report
    // for the next read.
    if (std::optional<platform::HidStatus> failure = m_Device->TakeReadFault())
    {
        platform::HidResult failed{*failure, 0};
        m_Device->LogRead(*this, failed, {});
        return failed;
    }

    std::vector<std::uint8_t> report;
    bool gone = false;
    {
        std::unique_lock lock(m_Mutex);
        // ready is false when the timeout passes or a stop is requested, so a stop also returns
        // TimedOut.
        bool ready = m_Arrived.wait_for(lock, stop, timeout, [this] { return m_Disconnected || !m_Input.empty(); });
        gone = m_Disconnected;
        if (!gone && !ready)
            return {platform::HidStatus::TimedOut, 0};
        if (!gone)
        {
            report = std::move(m_Input.front());
            m_Input.pop_front();
        }
    }
    if (gone)
    {
        platform::HidResult gone{platform::HidStatus::NotConnected, 0};
        m_Device->LogRead(*this, gone, {});
        return gone;
    }

    // The result carries the full report size even when the buffer is smaller: a 64-byte report
    // read into a 32-byte buffer copies 32 bytes and returns 64.
    std::size_t copied = std::min(buffer.size(), report.size());
    std::copy_n(report.begin(), copied, buffer.begin());
    platform::HidResult result{platform::HidStatus::Ok, report.size()};
    m_Device->LogRead(*this, result, report);
    return result;
}

}  // namespace emulator
