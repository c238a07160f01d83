// An open connection to an emulated device: the host's calls go to the device, and the device's input reports
// queue here until the host reads them, as they would in the system's buffer for one open handle.
#pragma once

#include "emulator/Protocol.h"
#include "platform/HidBackend.h"
#include "platform/OverlappedReader.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace emulator
{

class EmulatedDevice;

class EmulatedConnection : public platform::HidConnection
{
public:
    EmulatedConnection(std::shared_ptr<EmulatedDevice> device, std::uint64_t id);
    ~EmulatedConnection() override;

    platform::HidResult SetFeature(std::span<const std::uint8_t, ReportSize> report) override;
    platform::HidResult GetFeature(std::span<std::uint8_t, ReportSize> report) override;
    platform::HidResult SetOutputReport(std::span<const std::uint8_t, ReportSize> report) override;
    platform::HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::optional<std::string> GetSerialNumberString() override;
    platform::HidResult BeginRead(std::size_t size) override;
    platform::HidResult GetReadResult(std::span<std::uint8_t> out) override;
    std::unique_ptr<platform::ReadWait> RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                         std::chrono::milliseconds timeout) override;

    std::uint64_t Id() const { return m_Id; }

    // Called by the device, with its lock held.
    void Deliver(std::vector<std::uint8_t> report);
    void MarkDisconnected();

private:
    platform::HidResult ReadInput(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                  std::stop_token stop);
    bool IsDisconnected() const;

    const std::shared_ptr<EmulatedDevice> m_Device;
    const std::uint64_t m_Id;

    mutable std::mutex m_Mutex;
    std::condition_variable_any m_Arrived;
    std::deque<std::vector<std::uint8_t>> m_Input;
    bool m_Disconnected = false;

    // Last, so that its wait thread (which reads through this connection) ends before the rest goes.
    platform::OverlappedReader m_Reader;
};

}  // namespace emulator
