#include "timecalc/utc_parse.h"

#include "timecalc/calendar.h"

namespace {

constexpr const char* kForm =
    "not a UTC time of the form YYYY-MM-DD[THH:MM[:SS[.f]][Z]], YYYY-DDD[THH:MM[:SS[.f]][Z]] or "
    "YYYY,DDD[,HH:MM[:SS[.f]]]";

// The most decimals of a second read; a nanosecond is the finest step.
constexpr int kMostDecimals = 9;

// Reads `text` from the front, character by character.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The value of `count` decimal digits next, or nothing when one of them is not a digit.
    std::optional<int> Digits(size_t count) {
        if (at_ + count > text_.size()) return std::nullopt;
        int value = 0;
        for (size_t i = at_; i < at_ + count; ++i) {
            if (!IsDigit(text_[i])) return std::nullopt;
            value = value * 10 + (text_[i] - '0');
        }
        at_ += count;
        return value;
    }
    // True, and past it, when `c` comes next.
    bool Skip(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool DigitNext() const { return at_ < text_.size() && IsDigit(text_[at_]); }
    // The digits of a date after the year's dash: 3 for a day of the year, 2 for a month.
    size_t DigitsAhead() const {
        size_t count = 0;
        while (at_ + count < text_.size() && IsDigit(text_[at_ + count])) ++count;
        return count;
    }
    bool AtEnd() const { return at_ == text_.size(); }

  private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    size_t at_ = 0;
};

std::optional<int64_t> Fail(std::string* error, std::string why) {
    *error = std::move(why);
    return std::nullopt;
}

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    int64_t nanoseconds = 0;
    bool tooFine = false;  // more than kMostDecimals decimals
};

// HH:MM[:SS[.f]] next in `scan`; false when it is not there.
bool ReadTimeOfDay(Scanner& scan, TimeOfDay* time) {
    const auto hour = scan.Digits(2);
    if (!hour || !scan.Skip(':')) return false;
    const auto minute = scan.Digits(2);
    if (!minute) return false;
    time->hour = *hour;
    time->minute = *minute;
    if (!scan.Skip(':')) return true;
    const auto second = scan.Digits(2);
    if (!second) return false;
    time->second = *second;
    if (!scan.Skip('.')) return true;
    int decimals = 0;
    for (; scan.DigitNext(); ++decimals) {
        const int digit = *scan.Digits(1);
        if (decimals >= kMostDecimals) {
            time->tooFine = true;
        } else {
            time->nanoseconds = time->nanoseconds * 10 + digit;
        }
    }
    for (int d = decimals; d < kMostDecimals; ++d) time->nanoseconds *= 10;
    return decimals > 0;
}

}  // namespace

std::optional<int64_t> ParseUtcTime(std::string_view text, std::string* error,
                                    SubMicrosecond rounding) {
    Scanner scan(text);
    const auto year = scan.Digits(4);
    if (!year) return Fail(error, kForm);
    const bool ordinalWithComma = scan.Skip(',');
    if (!ordinalWithComma && !scan.Skip('-')) return Fail(error, kForm);

    // The date: a month and a day, or a day of the year.
    std::optional<int> month, day, dayOfYear;
    if (ordinalWithComma || scan.DigitsAhead() == 3) {
        dayOfYear = scan.Digits(3);
        if (!dayOfYear) return Fail(error, kForm);
    } else {
        month = scan.Digits(2);
        if (!month || !scan.Skip('-')) return Fail(error, kForm);
        day = scan.Digits(2);
        if (!day) return Fail(error, kForm);
    }

    TimeOfDay time;
    if (!scan.AtEnd()) {
        if (!scan.Skip(ordinalWithComma ? ',' : 'T') || !ReadTimeOfDay(scan, &time))
            return Fail(error, kForm);
        if (!ordinalWithComma) scan.Skip('Z');
        if (!scan.AtEnd()) return Fail(error, kForm);
    }
    if (time.tooFine) return Fail(error, "more than nine decimals of a second");

    if (*year < 1) return Fail(error, "year 0000 is before the first year 0001");
    if (dayOfYear) {
        int m = 0, d = 0;
        if (MonthDayFromDayOfYear(*dayOfYear, &m, &d, *year) != 1)
            return Fail(error, "no day " + std::to_string(*dayOfYear) + " in the year " +
                                   std::to_string(*year));
        month = m;
        day = d;
    }
    if (*month < 1 || *month > 12) return Fail(error, "no month " + std::to_string(*month));
    // The calendar carries a day past the month's end into the next month: a date that does
    // not come back unchanged does not exist.
    const double midnight = SecondsFromDate(*year, *month, *day, 0, 0, 0.0f);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    float s = 0;
    if (*day < 1 || DateFromSeconds(midnight, &y, &mo, &d, &h, &mi, &s) != 1 || y != *year ||
        mo != *month || d != *day)
        return Fail(error, "no such date");
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        return Fail(error, "no such time of day");

    // Midnight is a whole number of seconds well within a double's exact range.
    const auto seconds =
        static_cast<int64_t>(midnight) + (time.hour * 60 + time.minute) * 60 + time.second;
    int64_t micros = time.nanoseconds / 1000;
    if (rounding == SubMicrosecond::kRoundUp && time.nanoseconds % 1000 != 0) ++micros;
    return seconds * kMicrosecondsPerSecond + micros;
}
