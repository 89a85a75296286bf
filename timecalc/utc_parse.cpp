#include "timecalc/utc_parse.h"

#include <cmath>

#include "timecalc/calendar.h"

namespace {

constexpr const char* kForm = "not a UTC time of the form YYYY-MM-DD[THH:MM:SS[.ffffff][Z]]";

// The value of `count` decimal digits at `at`, or nothing when one of them is not a digit.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<int64_t> Fail(std::string* error, std::string why) {
    *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> ParseUtcTime(std::string_view text, std::string* error) {
    // Fixed positions: 0123-56-89T12:45:78 then .f... and Z.
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') return Fail(error, kForm);
    int hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;  // microseconds
    if (text.size() > 10) {
        const auto h = Digits(text, 11, 2), m = Digits(text, 14, 2), s = Digits(text, 17, 2);
        if (text[10] != 'T' || !h || !m || !s || text[13] != ':' || text[16] != ':')
            return Fail(error, kForm);
        hour = *h;
        minute = *m;
        second = *s;
        size_t at = 19;
        if (at < text.size() && text[at] == '.') {
            size_t digits = 0;
            for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
                if (digits == 6) return Fail(error, "more than six decimals of a second");
                fraction = fraction * 10 + (text[at] - '0');
            }
            if (digits == 0) return Fail(error, kForm);
            for (; digits < 6; ++digits) fraction *= 10;
        }
        if (at < text.size() && text[at] == 'Z') ++at;
        if (at != text.size()) return Fail(error, kForm);
    }

    if (*year < 1) return Fail(error, "year 0000 is before the first year 0001");
    if (*month < 1 || *month > 12) return Fail(error, "no month " + std::to_string(*month));
    // The calendar carries a day past the month's end into the next month: a date that does
    // not come back unchanged does not exist.
    const double midnight = SecondsFromDate(*year, *month, *day, 0, 0, 0.0f);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    float s = 0;
    if (*day < 1 || DateFromSeconds(midnight, &y, &mo, &d, &h, &mi, &s) != 1 || y != *year ||
        mo != *month || d != *day)
        return Fail(error, "no such date");
    if (hour > 23 || minute > 59 || second > 59) return Fail(error, "no such time of day");

    // Midnight is a whole number of seconds well within a double's exact range.
    const auto seconds = static_cast<int64_t>(midnight) + (hour * 60 + minute) * 60 + second;
    return seconds * kMicrosecondsPerSecond + fraction;
}
