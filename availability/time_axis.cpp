/*
 * Picks the ticks for a UTC time axis by trying a fixed list of steps from finest to coarsest and
 * returning the first whose labels fit. For each step, TickInstants lists the aligned instants
 * within the range, Label turns them into texts, and ChooseAxisTicks checks the room between
 * neighbouring labels and between neighbouring dates beneath. Steps under a day count from
 * midnight UTC, while the coarser steps follow the calendar through std::chrono dates.
 */
#include "availability/time_axis.h"

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono;

constexpr int64_t kMillisecond = 1000;
constexpr int64_t kSecond = kMicrosecondsPerSecond;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

// How a step advances and how its ticks are labelled.
enum class StepKind {
    // For example, with `amount` 15 minutes the ticks fall at 00:00, 00:15 and so on, each day
    // alike.
    kFixed,       // every `amount` microseconds from midnight (each such step divides a day)
    kDayOfMonth,  // the days of each month listed in `days`
    kMonths,      // the first of every `amount`-th month, from January
    kYears,       // 1 January of every year divisible by `amount`
};

// One entry of the table: `amount` is read only by the kinds that use it, and `days` only by
// kDayOfMonth.
struct Step {
    StepKind kind;
    int64_t amount;    // microseconds, months or years
    int decimals = 0;  // kFixed: digits of the seconds' fraction; -1 for "HH:MM"
    std::vector<unsigned> days = {};
    // The shortest distance between two ticks, for skipping steps far too fine at once.
    int64_t shortest = 0;
};

// Built once, and ordered finest to coarsest: ChooseAxisTicks returns the first step that fits, so
// this order is what makes its choice the finest.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> all;
        auto fixed = [&](int64_t micros, int decimals) {
            all.push_back({StepKind::kFixed, micros, decimals, {}, micros});
        };
        fixed(1 * kMillisecond, 3), fixed(2 * kMillisecond, 3), fixed(5 * kMillisecond, 3);
        fixed(10 * kMillisecond, 2), fixed(20 * kMillisecond, 2), fixed(50 * kMillisecond, 2);
        fixed(100 * kMillisecond, 1), fixed(200 * kMillisecond, 1), fixed(500 * kMillisecond, 1);
        for (int64_t s : {1, 2, 5, 10, 15, 30}) fixed(s * kSecond, 0);
        for (int64_t m : {1, 2, 5, 10, 15, 30}) fixed(m * kMinute, -1);
        for (int64_t h : {1, 2, 3, 6, 12}) fixed(h * kHour, -1);
        auto days = [&](std::vector<unsigned> list, int64_t shortestDays) {
            // `shortest` is the smallest distance between two listed days across a month's end.
            // For example, {1, 11, 21} has 21 February to 1 March, 8 days in a common year, and
            // {1, 16} has 16 February to 1 March, 13 days.
            all.push_back({StepKind::kDayOfMonth, 0, 0, std::move(list), shortestDays * kDay});
        };
        std::vector<unsigned> everyDay, everyOther;
        for (unsigned d = 1; d <= 31; ++d) everyDay.push_back(d);
        // The 31st is left out, so that no two ticks stand one day apart.
        for (unsigned d = 1; d <= 29; d += 2) everyOther.push_back(d);
        days(everyDay, 1), days(everyOther, 1);
        days({1, 6, 11, 16, 21, 26}, 3), days({1, 11, 21}, 8), days({1, 16}, 13);
        // 28 days, the shortest month, is the least that `m` months can span.
        for (int64_t m : {1, 2, 3, 6}) all.push_back({StepKind::kMonths, m, 0, {}, m * 28 * kDay});
        for (int64_t y : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
            all.push_back({StepKind::kYears, y, 0, {}, y * 365 * kDay});
        return all;
    }();
    return steps;
}

// Rounds toward minus infinity, unlike `/`. For example, -7 by 2 gives -4, not -3, so instants
// before the epoch align the same way as those after it.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

UtcMicros MicrosOf(const year_month_day& date) {
    return duration_cast<microseconds>(sys_days(date).time_since_epoch()).count();
}

// Flooring to days puts an instant before the epoch on the day it falls in, not on the next day.
year_month_day DateOf(UtcMicros instant) {
    return year_month_day(floor<days>(sys_time<microseconds>(microseconds(instant))));
}

// The instants of `step` within [from, to], in order.
std::vector<UtcMicros> TickInstants(const Step& step, UtcMicros from, UtcMicros to) {
    std::vector<UtcMicros> instants;
    switch (step.kind) {
        case StepKind::kFixed: {
            // n begins at the smallest multiple of `amount` not before `from`. For example, from
            // 1500 with amount 1000 gives FloorDiv(1499, 1000) + 1 = 2, so the first tick is 2000,
            // while from 1000 gives 1 and keeps 1000.
            for (int64_t n = FloorDiv(from - 1, step.amount) + 1; n * step.amount <= to; ++n)
                instants.push_back(n * step.amount);
            break;
        }
        case StepKind::kDayOfMonth: {
            // Starts at the month holding `from` and stops at the first month that begins after
            // `to`. Days that the month lacks, such as 30 February, fail ok() and are skipped.
            year_month month = DateOf(from).year() / DateOf(from).month();
            for (;; month += months(1)) {
                if (MicrosOf(month / day(1)) > to) break;
                for (unsigned d : step.days) {
                    const year_month_day date = month / day(d);
                    if (!date.ok()) continue;
                    const UtcMicros at = MicrosOf(date);
                    if (at >= from && at <= to) instants.push_back(at);
                }
            }
            break;
        }
        case StepKind::kMonths: {
            const year_month_day first = DateOf(from);
            // Counting from January of `from`'s year keeps the months aligned to the year. For
            // example, a step of 3 gives January, April, July and October, and the months before
            // `from` are dropped.
            year_month month = first.year() / January;
            for (; MicrosOf(month / day(1)) <= to; month += months(step.amount)) {
                const UtcMicros at = MicrosOf(month / day(1));
                if (at >= from) instants.push_back(at);
            }
            break;
        }
        case StepKind::kYears: {
            const int firstYear = static_cast<int>(DateOf(from).year());
            // Starts at the multiple of `amount` at or below `from`'s year. For example, 2003 with
            // a step of 5 starts at 2000, which lies before `from` and is dropped, so the first
            // tick is 2005. The loop stops at 32767, the last year std::chrono::year holds.
            const int64_t startYear = FloorDiv(firstYear, step.amount) * step.amount;
            for (int64_t y = startYear; y <= 32767; y += step.amount) {
                const UtcMicros at = MicrosOf(year(static_cast<int>(y)) / January / day(1));
                if (at > to) break;
                if (at >= from) instants.push_back(at);
            }
            break;
        }
    }
    return instants;
}

// The date and the time of day of `instant`, as FormatUtc writes them.
std::string DatePart(UtcMicros instant) {
    const std::string text = FormatUtc(instant);
    return text.substr(0, text.find('T'));
}

std::string TimePart(UtcMicros instant, int decimals) {
    const std::string text = FormatUtc(instant);
    const size_t t = text.find('T') + 1;
    if (decimals < 0) return text.substr(t, 5);               // HH:MM
    // Nine characters cover "HH:MM:SS." and the rest are the fraction's digits. For example, 2
    // decimals take 11 characters.
    return text.substr(t, decimals == 0 ? 8 : 9 + decimals);  // HH:MM:SS[.f]
}

std::vector<AxisTick> Label(const Step& step, const std::vector<UtcMicros>& instants) {
    std::vector<AxisTick> ticks;
    // Starts empty, so the first tick of a kFixed step always gets its date beneath.
    std::string previousDate;
    for (UtcMicros at : instants) {
        AxisTick tick;
        tick.at = at;
        const std::string date = DatePart(at);
        switch (step.kind) {
            case StepKind::kFixed:
                tick.label = TimePart(at, step.decimals);
                if (date != previousDate) tick.context = date;
                break;
            case StepKind::kDayOfMonth:
                tick.label = date;
                break;
            case StepKind::kMonths:
                tick.label = date.substr(0, date.size() - 3);  // without the day
                break;
            case StepKind::kYears:
                tick.label = date.substr(0, date.size() - 6);  // without month and day
                break;
        }
        previousDate = date;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

}  // namespace

std::vector<AxisTick> ChooseAxisTicks(UtcMicros from, UtcMicros to, double pixels, double spacing,
                                      const std::function<double(const std::string&)>& textWidth) {
    if (to <= from || pixels <= 0) return {};
    const double pixelsPerMicro = pixels / static_cast<double>(to - from);
    auto x = [&](UtcMicros at) { return static_cast<double>(at - from) * pixelsPerMicro; };
    for (const Step& step : Steps()) {
        // A step whose ticks would stand closer than a few pixels can never fit.
        if (static_cast<double>(step.shortest) * pixelsPerMicro < 4) continue;
        std::vector<AxisTick> ticks = Label(step, TickInstants(step, from, to));
        bool fits = true;
        const AxisTick* previousContext = nullptr;
        for (size_t i = 0; i < ticks.size() && fits; ++i) {
            if (i > 0) {
                const double room = x(ticks[i].at) - x(ticks[i - 1].at);
                // Neighbours need half of each label's width plus `spacing`. For example, labels
                // 40 and 60 pixels wide with spacing 8 need 58 pixels between their ticks.
                fits = room >=
                       (textWidth(ticks[i - 1].label) + textWidth(ticks[i].label)) / 2 + spacing;
            }
            // A date beneath is measured against the previous tick that has a date, not against
            // the tick just before, since the ticks between carry none. The pointer stays valid
            // because `ticks` is no longer resized.
            if (!ticks[i].context.empty()) {
                if (previousContext != nullptr) {
                    const double room = x(ticks[i].at) - x(previousContext->at);
                    fits = fits && room >= (textWidth(previousContext->context) +
                                            textWidth(ticks[i].context)) /
                                                   2 +
                                               spacing;
                }
                previousContext = &ticks[i];
            }
        }
        if (fits) return ticks;
    }
    return {};
}
