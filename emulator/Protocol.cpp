/*
 * Lays out the input reports the emulated device sends: a header of id, command, index and Length
 * byte, the payload from byte 4, and zeros after it. The live report and the paired-host record
 * are written over that layout.
 */
#include "emulator/Protocol.h"

#include <algorithm>
#include <stdexcept>

namespace emulator
{

namespace
{

// Writes the least significant byte first, with no bounds check: 0x0102 in 2 bytes gives 0x02,
// then 0x01. Bits above bytes * 8 are dropped.
void PutLittleEndian(std::vector<std::uint8_t>& report, std::size_t at, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        report[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MakeInputReport(std::uint8_t command, std::uint8_t index, std::uint8_t length,
                                          std::span<const std::uint8_t> payload, std::size_t size)
{
    // Checking size first keeps size - PayloadAt from wrapping. Length is stored as given rather
    // than taken from the payload, so a report can claim a length it does not carry.
    if (size < wire::PayloadAt || payload.size() > size - wire::PayloadAt)
        throw std::length_error("the payload does not fit the input report");
    std::vector<std::uint8_t> report(size, 0);
    report[0] = wire::ReportId;
    report[1] = command;
    report[2] = index;
    report[3] = length;
    std::copy(payload.begin(), payload.end(), report.begin() + wire::PayloadAt);
    return report;
}

std::vector<std::uint8_t> MakeLiveReport(const LiveFields& fields, std::uint8_t length)
{
    std::vector<std::uint8_t> report = MakeInputReport(command::LiveData, 0, length, {}, wire::ApplicationInputSize);
    report[4] = fields.Target;
    report[5] = fields.Mode;
    PutLittleEndian(report, 8, fields.Gesture, 2);
    // The signed fields are stored as their two's-complement byte, so a StickX of -1 becomes 0xFF.
    report[10] = static_cast<std::uint8_t>(fields.StickX);
    report[11] = static_cast<std::uint8_t>(fields.StickY);
    report[12] = static_cast<std::uint8_t>(fields.Pressure);
    // Six bytes carry the low 48 LED bits; any higher bits are dropped.
    PutLittleEndian(report, 13, fields.Leds, 6);
    PutLittleEndian(report, 19, fields.Problems, 4);
    report[23] = fields.InfoChanged;
    return report;
}

std::vector<std::uint8_t> MakePairedHostRecord(std::uint8_t slot, std::string_view name)
{
    std::vector<std::uint8_t> payload;
    payload.push_back(slot);
    payload.insert(payload.end(), name.begin(), name.end());
    // A record holds at most 249 payload bytes, so a name can have up to 248 characters; Length is
    // 1 plus the name's length.
    if (payload.size() > wire::ApplicationInputSize - wire::PayloadAt)
        throw std::length_error("the host name does not fit a paired-host record");
    return MakeInputReport(command::PairedHost, 0, static_cast<std::uint8_t>(payload.size()), payload,
                           wire::ApplicationInputSize);
}

}  // namespace emulator
