/*
 * Tests SampleClock, which turns a row's start and rate into exact microsecond times for sample
 * indexes and finds indexes from times. TimeOf rounds to the microsecond, so two thirds of a
 * second gives 666667. It keeps a start given as a whole second plus a fraction apart, and stays
 * exact before 1970 and after 2038. FirstAtOrAfter gives the first index at or after a time,
 * capped at the row's count. Extreme rows give capped times instead of overflowing, and Valid
 * decides which start and rate triples a row may have.
 */
#include "segment/sample_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int64_t kFeb1st2003At0715Us = 1044083700'000000;

TEST(SampleClock, TimesAreExactMicroseconds) {
    const struct {
        const char* label;
        SampleClock clock;
        int64_t index;
        int64_t expected;
    } cases[] = {
        {"first sample", {1044083700.25, 100}, 0, kFeb1st2003At0715Us + 250000},
        {"an hour later", {1044083700.25, 100}, 360000, kFeb1st2003At0715Us + 3600'250000},
        {"a day of 1000 per second",
         {1044083700.25, 1000},
         86'400'000,
         kFeb1st2003At0715Us + 86400'250000},
        {"a period of a third of a second, rounded up",
         {1044083700.0, 3},
         2,
         kFeb1st2003At0715Us + 666667},
        {"microseconds kept apart from the second",
         {1044061200, 0.123456, 100},
         0,
         1044061200'123456},
        {"a fraction below the nearest second", {1044061200, -0.25, 100}, 1, 1044061199'760000},
        {"before 1970", {-10.0, 100}, 1500, 5'000000},
        {"before 1970 with a fraction", {-0.3, 10}, 0, -300000},
        {"after 2038", {2537697600.5, 100}, 50, 2537697601'000000},
    };
    // Worked cases: 1044061200 - 0.25 + 1/100 gives 1044061199.76 s, and -10 s plus 1500 samples
    // at 100 per second gives 5 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.clock.TimeOf(c.index), c.expected);
    }
}

TEST(SampleClock, FirstAtOrAfterFindsTheWindowEdges) {
    const SampleClock clock(1044083700.25, 100);  // samples every 10000 us from ...250000
    const int64_t first = kFeb1st2003At0715Us + 250000;
    const struct {
        const char* label;
        int64_t us;
        int64_t expected;
    } cases[] = {
        {"before the first sample", first - 1, 0},
        {"on the first sample", first, 0},
        {"just after it", first + 1, 1},
        {"on sample 500", first + 5'000000, 500},
        {"just before sample 500", first + 4'999999, 500},
        {"on the last sample", first + 9'990000, 999},
        {"after the last sample", first + 9'990001, 1000},
        {"long after", std::numeric_limits<int64_t>::max(), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The count 1000 bounds the row, so any time after sample 999 gives 1000, one past the
        // last index, even at the largest int64.
        EXPECT_EQ(clock.FirstAtOrAfter(c.us, 1000), c.expected);
    }
    EXPECT_EQ(clock.FirstAtOrAfter(first - 1, 0), 0) << "a row without samples";
}

TEST(SampleClock, AbsurdRowsGiveTimesWithoutOverflow) {
    // At 1e-300 samples per second the period exceeds every range, so TimeOf(1) and later indexes
    // all reach one common capped value instead of overflowing.
    const SampleClock slow(0.0, 1e-300);
    EXPECT_EQ(slow.TimeOf(0), 0);
    EXPECT_GT(slow.TimeOf(1), 253402300800'000000) << "past every calendar date";
    EXPECT_EQ(slow.TimeOf(1), slow.TimeOf(int64_t{1} << 52));
    EXPECT_EQ(slow.FirstAtOrAfter(1, int64_t{1} << 52), 1);
    // Starts at the latest start the clock allows; a far index must still give a time no earlier
    // than sample 0.
    const SampleClock late(SampleClock::kLatestStart, 0, 1);
    EXPECT_EQ(late.TimeOf(0), 1'000000'000000 * 1'000000);
    EXPECT_GE(late.TimeOf(int64_t{1} << 52), late.TimeOf(0));
}

TEST(SampleClock, ValidRows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A start needs a whole second within ±1e12 (1e12 passes; 1e12 + 1 and 1044083700.5 fail) and
    // a finite fraction below 1 (-0.5 passes, 1 fails). The rate must be finite and positive.
    const struct {
        double second, fraction, sps;
        bool valid;
    } cases[] = {
        {1044083700, 0.25, 100, true}, {-1e12, -0.5, 1e-9, true},     {1e12, 0.5, 1e9, true},
        {1e12 + 1, 0, 100, false},     {1044083700.5, 0, 100, false}, {nan, 0, 100, false},
        {1044083700, nan, 100, false}, {1044083700, 1, 100, false},   {1044083700, 0, 0, false},
        {1044083700, 0, -100, false},  {1044083700, 0, inf, false},   {1044083700, 0, nan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second << " + " << c.fraction << " at " << c.sps);
        EXPECT_EQ(SampleClock::Valid(c.second, c.fraction, c.sps), c.valid);
    }
}

}  // namespace
