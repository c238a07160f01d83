// Lenient UTF-8 conversions: malformed input becomes U+FFFD instead of failing, so text from files,
// the device or the user can always be shown and stored.
#pragma once

#include <string>
#include <string_view>

// Decodes UTF-8; every maximal ill-formed subsequence (stray or missing continuation bytes, overlong
// forms, surrogates, values above U+10FFFF) becomes one U+FFFD.
std::wstring Utf8ToWide(std::string_view text);

// Encodes to UTF-8; surrogates and values above U+10FFFF become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// The text with every malformed sequence replaced by U+FFFD; well-formed text is returned unchanged.
std::string SanitizeUtf8(std::string_view text);
