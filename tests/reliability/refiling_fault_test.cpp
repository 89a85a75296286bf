// Filing a recording again onto its archive when the data root cannot be written (a read-only
// mount) or the disk is full: every piece is reported and dropped, the run ends with status -7,
// and every file and row of the archive stays exactly as it was.
//
// Both faults come through the file layer's fault seam, in a forked child: as root, a folder
// without write permission would not stop the run.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/program_runner.h"

namespace reliability {
namespace {

using platform::FileCall;

// The data root the hooks act on, set before forking.
std::string gRoot;

// What a read-only mount of the data root refuses, in the order the kernel checks: an
// exclusive create of an existing name fails as existing, any other create, any write access
// and every change of a name as read-only.
int ReadOnlyDataRoot(FileCall call, const char* path, int flags) {
    if (path == nullptr || !std::string_view(path).starts_with(gRoot + "/")) return 0;
    struct stat status;
    const bool exists = lstat(path, &status) == 0;
    switch (call) {
        case FileCall::Open:
            if ((flags & O_CREAT) != 0 && exists && (flags & O_EXCL) != 0) return EEXIST;
            if ((flags & O_CREAT) != 0 && !exists) return EROFS;
            if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0) return EROFS;
            return 0;
        case FileCall::Mkdir:
            return exists ? EEXIST : EROFS;
        case FileCall::Unlink:
            return exists ? EROFS : ENOENT;
        case FileCall::Truncate:
        case FileCall::Rename:
            return EROFS;
        default:
            return 0;
    }
}

// A full disk: every write of a segment file fails (the child's console does not write
// through the file layer).
int FullDisk(FileCall call, const char*, int) {
    return call == FileCall::Write ? ENOSPC : 0;
}

class RefilingFaults : public testsupport::CatalogueTest {};

TEST_P(RefilingFaults, ArchiveThatCannotBeWrittenKeepsEveryFileAndRow) {
    FilingScenario scenario(Catalogue());
    gRoot = scenario.Root();
    Restore(scenario.Before(), scenario.Root(), Catalogue());
    ChildRun first = scenario.Convert();
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const ArchiveState filed = Capture(scenario.Root(), Catalogue());
    // With their load times: a row deleted and added again would show.
    const std::vector<testsupport::CatalogueRow> rows = Catalogue().Rows();
    ASSERT_EQ(rows.size(), 6u);

    struct Case {
        const char* name;
        void (*prepare)();
        std::string message;
    } const cases[] = {
        {"read-only data root", [] { platform::SetFileFaultHook(&ReadOnlyDataRoot); },
         "File create error '" + scenario.Root() + "/ABC/00/"},
        {"full disk", [] { platform::SetFileFaultHook(&FullDisk); },
         "File write error '" + scenario.Root() + "/ABC/00/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run = scenario.Convert(c.prepare);
        EXPECT_EQ(run.exitCode, 249) << run.out;
        const std::vector<std::string> lines = testsupport::Lines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR: not all data could be filed!!!");
        EXPECT_NE(run.out.find("\nDone!\n\n"), std::string::npos) << run.out;
        // Each of the five pieces of the three channels is reported.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.starts_with(c.message); }),
            15)
            << run.out;
        EXPECT_EQ(Difference(filed, Capture(scenario.Root(), Catalogue())), "");
        EXPECT_EQ(Catalogue().Rows(), rows);
    }
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(RefilingFaults);

}  // namespace
}  // namespace reliability
