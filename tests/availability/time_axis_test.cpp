/*
 * Checks that ChooseAxisTicks picks the finest calendar step whose labels fit the axis, from
 * tenths of a second up to years. Labels are measured at a fixed seven pixels a character. Each
 * tick holds its instant, its label and a date line. On axes finer than a day, the date appears on
 * the first tick and where the day changes. Instants before 1970 are expected to be labelled as
 * after it. An empty axis gives no ticks, and one too narrow for two labels gives at most one.
 */
#include "availability/time_axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Unit steps in microseconds, used to place the expected ticks exactly.
constexpr UtcMicros kSecond = kMicrosecondsPerSecond;
constexpr UtcMicros kMinute = 60 * kSecond;
constexpr UtcMicros kHour = 60 * kMinute;
constexpr UtcMicros kDay = 24 * kHour;
// 2002-01-01T00:00:00Z
constexpr UtcMicros k2002 = 1009843200 * kSecond;

// Seven pixels a character, as a monospaced font of about 12 px.
double Width(const std::string& text) {
    // A fixed width per character keeps the choice of step independent of any real font.
    return 7.0 * static_cast<double>(text.size());
}

// Counts follow from the step. Tenths from -1 s to +1 s give 11 ticks and hours two apart over a
// day give 13. In the twenty-day case ticks fall on odd days of the month and start again on the
// 1st: Jan 25, 27, 29, then Feb 1 to Feb 13, which is 10 ticks.
TEST(ChooseAxisTicks, FinestCalendarStepWhoseLabelsFitAtEveryZoom) {
    const struct {
        const char* label;
        UtcMicros from, to;
        std::vector<AxisTick> first;  // the first ticks
        size_t count;
    } cases[] = {
        {"two seconds: tenths",
         k2002 - kSecond,
         k2002 + kSecond,
         {{k2002 - kSecond, "23:59:59.0", "2001-12-31"}, {k2002 - 800000, "23:59:59.2", ""}},
         11},
        {"five minutes: half minutes",
         k2002 + 7 * kHour + 15 * kMinute,
         k2002 + 7 * kHour + 20 * kMinute,
         {{k2002 + 7 * kHour + 15 * kMinute, "07:15:00", "2002-01-01"},
          {k2002 + 7 * kHour + 15 * kMinute + 30 * kSecond, "07:15:30", ""}},
         11},
        {"a day: hours, with the date where the day changes",
         k2002 - 12 * kHour,
         k2002 + 12 * kHour,
         {{k2002 - 12 * kHour, "12:00", "2001-12-31"}, {k2002 - 10 * kHour, "14:00", ""}},
         13},
        {"twenty days: every other day of the month, dates",
         k2002 + 24 * kDay,
         k2002 + 44 * kDay,
         {{k2002 + 24 * kDay, "2002-01-25", ""},
          {k2002 + 26 * kDay, "2002-01-27", ""},
          {k2002 + 28 * kDay, "2002-01-29", ""},
          {k2002 + 31 * kDay, "2002-02-01", ""}},
         10},
        {"a year: months",
         k2002,
         k2002 + 365 * kDay,
         {{k2002, "2002-01", ""}, {k2002 + 31 * kDay, "2002-02", ""}},
         13},
        {"ten years: years",
         k2002,
         k2002 + 3652 * kDay,
         {{k2002, "2002", ""}, {k2002 + 365 * kDay, "2003", ""}},
         11},
        {"across 1970, before it as after",
         -kHour,
         kHour,
         {{-kHour, "23:00", "1969-12-31"},
          {-50 * kMinute, "23:10", ""},
          {-40 * kMinute, "23:20", ""}},
         13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case uses the same 1000 and 14, and only the time range changes, so the step
        // chosen depends only on the zoom.
        const std::vector<AxisTick> ticks = ChooseAxisTicks(c.from, c.to, 1000, 14, Width);
        ASSERT_GE(ticks.size(), c.first.size());
        EXPECT_EQ(std::vector<AxisTick>(ticks.begin(), ticks.begin() + c.first.size()), c.first);
        EXPECT_EQ(ticks.size(), c.count);
    }
}

// On the axis across 1970, the tick at instant 0 shows "00:00" and carries the new date
// 1970-01-01.
TEST(ChooseAxisTicks, MidnightOfASubDayAxisCarriesTheNewDate) {
    const std::vector<AxisTick> ticks = ChooseAxisTicks(-kHour, kHour, 1000, 14, Width);
    const auto midnight =
        std::find_if(ticks.begin(), ticks.end(), [](const AxisTick& tick) { return tick.at == 0; });
    ASSERT_NE(midnight, ticks.end());
    EXPECT_EQ(*midnight, (AxisTick{0, "00:00", "1970-01-01"}));
}

TEST(ChooseAxisTicks, NoneForAnEmptyAxisAndOneAtMostWhereTwoLabelsCannotFit) {
    // A zero-length axis gives no ticks, and an axis of only 10 is expected to give at most one.
    EXPECT_TRUE(ChooseAxisTicks(k2002, k2002, 1000, 14, Width).empty());
    EXPECT_LE(ChooseAxisTicks(k2002, k2002 + kDay, 10, 14, Width).size(), 1u);
}

}  // namespace
