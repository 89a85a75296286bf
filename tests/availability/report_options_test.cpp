// The report's options as a server passes them from a request (merge, mergegaps,
// show=latestupdate, limit, orderby), on spans joined from rows by the span builder.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "availability/span_builder.h"
#include "tests/availability/availability_test_util.h"
#include "timecalc/utc_parse.h"

namespace {

using availability_test::At;
using availability_test::kBaseMicros;

// One catalogue row of station ABC, as Report passes it to the span builder together with its
// write time.
struct TestRow {
    const char* channel;
    double rate;
    double begin, end;  // seconds after kBase
    int64_t written;    // LDDATE as YYYYMMDDhhmmss
};

// Station ABC: BHZ at 100 samples per second with a gap of 30 s and one of 5 s, written on
// three days; BHZ at 200 overlapping two of its spans; BHN whole.
const TestRow kRows[] = {
    {"BHN", 100, 0, 200, 20030201080000},   {"BHZ", 100, 0, 60, 20030201080000},
    {"BHZ", 100, 90, 150, 20030203080000},  {"BHZ", 100, 155, 200, 20030202080000},
    {"BHZ", 200, 140, 170, 20030201090000},
};

// The report's lines in short: "CHANNEL[@RATE] BEGIN-END" (seconds after kBase), then what the
// columns hold of " u=MM-DDTHH" (Updated), " n=SPANS", " c=COVERAGE".
std::vector<std::string> Short(const std::string& text) {
    // The header line names the columns after a leading '#'. Each whitespace-separated name is
    // mapped to its index, so each case can find only the columns its options produce.
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::map<std::string, size_t> column;
    {
        std::istringstream names(line.substr(1));
        std::string name;
        for (size_t i = 0; names >> name; ++i) column[name] = i;
    }
    // Each report time becomes seconds after kBase in %g form. If the BHN row starts at kBase, its
    // end 2003-02-01T07:18:20 becomes 200. A time that fails to parse counts as instant 0 and
    // prints as a large negative number instead of stopping the test.
    auto seconds = [](const std::string& time) {
        std::string error;
        const auto instant = ParseUtcTime(time, &error);
        return availability_test::Number(
            "%g", static_cast<double>(instant.value_or(0) - kBaseMicros) / 1e6);
    };
    std::vector<std::string> result;
    for (const auto& fields : availability_test::TextTable(text)) {
        std::string s = fields[column.at("Channel")];
        if (column.count("SampleRate")) s += "@" + fields[column["SampleRate"]];
        s += " " + seconds(fields[column.at("Earliest")]) + "-" +
             seconds(fields[column.at("Latest")]);
        // "2003-02-03T08:00:00..." from character 5 for 8 characters is "02-03T08", the month, day
        // and hour.
        if (column.count("Updated")) s += " u=" + fields[column["Updated"]].substr(5, 8);
        if (column.count("TimeSpans")) s += " n=" + fields[column["TimeSpans"]];
        if (column.count("Coverage")) s += " c=" + fields[column["Coverage"]];
        result.push_back(s);
    }
    return result;
}

// Rows go through a SpanBuilder into the writer, in kRows order. Feeding stops as soon as the
// writer reports itself broken, and Finish is called either way.
std::string Report(const ReportOptions& options) {
    std::ostringstream out;
    const SeedCodeMap codes("", {});
    ServedChannels channels(&codes);
    auto writer = MakeReportWriter(options, &channels, &out, nullptr);
    SpanBuilder builder(SpanRules{}, writer.get());
    for (const TestRow& row : kRows) {
        if (writer->Broken()) break;
        builder.Add("ABC", row.channel, row.rate, TimeSpan{At(row.begin), At(row.end)},
                    row.written);
    }
    builder.Finish();
    return out.str();
}

TEST(ReportOptions, WhatAServerAsksFor) {
    auto options = [](ReportKind kind, auto&& change) {
        ReportOptions o = availability_test::Options(kind, ReportFormat::kText);
        change(o);
        return o;
    };
    // Worked figures for the extent case: BHZ at 100 holds 60 + 60 + 45 = 165 s of its 200 s
    // extent, which is 82.50 % over 3 spans. Merging rates lets the 200 Hz span from 140 to 170
    // bridge the 5 s hole from 150 to 155, so that case gives 90-200.
    const struct {
        const char* name;
        ReportOptions options;
        std::vector<std::string> lines;
    } cases[] = {
        {"as the series come",
         options(ReportKind::kSpans, [](ReportOptions&) {}),
         {"BHN@100 0-200", "BHZ@100 0-60", "BHZ@100 90-150", "BHZ@100 155-200", "BHZ@200 140-170"}},
        {"merge=samplerate: a channel's rates as one, without the column",
         options(ReportKind::kSpans, [](ReportOptions& o) { o.mergeSampleRate = true; }),
         {"BHN 0-200", "BHZ 0-60", "BHZ 90-200"}},
        {"mergegaps joins a gap as long as it, not a longer one",
         options(ReportKind::kSpans,
                 [](ReportOptions& o) { o.mergeGaps = 5 * kMicrosecondsPerSecond; }),
         {"BHN@100 0-200", "BHZ@100 0-60", "BHZ@100 90-200", "BHZ@200 140-170"}},
        {"show=latestupdate: the newest writing of each span's rows",
         options(ReportKind::kSpans, [](ReportOptions& o) { o.showLatestUpdate = true; }),
         {"BHN@100 0-200 u=02-01T08", "BHZ@100 0-60 u=02-01T08", "BHZ@100 90-150 u=02-03T08",
          "BHZ@100 155-200 u=02-02T08", "BHZ@200 140-170 u=02-01T09"}},
        {"mergegaps and show=latestupdate: the newer of the spans joined",
         options(ReportKind::kSpans,
                 [](ReportOptions& o) {
                     // Both of BHZ's gaps, 30 s and 5 s, are at most 30 s, so all its 100 Hz spans
                     // join into 0-200. The span reports the newest write time among them,
                     // 02-03T08.
                     o.mergeGaps = 30 * kMicrosecondsPerSecond;
                     o.showLatestUpdate = true;
                 }),
         {"BHN@100 0-200 u=02-01T08", "BHZ@100 0-200 u=02-03T08", "BHZ@200 140-170 u=02-01T09"}},
        {"limit",
         options(ReportKind::kSpans, [](ReportOptions& o) { o.limit = 2; }),
         {"BHN@100 0-200", "BHZ@100 0-60"}},
        {"orderby=latestupdate_desc, equal ones as they came",
         options(ReportKind::kSpans,
                 [](ReportOptions& o) { o.order = ReportOrder::kLatestUpdateDescending; }),
         {"BHZ@100 90-150", "BHZ@100 155-200", "BHZ@200 140-170", "BHN@100 0-200", "BHZ@100 0-60"}},
        {"orderby=latestupdate with a limit: the oldest",
         options(ReportKind::kSpans,
                 [](ReportOptions& o) {
                     // Ascending order by update puts the two 02-01T08 spans first, in their input
                     // order, then BHZ at 200 with 02-01T09. The limit of 3 stops there.
                     o.order = ReportOrder::kLatestUpdate;
                     o.limit = 3;
                 }),
         {"BHN@100 0-200", "BHZ@100 0-60", "BHZ@200 140-170"}},
        {"extent",
         options(ReportKind::kExtent, [](ReportOptions&) {}),
         {"BHN@100 0-200 u=02-01T08 n=1 c=100.00", "BHZ@100 0-200 u=02-03T08 n=3 c=82.50",
          "BHZ@200 140-170 u=02-01T09 n=1 c=100.00"}},
        {"extent, orderby=timespancount_desc",
         options(ReportKind::kExtent,
                 [](ReportOptions& o) { o.order = ReportOrder::kTimeSpanCountDescending; }),
         {"BHZ@100 0-200 u=02-03T08 n=3 c=82.50", "BHN@100 0-200 u=02-01T08 n=1 c=100.00",
          "BHZ@200 140-170 u=02-01T09 n=1 c=100.00"}},
        {"extent, merge=samplerate, without korvane's coverage",
         options(ReportKind::kExtent,
                 [](ReportOptions& o) {
                     // With rates merged BHZ has two spans, 0-60 and 90-200. Without its own
                     // figures the Coverage column is left out and the line ends after n.
                     o.mergeSampleRate = true;
                     o.ownFigures = false;
                 }),
         {"BHN 0-200 u=02-01T08 n=1", "BHZ 0-200 u=02-03T08 n=2"}},
    };
    // Each case builds its report afresh, so no state passes from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Short(Report(c.options)), c.lines);
    }
}

// The expected text shows BHN's row starting at 07:15:00 and ending 200 s later at 07:18:20, with
// no Quality column. The limit of 1 keeps only that first row.
TEST(ReportOptions, MergeQualityLeavesOutTheColumnAndTheField) {
    ReportOptions options = availability_test::Options(ReportKind::kSpans, ReportFormat::kText);
    options.mergeQuality = true;
    options.limit = 1;
    EXPECT_EQ(Report(options),
              "#Network Station Location Channel SampleRate Earliest                    Latest\n"
              "XX       ABC     --       BHN     100        2003-02-01T07:15:00.000000Z "
              "2003-02-01T07:18:20.000000Z\n");
    // The same options in JSON must also drop the quality field, while samplerate stays as a
    // number.
    options.format = ReportFormat::kJson;
    const std::string json = Report(options);
    EXPECT_EQ(json.find("\"quality\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"samplerate\": 100.0"), std::string::npos) << json;
}

}  // namespace
