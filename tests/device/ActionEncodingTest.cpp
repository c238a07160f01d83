/*
 * Checks the codec between a settings record's action texts and the device's action blocks. Each
 * slot gets a 4-byte table entry: a kind byte, a page byte and a 16-bit value stored low byte
 * first. For data kinds that value is an offset into the data block, where an optional
 * configuration name and each payload are kept. Payloads use variable-length numbers, signals
 * written as raw bytes, length-prefixed UTF-8 text and nested item sequences. The tests check
 * `DecodeVarint` and `FormatHexBytes` on their own. They check `EncodeDeviceActions` for layout
 * and room limits, and `DecodeDeviceAction`/`DecodeDeviceActions` for payload reading, errors,
 * nesting depth and round trips.
 */
#include "device/ActionEncoding.h"

#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "model/ActionCatalog.h"
#include "model/ActionText.h"
#include "model/DeviceSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The exact text of the `runtime_error` that `EncodeDeviceActions` throws when the payloads need
// more room than the device has; it is compared with `EXPECT_STREQ`, so every character matters.
const char NotEnoughRoom[] =
    "There is not enough room to store all the gesture actions. Remove actions from gestures with two or more "
    "actions assigned.";

// Bytes from blank-separated hex pairs: Hex("02 07 E0 01").
std::string Hex(std::string_view text)
{
    std::string bytes;
    // Index `i` only moves inside the body, so a run of blanks is skipped one character at a time
    // and each pair is taken at the character after it.
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        // Each pair is parsed as base-16 text by `strtoul`, so case does not matter: "E0" and "e0"
        // both give the byte 224.
        bytes += char(std::strtoul(std::string(text.substr(i, 2)).c_str(), nullptr, 16));
        i += 2;
    }
    return bytes;
}

// A settings record whose every action text is empty.
DeviceSettings EmptySettings()
{
    // A default record carries default actions, which the tests below rely on elsewhere, so each
    // text is cleared to give slots with nothing to encode.
    DeviceSettings settings;
    for (std::string& text : settings.Actions)
        text.clear();
    return settings;
}

// Lets a test compare which decoding error occurred instead of matching exception text itself.
enum class Failure
{
    None,
    EndsEarly,  // a number, run, signal or name read where the data has ended
    TooDeep,    // sequences nested deeper than the device allows
    Other,
};

template <typename Action>
Failure FailureOf(Action action)
{
    // Any `std::exception` is classified by its `what()` text; text matching neither known message
    // becomes `Other`.
    try
    {
        action();
        return Failure::None;
    }
    catch (const std::exception& error)
    {
        const std::string text = error.what();
        if (text == ActionDataEndsEarlyText)
            return Failure::EndsEarly;
        return text == ActionDataTooDeepText ? Failure::TooDeep : Failure::Other;
    }
}

// A full-length infrared action used in the round-trip test, so that a long signal passes through
// encode and decode unchanged.
const char* const TvBack =
    "[Infrared|Back|0|0000 006D 0000 0024 0156 00AA 0016 0015 0016 0015 0016 003F 0016 0015 0016 0015 0016 0015 "
    "0016 0015 0016 0015 0016 003F 0016 003F 0016 0015 0016 003F 0016 003F 0016 003F 0016 003F 0016 003F 0016 0015 "
    "0016 0015 0016 0015 0016 003F 0016 0015 0016 003F 0016 0015 0016 0015 0016 003F 0016 003F 0016 003F 0016 0015 "
    "0016 003F 0016 0015 0016 003F 0016 003F 0016 05E9 0156 0055 0016 0ED8]";
}

class ActionEncodingTest : public GlobalStateTest
{
protected:
    // The device type and paired hosts are reset before `RebuildActionCatalog`, so the catalogue
    // is rebuilt from these cleared globals for every test.
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        g_DeviceType = DeviceType::None;
        {
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts.clear();
        }
        RebuildActionCatalog();
    }

    // Decodes a single entry placed in slot 100 over the given data, starting from a record of
    // empty texts, and returns what that slot became.
    static std::string DecodeSlot(const ActionTableEntry& entry, const std::string& data)
    {
        DeviceActionBlocks blocks;
        SetActionTableEntry(blocks.Table, 100, entry);
        blocks.Data = data;
        DeviceSettings settings = EmptySettings();
        std::string name;
        DecodeDeviceActions(blocks, settings, name);
        return settings.Actions[100];
    }
};

TEST(DecodeVarintTest, ReadsGroupsUpToTheLastByteTheFifthOrTheEnd)
{
    struct Case
    {
        const char* bytes;
        size_t offset;
        uint32_t value;
        size_t offsetAfter;
    };
    // In "AC 02 55", 0xAC has bit 7 set, so its low bits 0x2C (44) are kept and reading goes on.
    // 0x02 has bit 7 clear and adds 2 << 7 = 256, giving 300 and stopping before 0x55. In "80 80
    // 80 80 7F" the fifth byte is shifted by 28, so only its low four bits survive: 0xF0000000.
    const Case cases[] = {
        {"00", 0, 0, 1},
        {"7F", 0, 0x7F, 1},
        {"80 01", 0, 0x80, 2},
        {"AC 02 55", 0, 300, 2},
        {"AA 05", 1, 5, 2},
        {"80", 0, 0, 1},                                // cut short at the end: the groups read so far
        {"FF FF", 0, 0x3FFF, 2},
        {"FF FF FF FF FF", 0, 0xFFFFFFFF, 5},           // the fifth byte's high bits fall off
        {"80 80 80 80 7F", 0, 0xF0000000, 5},
        {"FF FF FF FF 8F 01", 0, 0xFFFFFFFF, 5},        // the fifth byte ends the number whatever its bit 7
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        size_t offset = c.offset;
        EXPECT_EQ(DecodeVarint(Hex(c.bytes), offset), c.value);
        EXPECT_EQ(offset, c.offsetAfter);
    }
}

TEST(DecodeVarintTest, ReadsBackEveryWidthThatEncodeVarintWrites)
{
    for (uint32_t value : {0u, 1u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x1FFFFFu, 0x200000u, 0xFFFFFFFu, 0x10000000u,
                           0xFFFFFFFFu})
    {
        // The surrounding bytes show that decoding starts at the given offset and stops exactly at
        // the end of the encoded number, leaving the trailing byte unread.
        const std::string bytes = "x" + EncodeVarint(value) + "y";
        size_t offset = 1;
        EXPECT_EQ(DecodeVarint(bytes, offset), value);
        EXPECT_EQ(offset, bytes.size() - 1) << value;
    }
}

TEST(DecodeVarintTest, NoByteLeftThrowsTheEndOfDataError)
{
    const std::string data = Hex("05 01");
    // Offset 2 is exactly the data size, and 3 and 70000 lie past it; in each case the error is
    // thrown and the caller's offset is left where it was.
    for (size_t offset : {size_t(2), size_t(3), size_t(70000)})
    {
        size_t at = offset;
        EXPECT_EQ(FailureOf([&] { DecodeVarint(data, at); }), Failure::EndsEarly) << offset;
        EXPECT_EQ(at, offset);
    }
    size_t start = 0;
    EXPECT_EQ(FailureOf([&] { DecodeVarint(std::string(), start); }), Failure::EndsEarly);
}

TEST(FormatHexBytesTest, WritesTwoBytesPerWord)
{
    // Bytes are written as upper-case hex, two bytes per word with a blank between words; an odd
    // last byte stands alone as a two-digit word.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"AB", "AB"},
        {"01 02 03", "0102 03"},
        {"00 00 00 6D 00 24", "0000 006D 0024"},
        {"0a ff c3", "0AFF C3"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatHexBytes(Hex(bytes)), text) << bytes;
}

TEST_F(ActionEncodingTest, NoTextsAndNoNameGiveAZeroTableAndNoData)
{
    DeviceSettings settings = EmptySettings();
    // 0x40 is a bit that carries no name here; it shows that encoding clears only the name flag
    // and keeps unrelated bits.
    settings.Flags = SettingsFlag::ConfigurationNameStored | SettingsFlag::Customized | 0x40;

    const DeviceActionBlocks blocks = EncodeDeviceActions(settings, "");

    EXPECT_EQ(blocks.Table, ActionTable{});
    EXPECT_TRUE(blocks.Data.empty());
    EXPECT_EQ(settings.Flags, SettingsFlag::Customized | 0x40);
}

TEST_F(ActionEncodingTest, OneTextGivesItsEntryAndPayload)
{
    struct Case
    {
        const char* text;
        const char* entryBytes;  // the slot's 4 table bytes
        std::string data;
    };
    // Catalogue actions such as "[Volume Up]" need no data: kind 1, page 0x0C and value 0xE9 sit
    // in the table. For "[Infrared|Back|0.5|...]", F4 03 is 500 ms, 04 and 02 are the two signal
    // lengths, and the signal bytes and 04 "Back" follow. A sequence (kind 7) starts with its item
    // count. An unknown name or an unclosed bracket gives an all-zero entry.
    const Case cases[] = {
        {"[Joystick Mode]", "06 02 03 00", ""},
        {"[Mouse Wheel]", "03 01 38 00", ""},
        {"[Volume Up]", "01 0C E9 00", ""},
        {"[Bluetooth 6]", "06 01 06 00", ""},
        {"Hello", "08 00 00 00", Hex("05") + "Hello"},
        {"[Infrared|Back|0.5|0000 006D|0001]", "09 00 00 00", Hex("F4 03 04 02 00 00 00 6D 00 01 04") + "Back"},
        {"[Serial|Back|0.5|0000 006D|0001]", "0A 00 00 00", Hex("F4 03 04 02 00 00 00 6D 00 01 04") + "Back"},
        {"[Keyboard Left Control][Keyboard c and C]", "07 00 00 00", Hex("02 02 07 E0 01 02 07 06")},
        {"ab[Mouse Wheel][Infrared|TV|1|0000 006D]c", "07 00 00 00",
         Hex("04 08 02") + "ab" + Hex("03 01 38 09 E8 07 04 00 00 00 00 6D 02") + "TV" + Hex("08 01") + "c"},
        {"[No Such Action][Joystick Mode", "00 00 00 00", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        DeviceSettings settings = EmptySettings();
        settings.Actions[37] = c.text;

        const DeviceActionBlocks blocks = EncodeDeviceActions(settings, "");

        ActionTable expected{};
        const std::string entry = Hex(c.entryBytes);
        // Slot 37's entry begins at byte 37 × 4 = 148 of the table; every other byte must stay
        // zero.
        std::copy(entry.begin(), entry.end(), expected.begin() + 37 * 4);
        EXPECT_EQ(blocks.Table, expected);
        EXPECT_EQ(blocks.Data, c.data);
    }
}

TEST_F(ActionEncodingTest, PayloadsFollowTheNameInSlotOrderAtLittleEndianOffsets)
{
    DeviceSettings settings = EmptySettings();
    settings.Actions[0] = "[USB]";
    settings.Actions[2] = std::string(300, 'a');
    settings.Actions[150] = "xyz";
    settings.Actions[152] = "xyz";

    const DeviceActionBlocks blocks = EncodeDeviceActions(settings, "Home");

    EXPECT_EQ(GetActionTableEntry(blocks.Table, 0), (ActionTableEntry{6, 1, 101}));
    // The configuration name "Home" is stored first as 04 "Home", so the first text payload starts
    // at offset 5.
    EXPECT_EQ(GetActionTableEntry(blocks.Table, 2), (ActionTableEntry{8, 0, 5}));
    // 5 + 2 + 300 = 307 = 0x133; equal texts are stored twice.
    EXPECT_EQ(Hex("08 00 33 01"), std::string(blocks.Table.begin() + 150 * 4, blocks.Table.begin() + 151 * 4));
    // 307 + 4 = 311: slot 150's "xyz" takes one length byte plus three characters.
    EXPECT_EQ(GetActionTableEntry(blocks.Table, 152), (ActionTableEntry{8, 0, 311}));
    EXPECT_EQ(blocks.Data, Hex("04") + "Home" + Hex("AC 02") + std::string(300, 'a') + Hex("03") + "xyz" + Hex("03") + "xyz");
    EXPECT_TRUE(settings.Flags & SettingsFlag::ConfigurationNameStored);
}

TEST_F(ActionEncodingTest, ActionDataBeyondTheDeviceRoomIsRefusedAndTheRecordKept)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::vector<std::string> texts;  // slots 0, 1, ...
        size_t dataLength;               // 0 when refused
    };
    // A 20-character text costs one length byte plus 20 bytes. 146 of them fill 3066 bytes, and
    // 153 of them would need 3213, more than the 3072 accepted.
    const std::string twentyBytes(20, 'q');  // 21 bytes of payload each
    const Case cases[] = {
        {"3072 bytes", "", {std::string(3070, 'a')}, 3072},
        {"3073 bytes", "", {std::string(3071, 'a')}, 0},
        {"3072 with a name", "Home", {std::string(3065, 'a')}, 3072},
        {"3073 with a name", "Home", {std::string(3066, 'a')}, 0},
        {"146 small texts", "", std::vector<std::string>(146, twentyBytes), 3066},
        {"all 153 small texts", "", std::vector<std::string>(153, twentyBytes), 0},
        {"a name alone", std::string(4000, 'n'), {}, 0},
        {"one huge text", "", {std::string(70000, 'a'), "[Mouse Wheel][Mouse Wheel]"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceSettings settings = EmptySettings();
        for (size_t slot = 0; slot < c.texts.size(); ++slot)
            settings.Actions[slot] = c.texts[slot];
        // A known flag value is set before encoding so that a refusal can be shown to leave the
        // flags as they were.
        settings.Flags = SettingsFlag::PowerBedController;

        if (c.dataLength != 0)
        {
            EXPECT_EQ(EncodeDeviceActions(settings, c.name).Data.size(), c.dataLength);
            continue;
        }
        try
        {
            EncodeDeviceActions(settings, c.name);
            ADD_FAILURE() << "not refused";
        }
        catch (const std::runtime_error& error)
        {
            // Refusal is checked through the message text, and the loop below shows that every
            // text is kept as given.
            EXPECT_STREQ(error.what(), NotEnoughRoom);
        }
        EXPECT_EQ(settings.Flags, SettingsFlag::PowerBedController);
        for (size_t slot = 0; slot < c.texts.size(); ++slot)
            EXPECT_EQ(settings.Actions[slot], c.texts[slot]);
    }
}

TEST_F(ActionEncodingTest, EntriesDecodeThroughTheCatalogueAndUnknownOnesToNothing)
{
    {
        // Decoded targets carry the plain name whatever host is paired.
        std::lock_guard lock(g_DeviceLock);
        // A paired host is set so the cases show that Bluetooth targets still decode to their
        // plain catalogue text.
        g_PairedHosts = {{0, "Phone"}};
    }
    struct Case
    {
        ActionTableEntry entry;
        const char* text;
    };
    // An entry decodes only when its kind, page and value all match a catalogue action. Kind 5
    // with a valid page and usage still gives nothing, as does an unknown usage (0xFF) or an
    // unknown kind (0, 11, 255). The data block holds a text so that a wrong read as kind 8 would
    // show.
    const Case cases[] = {
        {{0, 0, 0}, ""},
        {{5, 7, 0x28}, ""},
        {{2, 7, 0xFF}, ""},
        {{2, 7, 0x28}, "[Keyboard Enter]"},
        {{6, 2, 3}, "[Joystick Mode]"},
        {{1, 0x0C, 0x22A}, "[Favorites]"},
        {{6, 1, 1}, "[Bluetooth 1]"},
        {{6, 1, 6}, "[Bluetooth 6]"},
        {{11, 7, 0x28}, ""},
        {{255, 7, 0x28}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSlot(c.entry, Hex("05") + "Hello"), c.text) << int(c.entry.Kind);
}

TEST_F(ActionEncodingTest, DecodeDeviceActionReadsEachPayloadAndAdvancesPastIt)
{
    struct Case
    {
        const char* what;
        uint32_t kind;
        std::string data;
        size_t offset;
        std::string text;
        size_t offsetAfter;
    };
    // A text whose length byte (9) exceeds the bytes left is cut to what is there, but the offset
    // still moves by the full length, to 10. Times are in milliseconds and are printed with six
    // significant digits, so 1234567 ms gives "1234.57". A kind whose low byte is 7, such as 263,
    // is not read as a sequence. Unknown kinds read nothing and leave the offset unchanged.
    const Case cases[] = {
        {"text", 8, Hex("05") + "Hello", 0, "Hello", 6},
        {"text from the middle", 8, Hex("AA BB CC 02") + "hi", 3, "hi", 6},
        {"text cut short", 8, Hex("09") + "Hel", 0, "Hel", 10},
        {"empty text", 8, Hex("00"), 0, "", 1},
        {"multi-byte text", 8, Hex("02 C3 A9"), 0, "\xC3\xA9", 3},
        {"infrared", 9, Hex("DC 0B 04 00 00 00 00 6D 02") + "TV", 0, "[Infrared|TV|1.5|0000 006D]", 11},
        {"serial with a second signal", 10, Hex("FA 01 02 01 01 02 03 04") + "Lamp", 0, "[Serial|Lamp|0.25|0102|03]", 12},
        {"no name", 9, Hex("00 02 00 00 6D 00"), 0, "[Infrared||0|006D]", 6},
        {"name cut short", 9, Hex("E8 07 02 00 00 6D 05") + "Ab", 0, "[Infrared|Ab|1|006D]", 12},
        {"1234 ms", 9, Hex("D2 09 02 00 00 6D 00"), 0, "[Infrared||1.234|006D]", 7},
        {"1234567 ms", 9, Hex("87 AD 4B 02 00 00 6D 00"), 0, "[Infrared||1234.57|006D]", 8},
        {"largest time", 9, Hex("FF FF FF FF 0F 02 00 00 6D 00"), 0, "[Infrared||4.29497e+06|006D]", 10},
        {"sequence", 7, Hex("03 02 07 28 02 07 FF 01 08 03") + "abc", 0, "[Keyboard Enter]abc", 13},
        {"empty sequence", 7, Hex("00"), 0, "", 1},
        {"nested sequence", 7, Hex("02 07 02 08 01") + "x" + Hex("03 01 38 08 01") + "y", 0, "x[Mouse Wheel]y", 12},
        {"item page wider than a byte", 7, Hex("02 00 87 04 06 02 07 06"), 0, "[Keyboard c and C]", 8},
        {"item kind wider than a byte", 7, Hex("02 87 02 08 01") + "x", 0, "x", 6},
        {"kind 0", 0, Hex("05") + "Hello", 0, "", 0},
        {"kind 5", 5, Hex("05") + "Hello", 0, "", 0},
        {"kind 11", 11, Hex("05") + "Hello", 0, "", 0},
        {"kind 263", 263, Hex("01 08 01") + "x", 0, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        size_t offset = c.offset;
        EXPECT_EQ(DecodeDeviceAction(c.kind, c.data, offset), c.text);
        EXPECT_EQ(offset, c.offsetAfter);
    }
}

TEST_F(ActionEncodingTest, MalformedPayloadsThrowWithoutReadingPastTheData)
{
    struct Case
    {
        const char* what;
        uint32_t kind;
        std::string data;
        size_t offset;
        Failure failure;
    };
    // Numbers and signal bytes must lie inside the data, unlike text, which is only cut short. A
    // signal length of 0xFFFFFFFF or an item count of 0xFFFFFFFF fails at once. A sequence's text
    // item that swallows the remaining bytes leaves the next item with nothing to read, so the
    // failure comes from that next item.
    const Case cases[] = {
        {"no data", 8, "", 0, Failure::EndsEarly},
        {"offset at the end", 8, Hex("05") + "Hello", 6, Failure::EndsEarly},
        {"offset past the end", 8, Hex("05") + "Hello", 40000, Failure::EndsEarly},
        {"second signal past the end", 9, Hex("E8 07 09 00"), 0, Failure::EndsEarly},
        {"name length missing", 9, Hex("E8 07 02 00 00 6D"), 0, Failure::EndsEarly},
        {"signal lengths missing", 10, Hex("80"), 0, Failure::EndsEarly},
        {"huge signal then name", 9, Hex("00 FF FF FF FF 0F 00 01"), 0, Failure::EndsEarly},
        {"fewer items than counted", 7, Hex("05 08 01") + "x", 0, Failure::EndsEarly},
        {"largest item count", 7, Hex("FF FF FF FF 0F 08 01") + "x", 0, Failure::EndsEarly},
        {"item without usage", 7, Hex("01 02 07"), 0, Failure::EndsEarly},
        {"text item past the end", 7, Hex("02 08 07") + "abc" + Hex("08 01"), 0, Failure::EndsEarly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        size_t offset = c.offset;
        EXPECT_EQ(FailureOf([&] { DecodeDeviceAction(c.kind, c.data, offset); }), c.failure);
    }
}

TEST_F(ActionEncodingTest, SequencesNestOnlyAsDeepAsTheLimit)
{
    // depth sequences, each holding the next, the innermost holding the text "x".
    auto nested = [](size_t depth) {
        std::string data;
        for (size_t i = 1; i < depth; ++i)
            data += Hex("01 07");
        return data + Hex("01 08 01") + "x";
    };
    size_t offset = 0;
    // Eight levels decode; nine fail with the depth error. Two hundred thousand levels fail with
    // the same error instead of running out of stack.
    EXPECT_EQ(DecodeDeviceAction(7, nested(8), offset), "x");
    for (size_t depth : {size_t(9), size_t(200000)})
    {
        offset = 0;
        EXPECT_EQ(FailureOf([&] { DecodeDeviceAction(7, nested(depth), offset); }), Failure::TooDeep) << depth;
    }
}

TEST_F(ActionEncodingTest, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    size_t offset = 0;
    // C3 is a lead byte with no continuation byte after it, and FF can never occur in UTF-8; each
    // becomes U+FFFD (EF BF BD) while the valid letters stay.
    EXPECT_EQ(DecodeDeviceAction(8, Hex("04 41 C3 42 FF"), offset), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
    offset = 0;
    EXPECT_EQ(DecodeDeviceAction(9, Hex("00 02 00 00 6D 02 80 41"), offset), "[Infrared|\xEF\xBF\xBD" "A|0|006D]");

    DeviceActionBlocks blocks;
    blocks.Data = Hex("03 41 FE 42");
    DeviceSettings settings = EmptySettings();
    settings.Flags = SettingsFlag::ConfigurationNameStored;
    std::string name;
    DecodeDeviceActions(blocks, settings, name);
    // The stored configuration name goes through the same replacement as payload text.
    EXPECT_EQ(name, "A\xEF\xBF\xBD" "B");
}

TEST_F(ActionEncodingTest, TheStoredConfigurationNameIsReadOnlyWhenFlagged)
{
    struct Case
    {
        const char* what;
        uint8_t flags;
        std::string data;
        const char* name;
    };
    // The name is read only when `ConfigurationNameStored` is set; otherwise the caller's name
    // stays as it was, even when data is present. A length longer than the data cuts the name
    // short, as it does for text.
    const Case cases[] = {
        {"flagged", SettingsFlag::ConfigurationNameStored, Hex("04") + "Home" + Hex("05") + "Hello", "Home"},
        {"not flagged", SettingsFlag::Customized, Hex("05") + "Hello", "Before"},
        {"cut short", SettingsFlag::ConfigurationNameStored, Hex("09") + "Ho", "Ho"},
        {"empty", SettingsFlag::ConfigurationNameStored, Hex("00"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceActionBlocks blocks;
        blocks.Data = c.data;
        DeviceSettings settings = EmptySettings();
        settings.Flags = c.flags;
        std::string name = "Before";
        DecodeDeviceActions(blocks, settings, name);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(settings.Flags, c.flags);
    }
}

TEST_F(ActionEncodingTest, BadDeviceDataFailsTheDecodeAndChangesNothing)
{
    struct Case
    {
        const char* what;
        uint8_t flags;
        ActionTableEntry entry;
        std::string data;
        Failure failure;
    };
    // Slot 0 holds a valid entry, so each case shows that a failure in a later slot stops any slot
    // or the name from being written. The runaway case repeats "01 07" 3000 times with no
    // innermost item, so the depth limit is reached before the data ends.
    const Case cases[] = {
        {"name flagged without data", SettingsFlag::ConfigurationNameStored, {}, "", Failure::EndsEarly},
        {"offset past the data", 0, {8, 0, 200}, Hex("05") + "Hello", Failure::EndsEarly},
        {"offset at the end", 0, {9, 0, 6}, Hex("05") + "Hello", Failure::EndsEarly},
        {"signal past the data", 0, {10, 0, 0}, Hex("00 10 01 00"), Failure::EndsEarly},
        {"runaway nesting", 0, {7, 0, 0}, [] {
             std::string data;
             for (int i = 0; i < 3000; ++i)
                 data += Hex("01 07");
             return data;
         }(),
         Failure::TooDeep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceActionBlocks blocks;
        SetActionTableEntry(blocks.Table, 0, {2, 7, 0x28});
        SetActionTableEntry(blocks.Table, 151, c.entry);
        blocks.Data = c.data;
        DeviceSettings settings;
        settings.Flags = c.flags;
        // The whole record is copied before decoding so that every slot can be compared
        // afterwards.
        const DeviceSettings before = settings;
        std::string name = "Before";

        EXPECT_EQ(FailureOf([&] { DecodeDeviceActions(blocks, settings, name); }), c.failure);
        EXPECT_EQ(name, "Before");
        for (size_t slot = 0; slot < ActionSlotCount; ++slot)
            EXPECT_EQ(settings.Actions[slot], before.Actions[slot]) << slot;
    }
}

TEST_F(ActionEncodingTest, DecodingFollowsEachOffsetWhateverTheOrder)
{
    DeviceActionBlocks blocks;
    blocks.Data = Hex("02") + "ab" + Hex("03") + "cde";
    // Offset 3 points at "03 cde", past the payload at offset 0, so slot order and data order
    // differ. Slots 20 and 30 both use offset 0 and read the same text.
    SetActionTableEntry(blocks.Table, 10, {8, 0x55, 3});  // the page byte of a data entry is not read
    SetActionTableEntry(blocks.Table, 20, {8, 0, 0});
    SetActionTableEntry(blocks.Table, 30, {8, 0, 0});
    DeviceSettings settings = EmptySettings();
    std::string name;

    DecodeDeviceActions(blocks, settings, name);

    EXPECT_EQ(settings.Actions[10], "cde");
    EXPECT_EQ(settings.Actions[20], "ab");
    EXPECT_EQ(settings.Actions[30], "ab");
    EXPECT_EQ(settings.Actions[0], "");
}

TEST_F(ActionEncodingTest, DefaultActionsComeBackFromTheDevice)
{
    DeviceSettings settings;
    const DeviceActionBlocks blocks = EncodeDeviceActions(settings, "");
    // The default record holds at least one sequence action, so encoding must produce data and the
    // round trip covers it.
    ASSERT_FALSE(blocks.Data.empty());  // "Mouse 1 G4" holds a sequence

    DeviceSettings decoded = EmptySettings();
    // The encoder's flags are copied so that the decoder looks for a name only if one was stored;
    // with an empty name none is, and the caller's name stays.
    decoded.Flags = settings.Flags;
    std::string name = "Untouched";
    DecodeDeviceActions(blocks, decoded, name);

    for (size_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_EQ(decoded.Actions[slot], settings.Actions[slot]) << slot;
    EXPECT_EQ(name, "Untouched");
}

TEST_F(ActionEncodingTest, MixedTextsAndTheConfigurationNameComeBackFromTheDevice)
{
    const std::vector<std::string> texts = {
        "[Joystick Mode]",
        "Hello",
        "ab[Mouse Wheel]cd",
        "[Keyboard Left Control][Keyboard c and C]",
        "[Infrared|Back|0.5|0000 006D|0001]",
        "[Serial|Lamp|1.001|0102 0304]",
        "h\xC3\xA9llo w\xC3\xB6rld \xE2\x9C\x93",
        "x[Infrared|TV|2|0000 006D 0022]y[Reset]",
        "[Bluetooth 4]",
        "[Volume Up][Volume Up]",
        "[Infrared|Ch \xC3\xA9|0.001|FFFF 0000 1234]",
        TvBack,
    };
    // Spread over the three chunks of the table, the last slot included.
    const size_t slots[] = {0, 5, 62, 63, 64, 100, 125, 126, 127, 140, 151, 152};
    ASSERT_EQ(texts.size(), std::size(slots));

    for (const std::string configurationName : {"", "Living room \xC3\xA9"})
    {
        SCOPED_TRACE(configurationName);
        DeviceSettings settings = EmptySettings();
        for (size_t i = 0; i < texts.size(); ++i)
            settings.Actions[slots[i]] = texts[i];
        // The name flag starts opposite to what encoding should leave, so the check below proves
        // that encoding sets or clears it from the name.
        settings.Flags = configurationName.empty() ? SettingsFlag::ConfigurationNameStored : 0;

        const DeviceActionBlocks blocks = EncodeDeviceActions(settings, configurationName);
        EXPECT_EQ((settings.Flags & SettingsFlag::ConfigurationNameStored) != 0, !configurationName.empty());

        // A default record starts with default actions in every slot, so the comparison shows that
        // decoding overwrites every slot, including those that encode to nothing.
        DeviceSettings decoded;
        decoded.Flags = settings.Flags;
        std::string name = "Untouched";
        DecodeDeviceActions(blocks, decoded, name);

        for (size_t slot = 0; slot < ActionSlotCount; ++slot)
            EXPECT_EQ(decoded.Actions[slot], settings.Actions[slot]) << slot;
        EXPECT_EQ(name, configurationName.empty() ? "Untouched" : configurationName);
    }
}
