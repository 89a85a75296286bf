#pragma once
// Instants as ISO 8601 UTC text with six decimals and "Z", from exact microseconds.

#include <cstddef>
#include <string>

#include "timecalc/utc_micros.h"

// Room for the longest text FormatUtc writes, with its terminating zero.
inline constexpr size_t kUtcTextBytes = 40;

// "2003-02-01T07:15:00.250000Z", exact for every instant before 1970 as after. Years 0 to
// 9999 have four digits; others, down to -32767 and up to 32767 (the calendar's range),
// their sign and at least four digits ("-0001-12-31T...", "+10000-01-01T..."), as ISO
// 8601's expanded form writes them.
std::string FormatUtc(UtcMicros instant);
// The same into `text` (kUtcTextBytes at least), zero-terminated; returns its length.
size_t FormatUtc(UtcMicros instant, char* text);
