/*
 * Tests how action text becomes device elements: EncodeVarint's length encoding, ParseActionText
 * splitting a string into text runs and bracketed tokens, the payloads of catalogue, Bluetooth and
 * signal tokens, and ParseInfraredAction with RepeatTimeToMilliseconds turning a repeat time into
 * milliseconds. Hex and Describe render each element as "kind:payload in hex", so most tests
 * compare a whole parse against a table of strings. The ActionTextTest fixture clears the paired
 * hosts and rebuilds the action catalogue before each test, then rebuilds it again after, so token
 * lookup does not depend on what an earlier test left behind.
 */
#include "model/ActionText.h"

#include "device/DeviceState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace
{
// Formats each byte as two uppercase hex digits with single blanks between them, so "\xC8\x01"
// becomes "C8 01"; an empty string gives an empty string.
std::string Hex(const std::string& bytes)
{
    std::string text;
    // Iterating as unsigned char keeps bytes from 0x80 upward from being sign-extended into more
    // digits than the two the buffer is sized for.
    for (unsigned char byte : bytes)
    {
        // Two digits and the terminating NUL fit in four characters.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!text.empty())
            text += ' ';
        text += digits;
    }
    return text;
}

// Each element as "kind:payload bytes in hex".
std::vector<std::string> Describe(const std::vector<ActionElement>& elements)
{
    std::vector<std::string> described;
    for (const ActionElement& element : elements)
        described.push_back(std::to_string(int(element.Info.Kind)) + ":" + Hex(element.Data));
    return described;
}

class ActionTextTest : public GlobalStateTest
{
protected:
    // Clears the paired hosts under g_DeviceLock before rebuilding, so the catalogue used by token
    // lookup is built from this empty host list and not from whatever a previous test left.
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        {
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts.clear();
        }
        RebuildActionCatalog();
    }

    // Rebuilds after the base teardown, so the catalogue is built again from the state that
    // teardown leaves.
    void TearDown() override
    {
        GlobalStateTest::TearDown();
        RebuildActionCatalog();
    }
};

// Each byte carries seven bits, lowest first, and every byte but the last has 0x80 set. For 300,
// the low seven bits are 0x2C, which with 0x80 gives AC, and 300 >> 7 = 2 gives 02. A full 32-bit
// value needs five bytes, the last holding only the top four bits (0F).
TEST(EncodeVarintTest, WritesSevenBitGroupsLowFirstInOneToFiveBytes)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00"},
        {1, "01"},
        {0x7F, "7F"},
        {0x80, "80 01"},
        {200, "C8 01"},
        {300, "AC 02"},
        {0x3FFF, "FF 7F"},
        {0x4000, "80 80 01"},
        {0x0FFFFFFF, "FF FF FF 7F"},
        {0x10000000, "80 80 80 80 01"},
        {0xFFFFFFFF, "FF FF FF FF 0F"},
    };
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(Hex(EncodeVarint(value)), bytes) << value;
}

// One input text and its expected elements, each written as kind:payload in the Describe format.
struct ParseCase
{
    const char* Text;
    std::vector<std::string> Elements;
};

// Text between a '[' and the first ']' after it is looked up as a token name exactly, case and
// blanks included. An unknown or empty name drops the whole bracketed part, and an unclosed '['
// drops everything from it to the end. A stray ']' is ordinary text, and a run's payload is its
// byte count as a varint followed by the bytes, so "a]b" gives 03 61 5D 62.
TEST_F(ActionTextTest, ParsesRunsAndTokensInTextOrder)
{
    // In "a[b[Joystick Mode]c" the token opens at the first '[' and closes at the only ']', so its
    // name is "b[Joystick Mode". That name is unknown and only "a" and "c" remain; "ab[Joystick
    // Mode[Mouse Wheel]" loses its token the same way.
    const ParseCase cases[] = {
        {"", {}},
        {"[", {}},
        {"[]", {}},
        {"a]b", {"8:03 61 5D 62"}},
        {"abcde", {"8:05 61 62 63 64 65"}},
        {"\xC3\xA9", {"8:02 C3 A9"}},  // bytes, not characters
        {"\xFF", {"8:01 FF"}},          // runs travel unchanged, valid UTF-8 or not
        {"[Joystick Mode]", {"6:02 03"}},
        {"[Mouse Wheel]", {"3:01 38"}},
        {"[Volume Up]", {"1:0C E9 01"}},
        {"[Send]", {"1:0C 8C 05"}},
        {"[TV]", {"6:01 97 01"}},
        {"[Keypad - ]", {"2:07 56"}},
        {"[Keypad -]", {}},
        {"[joystick mode]", {}},
        {"ab[Joystick Mode]c", {"8:02 61 62", "6:02 03", "8:01 63"}},
        {"[Keyboard Left Control][Keyboard c and C]", {"2:07 E0 01", "2:07 06"}},
        {"ab[Joystick Mode", {"8:02 61 62"}},
        {"ab[", {"8:02 61 62"}},
        {"ab[Joystick Mode[Mouse Wheel]", {"8:02 61 62"}},
        {"a[b[Joystick Mode]c", {"8:01 61", "8:01 63"}},
        {"x[Unknown]y", {"8:01 78", "8:01 79"}},
        {"x[]y", {"8:01 78", "8:01 79"}},
        {"[Reset]]", {"6:03 09", "8:01 5D"}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Describe(ParseActionText(c.Text)), c.Elements) << '"' << c.Text << '"';
}

// A text run and a signal element keep default ActionInfo fields apart from Kind, with a null
// Name; only a catalogue token copies its row's page, usage and name.
TEST_F(ActionTextTest, CatalogueElementsCopyTheirRowAndOtherElementsOnlyTheirKind)
{
    const auto elements = ParseActionText("go[Joystick Mode][Infrared|Back|0|0001]");
    ASSERT_EQ(elements.size(), 3u);

    const ActionInfo& text = elements[0].Info;
    EXPECT_EQ(text.Kind, ActionKind::Text);
    EXPECT_EQ(text.UsagePage, 0);
    EXPECT_EQ(text.Usage, 0);
    EXPECT_EQ(text.Name, nullptr);
    EXPECT_EQ(text.Platforms, 0u);

    const ActionInfo& mode = elements[1].Info;
    EXPECT_EQ(mode.Kind, ActionKind::Device);
    EXPECT_EQ(mode.UsagePage, uint8_t(DeviceActionPage::Mode));
    EXPECT_EQ(mode.Usage, uint8_t(DeviceMode::Joystick));
    EXPECT_STREQ(mode.Name, "Joystick Mode");

    const ActionInfo& signal = elements[2].Info;
    EXPECT_EQ(signal.Kind, ActionKind::Infrared);
    EXPECT_EQ(signal.UsagePage, 0);
    EXPECT_EQ(signal.Usage, 0);
    EXPECT_EQ(signal.Name, nullptr);
}

// 200 is more than the 127 one varint byte holds. Its low seven bits 0x48 with the continuation
// bit give C8, and 200 >> 7 = 1 gives 01.
TEST_F(ActionTextTest, LongRunsCarryATwoByteLength)
{
    const std::string run(200, 'x');
    const auto elements = ParseActionText(run);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].Data, "\xC8\x01" + run);
}

// Texts decoded from a device configured while more hosts were paired must survive being written back.
TEST_F(ActionTextTest, BluetoothTargetsOutsideTheOfferedRowsStillParse)
{
    // The guard ensures "Bluetooth 5" is not a catalogue row after SetUp, so the element below
    // cannot come from a lookup by that name.
    ASSERT_FALSE(g_ActionsByName.contains("Bluetooth 5"));
    // Only the first token yields an element; "[Bluetooth 9]" gives none.
    const auto elements = ParseActionText("[Bluetooth 5][Bluetooth 9]");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].Info.Kind, ActionKind::Device);
    EXPECT_EQ(elements[0].Info.UsagePage, uint8_t(DeviceActionPage::Target));
    EXPECT_EQ(elements[0].Info.Usage, 5);
    EXPECT_EQ(Hex(elements[0].Data), "01 05");
}

// A signal payload is the repeat time in milliseconds, the two signal lengths in bytes, each
// signal's 16-bit words high byte first, then the name's byte length and bytes, with every count
// written as a varint. In the first case 0.5 s is 500 ms, encoded F4 03, and the words 0000 006D
// take four bytes. A missing or unreadable time gives 0, and a missing second signal gives a zero
// length.
TEST_F(ActionTextTest, SignalTokensGiveTheirPayloadFieldByField)
{
    const ParseCase cases[] = {
        // repeat ms, signal 1 length, signal 2 length, signal 1, signal 2, name length, name
        {"[Infrared|Back|0.5|0000 006D|0001]", {"9:F4 03 04 02 00 00 00 6D 00 01 04 42 61 63 6B"}},
        {"[Serial|Back|0.5|0000 006D|0001]", {"10:F4 03 04 02 00 00 00 6D 00 01 04 42 61 63 6B"}},
        {"[Infrared|Back|0.5|0000 006D QZ 0001|0001]", {"9:F4 03 04 02 00 00 00 6D 00 01 04 42 61 63 6B"}},
        {"[Infrared|Back||0000 006D]", {"9:00 04 00 00 00 00 6D 04 42 61 63 6B"}},
        {"[Infrared|Back|soon|0000 006D]", {"9:00 04 00 00 00 00 6D 04 42 61 63 6B"}},
        {"[InfraredTV|Up|1|0001]", {"9:E8 07 02 00 00 01 02 55 70"}},
        {"[Infrared||0|0001]", {"9:00 02 00 00 01 00"}},
        {"[Infrared|a|0|0001|0002|0003]", {"9:00 02 02 00 01 00 02 01 61"}},
        {"[Infrared|n|0|0x1F 0XaB ffff]", {"9:00 06 00 00 1F 00 AB FF FF 01 6E"}},
        {"[Infrared|n|0|\t0001\n0002 ]", {"9:00 04 00 00 01 00 02 01 6E"}},
        {"[Infrared|n|0|00000000000000000001]", {"9:00 02 00 00 01 01 6E"}},
        // Reading stops at the first item that is no 16-bit hexadecimal word.
        {"[Infrared|n|0|0001 10000 0002]", {"9:00 02 00 00 01 01 6E"}},
        {"[Infrared|n|0|0001 FFFFFFFFFFFFFFFFFFFFFFFF 0002]", {"9:00 02 00 00 01 01 6E"}},
        {"[Infrared|n|0|0001-0002]", {"9:00 02 00 00 01 01 6E"}},
        // A "0x" that no digit follows is no word: formatted extraction fails on it.
        {"[Infrared|n|0|0x]", {}},
        {"[Infrared|n|0|0001 0X 0002|0003]", {"9:00 02 02 00 01 00 03 01 6E"}},
        {"[Infrared|n|0|0001 0xg]", {"9:00 02 00 00 01 01 6E"}},
        {"[Infrared|n|0|-1]", {}},
        {"[Infrared|n|0|+1F]", {}},
        {"[Infrared|n|0|x1F]", {}},
        {"[Infrared|n|0|\xEF\xBC\x91]", {}},  // a full-width digit is no hexadecimal digit
        // A name is carried as UTF-8; malformed bytes become U+FFFD.
        {"[Infrared|\xC3\xA9|0|0001]", {"9:00 02 00 00 01 02 C3 A9"}},
        {"[Infrared|\xFF|0|0001]", {"9:00 02 00 00 01 03 EF BF BD"}},
        // No first signal, no element.
        {"[Infrared]", {}},
        {"[Infrared|Back|0.5||0001]", {}},
        {"[Infrared|Back|0.5|zz|0001]", {}},
        {"[infrared|Back|0.5|0001]", {}},
        {"[Infra|Back|0.5|0001]", {}},
        {"a[Infrared|Back|0.5|]b", {"8:01 61", "8:01 62"}},
    };
    // Fields after the second signal are ignored ("0003" in one case), and a signal ends at its
    // first item that is not a 16-bit hexadecimal word. A first signal with no readable word, such
    // as "0x", "-1" or "zz", gives no element at all.
    for (const ParseCase& c : cases)
        EXPECT_EQ(Describe(ParseActionText(c.Text)), c.Elements) << '"' << c.Text << '"';
}

// Fields after the kind word are split on '|' into name, seconds, first signal and second signal;
// absent fields stay empty or zero.
TEST(ParseInfraredActionTest, SplitsTheBodyIntoNameSecondsAndSignals)
{
    const InfraredAction action = ParseInfraredAction("Infrared|Power TV|1.25|0000 006D 0022|0001 0002");
    EXPECT_EQ(action.Name, "Power TV");
    EXPECT_DOUBLE_EQ(action.Seconds, 1.25);
    // Each hex word becomes two bytes, high byte first.
    EXPECT_EQ(Hex(action.Signal1), "00 00 00 6D 00 22");
    EXPECT_EQ(Hex(action.Signal2), "00 01 00 02");

    const InfraredAction bare = ParseInfraredAction("Infrared");
    EXPECT_EQ(bare.Name, "");
    EXPECT_EQ(bare.Seconds, 0);
    EXPECT_TRUE(bare.Signal1.empty());
    EXPECT_TRUE(bare.Signal2.empty());
}

// Seconds come from formatted extraction in the "C" locale; the milliseconds are rounded and kept in range.
TEST(ParseInfraredActionTest, RepeatTimesOfAnyTextGiveADefinedMillisecondCount)
{
    constexpr uint32_t Largest = std::numeric_limits<uint32_t>::max();
    // Extraction reads the longest numeric prefix, so "0.5 seconds" gives 0.5 and "1,5" stops at
    // the comma, giving 1 s. Texts such as soon, nan, inf and 1e give 0, as do negatives. Times of
    // 4294967.295 s and more clamp to the largest uint32_t. 1.001 s is 1000.999... ms as a double
    // and rounds to 1001 instead of truncating to 1000.
    const std::pair<const char*, uint32_t> cases[] = {
        {"0.5", 500},
        {" 0.5", 500},
        {"+0.5", 500},
        {".5", 500},
        {"5e-1", 500},
        {"0.5 seconds", 500},
        {"1.001", 1001},  // 1000.9999... milliseconds
        {"1234.57", 1234570},
        {"1,5", 1000},  // the decimal point is "." whatever the user's locale
        {"", 0},
        {"soon", 0},
        {"1e", 0},
        {"nan", 0},
        {"inf", 0},
        {"0x10", 0},
        {"-0.5", 0},
        {"-1e400", 0},
        {"1e-400", 0},
        {"4294967.294", 4294967294u},
        {"4294967.295", Largest},
        {"5000000", Largest},
        {"1e300", Largest},
        {"1e400", Largest},
    };
    for (const auto& [seconds, milliseconds] : cases)
    {
        // The time is placed inside a full signal body, so it goes through the same field
        // splitting as a stored text.
        const InfraredAction action = ParseInfraredAction(std::string("Infrared|n|") + seconds + "|0001");
        EXPECT_EQ(RepeatTimeToMilliseconds(action.Seconds), milliseconds) << '"' << seconds << '"';
    }
}

// Direct calls cover values that reading text cannot produce. Positive overflow and infinity clamp
// to the largest count, while NaN and anything negative give 0; -0.0004 s is -0.4 ms and also
// gives 0.
TEST(ParseInfraredActionTest, TimesBeyondAnyRangeAreClampedAndNeverUndefined)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    constexpr uint32_t Largest = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(RepeatTimeToMilliseconds(Infinity), Largest);
    EXPECT_EQ(RepeatTimeToMilliseconds(-Infinity), 0u);
    EXPECT_EQ(RepeatTimeToMilliseconds(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(RepeatTimeToMilliseconds(std::numeric_limits<double>::max()), Largest);
    EXPECT_EQ(RepeatTimeToMilliseconds(-std::numeric_limits<double>::max()), 0u);
    EXPECT_EQ(RepeatTimeToMilliseconds(-0.0004), 0u);
}

// 1e400 is beyond the range of a double, yet it still yields the largest count, whose varint takes
// the full five bytes FF FF FF FF 0F.
TEST_F(ActionTextTest, AnOverlongRepeatTimeEncodesTheLargestValue)
{
    const auto elements = ParseActionText("[Infrared|n|1e400|0001]");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(Hex(elements[0].Data), "FF FF FF FF 0F 02 00 00 01 01 6E");
}

// The device reader writes a stored time back as seconds with "%g"; reading that text must give the time again.
TEST(ParseInfraredActionTest, RepeatTimesWrittenAsSecondsReadBackUnchanged)
{
    // std::to_chars in general format with precision 6 writes the seconds as printf "%g" would,
    // whatever the locale.
    auto roundTrip = [](uint32_t milliseconds) {
        char seconds[32];
        const auto written = std::to_chars(seconds, seconds + sizeof seconds, milliseconds * 0.001, std::chars_format::general, 6);
        const std::string body = "Infrared|n|" + std::string(seconds, written.ptr) + "|0001";
        return RepeatTimeToMilliseconds(ParseInfraredAction(body).Seconds);
    };
    // Every millisecond up to 5 s is checked, then a stride of 997 samples up to 999999 ms. As
    // 999.999 s, that is the most that six significant digits hold exactly.
    for (uint32_t ms = 0; ms <= 5000; ++ms)
        ASSERT_EQ(roundTrip(ms), ms);
    for (uint32_t ms = 5000; ms <= 999999; ms += 997)
        ASSERT_EQ(roundTrip(ms), ms);
}

// A numpunct facet whose decimal point is a comma, as a user locale that writes "0,5" would have.
struct CommaDecimalPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST_F(ActionTextTest, TheGlobalLocaleDoesNotChangeHowSecondsRead)
{
    // The locale takes ownership of the facet created with new. The previous global locale is
    // restored before any assertion, so a failing ASSERT cannot return with the comma locale still
    // installed for later tests.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    const auto elements = ParseActionText("[Infrared|n|0.5|0001]");
    std::locale::global(previous);
    ASSERT_EQ(elements.size(), 1u);
    // F4 03 is 500 ms, which shows the seconds were read with '.' as the decimal point despite the
    // global locale.
    EXPECT_EQ(Hex(elements[0].Data), "F4 03 02 00 00 01 01 6E");
}
}
