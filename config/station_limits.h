#pragma once
// The limits of a station, and what they are when its configuration gives none.

#include <cstdint>

// A station that no section names, or whose value is 0 or not a number, gets these: the
// longest span of one segment file, in minutes, and the storage limit, in MiB.
inline constexpr int32_t kDefaultMaxFileMinutes = 60;
inline constexpr int32_t kDefaultStorageLimitMB = 100;

struct StationLimits {
    int32_t maxMinutes = kDefaultMaxFileMinutes;  // longest span of one segment file, in minutes
    int32_t sizeMB = kDefaultStorageLimitMB;  // storage limit of the station; negative: no limit
};
