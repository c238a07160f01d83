/*
 * Checks the UTF-8 helpers: Utf8ToWide decodes bytes to a wide string, WideToUtf8 encodes one
 * back, and SanitizeUtf8 turns bytes into well-formed UTF-8. When decoding, a prefix that could
 * still begin a valid form is replaced by one U+FFFD as a whole, while a byte that can never begin
 * or continue one gets its own U+FFFD. Encoding gives U+FFFD for any value with no UTF-8 form.
 * Sanitizing is expected to match a decode followed by an encode, and to leave its own output
 * unchanged.
 */
#include "model/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct DecodeCase
{
    // Printed with a failing expectation, so the table row at fault can be told apart.
    const char* Label;
    std::string Bytes;
    std::wstring Text;
};

TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachIllFormedSubsequence)
{
    // In "\xE2\x82(" the two bytes are a valid start of a three-byte form that '(' cuts off, so
    // they give one U+FFFD. In "\xC0\xAF" and "\xED\xA0\x80", no prefix can lead to an allowed
    // code point, because the form is overlong or encodes a surrogate, so every byte is replaced
    // on its own.
    const DecodeCase cases[] = {
        {"empty", "", L""},
        {"ASCII with NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"largest code point", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"stray continuation", "a\x80z", L"a\uFFFDz"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong two-byte form", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"sequence cut short by the end", "x\xE2\x82", L"x\uFFFD"},
        {"sequence cut short by ASCII", "\xE2\x82(", L"\uFFFD("},
        {"sequence cut short by a new lead", "\xF0\x9F\xC3\xA9", L"\uFFFD\u00E9"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(Utf8ToWide(c.Bytes), c.Text) << c.Label;
}

TEST(Utf8Test, EncodesCodePointsAndReplacesThoseThatHaveNoUtf8Form)
{
    EXPECT_EQ(WideToUtf8(L"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // 0xD800 is a surrogate, 0x110000 lies past the last code point, and wchar_t(-1) is no code
    // point either, so each encodes as the three bytes of U+FFFD.
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(-1))), "\xEF\xBF\xBD");
    // An embedded zero is encoded as one zero byte and does not end the string.
    EXPECT_EQ(WideToUtf8(std::wstring(L"\0", 1)), std::string("\0", 1));
}

TEST(Utf8Test, SanitizingKeepsWellFormedTextAndIsStable)
{
    const std::string wellFormed = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(SanitizeUtf8(wellFormed), wellFormed);
    const std::string sanitized = SanitizeUtf8("A\xFF" "B\xE2\x82");
    EXPECT_EQ(sanitized, "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
    // Sanitized output is already well formed, so a second pass must return it byte for byte.
    EXPECT_EQ(SanitizeUtf8(sanitized), sanitized);
    EXPECT_EQ(WideToUtf8(Utf8ToWide("A\xFF" "B\xE2\x82")), sanitized);
}
}
