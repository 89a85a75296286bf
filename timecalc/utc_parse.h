#pragma once
// UTC times given on a command line, read into exact whole microseconds since
// 1970-01-01 00:00:00 (negative before; no leap seconds).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "timecalc/utc_micros.h"

// Which way a time given more finely than a microsecond goes: a window's start rounds down and
// its end up, so that no sample of the window asked for is left out.
enum class SubMicrosecond { kRoundDown, kRoundUp };

// Reads `text` written as a date, YYYY-MM-DD or YYYY-DDD (day of the year, 001 to 365 or 366),
// at midnight or followed by T and a time of day; or as YYYY,DDD, at midnight or followed by a
// comma and a time of day. The time of day is HH:MM, or HH:MM:SS with an optional fraction of
// one to nine digits after a dot; after T, an optional Z may end it. Years run from 0001 to
// 9999; the date must exist (leap days by the Gregorian rules) and the time of day lie within
// 00:00:00 to 23:59:59.999999999. Digits beyond the microsecond round as `rounding` says.
// Returns the instant, or nothing with *error saying what is wrong.
std::optional<int64_t> ParseUtcTime(std::string_view text, std::string* error,
                                    SubMicrosecond rounding = SubMicrosecond::kRoundDown);
