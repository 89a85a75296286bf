// The row a channel's flushes extend is kept between them and written once per segment: the
// segment files, the rows (but their load time) and the messages are those of a writer that
// asks the catalogue and writes the row at every flush, on both catalogue drivers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/kept_segment.h"
#include "platform/statement_hook.h"
#include "tests/archive/archive_test_support.h"

namespace archive_test {
namespace {

using testsupport::CatalogueRow;

constexpr int kPiece = 4900;  // samples of one flush

// Counts the statements run while it lives, by kind.
class StatementCount {
  public:
    StatementCount() {
        finds_ = updates_ = all_ = 0;
        platform::SetStatementHook(&Hook);
    }
    StatementCount(const StatementCount&) = delete;
    StatementCount& operator=(const StatementCount&) = delete;
    ~StatementCount() { platform::SetStatementHook(nullptr); }

    int Finds() const { return finds_; }      // segment searches by end time
    int Updates() const { return updates_; }  // row rewrites
    int All() const { return all_; }

  private:
    static int Hook(const char* sql) {
        const std::string text(sql);
        ++all_;
        if (text.find("tbegin+tqty >= ?") != std::string::npos) ++finds_;
        if (text.starts_with("UPDATE")) ++updates_;
        return 0;
    }
    static inline int finds_ = 0;
    static inline int updates_ = 0;
    static inline int all_ = 0;
};

class KeptRowTest : public ArchiveTest {
  protected:
    struct Filed {
        std::vector<CatalogueRow> rows;
        std::map<std::string, std::string> files;  // catalogue path -> bytes
        std::vector<std::string> messages;
    };

    // Files `pieces` pieces of kPiece samples of one channel at `rate`, each its own flush:
    // with `askEveryFlush`, FlushAll after each piece, so that every flush asks the catalogue
    // and writes its row; otherwise FlushAll once at the end.
    Filed File(double rate, int pieces, int32_t maxMinutes, int32_t limitMB, bool askEveryFlush) {
        Catalogue().Execute("DELETE FROM FILELIST");
        std::filesystem::remove_all(Root());
        std::filesystem::create_directories(Root());
        console_->Clear();
        auto writer = NewWriter();
        writer->AddStation("ABC", maxMinutes, limitMB);
        for (int i = 0; i < pieces; ++i) {
            const std::vector<float> samples = Ramp(kPiece, static_cast<float>(i * kPiece));
            writer->WriteSamples("ABC", "BHZ", rate, kFeb1st2003At071500_25 + i * kPiece / rate,
                                 kPiece, samples.data());
            if (askEveryFlush) writer->FlushAll();
        }
        writer->FlushAll();
        Filed filed{Rows(), {}, Messages()};
        for (const std::string& cpath : SegmentFiles()) filed.files[cpath] = FileBytes(cpath);
        return filed;
    }
};

TEST_P(KeptRowTest, FilesAsAWriterThatWritesItsRowAtEveryFlush) {
    struct Case {
        const char* name;
        double rate;
        int pieces;
        int32_t maxMinutes;
        int32_t limitMB;  // -1: none
    };
    // Rates whose period and segment lengths have no short binary fraction, so that the SQLite
    // driver reads the lengths back rounded; segments of several flushes; a storage limit that
    // deletes the oldest segments while the run goes on.
    const Case cases[] = {
        {"1000 per second, two segments", 1000, 16, 1, -1},
        {"a third of a millisecond", 1 / 0.003, 16, 1, -1},
        {"200 per second", 200, 12, 60, -1},
        {"one flush a segment", 100, 4, 1, -1},
        {"storage limit deleting", 1000, 80, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Filed everyFlush = File(c.rate, c.pieces, c.maxMinutes, c.limitMB, true);
        StatementCount count;
        const Filed kept = File(c.rate, c.pieces, c.maxMinutes, c.limitMB, false);
        EXPECT_EQ(kept.rows, everyFlush.rows);
        EXPECT_EQ(kept.files, everyFlush.files);
        EXPECT_EQ(kept.messages, everyFlush.messages);
        // The catalogue is asked at the channel's first flush (and after a delete of the
        // storage limit), and each segment's row written at most once after its creation.
        if (c.limitMB < 0) {
            EXPECT_EQ(count.Finds(), 1);
            EXPECT_LE(count.Updates(), static_cast<int>(kept.files.size()));
        }
    }
}

// A reader of a running archive sees every row lag behind its file, by at most
// kMaxUnwrittenFlushes flushes of the channel, and never claim more than the file holds.
TEST_P(KeptRowTest, RowLagsItsFileByABoundedNumberOfFlushes) {
    const double rate = 100;
    const int pieces = 2 * kMaxUnwrittenFlushes + 5;
    const std::string cpath = "ABC\\07\\01022003-071500-BHZ.ABC";
    auto writer = NewWriter();
    writer->AddStation("ABC", 600, -1);
    int written = 0;  // times the row was seen to grow before FlushAll
    double seen = 0;
    for (int i = 0; i < pieces; ++i) {
        const std::vector<float> samples = Ramp(kPiece, static_cast<float>(i));
        writer->WriteSamples("ABC", "BHZ", rate, kFeb1st2003At071500_25 + i * kPiece / rate, kPiece,
                             samples.data());
        if (i == 0) continue;  // nothing flushed yet
        const std::vector<CatalogueRow> rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        const double claimed = std::round(rows[0].tqty * rate);
        const double onDisk = (FileBytes(cpath).size() - 512) / 4.0;
        ASSERT_EQ(onDisk, static_cast<double>(i) * kPiece);
        EXPECT_LE(claimed, onDisk) << "piece " << i;
        EXPECT_LE(onDisk - claimed, static_cast<double>(kMaxUnwrittenFlushes) * kPiece)
            << "piece " << i;
        if (claimed > seen) ++written;
        seen = claimed;
    }
    EXPECT_EQ(written, 3);  // created, then written twice while the segment grew
    writer->FlushAll();
    EXPECT_EQ(Rows(),
              (std::vector<CatalogueRow>{WriterRow(
                  "ABC", "BHZ", cpath, rate, kFeb1st2003At071500_25, pieces * kPiece / rate)}));
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(KeptRowTest);

}  // namespace
}  // namespace archive_test
