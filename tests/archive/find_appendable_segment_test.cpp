// FindAppendableSegment: which catalogued segment a flush may extend.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "tests/support/odbc_fixture.h"
#include "tests/support/writer_rows.h"

namespace {

using testsupport::StoredRow;

constexpr double kRate = 128;  // an interval of 1/128 s is exact in binary
constexpr double kInterval = 1 / kRate;
constexpr double kStart = 1044083760;  // start of the data about to be written
constexpr double kUntouched = -12345;
const std::string kUntouchedPath = "untouched";

class FindAppendableSegmentTest : public testsupport::CatalogueTest {
  protected:
    // Runs the search for one second of data at kStart with a 60-minute bound.
    bool Find(const char* sta = "ABC", const char* ch = "BHZ", double duration = 1,
              int32_t maxMinutes = 60) {
        CArchiveWriter writer(&database_, kCreatorName);
        return writer.FindAppendableSegment(sta, ch, kRate, kStart, duration, maxMinutes, &path_,
                                            &tbegin_, &tqty_);
    }

    std::string path_ = kUntouchedPath;
    double tbegin_ = kUntouched;
    double tqty_ = kUntouched;
};

// Begin times are whole seconds and durations short binary fractions, so that every value
// has at most 15 significant digits and SQLite reads it back exactly.
TEST_P(FindAppendableSegmentTest, JudgesTheSegmentEndAndTheLongestSpan) {
    struct Case {
        const char* name;
        double tbegin, tqty;  // the catalogued segment
        double duration;      // of the data about to be written
        bool found;           // selected by the query
        bool appendable;
    };
    const Case cases[] = {
        {"ends one interval before", kStart - 60, 60 - kInterval, 1, true, true},
        {"ends exactly at the start", kStart - 60, 60, 1, true, true},
        {"ends one interval after (overlaps)", kStart - 60, 60 + kInterval, 1, true, true},
        {"ends 1.25 intervals before", kStart - 60, 60 - 1.25 * kInterval, 1, true, false},
        {"ends two intervals before", kStart - 60, 60 - 2 * kInterval, 1, false, false},
        {"grows to exactly 60*60-1 seconds", kStart - 3000, 3000, 599, true, true},
        {"grows half a second beyond", kStart - 3000, 3000, 599.5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue().Execute("delete from FILELIST");
        Catalogue().Insert(StoredRow("ABC\\07\\seg.ABC", c.tbegin, c.tqty, kRate));
        path_ = kUntouchedPath;
        tbegin_ = tqty_ = kUntouched;

        EXPECT_EQ(Find("ABC", "BHZ", c.duration), c.appendable);
        EXPECT_EQ(path_, c.appendable ? "ABC\\07\\seg.ABC" : kUntouchedPath);
        EXPECT_EQ(tbegin_, c.found ? c.tbegin : kUntouched);
        EXPECT_EQ(tqty_, c.found ? c.tqty : kUntouched);
    }
}

// The search's lower bound, tStart - 1.5/sps, is written with six decimals: a segment that
// ends below the exact bound but not below the written one is selected and, ending first, is
// the one judged, so that a contiguous segment behind it is not found.
TEST_P(FindAppendableSegmentTest, LowerBoundIsTheOneWrittenWithSixDecimals) {
    // kStart - 1.5/128 = ...759.98828125, written as ...759.988281.
    Catalogue().Insert(StoredRow("ABC\\07\\early.ABC", kStart - 60, 60 - 0.0117189, kRate));
    Catalogue().Insert(StoredRow("ABC\\07\\contiguous.ABC", kStart - 30, 30, kRate));
    EXPECT_FALSE(Find());
    EXPECT_EQ(path_, kUntouchedPath);
    EXPECT_EQ(tbegin_, kStart - 60);
}

TEST_P(FindAppendableSegmentTest, IgnoresRowsOfOtherCreatorsStationsAndChannels) {
    EXPECT_FALSE(Find());  // empty catalogue
    Catalogue().Insert(StoredRow("other", kStart - 60, 60, kRate, "ABC", "BHZ", "Other_c"));
    Catalogue().Insert(StoredRow("station", kStart - 60, 60, kRate, "ABD", "BHZ"));
    Catalogue().Insert(StoredRow("channel", kStart - 60, 60, kRate, "ABC", "BHN"));
    EXPECT_FALSE(Find());
    EXPECT_EQ(path_, kUntouchedPath);
    EXPECT_EQ(tbegin_, kUntouched);
    EXPECT_EQ(tqty_, kUntouched);
}

TEST_P(FindAppendableSegmentTest, JudgesOnlyTheFirstRowReturned) {
    // Both rows pass the query; the first one stored (and the earlier-ending one) fails.
    Catalogue().Insert(StoredRow("first", kStart - 60, 60 - 1.25 * kInterval, kRate));
    Catalogue().Insert(StoredRow("second", kStart - 60, 60, kRate));
    EXPECT_FALSE(Find());
    EXPECT_EQ(path_, kUntouchedPath);
    EXPECT_EQ(tqty_, 60 - 1.25 * kInterval);
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(FindAppendableSegmentTest);

// Segments of the channel that end together are judged in one order on every catalogue,
// whatever the table's history: the latest start first (the shortest segment, with the most
// room left to grow), then the path. Left to the data source, the order of such rows follows
// where they lie in the table, which an update changes on PostgreSQL and not on SQLite.
TEST(FindAppendableSegmentTies, SameChoiceOnEveryCatalogueAndTableHistory) {
    using testsupport::CatalogueRow;
    using testsupport::TestCatalogue;
    const CatalogueRow whole = StoredRow("ABC\\07\\whole.ABC", kStart - 60, 60, kRate);
    const CatalogueRow later = StoredRow("ABC\\07\\later-2.ABC", kStart - 30, 30, kRate);
    const CatalogueRow twin = StoredRow("ABC\\07\\later-1.ABC", kStart - 30, 30, kRate);
    const auto insert = [](TestCatalogue& catalogue, const std::vector<CatalogueRow>& rows) {
        for (const CatalogueRow& row : rows) catalogue.Insert(row);
    };
    const std::map<std::string, std::function<void(TestCatalogue&)>> histories = {
        {"inserted longest first",
         [&](TestCatalogue& c) {
             insert(c, {whole, later, twin});
         }},
        {"inserted shortest first",
         [&](TestCatalogue& c) {
             insert(c, {twin, later, whole});
         }},
        {"rows rewritten after inserting",
         [&](TestCatalogue& c) {
             insert(c, {twin, later, whole});
             // Indexed columns changed and changed back: PostgreSQL stores new row versions.
             for (const char* shift :
                  {"TBEGIN=TBEGIN-1, TQTY=TQTY+1", "TBEGIN=TBEGIN+1, TQTY=TQTY-1"}) {
                 c.Execute(std::string("update FILELIST set ") + shift +
                           " where CPATH like '%later%'");
             }
         }},
        {"rows deleted and inserted again",
         [&](TestCatalogue& c) {
             insert(c, {later, twin, whole});
             c.Execute("delete from FILELIST where CPATH like '%later%'");
             insert(c, {twin, later});
         }},
    };
    for (const char* driver : {testsupport::kSqliteDriver, testsupport::kPostgresDriver}) {
        SCOPED_TRACE(driver);
        std::string whyNot;
        std::unique_ptr<TestCatalogue> catalogue = TestCatalogue::Create(driver, &whyNot);
        if (!catalogue) {
            if (testsupport::PostgresRequired()) FAIL() << whyNot;
            GTEST_SKIP() << whyNot;
        }
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(catalogue->ConnectString()));
        for (const auto& [name, build] : histories) {
            SCOPED_TRACE(name);
            catalogue->Execute("delete from FILELIST");
            build(*catalogue);
            CArchiveWriter writer(&database, kCreatorName);
            std::string path;
            double tbegin = 0, tqty = 0;
            EXPECT_TRUE(writer.FindAppendableSegment("ABC", "BHZ", kRate, kStart, 1, 60, &path,
                                                     &tbegin, &tqty));
            EXPECT_EQ(path, twin.cpath);
            EXPECT_EQ(tbegin, twin.tbegin);
        }
    }
}

}  // namespace
