/*
 * Tests ParseUtcTime in three ways: accepted texts with their exact microsecond values, the
 * rounding of fractions finer than a microsecond in either direction, and rejected texts with the
 * exact error message each must give. Every case runs under SCOPED_TRACE with its text, so a
 * failing row names itself.
 */
#include "timecalc/utc_parse.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseUtcTime, ReadsExactMicroseconds) {
    const struct {
        const char* text;
        // Microseconds since 1970-01-01T00:00:00 UTC.
        int64_t expected;
    } cases[] = {
        {"1970-01-01", 0},
        {"1970-01-01T00:00:00", 0},
        {"1970-01-01T00:00:00Z", 0},
        {"2003-02-01T07:15:00.25", 1044083700'250000},
        {"2003-02-01T07:15:00.250000Z", 1044083700'250000},
        {"2003-02-01T07:15:00.000001", 1044083700'000001},
        {"2003-02-01T23:59:59.999999", 1044143999'999999},
        {"1969-12-31T23:59:59.999999", -1},
        {"1969-12-31T23:59:59.5", -500000},
        {"1900-03-01", -2203891200'000000},
        {"2000-02-29", 951782400'000000},
        {"2038-01-19T03:14:08", 2147483648'000000},  // one second past 32-bit time
        {"2100-03-01", 4107542400'000000},
        {"0001-01-01", -62135596800'000000},
        {"9999-12-31T23:59:59.999999", 253402300799'999999},
        // Without seconds; by the day of the year; both with a comma.
        {"2003-02-01T07:15", 1044083700'000000},
        {"2003-02-01T07:15Z", 1044083700'000000},
        {"2003-032", 1044057600'000000},
        {"2003-032T07:15:00.25Z", 1044083700'250000},
        {"2003,032", 1044057600'000000},
        {"2003,032,07:15", 1044083700'000000},
        {"2003,032,07:15:00.25", 1044083700'250000},
        {"2004-366", 1104451200'000000},
        {"2003-365T23:59:59.999999", 1072915199'999999},
        // Nine decimals: rounded down here, as a window's start is.
        {"2003-02-01T07:15:00.250000999", 1044083700'250000},
        {"1969-12-31T23:59:59.9999999", -1},
    };
    // Worked example: 2003-032 is February 1st, 12084 days after the epoch. 12084 × 86400 s =
    // 1044057600 s, and 07:15:00.25 adds 26100.25 s, giving 1044083700.25 s, or 1044083700'250000
    // µs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<int64_t> parsed = ParseUtcTime(c.text, &error);
        // The assertion ends the test at the first text that fails to parse, because *parsed would
        // otherwise read an empty optional. The error string carries the parser's reason.
        ASSERT_TRUE(parsed.has_value()) << error;
        EXPECT_EQ(*parsed, c.expected);
    }
}

// A window's end rounds up to the microsecond, so that a sample at its last nanoseconds is
// kept; a whole microsecond stays as it is either way.
TEST(ParseUtcTime, RoundsBeyondTheMicrosecondAsAsked) {
    const struct {
        const char* text;
        int64_t down;
        // Here .250000001 lies 1 ns past .250000, so rounding down keeps 250000 and rounding up
        // gives 250001. The whole-microsecond .250001000 is the same in both modes.
        int64_t up;
    } cases[] = {
        {"2003-02-01T07:15:00.250000001", 1044083700'250000, 1044083700'250001},
        {"2003-02-01T07:15:00.250000999", 1044083700'250000, 1044083700'250001},
        {"2003-02-01T07:15:00.250001000", 1044083700'250001, 1044083700'250001},
        {"2003-02-01T23:59:59.999999001", 1044143999'999999, 1044144000'000000},
        {"1969-12-31T23:59:59.999999500", -1, 0},
    };
    // The default mode in the first test behaves like kRoundDown, as its .250000999 case shows.
    // The pre-epoch case turns -0.5 µs into -1 down and 0 up, so both modes round across zero, not
    // toward it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(ParseUtcTime(c.text, &error, SubMicrosecond::kRoundDown), c.down) << error;
        EXPECT_EQ(ParseUtcTime(c.text, &error, SubMicrosecond::kRoundUp), c.up) << error;
    }
}

TEST(ParseUtcTime, RejectsWhatIsNotAnInstantAndSaysWhy) {
    // Every text of the wrong shape gets this one message naming the three accepted forms. A text
    // of the right shape but with an impossible value gets its own message instead.
    const std::string form =
        "not a UTC time of the form YYYY-MM-DD[THH:MM[:SS[.f]][Z]], YYYY-DDD[THH:MM[:SS[.f]][Z]] "
        "or YYYY,DDD[,HH:MM[:SS[.f]]]";
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", form},
        {"2003-2-01", form},
        {"2003/02/01", form},
        {"2003-02-01Z", form},
        {"2003-02-01 07:15:00", form},
        {"2003-02-01T07", form},
        {"2003-02-01T07:15:0", form},
        {"2003-32", form},
        {"2003-0032", form},
        {"2003,032T07:15", form},
        {"2003,032,07:15Z", form},
        {"2003-032,07:15", form},
        {"2003-02-01T7:15:00", form},
        {"2003-02-01T07:15:00.", form},
        {"2003-02-01T07:15:00,5", form},
        {"2003-02-01T07:15:00ZZ", form},
        {"2003-02-01T07:15:00z", form},
        {"2003-02-01T07:15:00+00:00", form},
        {"+003-02-01", form},
        {"2003-02-01T07:15:00.1234567891", "more than nine decimals of a second"},
        {"2003-000", "no day 0 in the year 2003"},
        {"2003-366", "no day 366 in the year 2003"},
        {"0000-01-01", "year 0000 is before the first year 0001"},
        {"2003-13-01", "no month 13"},
        {"2003-00-10", "no month 0"},
        {"2003-02-29", "no such date"},
        {"1900-02-29", "no such date"},
        {"2003-04-31", "no such date"},
        {"2003-01-00", "no such date"},
        {"2003-02-01T24:00:00", "no such time of day"},
        {"2003-02-01T07:60:00", "no such time of day"},
        {"2003-02-01T07:15:60", "no such time of day"},
    };
    // Shapes are matched strictly, so one-digit fields, a lowercase z, offsets, a space separator
    // and comma-dash mixes all fail. 1900-02-29 is refused because 1900 is divisible by 100 but
    // not 400, unlike the 2000-02-29 accepted earlier.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseUtcTime(c.text, &error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
