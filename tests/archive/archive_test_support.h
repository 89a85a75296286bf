#pragma once
// What the archive tests share: a writer over a throwaway catalogue and data root, the console
// messages it printed, and the expected bytes of segment files built by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_writer.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "tests/support/console_capture.h"
#include "tests/support/odbc_fixture.h"
#include "tests/support/segment_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/writer_rows.h"

namespace archive_test {

using testsupport::HeaderArea;
using testsupport::kFeb1st2003At071500_25;
using testsupport::LittleEndianBytes;
using testsupport::WriterRow;

// `count` distinct samples, first + 0.5 * i.
inline std::vector<float> Ramp(int count, float first = 0) {
    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) samples[static_cast<size_t>(i)] = first + 0.5f * i;
    return samples;
}

// The nine header lines of a segment created on 2003-02-01 at 07:15:ss.
inline std::string Feb1st2003HeaderLines(const char* startSecond, const char* station,
                                         const char* channel, const char* rate) {
    return std::string("[KRO5.x]\r\n") + "Data offset=512\r\n" + "Start time=07 15 " + startSecond +
           "\r\n" + "Start date=01 02 2003\r\n" + "Time duration=00 00 00\r\n" +
           "Data Type=FLOAT\r\n" + "SpS=" + rate + "\r\n" + "Station=" + station + "\r\n" +
           "Channels=\"" + channel + "\"\r\n";
}

// Makes the n-th file call of one kind fail with an errno, through the file layer's fault seam.
class FileFault {
  public:
    FileFault(platform::FileCall call, int nth, int error) {
        call_ = call;
        callsLeft_ = nth;
        error_ = error;
        platform::SetFileFaultHook(&Hook);
    }
    FileFault(const FileFault&) = delete;
    FileFault& operator=(const FileFault&) = delete;
    ~FileFault() { platform::SetFileFaultHook(nullptr); }

    // True once the fault has been injected.
    static bool Fired() { return callsLeft_ == 0; }

  private:
    static int Hook(platform::FileCall call, const char*, int) {
        if (call != call_ || callsLeft_ <= 0) return 0;
        return --callsLeft_ == 0 ? error_ : 0;
    }
    static inline platform::FileCall call_;
    static inline int callsLeft_ = 0;
    static inline int error_ = 0;
};

// Base of the archive tests, run once per catalogue driver: an empty catalogue, an empty data
// root, and every console message collected (Messages).
class ArchiveTest : public testsupport::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        console_.emplace();
    }
    void TearDown() override {
        console_.reset();
        platform::SetFileFaultHook(nullptr);
        CatalogueTest::TearDown();
    }

    // A writer as the run builds it, filing below Root().
    std::unique_ptr<CArchiveWriter> NewWriter() {
        auto writer = std::make_unique<CArchiveWriter>(&database_, kCreatorName);
        writer->SetDataRoot(Root().c_str());
        return writer;
    }

    const std::string& Root() const { return root_.Path(); }
    // On-disk path of a catalogue path.
    std::string DiskPath(std::string cpath) const {
        std::replace(cpath.begin(), cpath.end(), '\\', '/');
        return Root() + "/" + cpath;
    }
    std::string FileBytes(const std::string& cpath) const {
        return testsupport::ReadFileBytes(DiskPath(cpath));
    }

    // The catalogue path of every segment file below the root, sorted.
    std::vector<std::string> SegmentFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
            if (!entry.is_regular_file() || entry.path().filename() == ".korvane.lock") continue;
            std::string cpath = std::filesystem::relative(entry.path(), Root()).string();
            std::replace(cpath.begin(), cpath.end(), '/', '\\');
            files.push_back(cpath);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The catalogue's rows with the load time checked for presence and then cleared, so that
    // rows compare with WriterRow.
    std::vector<testsupport::CatalogueRow> Rows() {
        std::vector<testsupport::CatalogueRow> rows = Catalogue().Rows();
        for (auto& row : rows) {
            EXPECT_FALSE(row.lddate.empty()) << row.cpath;
            row.lddate.clear();
        }
        return rows;
    }

    // Adds a row as an earlier run would have left it.
    void InsertRow(testsupport::CatalogueRow row) {
        row.lddate = "2003-01-01 00:00:00";
        try {
            Catalogue().Insert(row);
        } catch (const CDBException& error) {
            ADD_FAILURE() << "inserting " << row.cpath << ": " << error.m_strError;
        }
    }

    testsupport::TempDir root_;
    // Every console message so far, from any thread, without its line feed.
    std::vector<std::string> Messages() const { return console_->Lines(); }

    std::optional<testsupport::ConsoleCapture> console_;
};

}  // namespace archive_test
