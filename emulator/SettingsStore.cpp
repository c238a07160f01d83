/*
 * Turns the stored settings into the feature replies the device reads back, and keeps the
 * action-data length little-endian in the first four bytes of the block. MakeFeatureReply frames
 * every reply. ReadBackReports emits the block, then the three table chunks, then the data chunks.
 */
#include "emulator/SettingsStore.h"

#include <algorithm>
#include <stdexcept>

namespace emulator
{

// Unlike MakeInputReport, Length is derived from the payload size, which the check keeps at 252 or
// less so that it fits its byte.
Report MakeFeatureReply(std::uint8_t command, std::uint8_t index, std::span<const std::uint8_t> payload)
{
    if (payload.size() > wire::ReportSize - wire::PayloadAt)
        throw std::length_error("the payload does not fit a feature report");
    Report report{};
    report[0] = wire::ReportId;
    report[1] = command;
    report[2] = index;
    report[3] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), report.begin() + wire::PayloadAt);
    return report;
}

std::uint32_t SettingsStore::DataLength() const
{
    return std::uint32_t(Block[0]) | std::uint32_t(Block[1]) << 8 | std::uint32_t(Block[2]) << 16 |
           std::uint32_t(Block[3]) << 24;
}

void SettingsStore::SetDataLength(std::uint32_t length)
{
    for (std::size_t i = 0; i < 4; ++i)
        Block[i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void SettingsStore::Reset()
{
    // The configuration code is set aside first because assigning a fresh store zeroes the block.
    // The curves, the table and the data are all emptied.
    std::array<std::uint8_t, settings::BlockSize> block{};
    std::copy_n(Block.begin() + settings::ConfigurationCodeAt, settings::ConfigurationCodeSize,
                block.begin() + settings::ConfigurationCodeAt);
    *this = SettingsStore{};
    Block = block;
}

std::vector<Report> SettingsStore::ReadBackReports() const
{
    std::vector<Report> replies;
    replies.push_back(MakeFeatureReply(command::Settings, 0, Block));

    // 252 + 252 + 108 is 612, the table size, so every subspan stays in range.
    const std::size_t tableChunks[] = {252, 252, 108};
    std::size_t at = 0;
    for (std::uint8_t chunk = 0; chunk < 3; ++chunk)
    {
        auto part = std::span(Table).subspan(at, tableChunks[chunk]);
        replies.push_back(MakeFeatureReply(command::ActionTable, chunk, part));
        at += tableChunks[chunk];
    }

    // The length is read through int32, so a stated length of 0x80000000 or more turns negative
    // and yields no data chunks. For example, 600 gives chunks of 252, 252 and 96 bytes. The cap
    // of 255 keeps the chunk index within a byte.
    const std::int64_t length = static_cast<std::int32_t>(DataLength());
    constexpr std::int64_t chunkSize = settings::ChunkSize;
    for (std::int64_t chunk = 0; chunk <= 255 && length - chunkSize * chunk > 0; ++chunk)
    {
        std::array<std::uint8_t, settings::ChunkSize> piece{};
        const auto size = static_cast<std::size_t>(std::min(chunkSize, length - chunkSize * chunk));
        const std::size_t from = static_cast<std::size_t>(chunkSize * chunk);
        // Data shorter than the stated length leaves the rest of the piece zero; longer data is
        // cut off at the stated length.
        if (from < Data.size())
        {
            const std::size_t stored = std::min(size, Data.size() - from);
            std::copy_n(Data.begin() + static_cast<std::ptrdiff_t>(from), stored, piece.begin());
        }
        replies.push_back(MakeFeatureReply(command::ActionData, static_cast<std::uint8_t>(chunk),
                                           std::span(piece).first(size)));
    }
    return replies;
}

}  // namespace emulator
