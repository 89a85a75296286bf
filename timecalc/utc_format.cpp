#include "timecalc/utc_format.h"

#include <chrono>
#include <cstdio>

namespace {

// Writes `value` (0 <= value < 10^digits) with exactly `digits` digits, leading zeros kept.
char* Digits(char* out, int64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

}  // namespace

size_t FormatUtc(UtcMicros instant, char* text) {
    using namespace std::chrono;
    const sys_time<microseconds> time{microseconds{instant}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const int64_t micros = (time - day).count();  // within the day, never negative
    const int year = static_cast<int>(date.year());
    char* out = text;
    // ISO 8601: four digits for the years 0 to 9999, a sign and more digits beyond.
    if (year >= 0 && year <= 9999) {
        out = Digits(out, year, 4);
    } else {
        out += snprintf(out, 12, "%+05d", year);
    }
    *out++ = '-';
    out = Digits(out, static_cast<unsigned>(date.month()), 2);
    *out++ = '-';
    out = Digits(out, static_cast<unsigned>(date.day()), 2);
    *out++ = 'T';
    out = Digits(out, micros / 3'600'000'000, 2);
    *out++ = ':';
    out = Digits(out, micros / 60'000'000 % 60, 2);
    *out++ = ':';
    out = Digits(out, micros / kMicrosecondsPerSecond % 60, 2);
    *out++ = '.';
    out = Digits(out, micros % kMicrosecondsPerSecond, 6);
    *out++ = 'Z';
    *out = '\0';
    return static_cast<size_t>(out - text);
}

std::string FormatUtc(UtcMicros instant) {
    char text[kUtcTextBytes];
    return std::string(text, FormatUtc(instant, text));
}
