// The shipped FILELIST schema: every statement the programs run (catalogue/filelist_statements.h,
// and availability's query in each of its shapes) is explained, as prepared and with its
// parameters bound, and finds its rows through an index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "catalogue/channel_extents.h"
#include "catalogue/creator_name.h"
#include "catalogue/filelist_statements.h"
#include "catalogue/span_rows.h"
#include "catalogue/station_rows.h"
#include "platform/recordset.h"
#include "tests/support/odbc_fixture.h"

namespace {

using platform::SqlParameter;

class SchemaTest : public testsupport::CatalogueTest {
  protected:
    bool Sqlite() const { return GetParam() == testsupport::kSqliteDriver; }

    // The query plan of `sql` with `parameters` bound, as the program's connection gives it,
    // as one lower-case text.
    std::string Plan(const std::string& sql, const std::vector<SqlParameter>& parameters) {
        const std::string explain = (Sqlite() ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql;
        std::string error;
        platform::PreparedStatement statement = database_.Prepare(explain, &error);
        if (!statement) {
            ADD_FAILURE() << error;
            return "";
        }
        const SQLRETURN rc = statement.Execute(parameters);
        if (!platform::Succeeded(rc)) {
            ADD_FAILURE() << platform::DiagnosticText(SQL_HANDLE_STMT, statement.Get());
            return "";
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement.Get(), &columns);
        std::string plan;
        while (platform::Succeeded(SQLFetch(statement.Get()))) {
            std::string detail;
            bool isNull = false;
            // The last column: SQLite's detail, PostgreSQL's one line of the plan.
            for (SQLSMALLINT column = 1; column <= columns; ++column)
                platform::GetTextData(statement.Get(), static_cast<SQLUSMALLINT>(column), &detail,
                                      &isNull);
            plan += detail + "\n";
        }
        std::transform(plan.begin(), plan.end(), plan.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return plan;
    }
};

TEST_P(SchemaTest, EveryStatementIsAnsweredThroughAnIndex) {
    if (!Sqlite()) {
        // An empty table is cheapest to scan; forbid that to see whether an index can serve.
        platform::PreparedStatement forbid = database_.Prepare("SET enable_seqscan = off");
        ASSERT_TRUE(platform::Succeeded(forbid.Execute()));
    }
    const std::string creator = kCreatorName, station = "ABC", channel = "BHZ";
    const std::string path = "ABC\\07\\01022003-071500-BHZ.ABC";
    SQL_TIMESTAMP_STRUCT now{2003, 2, 1, 7, 16, 0, 0};
    const std::vector<SqlParameter> row = {station, 100.0, int32_t{1},   path, int32_t{3},  channel,
                                           creator, now,   1044083700.0, 50.0, int32_t{512}};
    struct Case {
        const char* what;
        std::string sql;
        std::vector<SqlParameter> parameters;
        std::vector<std::string> indexes;  // any one of these must serve it; none for the insert
        bool indexOnly = false;            // answered from the index without visiting the rows
        bool inIndexOrder = false;         // its ORDER BY served by the index, without a sort
    };
    // The availability query in each of its shapes: it streams every row of the catalogue, or
    // of a station, in the index's order.
    SpanRowSelection everyStation;
    everyStation.creator = creator;
    SpanRowSelection oneStation = everyStation;
    oneStation.station = station;
    SpanRowSelection oneChannelInAWindow = oneStation;
    oneChannelInAWindow.channel = channel;
    oneChannelInAWindow.windowStart = 1044083700;
    oneChannelInAWindow.windowEnd = 1044087300;
    SpanRowSelection aToleranceInSeconds = oneChannelInAWindow;
    aToleranceInSeconds.tolerance = 2.5;
    const Case cases[] = {
        {"segment a flush may extend",
         kSelectSegmentsEndingFrom,
         {creator, station, channel, 1044083759.988281},
         {"filelist_channel_end"}},
        {"rows of a path", kSelectRowsOfPath, {path}, {"filelist_path"}},
        {"new row", kInsertRow, row, {}},
        // As a flush that extends a segment changes its row.
        {"change of the row of a path",
         kUpdateRowSet + "LDDATE=?,TQTY=?" + kWhereOnlyRowOfPath,
         {now, 60.0, path, path},
         {"filelist_path"}},
        {"delete of the row of a path", kDeleteOnlyRowOfPath, {path, path}, {"filelist_path"}},
        {"delete of every row of a path", kDeleteRowsOfPath, {path}, {"filelist_path"}},
        // Run at every flush over all of the station's rows: it must not visit each of them.
        // Both indexes that lead with (CREATER, STA) hold SPS and TQTY too.
        {"station total",
         kSelectStationSum,
         {creator, station},
         {"filelist_station_begin", "filelist_channel_begin"},
         true},
        {"oldest segments", kSelectOldestSegments, {creator, station}, {"filelist_station_begin"}},
        // extract: equality on creator and station, a range on TBEGIN, in the order asked for.
        {"rows of a window (extract)",
         kSelectWindowRows,
         {creator, station, channel, 1044087301.0, 1044083699.0, 1044083699.0},
         {"filelist_station_begin"}},
        // serve: the channels a request may name, with their extents.
        {"channel extents (serve)",
         kSelectChannelExtents,
         {creator},
         {"filelist_channel_begin"},
         true},
        // serve: the same for the stations a request can name, one range of the index each.
        {"channel extents of some stations (serve)",
         ChannelExtentsOfStationsSql(2),
         {creator, creator, station, std::string("XYZ")},
         {"filelist_channel_begin"},
         true},
        {"rows of a channel without a start (extract)",
         kSelectRowsWithoutStart,
         {creator, station, channel, -1e12 - 1, 1e12 + 1},
         {"filelist_station_begin", "filelist_channel_begin"}},
        {"span rows of every station (availability)",
         SpanRowsSql(everyStation),
         {},
         {"filelist_channel_begin"},
         true,
         true},
        {"span rows of a station (availability)",
         SpanRowsSql(oneStation),
         {},
         {"filelist_channel_begin"},
         true,
         true},
        {"span rows of a channel in a window (availability)",
         SpanRowsSql(oneChannelInAWindow),
         {},
         {"filelist_channel_begin"},
         true,
         true},
        {"span rows with a tolerance (availability)",
         SpanRowsSql(aToleranceInSeconds),
         {},
         {"filelist_channel_begin"},
         true,
         true},
        // check: the stations of a creator, from an index alone; a station's rows; the changes
        // of a repair, by path.
        {"stations of a creator (check)",
         kSelectStationsOfCreator,
         {creator},
         {"filelist_station_begin", "filelist_channel_begin"},
         true},
        {"rows of a station (check)",
         StationRowsSql(creator, station, StationRowOrder::kByPath, !Sqlite()),
         {},
         {"filelist_station_begin", "filelist_channel_begin", "filelist_channel_end"}},
        {"rows of a station by channel and time (check)",
         StationRowsSql(creator, station, StationRowOrder::kByChannelTime, !Sqlite()),
         {},
         {"filelist_station_begin", "filelist_channel_begin", "filelist_channel_end"}},
        {"delete of a station's rows of a path (check)",
         kDeleteStationRowsOfPath,
         {creator, station, path},
         {"filelist_path"}},
        {"length of a station's rows of a path (check)",
         kUpdateStationRowsLength,
         {60.0, now, creator, station, path},
         {"filelist_path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sql);
        const std::string plan = Plan(c.sql, c.parameters);
        if (!c.indexes.empty()) {
            EXPECT_TRUE(std::any_of(
                c.indexes.begin(), c.indexes.end(),
                [&](const std::string& index) { return plan.find(index) != std::string::npos; }))
                << plan;
            if (Sqlite()) {
                // A search of the index, not a scan of the table or of a whole index.
                EXPECT_NE(plan.find("search"), std::string::npos) << plan;
            }
        }
        if (Sqlite()) {
            EXPECT_EQ(plan.find("scan"), std::string::npos) << plan;
            if (c.indexOnly) {
                EXPECT_NE(plan.find("covering index"), std::string::npos) << plan;
            }
            if (c.inIndexOrder) {
                EXPECT_EQ(plan.find("temp b-tree"), std::string::npos) << plan;
            }
        } else {
            EXPECT_EQ(plan.find("seq scan"), std::string::npos) << plan;
            if (c.indexOnly) {
                EXPECT_NE(plan.find("index only scan"), std::string::npos) << plan;
            }
            if (c.inIndexOrder) {
                EXPECT_EQ(plan.find("sort"), std::string::npos) << plan;
            }
        }
    }
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(SchemaTest);

}  // namespace
