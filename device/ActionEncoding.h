// The device's form of the gesture actions: the action table (one 4-byte entry per gesture slot) and the
// action data (whatever does not fit into an entry), and the conversions between them and action texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct DeviceSettings;

constexpr size_t ActionTableEntryCount = 153;
constexpr size_t ActionTableEntrySize = 4;
constexpr size_t ActionTableSize = ActionTableEntryCount * ActionTableEntrySize;
// The device has room for this many bytes of action data, configuration name included.
constexpr size_t MaxActionDataLength = 3072;

// One entry of the action table. For kinds 7 to 10 the page is 0 and Usage is the byte offset of the
// entry's payload in the action data.
struct ActionTableEntry
{
    uint8_t Kind = 0;
    uint8_t UsagePage = 0;
    uint16_t Usage = 0;

    bool operator==(const ActionTableEntry&) const = default;
};

// The table as the device sends and receives it: entry i at bytes 4i..4i+3, Usage little-endian.
using ActionTable = std::array<uint8_t, ActionTableSize>;

ActionTableEntry GetActionTableEntry(const ActionTable& table, size_t slot);
void SetActionTableEntry(ActionTable& table, size_t slot, const ActionTableEntry& entry);

// What the device keeps of the 153 action texts and the configuration name.
struct DeviceActionBlocks
{
    ActionTable Table{};
    std::string Data;
};

// Reads the LEB128 varint at offset and advances offset past it. A number cut short by the end of the
// data yields the groups read so far; with no byte left at offset it throws a plain std::exception.
uint32_t DecodeVarint(const std::string& data, size_t& offset);

// Two upper-case hex digits per byte, a blank after every second byte but the last: "0000 006D 0024".
std::string FormatHexBytes(const std::string& bytes);

// The action text of the payload of an entry of the given kind at offset, advancing offset past the
// payload. Kinds other than 7 to 10 give an empty text and consume nothing. Throws a plain
// std::exception when a number is needed where no byte is left, or when sequences nest deeper than any
// device writes them, and std::out_of_range when a run, signal or name starts beyond the end.
std::string DecodeDeviceAction(uint32_t kind, const std::string& data, size_t& offset);

// Encodes the 153 action texts of settings, with configurationName in front when it is not empty, and
// sets or clears SettingsFlag::ConfigurationNameStored to match. When the action data would exceed
// MaxActionDataLength it throws std::runtime_error with the message for the user and leaves settings
// unchanged. The action catalogue must have been built.
DeviceActionBlocks EncodeDeviceActions(DeviceSettings& settings, const std::string& configurationName);

// Decodes blocks read from the device into the 153 action texts of settings and, when the settings' flags
// say the data begins with it, into configurationName. Rebuilds the action catalogue first. Throws as
// DecodeDeviceAction does; on a throw neither settings nor configurationName has changed.
void DecodeDeviceActions(const DeviceActionBlocks& blocks, DeviceSettings& settings, std::string& configurationName);
