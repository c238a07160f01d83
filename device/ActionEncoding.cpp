/*
 * Converts between the 153 gesture action texts and the device's two blocks: a 4-byte table entry
 * per slot and a shared data area. Encoding parses each slot's text, keeps a lone simple action
 * inside its entry, and appends longer payloads or multi-action sequences to the data, after an
 * optional length-prefixed configuration name; the entry's Usage then holds the payload's offset.
 * Decoding reads the name when the flags say it is stored, then formats each entry or follows its
 * offset through DecodeAction, which recurses into sequences up to a fixed depth.
 */
#include "device/ActionEncoding.h"

#include "device/DeviceErrors.h"
#include "model/ActionCatalog.h"
#include "model/ActionText.h"
#include "model/DeviceSettings.h"
#include "model/Utf8.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <vector>

// Encoding and decoding index settings.Actions by table slot, so the two counts must agree.
static_assert(ActionTableEntryCount == ActionSlotCount, "one table entry per gesture slot");

namespace
{
const char NotEnoughRoomMessage[] =
    "There is not enough room to store all the gesture actions. Remove actions from gestures with two or more "
    "actions assigned.";

// We never write a sequence inside a sequence. Nested ones from the device are followed this many
// sequences deep; deeper nesting is refused rather than followed into a stack overflow.
constexpr int MaxSequenceDepth = 8;

// The bytes of a run, signal or name, cut short at the end of the data; the offset always advances by
// the full length, as the device counts it.
std::string TakeBytes(const std::string& data, size_t& offset, uint32_t length)
{
    // An offset exactly at the end is let through and gives an empty run; the length is not
    // checked, so offset can pass the end and make the next call throw.
    if (offset > data.size())
        throw std::runtime_error(ActionDataEndsEarlyText);
    std::string bytes = data.substr(offset, length);
    offset += length;
    return bytes;
}

// The repeat time in seconds as "%g" prints it, whatever the process locale.
std::string FormatSeconds(uint32_t milliseconds)
{
    char text[32];
    // Six significant digits and no locale: 1500 ms prints as 1.5 and 250 ms as 0.25.
    auto result = std::to_chars(std::begin(text), std::end(text), milliseconds * 0.001, std::chars_format::general, 6);
    if (result.ec != std::errc())
        throw std::runtime_error("The repeat time of a signal action cannot be shown.");
    return std::string(text, result.ptr);
}

std::string DecodeSignalAction(uint32_t kind, const std::string& data, size_t& offset)
{
    // The fields come in a fixed order: repeat time, both signal lengths, both signals, then the
    // name's length and bytes.
    uint32_t milliseconds = DecodeVarint(data, offset);
    uint32_t length1 = DecodeVarint(data, offset);
    uint32_t length2 = DecodeVarint(data, offset);
    std::string signal1 = TakeBytes(data, offset, length1);
    std::string signal2 = TakeBytes(data, offset, length2);
    uint32_t nameLength = DecodeVarint(data, offset);
    std::string name = SanitizeUtf8(TakeBytes(data, offset, nameLength));

    // E.g. name "TV", 500 ms, first signal bytes 00 00 00 6D and an empty second give
    // "[<prefix>|TV|0.5|0000 006D]".
    std::string text = "[";
    text += kind == uint32_t(ActionKind::Infrared) ? g_InfraredPrefix : g_SerialPrefix;
    text += '|';
    text += name;
    text += '|';
    text += FormatSeconds(milliseconds);
    text += '|';
    text += FormatHexBytes(signal1);
    // An empty second signal drops its separator too, so the text ends after the first signal.
    if (!signal2.empty())
    {
        text += '|';
        text += FormatHexBytes(signal2);
    }
    text += ']';
    return text;
}

std::string DecodeAction(uint32_t kind, const std::string& data, size_t& offset, int depth)
{
    switch (kind)
    {
    case uint32_t(ActionKind::Sequence):
    {
        // The top-level call starts at depth 0 and each nested sequence adds one, so at most eight
        // sequence levels are followed.
        if (depth >= MaxSequenceDepth)
            throw std::runtime_error(ActionDataTooDeepText);
        std::string text;
        // Every item consumes at least its kind's byte, so a count larger than the data ends in a throw.
        for (uint32_t count = DecodeVarint(data, offset); count > 0; --count)
        {
            uint32_t itemKind = DecodeVarint(data, offset);
            // Kinds above Device carry their own payload and are decoded in place by recursion;
            // the rest are a page and a usage as varints, formatted like a table entry.
            if (itemKind > uint32_t(ActionKind::Device))
            {
                text += DecodeAction(itemKind, data, offset, depth + 1);
            }
            else
            {
                uint32_t page = DecodeVarint(data, offset);
                uint32_t usage = DecodeVarint(data, offset);
                text += FormatAction(itemKind, page, usage);  // wider values name no row
            }
        }
        return text;
    }
    case uint32_t(ActionKind::Text):
    {
        uint32_t length = DecodeVarint(data, offset);
        return SanitizeUtf8(TakeBytes(data, offset, length));
    }
    case uint32_t(ActionKind::Infrared):
    case uint32_t(ActionKind::Serial):
        return DecodeSignalAction(kind, data, offset);
    default:
        // Unknown kinds consume nothing; inside a sequence the bytes that follow are then read as
        // the next item.
        return {};
    }
}
}

ActionTableEntry GetActionTableEntry(const ActionTable& table, size_t slot)
{
    // at() checks only the entry's first byte; slot 2 is bytes 8 to 11, and 0x34, 0x12 at bytes 10
    // and 11 give Usage 0x1234.
    const uint8_t* bytes = &table.at(slot * ActionTableEntrySize);
    return {bytes[0], bytes[1], uint16_t(bytes[2] | bytes[3] << 8)};
}

void SetActionTableEntry(ActionTable& table, size_t slot, const ActionTableEntry& entry)
{
    uint8_t* bytes = &table.at(slot * ActionTableEntrySize);
    // Usage is split low byte first, the inverse of GetActionTableEntry.
    bytes[0] = entry.Kind;
    bytes[1] = entry.UsagePage;
    bytes[2] = uint8_t(entry.Usage);
    bytes[3] = uint8_t(entry.Usage >> 8);
}

uint32_t DecodeVarint(const std::string& data, size_t& offset)
{
    // Example: bytes 0xAC 0x02 give 0x2C | 0x02 << 7 = 300 and advance offset by 2.
    if (offset >= data.size())
        throw std::runtime_error(ActionDataEndsEarlyText);
    uint32_t value = 0;
    size_t taken = 0;
    uint8_t byte = 0;
    do
    {
        byte = uint8_t(data[offset + taken]);
        // The fifth byte is shifted as a whole: only its low four bits remain in the 32-bit value.
        value |= taken < 4 ? uint32_t(byte & 0x7F) << (7 * taken) : uint32_t(byte) << 28;
        ++taken;
    } while (taken < 5 && (byte & 0x80) != 0 && offset + taken < data.size());
    offset += taken;
    return value;
}

std::string FormatHexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Each pair of bytes takes four digits and a blank, hence five characters per two bytes.
    text.reserve(bytes.size() * 5 / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // A blank goes before every even index past 0: bytes 00 00 00 6D give "0000 006D".
        if (i > 0 && i % 2 == 0)
            text += ' ';
        uint8_t byte = uint8_t(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string DecodeDeviceAction(uint32_t kind, const std::string& data, size_t& offset)
{
    return DecodeAction(kind, data, offset, 0);
}

DeviceActionBlocks EncodeDeviceActions(DeviceSettings& settings, const std::string& configurationName)
{
    DeviceActionBlocks blocks;
    std::string& data = blocks.Data;
    auto refuseWhenFull = [&data] {
        // Checked as the data grows too, so that no entry offset is ever cut to 16 bits.
        if (data.size() > MaxActionDataLength)
            throw std::runtime_error(NotEnoughRoomMessage);
    };

    // The name comes first with its length, so every payload offset written later counts from
    // after it.
    if (!configurationName.empty())
    {
        if (configurationName.size() > MaxActionDataLength)
            throw std::runtime_error(NotEnoughRoomMessage);
        data += EncodeVarint(uint32_t(configurationName.size()));
        data += configurationName;
        refuseWhenFull();
    }

    for (size_t slot = 0; slot < ActionTableEntryCount; ++slot)
    {
        std::vector<ActionElement> elements = ParseActionText(settings.Actions[slot]);
        // An empty text leaves the slot's entry all zero, as the zero-initialised table holds it.
        if (elements.empty())
            continue;

        const ActionInfo& first = elements.front().Info;
        ActionTableEntry entry;
        // A single action of a kind below Sequence fits in the entry itself and adds nothing to
        // the data.
        if (elements.size() == 1 && uint8_t(first.Kind) < uint8_t(ActionKind::Sequence))
        {
            entry = {uint8_t(first.Kind), first.UsagePage, first.Usage};
        }
        else if (elements.size() == 1)
        {
            // Usage takes the offset where the payload is about to start; refuseWhenFull keeps the
            // data at most 3072 bytes, so each such offset fits in 16 bits.
            entry = {uint8_t(first.Kind), 0, uint16_t(data.size())};
            data += elements.front().Data;
        }
        else
        {
            // Several actions become a sequence: the count, then each element's kind followed by
            // its data, in the layout DecodeAction reads.
            entry = {uint8_t(ActionKind::Sequence), 0, uint16_t(data.size())};
            data += EncodeVarint(uint32_t(elements.size()));
            for (const ActionElement& element : elements)
            {
                data += EncodeVarint(uint8_t(element.Info.Kind));
                data += element.Data;
            }
        }
        SetActionTableEntry(blocks.Table, slot, entry);
        refuseWhenFull();
    }

    // The flag changes only after every slot has been encoded, so a throw above leaves settings as
    // they were.
    if (configurationName.empty())
        settings.Flags &= uint8_t(~SettingsFlag::ConfigurationNameStored);
    else
        settings.Flags |= SettingsFlag::ConfigurationNameStored;
    return blocks;
}

void DecodeDeviceActions(const DeviceActionBlocks& blocks, DeviceSettings& settings, std::string& configurationName)
{
    const std::string& data = blocks.Data;
    const bool nameStored = (settings.Flags & SettingsFlag::ConfigurationNameStored) != 0;
    std::string storedName;
    if (nameStored)
    {
        size_t offset = 0;
        uint32_t length = DecodeVarint(data, offset);
        // A length that claims more than the data holds yields the bytes up to the end.
        storedName = SanitizeUtf8(data.substr(offset, length));
    }

    RebuildActionCatalog();

    // Decoded in full before anything is replaced, so a bad entry leaves the record as it was.
    std::vector<std::string> texts(ActionTableEntryCount);
    for (size_t slot = 0; slot < ActionTableEntryCount; ++slot)
    {
        ActionTableEntry entry = GetActionTableEntry(blocks.Table, slot);
        // Kinds from Sequence upward point into the data through Usage; lower kinds hold page and
        // usage themselves.
        if (entry.Kind >= uint8_t(ActionKind::Sequence))
        {
            size_t offset = entry.Usage;
            texts[slot] = DecodeDeviceAction(entry.Kind, data, offset);
        }
        else
        {
            texts[slot] = FormatAction(entry.Kind, entry.UsagePage, entry.Usage);
        }
    }

    for (size_t slot = 0; slot < ActionTableEntryCount; ++slot)
        settings.Actions[slot] = std::move(texts[slot]);
    // Without the flag, configurationName keeps its old value rather than being cleared.
    if (nameStored)
        configurationName = std::move(storedName);
}
