#pragma once
// Instants as exact whole microseconds since 1970-01-01T00:00:00Z (proleptic Gregorian,
// negative before, no leap seconds): the unit of every time read from a command line or
// written as UTC text.

#include <cstdint>

using UtcMicros = int64_t;

// Microseconds in one second.
inline constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z in seconds since 1970: the years a time in
// this system may lie in.
inline constexpr int64_t kFirstSecondOfYear1 = -62135596800;
inline constexpr int64_t kFirstSecondOfYear10000 = 253402300800;
