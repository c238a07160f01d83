// The infrared token body the remote-control action is composed into, read back by the action text language.
#include "model/InfraredToken.h"

#include "model/ActionText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Name becomes the suffix of the parameterised test, Seconds is the interval to format and Text is
// the exact string expected.
struct IntervalCase
{
    const char* Name;
    double Seconds;
    const char* Text;
};

class RepeatIntervalTest : public ::testing::TestWithParam<IntervalCase>
{
};

TEST_P(RepeatIntervalTest, IsWrittenSoThatTheActionLanguageReadsTheSameNumber)
{
    const IntervalCase& c = GetParam();
    const std::string text = FormatRepeatInterval(c.Seconds);
    EXPECT_EQ(text, c.Text);
    // The interval is the third field of an Infrared body, so reading it back shows that the
    // formatted text gives the same double.
    const double read = ParseInfraredAction("Infrared|n|" + text + "|0001").Seconds;
    // EXPECT_EQ alone treats -0.0 as equal to 0.0. Adding 0.0 turns the NegativeZero expectation
    // into +0.0, and the signbit check then requires a positive zero from "0".
    EXPECT_EQ(read, c.Seconds + 0.0);
    EXPECT_FALSE(std::signbit(read));
}

// 0.1 + 0.2 needs all 17 significant digits to read back as the same double, while 0.0001 stays in
// fixed form and 1e-5 switches to exponent form.
INSTANTIATE_TEST_SUITE_P(InfraredToken, RepeatIntervalTest,
                         ::testing::Values(IntervalCase{"OneTenth", 0.1, "0.1"}, IntervalCase{"Whole", 60, "60"},
                                           IntervalCase{"Zero", 0, "0"}, IntervalCase{"NegativeZero", -0.0, "0"},
                                           IntervalCase{"Milliseconds", 1.001, "1.001"},
                                           IntervalCase{"SumOfTenths", 0.1 + 0.2, "0.30000000000000004"},
                                           IntervalCase{"Small", 1e-5, "1e-05"},
                                           IntervalCase{"SmallButFixed", 0.0001, "0.0001"},
                                           IntervalCase{"JustBelowSixty", 59.99999999999999, "59.99999999999999"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InfraredTokenTest, FieldsLoseTheCharactersThatWouldEndThemAndReadBackAsComposed)
{
    // Bars and brackets are removed from each field, so "Vol[ume]|Up" becomes "VolumeUp".
    const InfraredTokenFields fields{"Vol[ume]|Up", 0.25, "0000 [006D] 0022|", std::string("0001 ]0002")};
    const std::string body = ComposeInfraredTokenBody(fields);
    EXPECT_EQ(body, "Infrared|VolumeUp|0.25|0000 006D 0022|0001 0002");

    const InfraredAction action = ParseInfraredAction(body);
    EXPECT_EQ(action.Name, "VolumeUp");
    EXPECT_EQ(action.Seconds, 0.25);
    // Each four-digit hex word of a signal reads back as two big-endian bytes; for example, 006D
    // gives 0x00 0x6D.
    EXPECT_EQ(action.Signal1, std::string("\x00\x00\x00\x6D\x00\x22", 6));
    EXPECT_EQ(action.Signal2, std::string("\x00\x01\x00\x02", 4));
}

TEST(InfraredTokenTest, NoRepeatLeavesTheIntervalEmptyAndASingleSignalHasNoFifthField)
{
    // A nullopt interval leaves the third field empty and a nullopt second signal drops the fifth
    // field. Inside brackets the body still parses as one token.
    const std::string body = ComposeInfraredTokenBody({"Power", std::nullopt, "0001", std::nullopt});
    EXPECT_EQ(body, "Infrared|Power||0001");
    EXPECT_EQ(ParseActionText("[" + body + "]").size(), 1u);
}

TEST(InfraredTokenTest, RemovesOnlyBarsAndBracketsFromUtf8Text)
{
    EXPECT_EQ(RemoveTokenFieldCharacters("a|b[c]d"), "abcd");
    // Multi-byte UTF-8 sequences pass through byte for byte; only the three ASCII characters are
    // removed.
    EXPECT_EQ(RemoveTokenFieldCharacters("Lautst\xC3\xA4rke \xE2\x96\xB2"), "Lautst\xC3\xA4rke \xE2\x96\xB2");
    EXPECT_EQ(RemoveTokenFieldCharacters("|[]"), "");
}

}  // namespace
