// Whether a run's status tells that all it was handed reached the archive, by running the built
// program: samples dropped or a catalogue operation failed end the run with -7 (exit code 249)
// and a last line of its own, after every message of the run; messages that lose nothing leave
// the status at 0.

#include "recorder/filing_status.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/creator_name.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

using namespace filing_status;

namespace fs = std::filesystem;

const std::string kNotAllFiled = "ERROR: not all data could be filed!!!";

struct StatusCase {
    const char* name;
    // Prepares the archive and returns the line the run must print.
    std::function<std::string()> arrange;
    int exitCode;
};

class FilingStatus : public CatalogueTest {
  protected:
    // One channel, 10 s at 100 samples per second, from `second` past midnight of 2003-02-01.
    static recwriter::RecordingPlan OneChannel(double second) {
        recwriter::RecordingPlan plan;
        plan.channels = {{"BHZ"}};
        plan.frames = 1000;
        plan.timeOfDay = second;
        return plan;
    }
    std::string Archive() const { return folder_.Archive(); }
    // On-disk path of the channel's segment starting `second` past midnight.
    std::string SegmentFile(const std::string& root, int second) const {
        char name[32];
        snprintf(name, sizeof name, "01022003-0000%02d-BHZ.ABC", second);
        return root + "/ABC/00/" + name;
    }
    // Files the recording starting at `second` and expects it to go well.
    void FileBefore(double second) {
        folder_.Recording("earlier.dat", OneChannel(second));
        ProgramResult result = folder_.Run({"earlier.dat", "ABC"});
        ASSERT_EQ(result.exitCode, 0) << result.out;
    }

    // Each case files the recording of 10 s from 00:00:10 after arranging a fresh archive: the
    // run prints the case's message and "Done!", and a loss shows after all that, as the last
    // line. A run that lost nothing has filed the recording whole.
    void RunCases(const std::vector<StatusCase>& cases) {
        for (const StatusCase& c : cases) {
            SCOPED_TRACE(c.name);
            Catalogue().Execute("DELETE FROM FILELIST");
            fs::remove_all(Archive());
            fs::create_directory(Archive());
            folder_.Configure(Catalogue(), Archive());
            const std::string message = c.arrange();
            if (HasFatalFailure()) return;
            folder_.Recording("rec.dat", OneChannel(10));
            ProgramResult result = folder_.Run({"rec.dat", "ABC"});
            EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
            EXPECT_EQ(result.err, "");
            const std::vector<std::string> lines = Lines(result.out);
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << result.out;
            EXPECT_NE(result.out.find("\nDone!\n\n"), std::string::npos) << result.out;
            if (c.exitCode == ExitCode(kFiledIncompletely)) {
                EXPECT_EQ(lines.back(), kNotAllFiled);
            } else {
                EXPECT_EQ(result.out.find(kNotAllFiled), std::string::npos) << result.out;
                EXPECT_EQ(ReadFileBytes(SegmentFile(Archive(), 10)).size(), 512u + 4 * 1000);
            }
        }
    }

    KorvaneFolder folder_;
};

TEST_P(FilingStatus, LossEndsTheRunWith249) {
    const std::string missing = folder_.dir.File("missing");
    const std::string plain = folder_.dir.Write("plain", "not a folder");
    const std::vector<StatusCase> cases = {
        {"missing data root",
         [&] {
             folder_.Configure(Catalogue(), missing);
             return "File create error '" + SegmentFile(missing, 10) + "'";
         },
         ExitCode(kFiledIncompletely)},
        {"data root is a file",
         [&] {
             folder_.Configure(Catalogue(), plain);
             return "File create error '" + SegmentFile(plain, 10) + "'";
         },
         ExitCode(kFiledIncompletely)},
        {"segment to extend deleted by hand",
         [&] {
             FileBefore(0);
             fs::remove(SegmentFile(Archive(), 0));
             return "File open error '" + SegmentFile(Archive(), 0) + "'";
         },
         ExitCode(kFiledIncompletely)},
    };
    RunCases(cases);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(ReadFileBytes(plain), "not a folder");
}

TEST_P(FilingStatus, MessagesThatLoseNothingKeepStatus0) {
    const std::string outside = folder_.dir.File("outside.ABC");
    // A row of this station and channel claiming 1.2 MB, over the 1 MiB limit configured.
    const auto bigRow = [&](const std::string& cpath) {
        CatalogueRow row{
            "ABC",           100,  1,  cpath, 3, "BHZ", kCreatorName, "2003-01-01 00:00:00",
            12083 * 86400.0, 3000, 512};
        Catalogue().Insert(row);
        folder_.Configure(Catalogue(), Archive(), "[STA0]\nNAME=ABC\nSIZEMB=1\n");
    };
    const std::vector<StatusCase> cases = {
        {"segment file shorter than its row: the samples start a new file",
         [&] {
             FileBefore(0);
             fs::resize_file(SegmentFile(Archive(), 0), 512 + 4 * 500);
             return "ERROR: segment file '" + SegmentFile(Archive(), 0) +
                    "' is shorter than its catalogue row, not appended";
         },
         0},
        {"segment to extend lies outside the data root",
         [&] {
             // Ends where the recording begins.
             Catalogue().Insert({"ABC", 100, 1, "..\\outside.ABC", 3, "BHZ", kCreatorName,
                                 "2003-01-01 00:00:00", 12084 * 86400.0, 10, 512});
             folder_.dir.Write("outside.ABC", std::string(512 + 4000, 'x'));
             return "ERROR: catalogued file '" + Archive() +
                    "/../outside.ABC' lies outside the data root, not appended";
         },
         0},
        {"quota meets a catalogued file outside the data root",
         [&] {
             bigRow("..\\outside.ABC");
             return "ERROR: catalogued file '" + Archive() +
                    "/../outside.ABC' lies outside the data root, not deleted";
         },
         0},
        {"quota deletes a file",
         [&] {
             bigRow("ABC\\00\\31012003-000000-BHZ.ABC");
             fs::create_directories(Archive() + "/ABC/00");
             folder_.dir.Write("archive/ABC/00/31012003-000000-BHZ.ABC", "old");
             return "Deleted file '" + Archive() + "/ABC/00/31012003-000000-BHZ.ABC'";
         },
         0},
    };
    RunCases(cases);
    EXPECT_EQ(ReadFileBytes(outside).size(), 512u + 4000);
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(FilingStatus);

}  // namespace
}  // namespace testsupport
