// The pages' times in seconds and the settings record's milliseconds and tenths of a second.
#pragma once

#include <cstdint>

// Truncated toward zero, low 16 or 8 bits kept. The truncation works on the decimal digits of the seconds, not on a
// binary product, so that a time shown by a page comes back unchanged and a typed one loses exactly the digits past
// the unit: 1.005 gives 1005 ms, 1.0049 gives 1004 ms, 0.57 gives 5 tenths. Not a number gives 0.
uint16_t SecondsToMilliseconds(double seconds);
uint8_t SecondsToTenths(double seconds);

// The double nearest to the exact number of seconds, so that a page shows the time as the record holds it.
double MillisecondsToSeconds(unsigned milliseconds);
double TenthsToSeconds(unsigned tenths);
