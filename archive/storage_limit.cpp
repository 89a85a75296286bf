// The storage quota: a station at or over its limit loses its oldest segment files and rows.

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "catalogue/segment_rows.h"
#include "catalogue/stored_size.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "segment/segment_path.h"

namespace {

// Oldest segments taken per call; the next flush takes the next ones.
constexpr size_t kMaxCandidates = 11;

}  // namespace

void CArchiveWriter::EnforceStorageLimit(const char* sta, int64_t limitBytes) {
    if (limitBytes < 0) return;  // the station has no limit
    const uint64_t limit = static_cast<uint64_t>(limitBytes);
    // A total this writer already knows decides when the station is under its limit; nothing
    // is deleted on a known total alone, only on one read from the catalogue just now, so
    // that changes made by others since it was read can never cost a segment.
    if (std::optional<double> known = m_knownTotals.Get(sta);
        known && ByteCountFromDouble(*known) < limit)
        return;
    // The total read must hold what the kept rows count already.
    WriteKeptRows(sta, false);
    std::optional<double> sum = ReadStationSum(sta);
    if (sum) m_knownTotals.Set(sta, *sum);
    uint64_t total = ByteCountFromDouble(sum.value_or(0));
    if (total < limit) return;

    bool failed = false;
    const std::vector<OldSegment> candidates =
        SelectOldestSegments(m_pDatabase, m_strCreator, sta, kMaxCandidates, &failed);
    if (failed) NoteNotAllFiled();
    // A kept row may be one of those deleted: the next flush of each channel asks again.
    if (!candidates.empty()) WriteKeptRows(sta, true);
    for (const OldSegment& candidate : candidates) {
        std::string fullPath = DiskPathOf(m_strDataRoot, candidate.cpath);
        if (!IsInsideDataRoot(candidate.cpath)) {
            // Never delete outside the archive; drop the row as if its file were gone, so
            // that the quota does not stall on it.
            ConsolePrint("ERROR: catalogued file '%s' lies outside the data root, not deleted",
                         fullPath.c_str());
            if (!DeleteSegmentRecord(candidate.cpath.c_str())) continue;
        } else if (FileExists(fullPath.c_str())) {
            // The row goes before its file: a run that ends between the two leaves a file
            // without a row, never a row that claims a file that is gone. A row that cannot
            // be deleted keeps its file.
            if (!DeleteSegmentRecord(candidate.cpath.c_str())) continue;
            if (platform::RemoveFile(fullPath.c_str()) == 0) {
                ConsolePrintText("Deleted file '" + fullPath + "'");
            } else {
                // A file that cannot be deleted gets its row back, so that the next call counts
                // it again; here it still counts as freed.
                AddSegmentRecord(candidate.cpath.c_str(), sta, candidate.ch.c_str(),
                                 candidate.tbegin, candidate.tqty, candidate.sps, candidate.gain,
                                 candidate.datatype);
            }
        } else if (!DeleteSegmentRecord(candidate.cpath.c_str())) {
            continue;
        }
        uint64_t freed = RowStoredSize(candidate.sps, candidate.tqty);
        total = freed < total ? total - freed : 0;
        if (total < limit) break;
    }
}
