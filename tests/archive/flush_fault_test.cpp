// The catalogue never claims what is not on disk: failed writes and segment files whose length
// disagrees with their row, on both catalogue drivers.

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/segment_file.h"
#include "tests/archive/archive_test_support.h"

namespace archive_test {
namespace {

using platform::FileCall;
using testsupport::CatalogueRow;

class FlushFaultTest : public ArchiveTest {
  protected:
    std::vector<CatalogueRow> RowsOf(const std::string& station) {
        std::vector<CatalogueRow> rows;
        for (CatalogueRow& row : Rows()) {
            if (row.sta == station) rows.push_back(row);
        }
        return rows;
    }
    static std::string FirstPath(const std::string& station) {
        return station + "\\07\\01022003-071500-BHZ." + station;
    }
    // Files `count` samples at 4 per second starting `offset` seconds after the reference time.
    static void File(CArchiveWriter& writer, const std::string& station, double offset,
                     const std::vector<float>& samples) {
        writer.WriteSamples(station.c_str(), "BHZ", 4, kFeb1st2003At071500_25 + offset,
                            static_cast<int32_t>(samples.size()), samples.data());
        writer.FlushAll();
    }
};

struct FaultCase {
    const char* station;
    FileCall call;
    int nth;
};

// A new segment whose header, samples or close fail is removed and gets no row.
TEST_P(FlushFaultTest, FailedCreateLeavesNoFileAndNoRow) {
    const FaultCase cases[] = {
        {"HEADER", FileCall::Write, 1},
        {"SAMPLES", FileCall::Write, 2},
        {"CLOSE", FileCall::Close, 1},
    };
    const std::vector<float> samples = Ramp(8);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.station);
        console_->Clear();
        auto writer = NewWriter();
        {
            FileFault fault(c.call, c.nth, ENOSPC);
            File(*writer, c.station, 0, samples);
            EXPECT_TRUE(FileFault::Fired());
        }
        const std::string cpath = FirstPath(c.station);
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"File write error '" + DiskPath(cpath) + "'"});
        EXPECT_FALSE(std::filesystem::exists(DiskPath(cpath)));
        EXPECT_EQ(RowsOf(c.station), std::vector<CatalogueRow>{});
        EXPECT_FALSE(writer->AllFiled());

        // Nothing is left in the way of the next try.
        File(*writer, c.station, 0, samples);
        EXPECT_EQ(FileBytes(cpath).substr(512), LittleEndianBytes(samples));
        EXPECT_EQ(RowsOf(c.station), (std::vector<CatalogueRow>{WriterRow(
                                         c.station, "BHZ", cpath, 4, kFeb1st2003At071500_25, 2)}));
    }
}

// A create over an existing segment file (the same piece filed again) writes the new file
// beside it under its replacement name: whichever step fails, the old file and its row stay as
// they were, load time included, and nothing is left beside them; the next try replaces both.
TEST_P(FlushFaultTest, FailedReplacementKeepsTheOldFileAndItsRow) {
    struct Case {
        const char* station;
        FileCall call;
        int nth;  // counted from the second filing: open 1 tries the name, open 2 the replacement
        int error;
        const char* message;
    } const cases[] = {
        {"NOTOPENED", FileCall::Open, 2, EROFS, "File create error"},
        {"NOTLOCKED", FileCall::Lock, 1, ENOLCK, "File create error"},
        {"HEADER", FileCall::Write, 1, ENOSPC, "File write error"},
        {"SAMPLES", FileCall::Write, 2, ENOSPC, "File write error"},
        {"CLOSE", FileCall::Close, 1, EIO, "File write error"},
        {"RENAME", FileCall::Rename, 1, EIO, "File create error"},
    };
    const std::vector<float> first = Ramp(8);
    const std::vector<float> second = Ramp(8, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        const std::string cpath = FirstPath(c.station);
        auto writer = NewWriter();
        File(*writer, c.station, 0, first);
        Catalogue().Execute("update FILELIST set LDDATE='2003-01-01 00:00:00'");
        const std::vector<CatalogueRow> rows = Catalogue().Rows();
        const std::string bytes = FileBytes(cpath);
        ASSERT_EQ(bytes.size(), 512u + 4 * 8);
        console_->Clear();
        {
            FileFault fault(c.call, c.nth, c.error);
            File(*writer, c.station, 0, second);
            EXPECT_TRUE(FileFault::Fired());
        }
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{std::string(c.message) + " '" + DiskPath(cpath) + "'"});
        EXPECT_FALSE(writer->AllFiled());
        EXPECT_EQ(FileBytes(cpath), bytes);
        EXPECT_EQ(Catalogue().Rows(), rows);
        std::vector<std::string> files;
        for (const std::string& file : SegmentFiles())
            if (file.starts_with(std::string(c.station) + "\\")) files.push_back(file);
        EXPECT_EQ(files, std::vector<std::string>{cpath});

        File(*writer, c.station, 0, second);
        EXPECT_EQ(FileBytes(cpath).substr(512), LittleEndianBytes(second));
        EXPECT_EQ(RowsOf(c.station), (std::vector<CatalogueRow>{WriterRow(
                                         c.station, "BHZ", cpath, 4, kFeb1st2003At071500_25, 2)}));
    }
}

// A replacement file that a run left behind (it ended before the rename) goes with the next
// create of its name, whether the segment file is still there or not.
TEST_P(FlushFaultTest, LeftoverReplacementGoesWithTheNextCreateOfItsName) {
    const std::vector<float> samples = Ramp(8);
    for (const bool fileKept : {true, false}) {
        const std::string station = fileKept ? "KEPT" : "GONE";
        SCOPED_TRACE(station);
        const std::string cpath = FirstPath(station);
        auto writer = NewWriter();
        File(*writer, station, 0, Ramp(8, 50));
        if (!fileKept) std::filesystem::remove(DiskPath(cpath));
        const std::string leftover = root_.Write(
            station + "/07/" + ReplacementNameOf(cpath.substr(cpath.rfind('\\') + 1)), "cut short");
        console_->Clear();
        File(*writer, station, 0, samples);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_TRUE(writer->AllFiled());
        EXPECT_FALSE(std::filesystem::exists(leftover));
        EXPECT_EQ(FileBytes(cpath).substr(512), LittleEndianBytes(samples));
        EXPECT_EQ(RowsOf(station), (std::vector<CatalogueRow>{WriterRow(
                                       station, "BHZ", cpath, 4, kFeb1st2003At071500_25, 2)}));
    }
}

// An append whose samples or close fail is cut back to the file's former length and leaves its
// row as it was; the next contiguous piece appends where the catalogued data ends.
TEST_P(FlushFaultTest, FailedAppendIsCutBackAndItsRowKept) {
    const FaultCase cases[] = {
        {"SAMPLES", FileCall::Write, 1},
        {"CLOSE", FileCall::Close, 1},
    };
    const std::vector<float> first = Ramp(8);
    const std::vector<float> lost = Ramp(4, 100);
    const std::vector<float> third = Ramp(4, 200);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.station);
        console_->Clear();
        const std::string cpath = FirstPath(c.station);
        const std::string header =
            HeaderArea(Feb1st2003HeaderLines("00", c.station, "BHZ", "4.0000"));
        auto writer = NewWriter();
        File(*writer, c.station, 0, first);
        {
            FileFault fault(c.call, c.nth, ENOSPC);
            File(*writer, c.station, 2, lost);
            EXPECT_TRUE(FileFault::Fired());
        }
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"File write error '" + DiskPath(cpath) + "'"});
        EXPECT_EQ(FileBytes(cpath), header + LittleEndianBytes(first));
        EXPECT_FALSE(writer->AllFiled());
        const CatalogueRow firstRow =
            WriterRow(c.station, "BHZ", cpath, 4, kFeb1st2003At071500_25, 2);
        EXPECT_EQ(RowsOf(c.station), std::vector<CatalogueRow>{firstRow});

        File(*writer, c.station, 2, third);
        EXPECT_EQ(FileBytes(cpath), header + LittleEndianBytes(first) + LittleEndianBytes(third));
        EXPECT_EQ(RowsOf(c.station), (std::vector<CatalogueRow>{WriterRow(
                                         c.station, "BHZ", cpath, 4, kFeb1st2003At071500_25, 3)}));
    }
}

// Caps the size of files this process writes, as a full disk would; the write that crosses the
// cap stores what fits and then fails with EFBIG.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

// An append that stops part-way (the disk fills up) is cut back as well: the samples that did
// reach the file are not catalogued and must not stay.
TEST_P(FlushFaultTest, AppendStoppedPartWayIsCutBack) {
    const std::vector<float> first = Ramp(20000);  // 200 s at 100 per second: 80512 bytes
    const std::vector<float> cut = Ramp(1000, -1);
    const std::vector<float> third = Ramp(10, -2);
    const std::string cpath = FirstPath("ABC");
    auto writer = NewWriter();
    writer->WriteSamples("ABC", "BHZ", 100, kFeb1st2003At071500_25, 20000, first.data());
    writer->FlushAll();
    const std::string before = FileBytes(cpath);
    ASSERT_EQ(before.size(), 512u + 4 * 20000);
    {
        ScopedFileSizeLimit limit(before.size() + 1000);  // a quarter of the next piece fits
        writer->WriteSamples("ABC", "BHZ", 100, kFeb1st2003At071500_25 + 200, 1000, cut.data());
        writer->FlushAll();
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{"File write error '" + DiskPath(cpath) + "'"});
    EXPECT_FALSE(writer->AllFiled());
    EXPECT_EQ(FileBytes(cpath), before);
    EXPECT_EQ(Rows(), (std::vector<CatalogueRow>{
                          WriterRow("ABC", "BHZ", cpath, 100, kFeb1st2003At071500_25, 200)}));

    writer->WriteSamples("ABC", "BHZ", 100, kFeb1st2003At071500_25 + 200, 10, third.data());
    writer->FlushAll();
    EXPECT_EQ(FileBytes(cpath), before + LittleEndianBytes(third));
}

// Before appending, the file is held to the length its row claims: a longer file (samples whose
// row update never happened) is cut back first; a shorter one is left alone and the samples
// start a new file.
TEST_P(FlushFaultTest, SegmentFileLengthMustMatchItsRow) {
    const std::vector<float> first = Ramp(8);
    const std::vector<float> second = Ramp(4, 100);
    const std::string header = HeaderArea(Feb1st2003HeaderLines("00", "ABC", "BHZ", "4.0000"));
    const std::string cpath = FirstPath("ABC");
    auto writer = NewWriter();

    File(*writer, "ABC", 0, first);
    { std::ofstream(DiskPath(cpath), std::ios::binary | std::ios::app) << std::string(100, 'x'); }
    File(*writer, "ABC", 2, second);
    EXPECT_EQ(FileBytes(cpath), header + LittleEndianBytes(first) + LittleEndianBytes(second));
    EXPECT_EQ(
        Rows(),
        (std::vector<CatalogueRow>{WriterRow("ABC", "BHZ", cpath, 4, kFeb1st2003At071500_25, 3)}));
    EXPECT_EQ(Messages(), std::vector<std::string>{});

    // Two samples short of its 3 s.
    std::filesystem::resize_file(DiskPath(cpath), 512 + 4 * 10);
    File(*writer, "ABC", 3, second);
    const std::string next = "ABC\\07\\01022003-071503-BHZ.ABC";
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"ERROR: segment file '" + DiskPath(cpath) +
                                       "' is shorter than its catalogue row, not appended"});
    EXPECT_EQ(FileBytes(cpath).size(), 512u + 4 * 10);
    EXPECT_EQ(FileBytes(next), HeaderArea(Feb1st2003HeaderLines("03", "ABC", "BHZ", "4.0000")) +
                                   LittleEndianBytes(second));
    EXPECT_EQ(Rows(), (std::vector<CatalogueRow>{
                          WriterRow("ABC", "BHZ", cpath, 4, kFeb1st2003At071500_25, 3),
                          WriterRow("ABC", "BHZ", next, 4, kFeb1st2003At071500_25 + 3, 1)}));
    // Neither message lost a sample.
    EXPECT_TRUE(writer->AllFiled());
}

// A row whose duration gives no length (negative here) is never appended to.
TEST_P(FlushFaultTest, RowWithoutAValidLengthIsNotAppendedTo) {
    const std::string odd = "ABC\\07\\01022003-071500-BHZ.ABC";
    std::filesystem::create_directories(std::filesystem::path(DiskPath(odd)).parent_path());
    root_.Write("ABC/07/01022003-071500-BHZ.ABC", std::string(512, ' '));
    // Ends at the reference time + 2 s, where the new samples begin.
    InsertRow(WriterRow("ABC", "BHZ", odd, 4, kFeb1st2003At071500_25 + 3, -1));

    auto writer = NewWriter();
    File(*writer, "ABC", 2, Ramp(4));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"ERROR: catalogue row of segment file '" + DiskPath(odd) +
                                       "' gives no valid length, not appended"});
    EXPECT_EQ(FileBytes(odd), std::string(512, ' '));
    EXPECT_EQ(SegmentFiles(), (std::vector<std::string>{odd, "ABC\\07\\01022003-071502-BHZ.ABC"}));
    EXPECT_TRUE(writer->AllFiled());
}

// A row of this station and channel whose path leads out of the data root is never written
// through, even where it continues the samples: the file there keeps every byte.
TEST_P(FlushFaultTest, RowPointingOutOfTheDataRootIsNotWrittenThrough) {
    const std::string archive = Root() + "/archive";
    std::filesystem::create_directory(archive);
    const std::string outside = root_.Write("outside.bin", std::string(1000, 'x'));
    // Ends at the reference time + 1 s; claims fewer bytes than the file has.
    InsertRow(WriterRow("ABC", "BHZ", "..\\outside.bin", 4, kFeb1st2003At071500_25, 1));

    auto writer = NewWriter();
    writer->SetDataRoot(archive.c_str());
    const std::vector<float> samples = Ramp(4);
    File(*writer, "ABC", 1, samples);
    EXPECT_EQ(Messages(), std::vector<std::string>{"ERROR: catalogued file '" + archive +
                                                   "/../outside.bin' lies outside the data root, "
                                                   "not appended"});
    EXPECT_EQ(testsupport::ReadFileBytes(outside), std::string(1000, 'x'));
    EXPECT_EQ(testsupport::ReadFileBytes(archive + "/ABC/07/01022003-071501-BHZ.ABC").substr(512),
              LittleEndianBytes(samples));
    EXPECT_TRUE(writer->AllFiled());
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(FlushFaultTest);

}  // namespace
}  // namespace archive_test
