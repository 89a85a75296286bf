// Availability read from a catalogue on each driver: rows of known spans and gaps, and the
// reports of them in text, CSV and JSON.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/creator_name.h"
#include "catalogue/span_rows.h"
#include "tests/availability/availability_test_util.h"

namespace {

using availability_test::At;
using availability_test::CsvTable;
using availability_test::FdsnTable;
using availability_test::JsonTable;
using availability_test::kExtentHeader;
using availability_test::kGapsHeader;
using availability_test::kSpansHeader;
using availability_test::Report;
using availability_test::Row;
using availability_test::Table;
using availability_test::TextTable;
using testsupport::CatalogueRow;

// Always asks for kCreatorName's rows. Passing std::nullopt as the station asks for every station,
// while the other parameters default to unset.
AvailabilityRequest Request(std::optional<std::string> station = "ABC",
                            std::optional<std::string> channel = std::nullopt,
                            std::optional<UtcMicros> start = std::nullopt,
                            std::optional<UtcMicros> end = std::nullopt,
                            std::optional<UtcMicros> tolerance = std::nullopt) {
    return AvailabilityRequest{kCreatorName, station, channel, start, end, tolerance};
}

// Counts what a reading hands on.
struct CountingSink : SpanSink {
    void BeginSeries(const SeriesKey&) override { ++calls; }
    void Span(const DataSpan&) override { ++calls; }
    void Gap(const GapSpan&) override { ++calls; }
    void EndSeries(const SeriesExtent&) override { ++calls; }
    int calls = 0;
};

// Fixture that fills FILELIST through Catalogue() and reads it back through a second, streaming
// connection, checking every report kind and format.
class AvailabilityCatalogueTest : public testsupport::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // When the base fixture skipped the driver or failed, there is nothing to open a second
        // connection to.
        if (IsSkipped() || HasFatalFailure()) return;
        // As the command reads: a connection that hands out rows as they come.
        streaming_.OpenEx(StreamingConnectString(Catalogue().ConnectString()));
    }

    // Clears FILELIST first, so each case sees exactly its own rows.
    void Fill(const std::vector<CatalogueRow>& rows) {
        Catalogue().Execute("DELETE FROM FILELIST");
        for (const CatalogueRow& row : rows) Catalogue().Insert(row);
    }

    std::string Text(const AvailabilityRequest& request, ReportKind kind,
                     ReportFormat format = ReportFormat::kText) {
        // Reports always go through streaming_, never through the connection used for filling.
        return Report(&streaming_, request, kind, format);
    }

    CDatabase streaming_;
};

TEST_P(AvailabilityCatalogueTest, SpansExtentsAndGapsOfKnownRowsInEveryFormat) {
    const struct Case {
        const char* name;
        std::vector<CatalogueRow> rows;
        AvailabilityRequest request;
        const char* spans;  // the text reports' lines after the header
        const char* extent;
        const char* gaps;
    } cases[] = {
        {"rows that meet join",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 60, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:00.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:00.000000Z 1 "
         "    100.00\n",
         ""},
        {"a row less than half a period late joins",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 60.004, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:00.004000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:00.004000Z 1 "
         "    100.00\n",
         ""},
        {"a row one period late leaves a gap of one sample",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 60.01, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     100        2003-02-01T07:16:00.010000Z 2003-02-01T07:17:00.010000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:00.010000Z 2 "
         "    99.99\n",
         "ABC      BHZ     100        2003-02-01T07:16:00.000000Z 2003-02-01T07:16:00.010000Z "
         "0.010000        1\n"},
        {"a row one period early overlaps and joins",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 59.99, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:59.990000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:59.990000Z 1 "
         "    100.00\n",
         ""},
        {"a real gap",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 90, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     100        2003-02-01T07:16:30.000000Z 2003-02-01T07:17:30.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:30.000000Z 2 "
         "    80.00\n",
         "ABC      BHZ     100        2003-02-01T07:16:00.000000Z 2003-02-01T07:16:30.000000Z "
         "30.000000       3000\n"},
        {"overlapping re-filed rows: a copy, a row inside, a row reaching further",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 0, 60),
          Row("ABC", "BHZ", 100, 10, 20), Row("ABC", "BHZ", 100, 30, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:30.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:30.000000Z 1 "
         "    100.00\n",
         ""},
        {"a rate change starts a series of its own",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 200, 60, 60)},
         Request(),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     200        2003-02-01T07:16:00.000000Z 2003-02-01T07:17:00.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n"
         "ABC      BHZ     200        2003-02-01T07:16:00.000000Z 2003-02-01T07:17:00.000000Z 1 "
         "    100.00\n",
         ""},
        {"a window cuts the spans, and the coverage counts the window",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 90, 60),
          Row("ABC", "BHZ", 100, 200, 60)},
         Request("ABC", std::nullopt, At(30), At(120)),
         "ABC      BHZ     100        2003-02-01T07:15:30.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     100        2003-02-01T07:16:30.000000Z 2003-02-01T07:17:00.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:30.000000Z 2003-02-01T07:17:00.000000Z 2 "
         "    66.66\n",
         "ABC      BHZ     100        2003-02-01T07:16:00.000000Z 2003-02-01T07:16:30.000000Z "
         "30.000000       3000\n"},
        {"a window open at its end",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 90, 60)},
         Request("ABC", std::nullopt, At(30)),
         "ABC      BHZ     100        2003-02-01T07:15:30.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     100        2003-02-01T07:16:30.000000Z 2003-02-01T07:17:30.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:30.000000Z 2003-02-01T07:17:30.000000Z 2 "
         "    75.00\n",
         "ABC      BHZ     100        2003-02-01T07:16:00.000000Z 2003-02-01T07:16:30.000000Z "
         "30.000000       3000\n"},
        {"a row ending within the tolerance before the window joins the span into it",
         {Row("ABC", "BHZ", 100, 0, 29.996), Row("ABC", "BHZ", 100, 30, 30)},
         Request("ABC", "BHZ", At(29.998), At(60)),
         "ABC      BHZ     100        2003-02-01T07:15:29.998000Z 2003-02-01T07:16:00.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:29.998000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n",
         ""},
        {"a tolerance in seconds joins across a gap shorter than it",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 90, 60)},
         Request("ABC", std::nullopt, std::nullopt, std::nullopt, 30 * kMicrosecondsPerSecond),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:30.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:17:30.000000Z 1 "
         "    100.00\n",
         ""},
        {"a begin between microseconds, read whole from both drivers",
         {Row("ABC", "BHZ", 128, 0.0078125, 60)},
         Request(),
         "ABC      BHZ     128        2003-02-01T07:15:00.007813Z 2003-02-01T07:16:00.007813Z\n",
         "ABC      BHZ     128        2003-02-01T07:15:00.007813Z 2003-02-01T07:16:00.007813Z 1 "
         "    100.00\n",
         ""},
        {"only the station and channel asked for, and only rows of the creator",
         {Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHN", 100, 0, 60),
          Row("XYZ", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 60, 60, "Other")},
         Request("ABC", "BHZ"),
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n",
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n",
         ""},
        {"every station, each channel and rate in order",
         {Row("XYZ", "HHZ", 0.5, 0, 60), Row("ABC", "BHZ", 100, 0, 60),
          Row("ABC", "BHN", 100, 0, 30), Row("ABC", "BHN", 100, 40, 20),
          Row("ABC", "BHE", 100, 0, 60)},
         Request(std::nullopt),
         "ABC      BHE     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHN     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:15:30.000000Z\n"
         "ABC      BHN     100        2003-02-01T07:15:40.000000Z 2003-02-01T07:16:00.000000Z\n"
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "XYZ      HHZ     0.5        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n",
         "ABC      BHE     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n"
         "ABC      BHN     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 2 "
         "    83.33\n"
         "ABC      BHZ     100        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n"
         "XYZ      HHZ     0.5        2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z 1 "
         "    100.00\n",
         "ABC      BHN     100        2003-02-01T07:15:30.000000Z 2003-02-01T07:15:40.000000Z "
         "10.000000       1000\n"},
    };
    // Pairs each report kind with its header and, through a pointer to member, the column of Case
    // that holds its expected lines.
    const struct {
        ReportKind kind;
        const std::string& header;
        const char* Case::*expected;
    } kinds[] = {{ReportKind::kSpans, kSpansHeader, &Case::spans},
                 {ReportKind::kExtent, kExtentHeader, &Case::extent},
                 {ReportKind::kGaps, kGapsHeader, &Case::gaps}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.rows);
        for (const auto& kind : kinds) {
            SCOPED_TRACE(static_cast<int>(kind.kind));
            const std::string text = Text(c.request, kind.kind);
            // The header is checked apart from the table, since TextTable compares only the data
            // lines.
            EXPECT_EQ(text.substr(0, text.find('\n') + 1), kind.header);
            const Table table = TextTable(text);
            // The expected lines leave out the network, location and quality columns that the full
            // text report carries. FdsnTable turns them into the table the report must match.
            EXPECT_EQ(table, FdsnTable(c.*kind.expected, kind.kind));
            // CSV and JSON are compared with the table parsed from the text report, so all three
            // formats carry the same values.
            EXPECT_EQ(CsvTable(Text(c.request, kind.kind, ReportFormat::kCsv)), table);
            EXPECT_EQ(JsonTable(Text(c.request, kind.kind, ReportFormat::kJson), kind.kind), table);
        }
    }
}

TEST_P(AvailabilityCatalogueTest, EveryFormatAsWritten) {
    // The requested station is ABC, so the station named AB,"C does not appear in any of these
    // outputs.
    Fill({Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 100, 90, 60),
          Row("AB,\"C", "BHZ", 200, 0, 60)});
    const struct {
        ReportKind kind;
        ReportFormat format;
        std::string expected;
    } cases[] = {
        {ReportKind::kSpans, ReportFormat::kText,
         kSpansHeader +
             "XX       ABC     --       BHZ     D       100        2003-02-01T07:15:00.000000Z "
             "2003-02-01T07:16:00.000000Z\n"
             "XX       ABC     --       BHZ     D       100        2003-02-01T07:16:30.000000Z "
             "2003-02-01T07:17:30.000000Z\n"},
        {ReportKind::kExtent, ReportFormat::kText,
         kExtentHeader +
             "XX       ABC     --       BHZ     D       100        2003-02-01T07:15:00.000000Z "
             "2003-02-01T07:17:30.000000Z 2003-02-01T08:00:00.000000Z 2         OPEN        "
             "80.00\n"},
        {ReportKind::kGaps, ReportFormat::kText,
         kGapsHeader +
             "XX       ABC     --       BHZ     D       100        2003-02-01T07:16:00.000000Z "
             "2003-02-01T07:16:30.000000Z 30.000000       3000\n"},
        {ReportKind::kSpans, ReportFormat::kJson,
         "{\n"
         "  \"created\": \"2003-02-01T07:15:00.000000Z\",\n"
         "  \"version\": 1.0,\n"
         "  \"datasources\": [\n"
         "    {\"network\": \"XX\", \"station\": \"ABC\", \"location\": \"\", \"channel\": "
         "\"BHZ\", "
         "\"quality\": \"D\", \"samplerate\": 100.0, \"timespans\": [\n"
         "      [\"2003-02-01T07:15:00.000000Z\", \"2003-02-01T07:16:00.000000Z\"],\n"
         "      [\"2003-02-01T07:16:30.000000Z\", \"2003-02-01T07:17:30.000000Z\"]\n"
         "    ]}\n"
         "  ]\n"
         "}\n"},
        {ReportKind::kExtent, ReportFormat::kJson,
         "{\n"
         "  \"created\": \"2003-02-01T07:15:00.000000Z\",\n"
         "  \"version\": 1.0,\n"
         "  \"datasources\": [\n"
         "    {\"network\": \"XX\", \"station\": \"ABC\", \"location\": \"\", \"channel\": "
         "\"BHZ\", "
         "\"quality\": \"D\", \"samplerate\": 100.0, "
         "\"earliest\": \"2003-02-01T07:15:00.000000Z\", "
         "\"latest\": \"2003-02-01T07:17:30.000000Z\", \"updated\": "
         "\"2003-02-01T08:00:00.000000Z\", "
         "\"timespanCount\": 2, \"restriction\": \"OPEN\", \"coverage\": 80.0}\n"
         "  ]\n"
         "}\n"},
        {ReportKind::kGaps, ReportFormat::kJson,
         "{\n"
         "  \"created\": \"2003-02-01T07:15:00.000000Z\",\n"
         "  \"version\": 1.0,\n"
         "  \"datasources\": [\n"
         "    {\"network\": \"XX\", \"station\": \"ABC\", \"location\": \"\", \"channel\": "
         "\"BHZ\", "
         "\"quality\": \"D\", \"samplerate\": 100.0, \"gaps\": [\n"
         "      {\"start\": \"2003-02-01T07:16:00.000000Z\", "
         "\"end\": \"2003-02-01T07:16:30.000000Z\", \"seconds\": 30.0, "
         "\"missingSamples\": 3000}\n"
         "    ], \"earliest\": \"2003-02-01T07:15:00.000000Z\", "
         "\"latest\": \"2003-02-01T07:17:30.000000Z\", \"updated\": "
         "\"2003-02-01T08:00:00.000000Z\", "
         "\"timespanCount\": 2, \"coverage\": 80.0}\n"
         "  ]\n"
         "}\n"},
        {ReportKind::kSpans, ReportFormat::kGeoCsv,
         "# dataset: GeoCSV 2.0\n"
         "# delimiter: |\n"
         "# field_unit: unitless|unitless|unitless|unitless|unitless|hertz|ISO_8601|ISO_8601\n"
         "# field_type: string|string|string|string|string|float|datetime|datetime\n"
         "Network|Station|Location|Channel|Quality|SampleRate|Earliest|Latest\n"
         "XX|ABC||BHZ|D|100|2003-02-01T07:15:00.000000Z|2003-02-01T07:16:00.000000Z\n"
         "XX|ABC||BHZ|D|100|2003-02-01T07:16:30.000000Z|2003-02-01T07:17:30.000000Z\n"},
        {ReportKind::kExtent, ReportFormat::kGeoCsv,
         "# dataset: GeoCSV 2.0\n"
         "# delimiter: |\n"
         "# field_unit: unitless|unitless|unitless|unitless|unitless|hertz|ISO_8601|ISO_8601|"
         "ISO_8601|unitless|unitless|percent\n"
         "# field_type: string|string|string|string|string|float|datetime|datetime|datetime|"
         "integer|string|float\n"
         "Network|Station|Location|Channel|Quality|SampleRate|Earliest|Latest|Updated|TimeSpans|"
         "Restriction|Coverage\n"
         "XX|ABC||BHZ|D|100|2003-02-01T07:15:00.000000Z|2003-02-01T07:17:30.000000Z|"
         "2003-02-01T08:00:00.000000Z|2|OPEN|80.00\n"},
        {ReportKind::kSpans, ReportFormat::kRequest,
         "XX ABC -- BHZ 2003-02-01T07:15:00.000000Z 2003-02-01T07:16:00.000000Z\n"
         "XX ABC -- BHZ 2003-02-01T07:16:30.000000Z 2003-02-01T07:17:30.000000Z\n"},
        {ReportKind::kExtent, ReportFormat::kRequest,
         "XX ABC -- BHZ 2003-02-01T07:15:00.000000Z 2003-02-01T07:17:30.000000Z\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Exact text. Empty locations print as "--" in text and request lines but as empty fields
        // in JSON and GeoCSV. Rates print as 100.0 in JSON and as 100 in GeoCSV. Coverage is 120 s
        // of data over a 150 s extent, 80.
        EXPECT_EQ(Text(Request("ABC"), c.kind, c.format), c.expected);
    }
}

// A channel whose names are no SEED codes, and one that would take another's codes, are left
// out and named once each, in every format.
TEST_P(AvailabilityCatalogueTest, ChannelsWithoutCodesAreLeftOutAndNamed) {
    // AB,"C has two rates, so two series, yet it is expected in the left-out list only once.
    // Lower-case bhz is not a valid code, and XYZ BHZ is refused because ABC already took its
    // codes.
    Fill({Row("AB,\"C", "BHZ", 200, 0, 60), Row("AB,\"C", "BHZ", 100, 60, 60),
          Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "bhz", 100, 0, 60),
          Row("XYZ", "BHZ", 100, 0, 60)});
    // ABC takes the codes of the station named XYZ, which comes after it.
    const SeedCodeMap codes("", {StationSection{"STA0", "ABC", "", "", "", "", "XYZ"}});
    for (ReportFormat format : {ReportFormat::kText, ReportFormat::kJson, ReportFormat::kCsv}) {
        // Built anew for each format, so each run names the left-out channels again and leftOut is
        // the same every time.
        ServedChannels channels(&codes);
        std::vector<std::string> leftOut;
        std::ostringstream out;
        auto writer = MakeReportWriter(availability_test::Options(ReportKind::kExtent, format),
                                       &channels, &out, [&](const ServedChannel& channel) {
                                           leftOut.push_back(channel.name.station + " " +
                                                             channel.name.channel + ": " +
                                                             channel.codes.reason);
                                       });
        // Every station is read, so all five rows reach the report writer.
        ASSERT_TRUE(ReadAvailability(&streaming_, Request(std::nullopt), writer.get()).read);
        // Only ABC BHZ, under the codes of XYZ, is reported.
        EXPECT_EQ(writer->SeriesReported(), 1);
        const Table table = format == ReportFormat::kText ? TextTable(out.str())
                            : format == ReportFormat::kCsv
                                ? CsvTable(out.str())
                                : JsonTable(out.str(), ReportKind::kExtent);
        ASSERT_EQ(table.size(), 1u) << out.str();
        // Column 1 is the station code and column 6 the earliest time, so ABC's data appears under
        // XYZ.
        EXPECT_EQ(table[0][1], "XYZ");
        EXPECT_EQ(table[0][6], "2003-02-01T07:15:00.000000Z");
        EXPECT_EQ(leftOut, (std::vector<std::string>{
                               "AB,\"C BHZ: station name 'AB,\"C': not a miniSEED station code (1 "
                               "to 5 characters of A-Z and 0-9); set SEEDSTATION in its station "
                               "section",
                               "ABC bhz: channel name 'bhz': not a miniSEED channel code (3 "
                               "characters of A-Z and 0-9)",
                               "XYZ BHZ: codes XX.XYZ..BHZ already name station 'ABC' channel "
                               "'BHZ'"}));
    }
}

TEST_P(AvailabilityCatalogueTest, NoDataGivesEmptyReports) {
    Fill({Row("ABC", "BHZ", 100, 0, 60)});
    // Another station, another channel, and two windows that only touch the data at 0 and 60
    // without overlapping it.
    const AvailabilityRequest requests[] = {
        Request("XYZ"), Request("ABC", "BHN"),
        Request("ABC", std::nullopt, At(60), At(120)),  // the window starts where the data ends
        Request("ABC", std::nullopt, At(-60), At(0)),   // and ends where it starts
    };
    for (const AvailabilityRequest& request : requests) {
        for (ReportFormat format : {ReportFormat::kText, ReportFormat::kCsv, ReportFormat::kJson}) {
            int64_t reported = -1;
            // Output is empty, not even a header, and the reported count is set to 0 over its
            // start value of −1.
            EXPECT_EQ(Report(&streaming_, request, ReportKind::kSpans, format, nullptr, &reported),
                      "");
            EXPECT_EQ(reported, 0);
        }
    }
}

TEST_P(AvailabilityCatalogueTest, RowsWithoutUsableRateOrTimesAreSkippedAndCounted) {
    // Rate 0, length 0, negative length and a begin of 1e300 each make a row unusable. Only the
    // first row is valid.
    Fill({Row("ABC", "BHZ", 100, 0, 60), Row("ABC", "BHZ", 0, 60, 60),
          Row("ABC", "BHZ", 100, 60, 0), Row("ABC", "BHZ", 100, 60, -5),
          Row("ABC", "BHZ", 100, 1e300, 60)});
    // Row cannot produce NULLs, so the rows with a NULL begin and a NULL rate are inserted in raw
    // SQL. With the four above, that makes six rows skipped.
    Catalogue().Execute(
        "INSERT INTO FILELIST (STA, SPS, CH, CREATER, TBEGIN, TQTY) VALUES "
        "('ABC', 100, 'BHZ', '" +
        std::string(kCreatorName) + "', NULL, 60), ('ABC', NULL, 'BHZ', '" + kCreatorName +
        "', 0, 60)");
    AvailabilityResult result;
    int64_t reported = 0;
    EXPECT_EQ(
        Report(&streaming_, Request(), ReportKind::kSpans, ReportFormat::kText, &result, &reported),
        kSpansHeader +
            "XX       ABC     --       BHZ     D       100        2003-02-01T07:15:00.000000Z "
            "2003-02-01T07:16:00.000000Z\n");
    EXPECT_EQ(result.rowsSkipped, 6);
    EXPECT_EQ(reported, 1);
}

TEST_P(AvailabilityCatalogueTest, AFailedQueryGivesTheDriversText) {
    // With the table dropped the query fails, and the test checks that the failure reaches the
    // result instead of the sink.
    Catalogue().Execute("DROP TABLE FILELIST");
    CountingSink sink;
    const AvailabilityResult result = ReadAvailability(&streaming_, Request(), &sink);
    EXPECT_FALSE(result.read);
    // The error text is the driver's message, which names the missing table.
    EXPECT_NE(result.error.find("filelist"), std::string::npos) << result.error;
    // A failed query hands nothing on, not even a BeginSeries.
    EXPECT_EQ(sink.calls, 0);
}

// Instantiates the suite for each catalogue the macro provides.
KORVANE_INSTANTIATE_CATALOGUE_TESTS(AvailabilityCatalogueTest);

}  // namespace
