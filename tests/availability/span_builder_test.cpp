// SpanBuilder without a catalogue: rows as they stream by, joined into spans and gaps.

#include "availability/span_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Times are in microseconds, so one second is a million.
constexpr UtcMicros kSecond = 1'000'000;

// What the sink heard, one line an event: "series ABC BHZ 100", "span 0 10", "gap 10 12 200",
// "end 0 22 2 2000 9090" (extent begin, end, spans, seconds covered, hundredths of a percent),
// times in seconds.
class EventSink : public SpanSink {
  public:
    // The rate is cast to int so that 100 samples per second prints as "100" rather than
    // "100.000000".
    void BeginSeries(const SeriesKey& key) override {
        events.push_back("series " + key.station + " " + key.channel + " " +
                         std::to_string(static_cast<int>(key.sampleRate)));
    }
    void Span(const DataSpan& span) override {
        events.push_back("span " + Seconds(span.begin) + " " + Seconds(span.end));
    }
    void Gap(const GapSpan& gap) override {
        events.push_back("gap " + Seconds(gap.time.begin) + " " + Seconds(gap.time.end) + " " +
                         std::to_string(gap.missingSamples));
    }
    void EndSeries(const SeriesExtent& extent) override {
        events.push_back("end " + Seconds(extent.extent.begin) + " " + Seconds(extent.extent.end) +
                         " " + std::to_string(extent.spanCount) + " " + Seconds(extent.covered) +
                         " " + std::to_string(extent.coverageHundredths));
    }
    std::vector<std::string> events;

  private:
    // Whole seconds, or seconds and microseconds.
    static std::string Seconds(UtcMicros us) {
        // Whole seconds print alone. Otherwise the microsecond remainder is zero-padded to six
        // digits, so 10 005 001 µs prints as "10.005001".
        if (us % kSecond == 0) return std::to_string(us / kSecond);
        std::string fraction = std::to_string(us % kSecond);
        return std::to_string(us / kSecond) + "." + std::string(6 - fraction.size(), '0') +
               fraction;
    }
};

struct Row {
    const char* channel;
    double rate;
    UtcMicros begin, end;
};

// With no tolerance given, a row that starts up to half a period after the previous end joins it.
// One microsecond more makes a gap of 10 to 10.005001 s with 1 missing sample. The end event then
// counts 10 + 9.994999 s covered of 20 s, which is 99.974995 % and truncates to 9997 hundredths.
TEST(SpanBuilder, RowsJoinWithinTheToleranceAndSplitBeyondIt) {
    // At 100 samples per second a period is 10 000 µs, and half of it is 5000 µs.
    const UtcMicros halfPeriod = kSecond / 200;  // at 100 samples/s
    const struct {
        const char* label;
        std::optional<UtcMicros> tolerance;
        std::vector<Row> rows;
        std::vector<std::string> events;
    } cases[] = {
        {"rows end to end are one span",
         std::nullopt,
         {{"BHZ", 100, 0, 10 * kSecond}, {"BHZ", 100, 10 * kSecond, 20 * kSecond}},
         {"series ABC BHZ 100", "span 0 20", "end 0 20 1 20 10000"}},
        {"a row half a period late still joins",
         std::nullopt,
         {{"BHZ", 100, 0, 10 * kSecond}, {"BHZ", 100, 10 * kSecond + halfPeriod, 20 * kSecond}},
         {"series ABC BHZ 100", "span 0 20", "end 0 20 1 20 10000"}},
        {"a microsecond more is a gap",
         std::nullopt,
         {{"BHZ", 100, 0, 10 * kSecond}, {"BHZ", 100, 10 * kSecond + halfPeriod + 1, 20 * kSecond}},
         {"series ABC BHZ 100", "span 0 10", "gap 10 10.005001 1", "span 10.005001 20",
          "end 0 20 2 19.994999 9997"}},
        {"a tolerance given joins a gap of two seconds",
         2 * kSecond,
         {{"BHZ", 100, 0, 10 * kSecond}, {"BHZ", 100, 12 * kSecond, 20 * kSecond}},
         {"series ABC BHZ 100", "span 0 20", "end 0 20 1 20 10000"}},
        {"overlapping rows are one span",
         std::nullopt,
         {{"BHZ", 100, 0, 10 * kSecond}, {"BHZ", 100, 5 * kSecond, 8 * kSecond}},
         {"series ABC BHZ 100", "span 0 10", "end 0 10 1 10 10000"}},
        {"another channel or rate is another series",
         std::nullopt,
         {{"BHZ", 100, 0, 10 * kSecond},
          {"BHZ", 50, 10 * kSecond, 20 * kSecond},
          {"BHN", 50, 10 * kSecond, 20 * kSecond}},
         {"series ABC BHZ 100", "span 0 10", "end 0 10 1 10 10000", "series ABC BHZ 50",
          "span 10 20", "end 10 20 1 10 10000", "series ABC BHN 50", "span 10 20",
          "end 10 20 1 10 10000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EventSink sink;
        SpanRules rules;
        // A tolerance of nullopt leaves the builder's default in place. A tolerance of 2 s joins
        // the 2 s gap of the fourth case.
        rules.tolerance = c.tolerance;
        SpanBuilder builder(rules, &sink);
        for (const Row& row : c.rows)
            builder.Add("ABC", row.channel, row.rate, TimeSpan{row.begin, row.end});
        builder.Finish();
        EXPECT_EQ(sink.events, c.events);
        // Every row in these cases has a usable rate and time, so none is skipped.
        EXPECT_EQ(builder.RowsSkipped(), 0);
    }
}

// The expected count is 4 skipped rows: a rate of 0, a rate of 2e6, a missing time and an empty
// span. Only the row from 2 s to 3 s becomes a series.
TEST(SpanBuilder, RowsWithoutUsableRateOrTimeAreCountedAndLeftOut) {
    EventSink sink;
    SpanBuilder builder(SpanRules{}, &sink);
    builder.Add("ABC", "BHZ", 0, TimeSpan{0, kSecond});
    builder.Add("ABC", "BHZ", 2e6, TimeSpan{0, kSecond});
    builder.Add("ABC", "BHZ", 100, std::nullopt);
    builder.Add("ABC", "BHZ", 100, TimeSpan{kSecond, kSecond});
    builder.Add("ABC", "BHZ", 100, TimeSpan{2 * kSecond, 3 * kSecond});
    builder.Finish();
    EXPECT_EQ(builder.RowsSkipped(), 4);
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{"series ABC BHZ 100", "span 2 3", "end 2 3 1 1 10000"}));
}

}  // namespace
