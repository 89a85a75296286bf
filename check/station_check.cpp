// One station's check: lock, rows and walk merged, judgement, repair, summary.

#include <errno.h>
#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "catalogue/station_rows.h"
#include "check/archive_check.h"
#include "check/check_status.h"
#include "check/file_facts.h"
#include "check/overlap_sweep.h"
#include "check/path_judgement.h"
#include "check/path_repair.h"
#include "check/root_boundary.h"
#include "check/station_walk.h"
#include "segment/segment_path.h"
#include "station/station_directory.h"
#include "station/station_lock.h"

namespace {

// The files of rows that lie outside the merge, known by device and inode, whatever spelling
// of a path led to them.
struct FileKey {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileKey&, const FileKey&) = default;
};
struct FileKeyHash {
    size_t operator()(const FileKey& key) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 31 + key.device);
    }
};
using FileKeys = std::unordered_set<FileKey, FileKeyHash>;

// What the rows and the files of one station give: the verdicts that found something.
struct StationJudgement {
    std::vector<PathVerdict> verdicts;
    StationTally tally;
};

// The rows of a station, path by path in byte order, and the walk of its directory, in the
// same order, joined as two streams: what is held at any time is one path's rows, one hour
// directory's names and what was found. A row's path takes part when it is the path the writer
// gives a file of the walk ("STA\HH\name"); rows of other spellings, or that come out of order,
// are judged on their own, and their files remembered, so that the walk does not take them for
// orphans.
class StationMerge {
  public:
    StationMerge(const CheckRequest& request, const std::string& station, StationWalk& walk,
                 bool mayDeleteMissing, RootBoundary& boundary)
        : request_(request),
          station_(station),
          stationDir_(PathComponentOf(station)),
          walk_(walk),
          mayDeleteMissing_(mayDeleteMissing),
          boundary_(boundary) {
        Advance();
    }

    // A row, in the order of StationRowOrder::kByPath.
    void Row(StationRow&& row) {
        if (!group_.empty() && group_.front().cpath != row.cpath) JudgeGroup();
        group_.push_back(std::move(row));
    }

    // After the last row: the rest of the walk, then the files that no row of the station names
    // (orphans when no row at all names them; `database` is free again by then).
    void Finish(CDatabase& database) {
        if (!group_.empty()) JudgeGroup();
        while (walked_) Unnamed();
        for (const WalkedFile& walked : candidates_) JudgeCandidate(database, walked);
    }

    StationJudgement& Judgement() { return judgement_; }

  private:
    // The part of `cpath` after "STA\" when it is STA\HH\name, a file the walk can find.
    std::optional<std::string_view> WalkKey(const std::string& cpath) const {
        const std::string_view path = cpath;
        if (!path.starts_with(stationDir_) || path.size() < stationDir_.size() + 5 ||
            path[stationDir_.size()] != '\\')
            return std::nullopt;
        const std::string_view key = path.substr(stationDir_.size() + 1);
        const std::string_view name = key.substr(3);
        if (key[2] != '\\' || !IsHourDirectory(std::string(key.substr(0, 2))) ||
            name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
            return std::nullopt;
        return key;
    }

    void Advance() {
        walked_ = walk_.Next(&next_);
        if (walked_) nextKey_ = next_.hourDir + "\\" + next_.name;
    }

    void JudgeGroup() {
        judgement_.tally.rows += group_.size();
        const std::string& cpath = group_.front().cpath;
        FileFacts file;
        if (!cpath.empty() && IsInsideDataRoot(cpath))
            file = InspectFile(DiskPathOf(request_.dataRoot, cpath), boundary_);
        const bool present = file.state == FileFacts::State::kPresent;
        if (present) ++judgement_.tally.files;
        PathVerdict verdict = JudgeRows(station_, cpath, group_, file, mayDeleteMissing_);
        if (!verdict.findings.empty()) judgement_.verdicts.push_back(std::move(verdict));

        const std::optional<std::string_view> key = WalkKey(cpath);
        if (key && (lastKey_.empty() || *key > lastKey_)) {
            while (walked_ && nextKey_ < *key) Unnamed();
            if (walked_ && nextKey_ == *key) Advance();
            lastKey_ = *key;
        } else if (present) {
            elsewhere_.insert({file.device, file.inode});
        }
        group_.clear();
    }

    // The walk's current file, which no row of the merge names.
    void Unnamed() {
        if (IsSegmentFileNameOf(next_.name, station_, next_.hourDir)) {
            candidates_.push_back(std::move(next_));
        } else {
            ++judgement_.tally.otherFiles;
        }
        Advance();
    }

    void JudgeCandidate(CDatabase& database, const WalkedFile& walked) {
        const std::string cpath = stationDir_ + "\\" + walked.hourDir + "\\" + walked.name;
        const FileFacts file = InspectFile(DiskPathOf(request_.dataRoot, cpath), boundary_);
        if (file.state == FileFacts::State::kAbsent) return;  // gone meanwhile
        // A file of a row whose path is spelt otherwise, or one that another creator's or
        // station's row names, is no orphan.
        if (file.state == FileFacts::State::kPresent &&
            elsewhere_.count({file.device, file.inode}) > 0)
            return;
        ++judgement_.tally.files;
        if (AnyRowOfPath(database, cpath)) return;
        PathVerdict verdict = JudgeOrphan(station_, cpath, file);
        if (!verdict.findings.empty()) judgement_.verdicts.push_back(std::move(verdict));
    }

    const CheckRequest& request_;
    const std::string& station_;
    const std::string stationDir_;
    StationWalk& walk_;
    const bool mayDeleteMissing_;
    RootBoundary& boundary_;

    std::vector<StationRow> group_;  // the rows of one path
    std::string lastKey_;
    bool walked_ = false;
    WalkedFile next_;
    std::string nextKey_;
    FileKeys elsewhere_;
    std::vector<WalkedFile> candidates_;
    StationJudgement judgement_;
};

// Reports every verdict in path order, and with `repair` carries out its steps.
void ReportAndRepair(CDatabase& database, const CheckRequest& request, const std::string& station,
                     bool repair, RootBoundary& boundary, const CheckReport& report,
                     std::vector<PathVerdict>& verdicts, StationTally& tally) {
    std::sort(verdicts.begin(), verdicts.end(),
              [](const PathVerdict& a, const PathVerdict& b) { return a.cpath < b.cpath; });
    for (const PathVerdict& verdict : verdicts) {
        for (const Finding& finding : verdict.findings) {
            report.Finding(verdict.cpath, finding);
            ++tally.kinds[static_cast<size_t>(finding.kind)];
        }
        bool repaired = false;
        if (repair && !verdict.steps.empty()) {
            const std::string diskPath = DiskPathOf(request.dataRoot, verdict.cpath);
            const PathRepairContext context{database, request.creator, station, diskPath, boundary};
            std::string failure;
            repaired = RepairPath(
                verdict, context,
                [&](const std::string& action) { report.Action(verdict.cpath, action); }, &failure);
            if (!repaired) report.Problem("repair " + verdict.cpath, failure);
        }
        for (const Finding& finding : verdict.findings) {
            ++(repaired && finding.repairable ? tally.repaired : tally.left);
        }
    }
}

// The station's lock, as a check takes it: shared for a look, exclusive for a repair, and
// only where its lock file exists, but for a repair of a station (`mayCreateLock`), which
// creates it as korvane does. `repair` is cleared when a repair cannot have it.
platform::UniqueFd TakeStationLock(const CheckRequest& request, const std::string& station,
                                   bool mayCreateLock, bool* repair, int* status,
                                   const CheckReport& report) {
    const std::string what = "station " + station;
    const std::string stationDir = PathComponentOf(station);
    auto waiting = [&] { report.Problem(what, "waiting for the run that holds its lock"); };
    platform::UniqueFd lock = LockExistingStationDirectory(request.dataRoot, stationDir,
                                                           *repair ? LOCK_EX : LOCK_SH, waiting);
    if (!lock.Valid() && errno == ENOENT && *repair && mayCreateLock)
        lock = LockStationDirectory(request.dataRoot, stationDir, waiting);
    // No lock file: no korvane run has filed into the directory, none is under way.
    if (lock.Valid() || errno == ENOENT) return lock;
    const std::string why = std::strerror(errno);
    if (*repair) {
        report.Problem(what, "cannot take its lock (" + why + "): checked, not repaired");
        *status |= kCheckOperationalError;
        *repair = false;
    } else {
        report.Problem(what, "cannot take its lock (" + why + "): checked without it");
    }
    return lock;
}

}  // namespace

int CheckStation(CDatabase& database, const CheckRequest& request, const std::string& station,
                 bool hasRows, const CheckReport& report) {
    const std::string what = "station " + station;
    const std::string stationDir = PathComponentOf(station);
    const std::string stationPath = DiskPathOf(request.dataRoot, stationDir);
    int status = kCheckConsistent;
    bool repair = request.repair;

    platform::UniqueFd directory = OpenStationDirectory(request.dataRoot, stationDir);
    const int openError = directory.Valid() ? 0 : errno;
    if (openError != 0 && openError != ENOENT && openError != EXDEV) {
        report.Problem(what + ": directory '" + stationPath + "'",
                       openError == ENOTDIR ? "not a directory" : std::strerror(openError));
        return kCheckOperationalError;
    }
    const bool directoryExists = directory.Valid();

    // The lock keeps korvane runs (and repairs) out while the station is looked at.
    platform::UniqueFd lock;
    if (directoryExists) {
        const bool mayCreateLock = hasRows || IsStationDirectory(request.dataRoot, stationDir);
        lock = TakeStationLock(request, station, mayCreateLock, &repair, &status, report);
    }

    RootBoundary boundary(request.dataRoot);
    StationJudgement judgement;
    try {
        StationWalk walk(std::move(directory), stationPath);
        StationMerge merge(request, station, walk, directoryExists, boundary);
        ReadStationRows(database, request.creator, station, StationRowOrder::kByPath,
                        [&](StationRow&& row) { merge.Row(std::move(row)); });
        merge.Finish(database);
        judgement = std::move(merge.Judgement());
    } catch (const CatalogueError& error) {
        report.Problem(what + ": catalogue", error.text);
        return status | kCheckOperationalError;
    } catch (const WalkFailure& failure) {
        report.Problem(what + ": directory '" + failure.path + "'", failure.reason);
        return status | kCheckOperationalError;
    }
    if (openError == EXDEV) {
        // Reported, never walked: nothing there is changed or given a row.
        judgement.verdicts.push_back(
            {stationDir,
             {{FindingKind::kOutside,
               "the station's directory is a symbolic link leaving the data root: not walked"}},
             {},
             {}});
    } else if (!directoryExists && judgement.tally.rows == 0) {
        // Named, but nothing of it anywhere: a station that is not there, as fsck has it.
        report.Problem(what,
                       "no rows of " + request.creator + " and no directory '" + stationPath + "'");
        return status | kCheckOperationalError;
    } else if (!directoryExists && repair) {
        report.Problem(what, "no directory '" + stationPath +
                                 "': the rows of its missing files are kept (an unmounted "
                                 "disk looks the same; make the directory to have them "
                                 "deleted)");
    }

    StationTally& tally = judgement.tally;
    ReportAndRepair(database, request, station, repair, boundary, report, judgement.verdicts,
                    tally);
    // Then the overlaps, among the rows as the repair has left them: a segment file that lost
    // its row to a kill while it was being removed as a second copy has its row again.
    if (directoryExists) {
        OverlapSweep sweep(request.dataRoot, station, boundary);
        try {
            ReadStationRows(database, request.creator, station, StationRowOrder::kByChannelTime,
                            [&](StationRow&& row) { sweep.Row(std::move(row)); });
        } catch (const CatalogueError& error) {
            report.Problem(what + ": catalogue", error.text);
            status |= kCheckOperationalError;
        }
        ReportAndRepair(database, request, station, repair, boundary, report, sweep.Verdicts(),
                        tally);
    }
    report.Summary(station, tally);
    if (tally.left > 0) status |= kCheckLeft;
    if (tally.repaired > 0) status |= kCheckRepaired;
    return status;
}
