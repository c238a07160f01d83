// The settings a joystick of the family keeps, as it stores them: the settings block, the two pointer velocity
// curves, the action table and the action data. The device reads them back after its identity block and replaces them
// report by report as the host writes them.
#pragma once

#include "emulator/Protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace emulator
{

namespace settings
{
constexpr std::size_t BlockSize = 50;
constexpr std::size_t CurveSize = 128;
constexpr std::size_t TableSize = 612;
constexpr std::size_t MaxDataLength = 3072;
constexpr std::size_t ChunkSize = 252;
// Bytes of the block that name the installation the device was made for; a reset keeps them.
constexpr std::size_t ConfigurationCodeAt = 46;
constexpr std::size_t ConfigurationCodeSize = 4;
}  // namespace settings

struct SettingsStore
{
    std::array<std::uint8_t, settings::BlockSize> Block{};  // bytes 0..3: the length of the action data
    std::array<std::array<std::uint8_t, settings::CurveSize>, 2> Curves{};
    std::array<std::uint8_t, settings::TableSize> Table{};
    std::vector<std::uint8_t> Data;  // may be shorter or longer than the block says

    std::uint32_t DataLength() const;
    void SetDataLength(std::uint32_t length);

    // The factory state: everything cleared but the configuration code.
    void Reset();

    // The feature replies that follow the identity block when the host asks for it: the settings block, the action
    // table in chunks of 252, 252 and 108 bytes, and the action data in chunks of up to 252 bytes for the length the
    // block states (taken as signed; at most 256 chunks, as many as the chunk number can count).
    std::vector<Report> ReadBackReports() const;

    bool operator==(const SettingsStore&) const = default;
};

// A feature reply: report id, command, index, length and payload, zero after it.
Report MakeFeatureReply(std::uint8_t command, std::uint8_t index, std::span<const std::uint8_t> payload);

}  // namespace emulator
