#include "timecalc/utc_format.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z in seconds since 1970.
constexpr double kFirstSecondOfYear1 = -62135596800.0;
constexpr double kFirstSecondOfYear10000 = 253402300800.0;

}  // namespace

std::string FormatUtc(UtcMicros instant) {
    using namespace std::chrono;
    const sys_time<microseconds> time{microseconds{instant}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{time - day};
    const int year = static_cast<int>(date.year());
    // ISO 8601: four digits for the years 0 to 9999, a sign and more digits beyond.
    const char* yearFormat = (year >= 0 && year <= 9999) ? "%04d" : "%+05d";
    char yearText[16];
    snprintf(yearText, sizeof yearText, yearFormat, year);
    char text[64];
    snprintf(text, sizeof text, "%s-%02u-%02uT%02d:%02d:%02d.%06lldZ", yearText,
             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
             static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
             static_cast<int>(clock.seconds().count()),
             static_cast<long long>(clock.subseconds().count()));
    return text;
}

bool UtcMicrosFromSeconds(double seconds, UtcMicros* instant) {
    // The range check comes first: it keeps llround within int64 (and rejects NaN).
    if (!(seconds >= kFirstSecondOfYear1 && seconds < kFirstSecondOfYear10000)) return false;
    *instant = std::llround(seconds * static_cast<double>(kMicrosecondsPerSecond));
    return true;
}
