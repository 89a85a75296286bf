// Writing, deleting and summing catalogue rows: UpdateSegmentRecord, AddSegmentRecord,
// DeleteSegmentRecord and StationStoredSize.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "platform/ctime.h"
#include "tests/support/console_capture.h"
#include "tests/support/odbc_fixture.h"
#include "tests/support/writer_rows.h"

namespace {

using testsupport::CatalogueRow;
using testsupport::StoredRow;

// Fixture for the catalogue row methods of CArchiveWriter. The macro at the end of the file
// instantiates every test here once per catalogue the fixture offers, and database_ is the
// connection each writer gets.
class SegmentRecordsTest : public testsupport::CatalogueTest {
  protected:
    // Checks that `row` was written between `before` and now, then sets its LDDATE to `stamp`
    // so that whole rows can be compared.
    static void ExpectWrittenSince(int64_t before, CatalogueRow* row, const std::string& stamp) {
        // LDDATE is checked as text against local timestamps for the bounds, so the check holds
        // only while the timestamp text sorts in the same order as the times it shows.
        EXPECT_GE(row->lddate, testsupport::LocalTimestampText(before)) << row->cpath;
        EXPECT_LE(row->lddate, testsupport::LocalTimestampText(CTime::GetCurrentTime().GetTime()))
            << row->cpath;
        // Overwriting the load time afterwards lets the caller compare the whole row with one
        // EXPECT_EQ, since no test can predict the exact LDDATE.
        row->lddate = stamp;
    }
};

// UpdateSegmentRecord and AddSegmentRecord are held to the same outcome: whether or not the path
// already has a row, the table ends with the untouched neighbour plus exactly one row for the path
// carrying the writer's values.
TEST_P(SegmentRecordsTest, BothWritersLeaveOneRowForThePathHoldingTheNewValues) {
    using Writer = void (CArchiveWriter::*)(const char*, const char*, const char*, double, double,
                                            double, int32_t, int32_t);
    struct Case {
        const char* name;
        Writer write;
        bool rowExists;
    };
    const Case cases[] = {
        {"update of a path without a row", &CArchiveWriter::UpdateSegmentRecord, false},
        {"update of a path with a row", &CArchiveWriter::UpdateSegmentRecord, true},
        {"add for a path without a row", &CArchiveWriter::AddSegmentRecord, false},
        {"add for a path with a row", &CArchiveWriter::AddSegmentRecord, true},
    };
    // Catalogue paths use backslashes as separators, and the same text is used for writing and for
    // the expected row.
    const std::string path = "ABC\\07\\01022003-071500-BHZ.ABC";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so each case starts from an empty FILELIST.
        Catalogue().Execute("delete from FILELIST");
        // A row for another path, sixty seconds earlier, that neither writer may touch or replace.
        CatalogueRow neighbour = StoredRow("ABC\\07\\01022003-071400-BHZ.ABC", 1044083640, 60);
        Catalogue().Insert(neighbour);
        if (c.rowExists) {
            // Another writer's row with old values: the path alone decides.
            Catalogue().Insert(StoredRow(path, 1, 2, 3, "OLD", "OLD", "Other_c"));
        }
        // Taken before the writer runs, so it is a lower bound for the LDDATE the writer stamps.
        int64_t before = CTime::GetCurrentTime().GetTime();

        CArchiveWriter writer(&database_, kCreatorName);
        (writer.*c.write)(path.c_str(), "ABC", "BHZ", 1044083700.25, 59.9921875, 128, 1, 3);

        auto rows = Catalogue().Rows();
        ASSERT_EQ(rows.size(), 2u);
        // Both 1044083700.25 and 59.9921875 (sixty seconds less 1/128) are exact binary fractions,
        // so they must come back from the catalogue unchanged for the equality to hold on every
        // driver.
        CatalogueRow expected = StoredRow(path, 1044083700.25, 59.9921875, 128);
        // rows[1] is the new row in the order Rows() returns them, after the neighbour.
        ExpectWrittenSince(before, &rows[1], expected.lddate);
        EXPECT_EQ(rows, (std::vector<CatalogueRow>{neighbour, expected}));
    }
}

// The writer updates the row returned by FindAppendableSegment. Each case changes the table
// between the find and the update, and the result is compared with what a fresh select-then-update
// would leave.
TEST_P(SegmentRecordsTest, UpdateAfterFindWritesTheRowAsTheCatalogueHoldsItThen) {
    // The row found a moment before is edited without selecting it again; a row deleted or
    // doubled in between ends as it would after an update that selects it anew.
    const std::string path = "ABC\\07\\01022003-071500-BHZ.ABC";
    // found is the stored row. lengthened is that row after the update adds ten seconds. twin is a
    // second row for the same path written by another creator.
    const CatalogueRow found = StoredRow(path, 1044083700, 60);
    const CatalogueRow lengthened = StoredRow(path, 1044083700, 70);
    const CatalogueRow twin = StoredRow(path, 1044083700, 60, 100, "ABC", "BHZ", "Other_c");
    struct Case {
        const char* name;
        std::vector<std::string> meanwhile;  // statements run between find and update
        std::vector<CatalogueRow> expected;  // LDDATE aside
    };
    const Case cases[] = {
        {"row as found", {}, {lengthened}},
        {"row deleted meanwhile: added again", {"delete from FILELIST"}, {lengthened}},
        {"second row of the path meanwhile: neither is changed",
         {"insert into FILELIST (sta,sps,gain,cpath,datatype,ch,creater,lddate,tbegin,tqty,foff)"
          " values ('ABC',100,1,'ABC\\07\\01022003-071500-BHZ.ABC',3,'BHZ','Other_c',"
          "'2003-02-01 07:15:00',1044083700,60,512)"},
         {found, twin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue().Execute("delete from FILELIST");
        Catalogue().Insert(found);
        CArchiveWriter writer(&database_, kCreatorName);
        std::string foundPath;
        double tbegin = 0, tqty = 0;
        // The requested start 1044083760 is found's begin plus its sixty seconds, so found is the
        // segment that gets appended to.
        ASSERT_TRUE(writer.FindAppendableSegment("ABC", "BHZ", 100, 1044083760, 10, 60, &foundPath,
                                                 &tbegin, &tqty));
        // Stands in for another run changing the catalogue while this writer holds the result of
        // its find.
        for (const std::string& sql : c.meanwhile) Catalogue().Execute(sql);

        // Whatever the update prints is captured here and not checked.
        testsupport::ConsoleCapture console;
        writer.UpdateSegmentRecord(path.c_str(), "ABC", "BHZ", tbegin, tqty + 10, 100, 1, 3);

        auto rows = Catalogue().Rows();
        // Load times are set equal before comparing so that only the other columns decide.
        for (auto& row : rows) row.lddate = found.lddate;
        // Ordering by creator makes the comparison with {found, twin} independent of the order the
        // driver returns rows in.
        std::sort(rows.begin(), rows.end(), [](const CatalogueRow& a, const CatalogueRow& b) {
            return a.creater < b.creater;
        });
        EXPECT_EQ(rows, c.expected);
    }
}

// Deletion goes by path alone and reports success even when nothing matches.
TEST_P(SegmentRecordsTest, DeleteRemovesEveryRowOfThePathAndSucceedsWithoutOne) {
    CatalogueRow kept = StoredRow("ABC\\07\\kept", 1000, 10);
    Catalogue().Insert(kept);
    Catalogue().Insert(StoredRow("ABC\\07\\gone", 2000, 10));
    // Same path under another station and creator: the expected result shows it is deleted too.
    Catalogue().Insert(StoredRow("ABC\\07\\gone", 3000, 10, 100, "XYZ", "BHZ", "Other_c"));

    CArchiveWriter writer(&database_, kCreatorName);
    EXPECT_TRUE(writer.DeleteSegmentRecord("ABC\\07\\gone"));
    EXPECT_EQ(Catalogue().Rows(), std::vector<CatalogueRow>{kept});
    // No row has this path, yet the call still returns true and leaves the table as it was.
    EXPECT_TRUE(writer.DeleteSegmentRecord("ABC\\07\\never"));
    EXPECT_EQ(Catalogue().Rows(), std::vector<CatalogueRow>{kept});
}

// The stored size counts only rows with this writer's creator and the given station, each row
// worth sps × tqty × 4 + 512 bytes.
TEST_P(SegmentRecordsTest, StoredSizeSumsThisWritersRowsOfTheStation) {
    CArchiveWriter writer(&database_, kCreatorName);
    // With no rows the sum is zero, not an error.
    EXPECT_EQ(writer.StationStoredSize("ABC"), 0u);

    Catalogue().Insert(StoredRow("a", 1000, 10, 100, "ABC", "BHZ"));
    Catalogue().Insert(StoredRow("b", 2000, 3.5, 50, "ABC", "BHN"));
    Catalogue().Insert(StoredRow("c", 3000, 10, 100, "ABC", "BHZ", "Other_c"));
    Catalogue().Insert(StoredRow("d", 4000, 10, 100, "XYZ", "BHZ"));
    // Rows a and b: 4,512 + 1,212 = 5,724 bytes. Row c has another creator and row d another
    // station, so neither counts.
    EXPECT_EQ(writer.StationStoredSize("ABC"), (100 * 10 * 4 + 512) + (50 * 3.5 * 4 + 512));
    EXPECT_EQ(writer.StationStoredSize("XYZ"), 100 * 10 * 4 + 512);
}

TEST_P(SegmentRecordsTest, StoredSizeIsSixtyFourBits) {
    // 2^31 samples per second for 2^10 s: 2^43 bytes of samples.
    Catalogue().Insert(StoredRow("big", 1000, 1024, 2147483648.0));
    CArchiveWriter writer(&database_, kCreatorName);
    // 2^43 + 512 is well beyond 32 bits, so any 32-bit step in the sum would make the comparison
    // fail.
    EXPECT_EQ(writer.StationStoredSize("ABC"), (uint64_t{1} << 43) + 512);
}

TEST_P(SegmentRecordsTest, QuotesInNamesSelectTheirOwnRowsOnly) {
    const char* sta = "O'B";
    const char* ch = "B'Z";
    const std::string path = "O'B\\07\\01022003-071500-B'Z.O'B";
    // Rows that a quote ending the text early, or a value read as SQL, would reach.
    CatalogueRow plain = StoredRow("O\\07\\plain", 1044083640, 60, 100, "O", "B");
    CatalogueRow other = StoredRow("XYZ\\07\\other", 1044083640, 60, 100, "XYZ", "BHZ");
    Catalogue().Insert(plain);
    Catalogue().Insert(other);
    CArchiveWriter writer(&database_, kCreatorName);

    // AddSegmentRecord followed by UpdateSegmentRecord with 120 s must leave one row for the
    // quoted path, holding the updated length.
    writer.AddSegmentRecord(path.c_str(), sta, ch, 1044083640, 60, 100, 1, 3);
    writer.UpdateSegmentRecord(path.c_str(), sta, ch, 1044083640, 120, 100, 1, 3);
    auto rows = Catalogue().Rows();
    ASSERT_EQ(rows.size(), 3u);
    CatalogueRow written = StoredRow(path, 1044083640, 120, 100, sta, ch);
    // The written row's load time is unknown, so it is copied from the row read back.
    written.lddate = rows[1].lddate;
    EXPECT_EQ(rows, (std::vector<CatalogueRow>{plain, written, other}));

    std::string found;
    double tbegin = 0, tqty = 0;
    // The lookup with quoted station and channel finds the quoted path, which shows the quotes
    // reach the query as data.
    EXPECT_TRUE(
        writer.FindAppendableSegment(sta, ch, 100, 1044083760, 1, 60, &found, &tbegin, &tqty));
    EXPECT_EQ(found, path);
    // 100 × 120 × 4 + 512 = 48,512 bytes, from the single updated row and not from the plain or
    // other rows.
    EXPECT_EQ(writer.StationStoredSize(sta), 100 * 120 * 4 + 512);
    // A station name shaped like a condition matches no rows and sums to zero.
    EXPECT_EQ(writer.StationStoredSize("x' or 'a'='a"), 0u);

    EXPECT_TRUE(writer.DeleteSegmentRecord(path.c_str()));
    // The same text as a path deletes nothing and still reports success, as for any absent path.
    EXPECT_TRUE(writer.DeleteSegmentRecord("x' or 'a'='a"));
    EXPECT_EQ(Catalogue().Rows(), (std::vector<CatalogueRow>{plain, other}));
}

// Instantiates the suite for each catalogue the macro provides.
KORVANE_INSTANTIATE_CATALOGUE_TESTS(SegmentRecordsTest);

}  // namespace
