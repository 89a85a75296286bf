#pragma once
// UTC times given on a command line, read into exact whole microseconds since
// 1970-01-01 00:00:00 (negative before; no leap seconds).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "timecalc/utc_micros.h"

// Reads `text` written as YYYY-MM-DD (midnight) or YYYY-MM-DDTHH:MM:SS, the latter with an
// optional fraction of one to six digits after a dot and an optional Z. Years run from 0001 to
// 9999; the date must exist (leap days by the Gregorian rules) and the time of day lie within
// 00:00:00 to 23:59:59.999999. Returns the instant, or nothing with *error saying what is wrong.
std::optional<int64_t> ParseUtcTime(std::string_view text, std::string* error);

// The forms ParseUtcTime reads, as the programs' help shows them.
inline constexpr const char* kUtcTimeForms = "YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS[.ffffff][Z]";
