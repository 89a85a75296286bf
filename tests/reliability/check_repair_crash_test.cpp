// A repair by korvane-archive check, killed right after any of its file calls or catalogue
// statements, or with any one of them failing, never leaves a row claiming data that is not
// on disk beyond what the damage itself left; the repair run again ends exactly as an
// undisturbed repair, and a check then finds nothing more to repair.
//
// The archive: a recording of three channels filed by korvane (segments starting a quarter
// second after the second, so that a row written again must keep its start exactly), then
// damaged so that every step of a repair is needed: a missing file, a file cut within a
// sample, one extended, one cut to its header and a byte, a copied row, a file whose row is
// gone and that has a partial sample, and a second copy of samples in a segment of its own.
//
// KORVANE_CRASH_STRIDE=k checks only every k-th point (see CrashStride).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "catalogue/creator_name.h"
#include "check/archive_check.h"
#include "check/check_status.h"
#include "tests/reliability/fault_points.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/korvane_ini.h"
#include "tools/recording_writer.h"

namespace reliability {
namespace {

using testsupport::CatalogueRow;

// The catalogue path of a segment of channel `channel` of the filed recording.
std::string Segment(const char* time, const char* channel) {
    return std::string("ABC/07/01022003-") + time + "-" + channel + ".ABC";
}

CatalogueRow* RowOf(ArchiveState& state, const std::string& path) {
    std::string cpath = path;
    std::replace(cpath.begin(), cpath.end(), '/', '\\');
    for (CatalogueRow& row : state.rows)
        if (row.cpath == cpath) return &row;
    return nullptr;
}

class RepairCrash : public testsupport::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        points_ = std::make_unique<FaultPoints>();
        root_ = folder_.File("archive");
        folder_.Write("korvane.ini", testsupport::KorvaneIniText(
                                         Catalogue(), root_, "[STA0]\nNAME=ABC\nMAXFILETIME=1\n"));
        recwriter::RecordingPlan plan;
        plan.timeOfDay = 7 * 3600 + 15 * 60 + 0.25;
        plan.frames = 10000;  // 100 s: two segments of 50 s a channel
        plan.bits = 32;
        ASSERT_EQ(recwriter::WriteRecording(folder_.File("rec.dat"), plan), "");
    }
    void TearDown() override {
        points_.reset();
        CatalogueTest::TearDown();
    }

    // The filed archive, damaged.
    ArchiveState Damaged() {
        Restore({}, root_, Catalogue());
        const ChildRun filing = RunInChild(folder_.Path(), {"rec.dat", "ABC"});
        EXPECT_EQ(filing.exitCode, 0) << filing.out;
        ArchiveState state = Capture(root_, Catalogue());
        EXPECT_EQ(state.rows.size(), 6u);
        std::map<std::string, std::string>& files = state.files;
        files.erase(Segment("071500", "BHE"));                                // missing
        files[Segment("071550", "BHE")].resize(512 + 4 * 1000 + 2);           // short
        files[Segment("071500", "BHN")] += std::string(4 * 100 + 1, '\x01');  // long
        files[Segment("071550", "BHN")].resize(513);                          // no sample
        state.rows.push_back(*RowOf(state, Segment("071500", "BHZ")));        // duplicate
        files[Segment("071550", "BHZ")] += "\x01\x02";                        // orphan
        std::erase_if(state.rows, [](const CatalogueRow& row) {
            return row.cpath == "ABC\\07\\01022003-071550-BHZ.ABC";
        });
        // A second copy of ten seconds of BHN's first segment, in a segment of its own.
        const std::string& original = files[Segment("071500", "BHN")];
        std::string header = original.substr(0, 512);
        header.replace(header.find("Start time=07 15 00"), 19, "Start time=07 15 10");
        files[Segment("071510", "BHN")] = header + original.substr(512 + 4 * 1000, 4 * 1000);
        CatalogueRow copy = *RowOf(state, Segment("071500", "BHN"));
        copy.cpath = "ABC\\07\\01022003-071510-BHN.ABC";
        copy.tbegin += 10;
        copy.tqty = 10;
        state.rows.push_back(copy);
        return state;
    }

    // check --repair (or a check alone) of every station, in a child.
    ChildRun Check(bool repair, void (*prepare)() = nullptr, void (*finish)() = nullptr) {
        const std::string connect = Catalogue().ConnectString();
        const std::string root = root_;
        return RunFunctionInChild(
            folder_.Path(),
            [&](int out) {
                CDatabase database;
                if (!database.OpenEx(connect)) return 99;
                const CheckReport report(
                    [out](const std::string& line) { WriteToChildOutput(out, line + "\n"); },
                    [out](const std::string& what, const std::string& reason) {
                        WriteToChildOutput(out, "problem: " + what + ": " + reason + "\n");
                    });
                const int status = CheckArchive(database, {root, kCreatorName, {}, repair}, report);
                database.Close();
                return status;
            },
            prepare, finish);
    }

    std::unique_ptr<FaultPoints> points_;
    testsupport::TempDir folder_;
    std::string root_;
};

TEST_P(RepairCrash, KilledOrFailingAnywhereTheRepairEndsAsAnUndisturbedOne) {
    const ArchiveState start = Damaged();
    Restore(start, root_, Catalogue());
    gFaultPlan = {};
    // The orphan's new row starts at its header's whole second, a quarter second before its
    // samples, and so overlaps the segment before it: an overlap the repair reports and leaves.
    const int repaired = kCheckRepaired | kCheckLeft;
    const ChildRun counting = Check(true, &InstallFaultHooks);
    ASSERT_EQ(counting.exitCode, repaired) << counting.out;
    const int total[2] = {points_->Count(kFileCall), points_->Count(kStatement)};
    const ArchiveState end = Capture(root_, Catalogue());
    ASSERT_EQ(end.rows.size(), 4u) << counting.out;
    EXPECT_EQ(Check(false).exitCode, kCheckLeft);
    const std::vector<std::string> damageClaims = BrokenClaims(start, end);
    ASSERT_FALSE(damageClaims.empty());

    for (bool kill : {true, false}) {
        for (PointKind kind : {kFileCall, kStatement}) {
            int points = 0;
            for (int n = 1; n <= total[kind]; n += CrashStride(GetParam())) {
                SCOPED_TRACE(std::string(kill ? "killed after " : "failing ") + kPointNames[kind] +
                             " " + std::to_string(n) + " of " + std::to_string(total[kind]));
                Restore(start, root_, Catalogue());
                gFaultPlan = {kind, n, kill ? Disturbance::kKill : Disturbance::kFail};
                const ChildRun disturbed = Check(true, &InstallFaultHooks, &KillIfArmed);
                if (kill) {
                    EXPECT_EQ(disturbed.signal, SIGKILL) << disturbed.out;
                } else {
                    // A failed call leaves its path for the next repair, or is a file that
                    // could not be read; either is reported, never taken for success alone.
                    EXPECT_NE(disturbed.exitCode, kCheckConsistent) << disturbed.out;
                }
                // No row claims more than the damage left it claiming.
                for (const std::string& claim : BrokenClaims(Capture(root_, Catalogue()), end)) {
                    if (std::find(damageClaims.begin(), damageClaims.end(), claim) ==
                        damageClaims.end())
                        ADD_FAILURE() << claim << "\n" << disturbed.out;
                }
                gFaultPlan = {};
                const ChildRun again = Check(true);
                EXPECT_TRUE(again.exitCode == repaired || again.exitCode == kCheckLeft)
                    << again.out;
                EXPECT_EQ(Difference(end, Capture(root_, Catalogue())), "")
                    << "disturbed repair printed:\n"
                    << disturbed.out << "again:\n"
                    << again.out;
                ++points;
                if (HasFailure()) return;
            }
            std::cout << "[ crash    ] " << GetParam() << ": " << points << " of " << total[kind]
                      << " " << kPointNames[kind] << " points " << (kill ? "killed" : "failed")
                      << "\n";
        }
    }
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(RepairCrash);

}  // namespace
}  // namespace reliability
