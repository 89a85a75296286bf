#include "check/overlap_sweep.h"

#include <cmath>

#include "segment/segment_layout.h"
#include "segment/segment_path.h"
#include "timecalc/utc_format.h"
#include "util/format_text.h"

namespace {

std::string TimeText(double seconds) {
    return FormatUtc(static_cast<UtcMicros>(std::floor(seconds * 1e6 + 0.5)));
}

}  // namespace

bool OverlapSweep::Exact(Kept& kept) {
    if (kept.exact) return *kept.exact;
    kept.exact = false;
    const StationRow& row = kept.row;
    if (row.cpath.empty() || !IsInsideDataRoot(row.cpath)) return false;
    const std::string diskPath = DiskPathOf(dataRoot_, row.cpath);
    const FileFacts file = InspectFile(diskPath, boundary_);
    if (file.state != FileFacts::State::kPresent) return false;
    kept.exact = JudgeRows(station_, row.cpath, {row}, file, false).findings.empty();
    kept.segment = {diskPath, kept.begin, *row.sps, ClaimedSampleCount(*row.tqty, *row.sps),
                    file.Identity()};
    return *kept.exact;
}

void OverlapSweep::Row(StationRow&& row) {
    if (row.channel != channel_) {
        kept_.clear();
        channel_ = row.channel;
    }
    // A row without a usable span takes no part: its own findings say what is wrong with it.
    if (!row.tbegin || !row.tqty || !row.sps || !std::isfinite(*row.tbegin) ||
        !std::isfinite(*row.tqty) || !std::isfinite(*row.sps) || *row.sps <= 0 || *row.tqty <= 0)
        return;
    const double begin = *row.tbegin;
    const double end = begin + *row.tqty;
    std::erase_if(kept_, [&](const Kept& kept) { return kept.end <= begin; });

    // Spans that meet by less than half a period of this row continue each other.
    const double slack = 0.5 / *row.sps;
    std::vector<Kept*> overlapped;
    bool samePath = false;
    for (Kept& kept : kept_) {
        samePath = samePath || kept.row.cpath == row.cpath;
        if (kept.row.cpath != row.cpath && kept.end > begin + slack) overlapped.push_back(&kept);
    }
    Kept self{std::move(row), begin, end, std::nullopt, {}};
    if (overlapped.empty()) {
        kept_.push_back(std::move(self));
        return;
    }

    std::vector<const HeldSegment*> cover;
    for (Kept* kept : overlapped)
        if (Exact(*kept)) cover.push_back(&kept->segment);
    const bool removable = !samePath && Exact(self) && HeldBitForBit(self.segment, cover);
    PathVerdict verdict;
    verdict.cpath = self.row.cpath;
    const Kept& first = *overlapped.front();
    // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about "[" + std::string(...)
    // in an optimised build.
    std::string detail("[");
    detail.append(TimeText(begin)).append(", ").append(TimeText(end)).append(") overlaps ");
    detail.append(first.row.cpath).append(" [").append(TimeText(first.begin)).append(", ");
    detail.append(TimeText(first.end)).append(")");
    if (overlapped.size() > 1) detail += " and " + std::to_string(overlapped.size() - 1) + " more";
    detail += removable ? "; each of its samples held the same there"
                        : "; not each of its samples held the same by the segments before it";
    verdict.findings.push_back({FindingKind::kOverlap, detail, removable});
    if (removable) {
        verdict.file = self.segment.file;
        // The row claims nothing, then the file holds nothing, then both go: a kill between
        // two steps leaves a row that claims less than its file holds (a check takes the
        // samples back in, and this sweep removes the copy again), a row that claims nothing
        // of a file that holds nothing (removed by the judgement of its path), or a file with
        // no sample and no row (removed as such an orphan is).
        RepairStep claimNothing;
        claimNothing.kind = RepairStep::Kind::kSetLength;
        claimNothing.tqty = 0;
        claimNothing.action =
            "row claims nothing (TQTY 0), was TQTY " + FormatText("%.10g", *self.row.tqty);
        RepairStep holdNothing;
        holdNothing.kind = RepairStep::Kind::kCutFile;
        holdNothing.length = kSegmentDataOffset;
        holdNothing.action = "file cut from " + std::to_string(self.segment.file.size) + " to " +
                             std::to_string(kSegmentDataOffset) +
                             " bytes (a second copy of its samples)";
        verdict.steps = {claimNothing, holdNothing, DeleteRowsStep(1),
                         RemoveFileStep(kSegmentDataOffset, "no sample")};
    } else {
        kept_.push_back(std::move(self));
    }
    verdicts_.push_back(std::move(verdict));
}
