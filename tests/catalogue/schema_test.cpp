// The shipped FILELIST schema: the catalogue's statements find their rows through an index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "catalogue/span_rows.h"
#include "extract/window_query.h"
#include "tests/support/odbc_fixture.h"

namespace {

// `sql` with its "?" markers replaced by `values` in order, for EXPLAIN, which takes no
// parameters here.
std::string WithLiterals(std::string sql, const std::vector<std::string>& values) {
    size_t at = 0;
    for (const std::string& value : values) {
        at = sql.find('?', at);
        sql.replace(at, 1, value);
        at += value.size();
    }
    EXPECT_EQ(sql.find('?'), std::string::npos) << "a marker without a value";
    return sql;
}

class SchemaTest : public testsupport::CatalogueTest {
  protected:
    // The query plan of `sql` as one lower-case text.
    std::string Plan(const std::string& sql) {
        bool sqlite = GetParam() == testsupport::kSqliteDriver;
        std::string plan;
        for (const auto& row :
             Catalogue().Query((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql))
            plan += row.back() + "\n";
        std::transform(plan.begin(), plan.end(), plan.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return plan;
    }
};

TEST_P(SchemaTest, CatalogueStatementsUseTheIndexes) {
    if (GetParam() == testsupport::kPostgresDriver) {
        // An empty table is cheapest to scan; forbid that to see whether an index can serve.
        Catalogue().Execute("SET enable_seqscan = off");
    }
    const std::string windowRows =
        WithLiterals(kWindowRowsQuery, {"'Korvane_c'", "'ABC'", "'BHZ'", "1044083699.0",
                                        "1044087301.0"});
    struct Case {
        std::string sql;
        std::vector<std::string> indexes;  // any one of these may serve it
        bool indexOnly = false;  // answered from the index without visiting the rows
        bool inIndexOrder = false;  // its ORDER BY served by the index, without a sort
    };
    // The availability query in each of its shapes: it streams every row of the catalogue, or
    // of a station, in the index's order.
    SpanRowSelection everyStation;
    everyStation.creator = "Korvane_c";
    SpanRowSelection oneStation = everyStation;
    oneStation.station = "ABC";
    SpanRowSelection oneChannelInAWindow = oneStation;
    oneChannelInAWindow.channel = "BHZ";
    oneChannelInAWindow.windowStart = 1044083700;
    oneChannelInAWindow.windowEnd = 1044087300;
    SpanRowSelection aToleranceInSeconds = oneChannelInAWindow;
    aToleranceInSeconds.tolerance = 2.5;
    const Case cases[] = {
        {"SELECT STA,SPS,GAIN,CPATH,DATATYPE,CH,CREATER,LDDATE,TBEGIN,TQTY,FOFF FROM FILELIST "
         "WHERE creater='Korvane_c' and sta='ABC' and ch='BHZ' and tbegin+tqty >= "
         "1044083759.988281",
         {"filelist_channel_end"}},
        // Run at every flush over all of the station's rows: it must not visit each of them.
        // Both indexes that lead with (CREATER, STA) hold SPS and TQTY too.
        {"select sum(sps*tqty*4+512) as DLSize from filelist where creater='Korvane_c' and "
         "sta='ABC'",
         {"filelist_station_begin", "filelist_channel_begin"}, true},
        {"select cpath,sps,tqty from filelist where creater='Korvane_c' and sta='ABC'  order by "
         "tbegin",
         {"filelist_station_begin"}},
        {"SELECT STA,SPS,GAIN,CPATH,DATATYPE,CH,CREATER,LDDATE,TBEGIN,TQTY,FOFF FROM FILELIST "
         "WHERE cpath='ABC\\07\\x.ABC'",
         {"filelist_path"}},
        {"UPDATE FILELIST SET TQTY=1 WHERE CPATH='ABC\\07\\x.ABC'", {"filelist_path"}},
        {"delete from FILELIST where cpath='ABC\\07\\x.ABC'", {"filelist_path"}},
        // extract: equality on creator and station, a range on TBEGIN, in the order asked for.
        {windowRows, {"filelist_station_begin"}},
        {SpanRowsSql(everyStation), {"filelist_channel_begin"}, true, true},
        {SpanRowsSql(oneStation), {"filelist_channel_begin"}, true, true},
        {SpanRowsSql(oneChannelInAWindow), {"filelist_channel_begin"}, true, true},
        {SpanRowsSql(aToleranceInSeconds), {"filelist_channel_begin"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::string plan = Plan(c.sql);
        EXPECT_TRUE(std::any_of(c.indexes.begin(), c.indexes.end(), [&](const std::string& index) {
            return plan.find(index) != std::string::npos;
        })) << plan;
        if (GetParam() == testsupport::kSqliteDriver) {
            // A search of the index, not a scan of the table or of a whole index.
            EXPECT_NE(plan.find("search"), std::string::npos) << plan;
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
