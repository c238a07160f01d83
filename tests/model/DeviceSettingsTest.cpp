/*
 * Checks DeviceSettings, a record made of a fixed byte block plus one action text per slot. The
 * tests cover the default block chosen by device type, the named fields as views onto block
 * offsets, copy and move, resetting by group, range validation, and the text form of the
 * gestures-per-mode byte. A record built without a type takes the defaults of g_DeviceType, so the
 * tests set that global before constructing one. Tests that pass a type set the global to the
 * other type, which shows that the argument decides. Blocks are compared as HexBytes text so that
 * a failure shows the bytes that differ.
 */
#include "model/DeviceSettings.h"

#include "device/DeviceState.h"
#include "tests/support/TestSupport.h"

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The default blocks worked out by hand from the field table, byte for byte.
const char* const DefaultBlockOfOtherTypes =
    "00 00 00 00 BC 02 32 00 E8 03 00 00 E8 03 F4 01 1E 00 0E 46 84 14 1E 05 14 1E 18 14 00 00 64 08 07 08 09 "
    "14 65 00 B8 0B 64 01 00 02 00 00 00 00 00 00";
// Only DeviceType::PV4 has a block of its own; every other type in AllTypes, None included, is
// expected to get DefaultBlockOfOtherTypes.
const char* const DefaultBlockOfPV4 =
    "00 00 00 00 BC 02 32 00 E8 03 00 00 E8 03 C8 00 0A 00 0F 46 84 19 2D 07 19 2D 4B 14 00 00 64 07 07 08 09 "
    "14 65 00 B8 0B 64 01 00 02 00 00 00 00 00 00";

// The device types the default test walks through, so None, PV3, ZTC and YV4 are each shown to
// share one block while PV4 gets the other.
const DeviceType AllTypes[] = {DeviceType::None, DeviceType::PV3, DeviceType::ZTC, DeviceType::PV4, DeviceType::YV4};

// Block offsets of each group's fields (Flags at 42 is handled apart: Stick owns only its bit 0x04).
const std::set<std::size_t> GroupOffsets[] = {
    {16},                                                                      // General: Brightness
    {12, 13, 14, 15, 18, 19, 35, 36, 37, 38, 39, 40, 41, 45},                  // Stick
    {4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24, 25, 26, 27},                    // SipAndPuff
    {29, 31, 33, 43},                                                          // Mouse1
    {30, 32, 34, 44},                                                          // Mouse2
    {17, 20},                                                                  // Actions (and every action string)
};
// Index i of this array names the SettingsGroup bit whose reset must touch GroupOffsets[i]. The
// reset test unites the offset sets of every bit present in a mask.
const int GroupBits[] = {SettingsGroup::General, SettingsGroup::Stick, SettingsGroup::SipAndPuff,
                         SettingsGroup::Mouse1, SettingsGroup::Mouse2, SettingsGroup::Actions};

// Writes the low width bytes of value into the block, least significant first. For example, 60001
// (0xEA61) at offset 4 with width 2 puts 0x61 at offset 4 and 0xEA at offset 5. No bounds check is
// made, so offset + width must stay inside the block.
void PutLittleEndian(DeviceSettings& settings, std::size_t offset, std::size_t width, uint32_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        settings.Block()[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every byte of the block differs from its default and every slot holds a text of its own.
DeviceSettings Scrambled()
{
    DeviceSettings settings;
    // Complementing a byte always changes it, whatever the default was, so any byte that a reset
    // or load puts back shows up as a difference.
    for (uint8_t& byte : settings.Block())
        byte = static_cast<uint8_t>(~byte);
    // A distinct text per slot lets a test see an action that was copied into the wrong slot, not
    // just one that was lost.
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
        settings.Actions[slot] = "custom " + std::to_string(slot);
    return settings;
}

}  // namespace

// An empty fixture; only the GlobalStateTest base is used, because these tests write the global
// g_DeviceType.
class DeviceSettingsTest : public GlobalStateTest
{
};

TEST_F(DeviceSettingsTest, NewRecordHoldsTheDefaultBlockOfItsDeviceType)
{
    for (DeviceType type : AllTypes)
    {
        const std::string expected = type == DeviceType::PV4 ? DefaultBlockOfPV4 : DefaultBlockOfOtherTypes;
        g_DeviceType = type;
        // With no type argument, the record reads g_DeviceType, which was set just above to the
        // type under test.
        EXPECT_EQ(HexBytes(DeviceSettings().Block()), expected) << "device type " << static_cast<int>(type);
        // The type given wins over the connected one.
        g_DeviceType = type == DeviceType::PV4 ? DeviceType::None : DeviceType::PV4;
        EXPECT_EQ(HexBytes(DeviceSettings(type).Block()), expected) << "device type " << static_cast<int>(type);
    }
    // g_SettingsDefaults holds the same two blocks: index 0 for the other types and index 1 for
    // PV4.
    EXPECT_EQ(HexBytes(g_SettingsDefaults[0]), DefaultBlockOfOtherTypes);
    EXPECT_EQ(HexBytes(g_SettingsDefaults[1]), DefaultBlockOfPV4);
}

TEST_F(DeviceSettingsTest, FieldsReadTheirBytesOfTheBlock)
{
    // PV4 is chosen so that each field below reads its value from DefaultBlockOfPV4. Each
    // assertion checks that the field reads the right offset with the right width.
    g_DeviceType = DeviceType::PV4;
    const DeviceSettings settings;
    EXPECT_EQ(settings.Brightness, 10);
    EXPECT_EQ(settings.RecenterTime, 200);
    EXPECT_EQ(settings.ResetZone, 15);
    EXPECT_EQ(settings.PuffLowPressure, 25);
    EXPECT_EQ(settings.PuffHighPressure, 45);
    EXPECT_EQ(settings.ModeSelectDeadband, 7);
    EXPECT_EQ(settings.SipLowPressure, 25);
    EXPECT_EQ(settings.SipHighPressure, 45);
    EXPECT_EQ(settings.CrossRate, 75);
    EXPECT_EQ(settings.PointerSpeed[0], 7);
    // 700 and 3000 do not fit in one byte, so these two assertions fail if a two-byte field is
    // read as a single byte.
    EXPECT_EQ(settings.IncompleteTime, 700);
    EXPECT_EQ(settings.EdgeActivationTime, 3000);
    EXPECT_EQ(settings.AbsoluteMovementThreshold[1], 100);
    EXPECT_EQ(settings.PointerAcceleration[1], 9);
    EXPECT_EQ(settings.DefaultTarget, 101);
    EXPECT_EQ(settings.DefaultMode, 1);
    EXPECT_EQ(settings.PointerDeadband[0], 2);
    // 0x84 is the gestures-per-mode value 4 with the high R bit set, which
    // FormatSipAndPuffGestures shows as 4R.
    EXPECT_EQ(settings.SipAndPuffGestures, 0x84);
}

TEST_F(DeviceSettingsTest, NewRecordHoldsTheDefaultActionOfEveryGesture)
{
    const DeviceSettings settings;
    EXPECT_EQ(settings.Actions[149], "[USB]");
    EXPECT_EQ(settings.Actions[151], "[Reset]");
    EXPECT_EQ(settings.Actions[41], "[Joystick Button 12]");
    // Counts the slots whose default text is not empty.
    std::size_t withText = 0;
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
    {
        // A slot with no gesture row must default to the empty text; a slot with a row gets that
        // row's DefaultActions.
        const GestureInfo* gesture = FindGestureBySlot(static_cast<uint32_t>(slot));
        EXPECT_EQ(settings.Actions[slot], gesture ? gesture->DefaultActions : "") << "slot " << slot;
        withText += settings.Actions[slot].empty() ? 0 : 1;
    }
    // 20 = the four edges + Mouse 1 G1..G4 + Joystick G1..G12, the rows that GesturesTest expects
    // to have default actions.
    EXPECT_EQ(withText, 20u);
}

TEST_F(DeviceSettingsTest, MoveAssignmentTakesEverythingAndEmptiesTheSource)
{
    // The source is built under PV4 and the target under None, so even before scrambling their
    // blocks start from different defaults.
    g_DeviceType = DeviceType::PV4;
    DeviceSettings source = Scrambled();
    const DeviceSettings original = source;
    g_DeviceType = DeviceType::None;
    DeviceSettings target;

    target = std::move(source);

    EXPECT_EQ(HexBytes(target.Block()), HexBytes(original.Block()));
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
    {
        EXPECT_EQ(target.Actions[slot], original.Actions[slot]) << "slot " << slot;
        // The moved-from record must be left with empty action texts. Its block is not checked.
        EXPECT_TRUE(source.Actions[slot].empty()) << "slot " << slot;
    }
}

TEST_F(DeviceSettingsTest, MoveAssignmentToItselfKeepsTheRecord)
{
    DeviceSettings settings = Scrambled();
    const DeviceSettings original = settings;
    // The alias makes the move below a self-move: the record must come out unchanged, not emptied
    // by the move.
    DeviceSettings& alias = settings;

    settings = std::move(alias);

    EXPECT_EQ(HexBytes(settings.Block()), HexBytes(original.Block()));
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_EQ(settings.Actions[slot], original.Actions[slot]) << "slot " << slot;
}

TEST_F(DeviceSettingsTest, CopyIsIndependentOfItsOriginal)
{
    DeviceSettings original = Scrambled();
    DeviceSettings copy = original;
    // Changes both a block field and an action text of the copy, so that a shared block or shared
    // strings would reach the original.
    copy.Brightness = 1;
    copy.Actions[70] = "changed";
    EXPECT_NE(original.Brightness, 1);
    EXPECT_EQ(original.Actions[70], "custom 70");

    // Copy assignment onto an existing record is checked apart from copy construction.
    DeviceSettings assigned;
    assigned = original;
    EXPECT_EQ(HexBytes(assigned.Block()), HexBytes(original.Block()));
    EXPECT_EQ(assigned.Actions[70], "custom 70");
}

TEST_F(DeviceSettingsTest, ResetChangesExactlyTheFieldsOfTheChosenGroups)
{
    // Single groups, a combination of two groups, All, and 0 (which must change nothing).
    const int masks[] = {SettingsGroup::General, SettingsGroup::Stick, SettingsGroup::SipAndPuff, SettingsGroup::Mouse1,
                         SettingsGroup::Mouse2, SettingsGroup::Actions, SettingsGroup::Mouse1 | SettingsGroup::Actions,
                         SettingsGroup::All, 0};
    // None and PV4 are enough because they cover the two distinct default blocks.
    for (DeviceType type : {DeviceType::None, DeviceType::PV4})
    {
        // The type given decides, not the connected one.
        g_DeviceType = type == DeviceType::PV4 ? DeviceType::None : DeviceType::PV4;
        const DeviceSettings defaults(type);
        for (int mask : masks)
        {
            DeviceSettings settings = Scrambled();
            // The scrambled copy keeps the value that every field and slot outside the chosen
            // groups must still have after the reset.
            const DeviceSettings before = settings;
            settings.ResetToDefaults(mask, type);

            // Unites the offsets of each group whose bit is in mask. For example, Mouse1 | Actions
            // gives {17, 20, 29, 31, 33, 43}.
            std::set<std::size_t> reset;
            for (std::size_t group = 0; group < std::size(GroupBits); ++group)
                if (mask & GroupBits[group])
                    reset.insert(GroupOffsets[group].begin(), GroupOffsets[group].end());

            // Starts from the scrambled block and overwrites only the offsets to be reset with the
            // defaults of the given type.
            std::vector<uint8_t> expected(before.Block().begin(), before.Block().end());
            for (std::size_t offset : reset)
                expected[offset] = defaults.Block()[offset];
            // Offset 42 is Flags. A Stick reset takes only the SleepModeEnabled bit from the
            // defaults and keeps the scrambled value of every other bit.
            if (mask & SettingsGroup::Stick)
                expected[42] = static_cast<uint8_t>((before.Flags & ~SettingsFlag::SleepModeEnabled) |
                                                    (defaults.Flags & SettingsFlag::SleepModeEnabled));
            EXPECT_EQ(HexBytes(settings.Block()), HexBytes(expected)) << "type " << static_cast<int>(type) << " mask " << mask;

            // Action texts return to the defaults of the type only when the Actions bit is set;
            // otherwise every slot keeps its custom text.
            const bool actionsReset = mask & SettingsGroup::Actions;
            for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
                EXPECT_EQ(settings.Actions[slot], actionsReset ? defaults.Actions[slot] : before.Actions[slot])
                    << "mask " << mask << " slot " << slot;
        }
    }
}

TEST_F(DeviceSettingsTest, StickResetClearsSleepModeAndKeepsTheOtherFlags)
{
    DeviceSettings settings;
    // 0x81 adds bits that have no named flag, so the test also shows that bits it does not name
    // survive.
    settings.Flags = SettingsFlag::SleepModeEnabled | SettingsFlag::Customized | SettingsFlag::PowerBedController | 0x81;
    settings.ResetToDefaults(SettingsGroup::Stick);
    // Only SleepModeEnabled is cleared, which means its default bit is off.
    EXPECT_EQ(settings.Flags, SettingsFlag::Customized | SettingsFlag::PowerBedController | 0x81);

    // A General reset touches no flag bit at all.
    settings.ResetToDefaults(SettingsGroup::General);
    EXPECT_EQ(settings.Flags, SettingsFlag::Customized | SettingsFlag::PowerBedController | 0x81);
}

TEST_F(DeviceSettingsTest, ValidateRepairsOnlyWhatFailsItsRangeRule)
{
    struct Case
    {
        std::size_t offset;
        std::size_t width;
        uint32_t value;
        bool kept;  // otherwise the type's default, or 2 for SipAndPuffGestures
    };
    std::vector<Case> cases;
    // Two-byte fields accept 0..60000. From 60001 upward the value is replaced by the default of
    // the type.
    for (std::size_t offset : {4, 6, 8, 10, 12, 14, 38})
    {
        cases.push_back({offset, 2, 0, true});
        cases.push_back({offset, 2, 60000, true});
        cases.push_back({offset, 2, 60001, false});
        cases.push_back({offset, 2, 65535, false});
    }
    // One-byte fields accept 0..100. 101 and 255 fall back to the default.
    for (std::size_t offset : {16, 17, 18, 19, 21, 22, 23, 24, 25, 27, 28, 29, 30, 35, 37, 40, 43, 44, 45})
    {
        cases.push_back({offset, 1, 100, true});
        cases.push_back({offset, 1, 101, false});
        cases.push_back({offset, 1, 255, false});
    }
    for (std::size_t offset : {31, 32})  // pointer speed 1..10
    {
        cases.push_back({offset, 1, 0, false});
        cases.push_back({offset, 1, 1, true});
        cases.push_back({offset, 1, 10, true});
        cases.push_back({offset, 1, 11, false});
    }
    for (std::size_t offset : {33, 34})  // pointer acceleration 0..9
    {
        cases.push_back({offset, 1, 0, true});
        cases.push_back({offset, 1, 9, true});
        cases.push_back({offset, 1, 10, false});
    }
    // Every listed gestures-per-mode choice passes. Any other value, including 0 and 0x88, becomes
    // 2 and not the default of the type.
    for (uint8_t choice : g_SipAndPuffGestureChoices)
        cases.push_back({20, 1, choice, true});
    for (uint32_t value : {0u, 1u, 3u, 0x80u, 0x88u, 0x8Cu, 0xFFu})
        cases.push_back({20, 1, value, false});
    // No range rule: action data length, cross rate, default target and mode, flags, configuration code.
    cases.push_back({0, 4, 0xFFFFFFFF, true});
    // Offsets 26, 36, 41 and 42 keep even 255.
    for (std::size_t offset : {26, 36, 41, 42})
        cases.push_back({offset, 1, 255, true});
    // Offsets 46..49 hold the configuration code, which is never checked.
    cases.push_back({46, 4, 0x5A5A5A5A, true});

    for (DeviceType type : {DeviceType::None, DeviceType::PV4})
    {
        // The global is set to the other type, so validation must use the type passed in, not the
        // connected one.
        g_DeviceType = type == DeviceType::PV4 ? DeviceType::None : DeviceType::PV4;
        const DeviceSettings defaults(type);
        for (const Case& c : cases)
        {
            // A record built for the type starts valid, so only the byte or bytes poked in can
            // fail a rule.
            DeviceSettings settings(type);
            PutLittleEndian(settings, c.offset, c.width, c.value);
            std::vector<uint8_t> expected(settings.Block().begin(), settings.Block().end());
            // A failing value is replaced across its whole width. Offset 20 becomes 2; every other
            // offset takes the default of the type.
            if (!c.kept)
            {
                for (std::size_t i = 0; i < c.width; ++i)
                    expected[c.offset + i] = c.offset == 20 ? 2 : defaults.Block()[c.offset + i];
            }
            settings.Validate(type);
            EXPECT_EQ(HexBytes(settings.Block()), HexBytes(expected))
                << "type " << static_cast<int>(type) << " offset " << c.offset << " value " << c.value;
        }
    }
}

TEST_F(DeviceSettingsTest, ValidateLeavesTheActionTexts)
{
    DeviceSettings settings = Scrambled();
    const DeviceSettings before = settings;
    // Validate with no type argument; the scrambled block may be repaired, but the action texts
    // must come through unchanged.
    settings.Validate();
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_EQ(settings.Actions[slot], before.Actions[slot]);
}

TEST(SipAndPuffGesturesTextTest, Format)
{
    // The low seven bits are printed in decimal and the 0x80 bit appends R. So 0x80 gives 0R and
    // 0xFF gives 127R.
    const std::pair<uint8_t, const char*> cases[] = {
        {2, "2"}, {0x82, "2R"}, {4, "4"}, {0x84, "4R"}, {8, "8"}, {12, "12"}, {0x8C, "12R"}, {0x80, "0R"}, {0, "0"}, {0xFF, "127R"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatSipAndPuffGestures(value), text) << int(value);
}

TEST(SipAndPuffGesturesTextTest, ParseReadsTheNumberBetweenTheRs)
{
    // Leading R characters and whitespace are skipped, then an optional sign and the leading
    // digits are read, and the rest is ignored. With no digits the result is 0. Values outside int
    // are clamped to INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] = {
        {"4R", 4},           {"R4", 4},           {"RR12RR", 12},       {"", 0},
        {"R", 0},            {"abc", 0},          {" \t8", 8},          {"+7", 7},
        {"-2R", -2},         {"12x3", 12},        {"4r", 4},            {"007", 7},
        {"2147483647", INT_MAX},  {"99999999999", INT_MAX},  {"-2147483648", INT_MIN},  {"-99999999999", INT_MIN},
        // Beyond any integer type (2^64 and 2^64 + 1): the value saturates instead of wrapping around.
        {"18446744073709551616", INT_MAX},  {"-18446744073709551617R", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseSipAndPuffGestures(text), value) << '"' << text << '"';
}

TEST(SipAndPuffGesturesTextTest, TextToFieldValue)
{
    // The parsed int keeps its low byte: 132 gives 0x84, -2R gives 0xFE, and the clamped INT_MAX
    // gives 0xFF. An uppercase R after the number sets 0x80. A leading R keeps the bit clear even
    // when R also follows, as in R4R, and a lowercase r never sets it.
    const std::pair<const char*, uint8_t> cases[] = {
        {"4R", 0x84},  {"R4", 4},     {"12", 12},   {"", 0},          {"132", 0x84},  {"4RR", 0x84},
        {" 4R", 0x84}, {"4r", 4},     {"R4R", 4},   {"-2R", 0xFE},    {"2R", 0x82},   {"99999999999", 0xFF},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(SipAndPuffGesturesFromText(text), value) << '"' << text << '"';

    // Formatting and then parsing each valid choice must give back the same byte.
    for (uint8_t choice : g_SipAndPuffGestureChoices)
        EXPECT_EQ(SipAndPuffGesturesFromText(FormatSipAndPuffGestures(choice)), choice);
}
