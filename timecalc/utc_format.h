#pragma once
// Instants as ISO 8601 UTC text with six decimals and "Z", from exact microseconds.

#include <string>

#include "timecalc/utc_micros.h"

// "2003-02-01T07:15:00.250000Z", exact for every instant before 1970 as after. Years 0 to
// 9999 have four digits; others, down to -32767 and up to 32767 (the calendar's range),
// their sign and at least four digits ("-0001-12-31T...", "+10000-01-01T..."), as ISO
// 8601's expanded form writes them.
std::string FormatUtc(UtcMicros instant);

// The microseconds nearest `seconds` since 1970. False, and *instant untouched, when
// `seconds` is not finite or lies outside the years 1 to 9999.
bool UtcMicrosFromSeconds(double seconds, UtcMicros* instant);
