// Faults the emulated device can be told to show: a failed call, an acknowledgement status, no reply, a reply of the
// wrong length, an unsolicited report ahead of the awaited one, a disconnect in the middle of a transfer, a slow
// request.
#pragma once

#include "emulator/Protocol.h"
#include "platform/HidBackend.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace emulator
{

struct Fault
{
    enum class Kind : std::uint8_t
    {
        FailCall,      // the host's call fails with Status and the device does nothing
        AckStatus,     // the request's acknowledgement carries Value as its status
        NoReply,       // the request is carried out but nothing is sent back
        ReplyLength,   // the replies carry Value as their Length byte
        ReplySize,     // the replies' input reports are Size bytes long
        ReportBefore,  // Report arrives as an input report ahead of the replies
        Disconnect,    // the request is accepted, then the device is unplugged before it replies
        Delay,         // the host's call takes Duration longer before the device carries the request out
    };

    Kind What = Kind::FailCall;
    // The call that triggers it: a request (SetFeature or SetOutputReport when not given), a feature read (matched by
    // the command of the reply it would return), or an input read (FailCall only).
    std::optional<Transfer> On;
    std::optional<std::uint8_t> Command;  // nothing: any command
    int Skip = 0;   // matching calls that pass unharmed first
    int Times = 1;  // matching calls it then applies to; 0 = every one

    platform::HidStatus Status = platform::HidStatus::Failed;
    std::uint8_t Value = 0;
    std::size_t Size = 0;
    std::vector<std::uint8_t> Report;
    std::chrono::milliseconds Duration{0};

    static Fault FailCall(Transfer on, std::optional<std::uint8_t> command = std::nullopt,
                          platform::HidStatus status = platform::HidStatus::Failed);
    static Fault AckStatus(std::uint8_t command, std::uint8_t status);
    static Fault NoReply(std::uint8_t command);
    static Fault ReplyLength(std::uint8_t command, std::uint8_t length);
    static Fault ReplySize(std::uint8_t command, std::size_t size);
    static Fault ReportBefore(std::uint8_t command, std::vector<std::uint8_t> report);
    static Fault Disconnect(std::uint8_t command);
    static Fault Delay(std::uint8_t command, std::chrono::milliseconds duration);

    Fault& After(int skip);
    Fault& Repeat(int times);
};

// The faults waiting to fire. Thread-safe.
class FaultList
{
public:
    void Add(Fault fault);
    void Clear();
    // The faults that fire on this call; their counts are used up.
    std::vector<Fault> Take(Transfer call, std::optional<std::uint8_t> command);

private:
    std::mutex m_Mutex;
    std::vector<Fault> m_Faults;
};

}  // namespace emulator
