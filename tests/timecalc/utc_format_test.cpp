/*
 * Checks FormatUtc against a table of microsecond instants. SCOPED_TRACE names each case, so a
 * failure shows which boundary broke.
 */
#include "timecalc/utc_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatUtc, WritesExactMicrosecondsOnBothSidesOfTheEpoch) {
    const struct {
        const char* label;
        UtcMicros instant;
        const char* text;
    } cases[] = {
        {"epoch", 0, "1970-01-01T00:00:00.000000Z"},
        {"one microsecond before the epoch", -1, "1969-12-31T23:59:59.999999Z"},
        {"a quarter second after a whole minute", 1044083700250000, "2003-02-01T07:15:00.250000Z"},
        {"before 1970, with a fraction", -2203891200000000 + 500001, "1900-03-01T00:00:00.500001Z"},
        {"the last microsecond a 32-bit time_t holds", 2147483647999999,
         "2038-01-19T03:14:07.999999Z"},
        {"after 2038", 2147483648000000, "2038-01-19T03:14:08.000000Z"},
        {"leap day of a century divisible by 400", 951782400000000, "2000-02-29T00:00:00.000000Z"},
        {"first instant of year 1", -62135596800000000, "0001-01-01T00:00:00.000000Z"},
        {"last microsecond of year 9999", 253402300799999999, "9999-12-31T23:59:59.999999Z"},
        {"year 10000 in the expanded form", 253402300800000000, "+10000-01-01T00:00:00.000000Z"},
        {"year -1 in the expanded form", -62198755200000000, "-0001-01-01T00:00:00.000000Z"},
    };
    // The case -1 gives 1969-12-31T23:59:59.999999Z, so the second is found by rounding down
    // rather than toward zero. Outside years 0001 to 9999, the year carries a sign and at least
    // four digits, as +10000 and -0001 show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatUtc(c.instant), c.text);
    }
}

}  // namespace
