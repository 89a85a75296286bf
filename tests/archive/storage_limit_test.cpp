// EnforceStorageLimit: a station at or over its limit loses its oldest segment files and rows.

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "platform/file_io.h"
#include "segment/segment_path.h"
#include "tests/support/console_capture.h"
#include "tests/support/odbc_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/writer_rows.h"

namespace {

using testsupport::ConsoleCapture;
using testsupport::StoredRow;

// 4,512 bytes, which is what one row added by AddSegment counts for in a station's total.
constexpr int64_t kSegmentBytes = 100 * 10 * 4 + 512;  // 100 samples/s for 10 s

// Fixture that runs EnforceStorageLimit against FILELIST rows and against files under a temporary
// data root.
class StorageLimitTest : public testsupport::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The data root is created anew for each test, and segment directories are made under it
        // as they are needed.
        std::filesystem::create_directory(root_);
    }
    void TearDown() override {
        // Clears any fault hook a test installed, so that refused unlinks cannot carry over into
        // the next test.
        platform::SetFileFaultHook(nullptr);
        CatalogueTest::TearDown();
    }

    // Two-digit numbers keep the sorted path lists in numeric order, e.g. segment-09 before
    // segment-10.
    static std::string PathOf(int n, const char* sta = "ABC") {
        char name[64];
        snprintf(name, sizeof name, "%s\\07\\segment-%02d.%s", sta, n, sta);
        return name;
    }
    // Maps a catalogue path to the file under root_ that the writer would delete.
    std::string DiskPath(const std::string& cpath) const { return DiskPathOf(root_, cpath); }
    bool OnDisk(const std::string& cpath) const { return std::filesystem::exists(DiskPath(cpath)); }

    // Catalogues a segment of kSegmentBytes and, unless told otherwise, writes its file.
    void AddSegment(const std::string& cpath, double tbegin, bool withFile = true,
                    const std::string& sta = "ABC", const std::string& ch = "BHZ",
                    const std::string& creater = kCreatorName) {
        // Length 10 at rate 100 gives each row the kSegmentBytes used in the expected totals.
        Catalogue().Insert(StoredRow(cpath, tbegin, 10, 100, sta, ch, creater));
        if (!withFile) return;
        std::filesystem::path file = DiskPath(cpath);
        std::filesystem::create_directories(file.parent_path());
        // The file holds only a few bytes. The expected deletions still follow kSegmentBytes per
        // segment, which shows the quota counts the rows' sizes and not the file sizes.
        std::ofstream(file) << "segment";
    }

    // The catalogued paths, sorted.
    std::vector<std::string> CataloguedPaths() {
        std::vector<std::string> paths;
        for (const auto& row : Catalogue().Rows()) paths.push_back(row.cpath);
        // Sorted because the order of Rows() differs from the order of the paths.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Runs the quota for station ABC and returns what it printed.
    std::string Enforce(int64_t limitBytes) {
        // Each call gets a new writer, so no total is carried from an earlier enforcement.
        CArchiveWriter writer(&database_, kCreatorName);
        writer.SetDataRoot(root_.c_str());
        ConsoleCapture console;
        writer.EnforceStorageLimit("ABC", limitBytes);
        return console.Text();
    }

    // Expected console text for deleting segments first..last. When last is below first it is
    // empty, as for zero deletions.
    std::string DeletedLines(int first, int last) const {
        std::string lines;
        for (int n = first; n <= last; ++n) lines += "Deleted file '" + DiskPath(PathOf(n)) + "'\n";
        return lines;
    }

    // Declared before root_, because root_'s initializer calls dir_ and members are built in
    // declaration order.
    testsupport::TempDir dir_;
    std::string root_ = dir_.File("archive");
};

// The total is 3 × 4,512 = 13,536 bytes. At the limit or over it the oldest segments go until the
// total is strictly below. For example, with a limit of 2 × 4,512, deleting one segment leaves
// exactly 9,024, which is not below the limit, so a second one goes too.
TEST_P(StorageLimitTest, DeletesOldestFirstUntilTheTotalIsBelowTheLimit) {
    struct Case {
        int64_t limit;
        int deleted;  // oldest segments removed
    };
    const Case cases[] = {
        {-1, 0},                     // no limit
        {3 * kSegmentBytes + 1, 0},  // below the limit
        {3 * kSegmentBytes, 1},      // at the limit
        {2 * kSegmentBytes + 1, 1},  // a little above two segments
        {2 * kSegmentBytes, 2},
        {0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        Catalogue().Execute("delete from FILELIST");
        // Stored newest first, so that only the order by begin time puts them right.
        for (int n = 3; n >= 1; --n) AddSegment(PathOf(n), 1000.0 * n);

        // Deletions are reported oldest begin time first, one line each.
        EXPECT_EQ(Enforce(c.limit), DeletedLines(1, c.deleted));
        std::vector<std::string> remaining;
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(OnDisk(PathOf(n)), n > c.deleted) << n;
            if (n > c.deleted) remaining.push_back(PathOf(n));
        }
        EXPECT_EQ(CataloguedPaths(), remaining);
    }
}

// limit is 3 × kSegmentBytes. The first check sees 2 × kSegmentBytes and deletes nothing. The
// writer then changes rows itself, and the second check must act on that change. The third case
// shows that a total reached only by adding the writer's own changes to the old figure deletes
// nothing once a fresh total is lower.
TEST_P(StorageLimitTest, FollowsTheWritersOwnRowsBetweenChecksAndDeletesOnlyOnAFreshTotal) {
    const int64_t limit = 3 * kSegmentBytes;
    struct Case {
        const char* name;
        const char* meanwhile;  // done to the catalogue by someone else after the first check
        void (*change)(CArchiveWriter&, const std::string& root);  // then by the writer
        std::string printed;                                       // by the second check
        std::vector<int> remaining;
    };
    const Case cases[] = {
        {"a third segment added: at the limit",
         nullptr,
         [](CArchiveWriter& writer, const std::string& root) {
             // Creates the file as a real write would, so the case differs from the others only in
             // the catalogue.
             std::ofstream(DiskPathOf(root, PathOf(3))) << "segment";
             writer.AddSegmentRecord(PathOf(3).c_str(), "ABC", "BHZ", 3000, 10, 100, 1, 3);
         },
         "oldest",
         {2, 3}},
        {"the second lengthened past the limit",
         nullptr,
         [](CArchiveWriter& writer, const std::string&) {
             // The second segment becomes 100 × 25 × 4 + 512 = 10,512 bytes. With the first this
             // makes 15,024, over 13,536, so the first goes and 10,512 remains.
             writer.UpdateSegmentRecord(PathOf(2).c_str(), "ABC", "BHZ", 2000, 25, 100, 1, 3);
         },
         "oldest",
         {2}},
        {"the second's row deleted by someone else, then a third added: under the limit",
         "delete from FILELIST where tbegin=2000",
         [](CArchiveWriter& writer, const std::string& root) {
             std::ofstream(DiskPathOf(root, PathOf(3))) << "segment";
             writer.AddSegmentRecord(PathOf(3).c_str(), "ABC", "BHZ", 3000, 10, 100, 1, 3);
         },
         "",
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue().Execute("delete from FILELIST");
        AddSegment(PathOf(1), 1000);
        AddSegment(PathOf(2), 2000);
        CArchiveWriter writer(&database_, kCreatorName);
        writer.SetDataRoot(root_.c_str());
        ConsoleCapture console;
        writer.EnforceStorageLimit("ABC", limit);
        // Runs after the first check, standing in for another process changing rows the writer has
        // already counted.
        if (c.meanwhile != nullptr) Catalogue().Execute(c.meanwhile);
        c.change(writer, root_);
        writer.EnforceStorageLimit("ABC", limit);

        // The first check never prints, since two segments are below the limit, so the text is the
        // second check's alone.
        EXPECT_EQ(console.Text(), c.printed.empty() ? "" : DeletedLines(1, 1));
        std::vector<std::string> remaining;
        for (int n : c.remaining) remaining.push_back(PathOf(n));
        EXPECT_EQ(CataloguedPaths(), remaining);
    }
}

// Twenty segments and a limit of 1: one call removes only the eleven oldest. Channels alternate,
// so the cap counts segments across channels, and a second call takes the remaining nine.
TEST_P(StorageLimitTest, TakesAtMostElevenSegmentsOfAnyChannelPerCall) {
    for (int n = 1; n <= 20; ++n)
        AddSegment(PathOf(n), 1000.0 * n, true, "ABC", n % 2 ? "BHZ" : "BHN");

    EXPECT_EQ(Enforce(1), DeletedLines(1, 11));
    EXPECT_EQ(CataloguedPaths().size(), 9u);
    EXPECT_EQ(Enforce(1), DeletedLines(12, 20));
    EXPECT_TRUE(CataloguedPaths().empty());
}

TEST_P(StorageLimitTest, LeavesOtherStationsAndOtherCreatorsAlone) {
    // Older than this writer's segments of ABC, so that they would go first if counted.
    AddSegment(PathOf(1, "XYZ"), 100, true, "XYZ");
    // A segment of ABC under another creator, also older than this writer's segments.
    AddSegment("ABC\\07\\other-creator.ABC", 200, true, "ABC", "BHZ", "Other_c");
    AddSegment(PathOf(1), 1000);
    AddSegment(PathOf(2), 2000);

    // Only this writer's two ABC segments go, even though the limit of 1 stays exceeded by rows
    // the writer does not count.
    EXPECT_EQ(Enforce(1), DeletedLines(1, 2));
    EXPECT_EQ(CataloguedPaths(),
              (std::vector<std::string>{"ABC\\07\\other-creator.ABC", PathOf(1, "XYZ")}));
    EXPECT_TRUE(OnDisk(PathOf(1, "XYZ")));
    EXPECT_TRUE(OnDisk("ABC\\07\\other-creator.ABC"));
}

// A row whose file is missing is removed without a message, and its size still counts toward the
// space freed.
TEST_P(StorageLimitTest, DropsTheRowOfAMissingFileSilentlyAndCountsItAsFreed) {
    AddSegment(PathOf(1), 1000, /*withFile=*/false);
    AddSegment(PathOf(2), 2000);
    AddSegment(PathOf(3), 3000);

    // 3 × 4,512 is over 2 × 4,512 + 1. Freeing the missing first segment brings the total below
    // the limit, so the second is kept.
    EXPECT_EQ(Enforce(2 * kSegmentBytes + 1), "");
    EXPECT_EQ(CataloguedPaths(), (std::vector<std::string>{PathOf(2), PathOf(3)}));
    EXPECT_TRUE(OnDisk(PathOf(2)));
}

TEST_P(StorageLimitTest, NeverDeletesOutsideTheDataRoot) {
    const std::string outside = dir_.Write("outside.dat", "not part of the archive");
    // A relative path climbing out of the root, a path climbing out through a station directory,
    // and an absolute path to the same file.
    const std::string unsafePaths[] = {"..\\outside.dat", "ABC\\..\\..\\outside.dat", outside};
    for (const std::string& unsafe : unsafePaths) {
        SCOPED_TRACE(unsafe);
        Catalogue().Execute("delete from FILELIST");
        // Begins at 500, so this row is the oldest and is chosen first.
        Catalogue().Insert(StoredRow(unsafe, 500, 10));
        AddSegment(PathOf(2), 2000);
        AddSegment(PathOf(3), 3000);

        // The refusal is printed with the path as joined to the root, the file outside is left
        // intact, and the row is then handled as a missing file's would be.
        EXPECT_EQ(Enforce(2 * kSegmentBytes + 1),
                  "ERROR: catalogued file '" + DiskPath(unsafe) +
                      "' lies outside the data root, not deleted\n");
        EXPECT_EQ(testsupport::ReadFileBytes(outside), "not part of the archive");
        // Its row goes as a missing file's would, and its size counts as freed.
        EXPECT_EQ(CataloguedPaths(), (std::vector<std::string>{PathOf(2), PathOf(3)}));
    }
}

// Fault hook for platform file calls: unlinks fail with EACCES, and a return of 0 lets every other
// call proceed.
int RefuseUnlink(platform::FileCall call, const char*, int) {
    return call == platform::FileCall::Unlink ? EACCES : 0;
}

// The row is kept when the file cannot be removed, but its size still counts as freed, so one
// failed unlink ends the pass with nothing printed.
TEST_P(StorageLimitTest, KeepsTheRowOfAFileThatCannotBeDeletedButCountsItAsFreed) {
    for (int n = 1; n <= 3; ++n) AddSegment(PathOf(n), 1000.0 * n);
    platform::SetFileFaultHook(RefuseUnlink);

    EXPECT_EQ(Enforce(2 * kSegmentBytes + 1), "");
    // All three rows remain: the first because its delete failed, the other two because the total
    // already counted as below the limit.
    EXPECT_EQ(CataloguedPaths(), (std::vector<std::string>{PathOf(1), PathOf(2), PathOf(3)}));
    EXPECT_TRUE(OnDisk(PathOf(1)));
}

// Instantiates the suite for each catalogue the macro provides.
KORVANE_INSTANTIATE_CATALOGUE_TESTS(StorageLimitTest);

}  // namespace
