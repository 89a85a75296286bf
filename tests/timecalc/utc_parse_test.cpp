#include "timecalc/utc_parse.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseUtcTime, ReadsExactMicroseconds) {
    const struct {
        const char* text;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<int64_t> parsed = ParseUtcTime(c.text, &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        EXPECT_EQ(*parsed, c.expected);
    }
}

TEST(ParseUtcTime, RejectsWhatIsNotAnInstantAndSaysWhy) {
    const std::string form = "not a UTC time of the form YYYY-MM-DD[THH:MM:SS[.ffffff][Z]]";
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", form},
        {"2003-2-01", form},
        {"2003/02/01", form},
        {"2003-02-01Z", form},
        {"2003-02-01 07:15:00", form},
        {"2003-02-01T07:15", form},
        {"2003-02-01T7:15:00", form},
        {"2003-02-01T07:15:00.", form},
        {"2003-02-01T07:15:00,5", form},
        {"2003-02-01T07:15:00ZZ", form},
        {"2003-02-01T07:15:00z", form},
        {"2003-02-01T07:15:00+00:00", form},
        {"+003-02-01", form},
        {"2003-02-01T07:15:00.1234567", "more than six decimals of a second"},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseUtcTime(c.text, &error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
