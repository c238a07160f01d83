/*
 * Converts between UTF-8 and wide strings holding one code point per character, without ever
 * failing. DecodeOne reads one sequence, or one ill-formed prefix, and advances the position;
 * AppendUtf8 writes one code point; the public functions loop over them. SanitizeUtf8 decodes and
 * re-encodes, so well-formed input comes back byte for byte and each ill-formed prefix becomes EF
 * BF BD.
 */
#include "model/Utf8.h"

#include <cstdint>

// Utf8ToWide stores each decoded code point, up to U+10FFFF, directly in one wchar_t, which needs
// 32 bits.
static_assert(sizeof(wchar_t) == 4, "wide strings hold one code point per character");

namespace
{
constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at text[pos], advances pos past it and returns the code point, or U+FFFD for
// the longest prefix that could have begun a well-formed sequence (at least one byte).
char32_t DecodeOne(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;

    int continuations = 0;
    char32_t value = 0;
    // The range the first continuation byte must fall in excludes overlong forms, surrogates and
    // values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        continuations = 1;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        continuations = 2;
        value = lead & 0x0F;
        // Example: E0 80 fails because 80 is below A0, which would be an overlong form; the lead
        // yields one U+FFFD, and 80, itself no valid lead, yields a second.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        continuations = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
    {
        return ReplacementCharacter;
    }

    for (int i = 0; i < continuations; ++i)
    {
        // Input that ends mid-sequence gives one U+FFFD for the lead and the continuations read so
        // far, so a trailing E2 82 yields one.
        if (pos >= text.size())
            return ReplacementCharacter;
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (!IsContinuation(byte) || (i == 0 && (byte < low || byte > high)))
            return ReplacementCharacter;  // the offending byte starts the next sequence
        // Example: E2 82 AC starts with value 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C
        // = 0x20AC.
        value = value << 6 | (byte & 0x3F);
        ++pos;
    }
    return value;
}

void AppendUtf8(std::string& out, char32_t code)
{
    // Checked before the length branches, so an out-of-range value still produces a valid
    // three-byte sequence.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = ReplacementCharacter;
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        wide += static_cast<wchar_t>(DecodeOne(text, pos));
    return wide;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(c)));
    return out;
}

std::string SanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        AppendUtf8(out, DecodeOne(text, pos));
    return out;
}
