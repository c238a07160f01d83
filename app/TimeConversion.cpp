#include "app/TimeConversion.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace
{

// The seconds times 10^decimals, truncated toward zero, modulo 2^64 (the record keeps only the low bits).
//
// The digits are the shortest decimal form that reads back as the same double. A number of up to 15 significant
// digits (every time a page shows, and every reasonable typed one) reads as a double whose shortest form is that
// number, so the truncation is the one of the number as written, with no binary rounding error in between.
uint64_t TruncatedScaled(double seconds, int decimals)
{
    if (!std::isfinite(seconds))
        return 0;
    // The longest fixed form of a double: 5e-324 takes "0." and 324 digits.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    if (error != std::errc())
        return 0;
    const char* at = text;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    uint64_t scaled = 0;
    for (; at != end && *at != '.'; ++at)
        scaled = scaled * 10 + uint64_t(*at - '0');
    if (at != end)
        ++at;
    for (int place = 0; place < decimals; ++place)
        scaled = scaled * 10 + (at != end ? uint64_t(*at++ - '0') : 0);
    return negative ? uint64_t(0) - scaled : scaled;
}

}  // namespace

uint16_t SecondsToMilliseconds(double seconds)
{
    return static_cast<uint16_t>(TruncatedScaled(seconds, 3));
}

uint8_t SecondsToTenths(double seconds)
{
    return static_cast<uint8_t>(TruncatedScaled(seconds, 1));
}

double MillisecondsToSeconds(unsigned milliseconds)
{
    return milliseconds / 1000.0;
}

double TenthsToSeconds(unsigned tenths)
{
    return tenths / 10.0;
}
