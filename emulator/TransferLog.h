// The record of every transfer between the host and one emulated device, for tests to inspect.
#pragma once

#include "emulator/Protocol.h"
#include "platform/HidBackend.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace emulator
{

struct LoggedTransfer
{
    Transfer Kind = Transfer::SetFeature;
    std::uint64_t Connection = 0;     // which open connection made the call
    std::vector<std::uint8_t> Bytes;  // the request, the feature reply or the input report the host took
    platform::HidStatus Status = platform::HidStatus::Ok;  // what the host's call returned
    std::uint32_t Tick = 0;           // GetTickCount when it happened

    std::uint8_t Command() const { return Bytes.size() > 1 ? Bytes[1] : 0; }
    std::uint8_t Index() const { return Bytes.size() > 2 ? Bytes[2] : 0; }
    std::uint8_t Length() const { return Bytes.size() > 3 ? Bytes[3] : 0; }
    std::uint8_t PayloadByte(std::size_t at) const
    {
        return Bytes.size() > wire::PayloadAt + at ? Bytes[wire::PayloadAt + at] : 0;
    }
};

// Thread-safe.
class TransferLog
{
public:
    void Add(LoggedTransfer transfer);
    // Long runs (benchmarks) switch recording off; it is on from the start.
    void SetRecording(bool recording);
    std::vector<LoggedTransfer> Entries() const;
    // The successful calls of this kind with this command, in order.
    std::vector<LoggedTransfer> Find(Transfer kind, std::uint8_t command) const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<LoggedTransfer> m_Entries;
    bool m_Recording = true;
};

}  // namespace emulator
