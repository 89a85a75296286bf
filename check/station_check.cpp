// One station's check: lock, rows, walk, judgement, repair, summary.

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "station/station_lock.h"
#include "catalogue/station_rows.h"
#include "check/archive_check.h"
#include "check/check_status.h"
#include "check/file_facts.h"
#include "check/path_judgement.h"
#include "check/path_repair.h"
#include "check/station_walk.h"
#include "segment/segment_path.h"

namespace {

// A catalogue path in its on-disk form below the data root.
std::string DiskRelative(std::string cpath) {
    std::replace(cpath.begin(), cpath.end(), '\\', '/');
    return cpath;
}

// The files of the rows, known by device and inode, whatever spelling of a path led to them.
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

// The station's rows, one verdict per path; `rowFiles` gets the files they name. Returns the
// rows' paths in their on-disk form, sorted.
std::vector<std::string> JudgeStationRows(const CheckRequest& request, const std::string& station,
                                          std::vector<StationRow> rows, bool mayDeleteMissing,
                                          StationJudgement* judgement, FileKeys* rowFiles) {
    judgement->tally.rows = rows.size();
    // Grouped by path; each group oldest first, as the query gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StationRow& a, const StationRow& b) { return a.cpath < b.cpath; });
    std::vector<std::string> paths;
    for (auto first = rows.begin(); first != rows.end();) {
        auto last = std::find_if(first, rows.end(),
                                 [&](const StationRow& row) { return row.cpath != first->cpath; });
        const std::vector<StationRow> group(std::make_move_iterator(first),
                                            std::make_move_iterator(last));
        const std::string& cpath = group.front().cpath;
        FileFacts file;
        if (!cpath.empty() && IsInsideDataRoot(cpath))
            file = InspectFile(DiskPathOf(request.dataRoot, cpath));
        if (file.state == FileFacts::State::kPresent) {
            rowFiles->insert({file.device, file.inode});
            ++judgement->tally.files;
        }
        PathVerdict verdict = JudgeRows(station, cpath, group, file, mayDeleteMissing);
        if (!verdict.findings.empty()) judgement->verdicts.push_back(std::move(verdict));
        paths.push_back(DiskRelative(cpath));
        first = last;
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The files of the walk that no row of the station names (the walk and `rowPaths` joined by
// path, both in order): segment files of the station that no row at all names are orphans;
// others are counted and left alone.
void JudgeUnnamedFiles(CDatabase& database, const CheckRequest& request, const std::string& station,
                       const StationWalk& walk, const std::vector<std::string>& rowPaths,
                       const FileKeys& rowFiles, StationJudgement* judgement) {
    const std::string stationDir = PathComponentOf(station);
    auto row = rowPaths.begin();
    for (const WalkedFile& walked : walk.files) {
        const std::string relative = stationDir + "/" + walked.hourDir + "/" + walked.name;
        row = std::lower_bound(row, rowPaths.end(), relative);
        if (row != rowPaths.end() && *row == relative) continue;
        if (!IsSegmentFileNameOf(walked.name, station, walked.hourDir)) {
            ++judgement->tally.otherFiles;
            continue;
        }
        const std::string cpath = stationDir + "\\" + walked.hourDir + "\\" + walked.name;
        const FileFacts file = InspectFile(DiskPathOf(request.dataRoot, cpath));
        if (file.state == FileFacts::State::kAbsent) continue;  // gone meanwhile
        // A file of a row whose path is spelt otherwise, or one that another creator's or
        // station's row names, is no orphan.
        if (file.state == FileFacts::State::kPresent &&
            rowFiles.count({file.device, file.inode}) > 0)
            continue;
        ++judgement->tally.files;
        if (AnyRowOfPath(database, cpath)) continue;
        PathVerdict verdict = JudgeOrphan(station, cpath, file);
        if (!verdict.findings.empty()) judgement->verdicts.push_back(std::move(verdict));
    }
}

// Reports every verdict in path order, and with `repair` carries out its steps.
void ReportAndRepair(CDatabase& database, const CheckRequest& request, const std::string& station,
                     bool repair, const CheckReport& report, StationJudgement* judgement) {
    std::sort(judgement->verdicts.begin(), judgement->verdicts.end(),
              [](const PathVerdict& a, const PathVerdict& b) { return a.cpath < b.cpath; });
    StationTally& tally = judgement->tally;
    for (const PathVerdict& verdict : judgement->verdicts) {
        for (const Finding& finding : verdict.findings) {
            report.Finding(verdict.cpath, finding);
            ++tally.kinds[static_cast<size_t>(finding.kind)];
        }
        bool repaired = false;
        if (repair && !verdict.steps.empty()) {
            const std::string diskPath = DiskPathOf(request.dataRoot, verdict.cpath);
            const PathRepairContext context{database, request.creator, station, diskPath};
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

}  // namespace

int CheckStation(CDatabase& database, const CheckRequest& request, const std::string& station,
                 const CheckReport& report) {
    const std::string what = "station " + station;
    const std::string stationDir = PathComponentOf(station);
    const std::string stationPath = DiskPathOf(request.dataRoot, stationDir);
    int status = kCheckConsistent;
    bool repair = request.repair;

    // The lock keeps korvane runs (and other checks) out while the station is looked at.
    platform::UniqueFd lock;
    struct stat directory {};
    if (stat(stationPath.c_str(), &directory) == 0 && S_ISDIR(directory.st_mode)) {
        lock = LockStationDirectory(request.dataRoot, stationDir, [&] {
            report.Problem(what, "waiting for the run that holds its lock");
        });
        if (!lock.Valid()) {
            const std::string why = std::strerror(errno);
            if (repair) {
                report.Problem(what, "cannot take its lock (" + why + "): checked, not repaired");
                status |= kCheckOperationalError;
                repair = false;
            } else {
                report.Problem(what, "cannot take its lock (" + why + "): checked without it");
            }
        }
    }

    StationJudgement judgement;
    try {
        const StationWalk walk = WalkStationDirectory(stationPath);
        FileKeys rowFiles;
        const std::vector<std::string> rowPaths =
            JudgeStationRows(request, station, ReadStationRows(database, request.creator, station),
                             walk.directoryExists, &judgement, &rowFiles);
        JudgeUnnamedFiles(database, request, station, walk, rowPaths, rowFiles, &judgement);
        if (!walk.directoryExists && judgement.tally.rows == 0) {
            // Named, but nothing of it anywhere: a station that is not there, as fsck has it.
            report.Problem(
                what, "no rows of " + request.creator + " and no directory '" + stationPath + "'");
            return status | kCheckOperationalError;
        }
        if (!walk.directoryExists && repair) {
            report.Problem(what, "no directory '" + stationPath +
                                     "': the rows of its missing files are kept (an unmounted "
                                     "disk looks the same; make the directory to have them "
                                     "deleted)");
        }
    } catch (const CatalogueError& error) {
        report.Problem(what + ": catalogue", error.text);
        return status | kCheckOperationalError;
    } catch (const WalkFailure& failure) {
        report.Problem(what + ": directory '" + failure.path + "'", failure.reason);
        return status | kCheckOperationalError;
    }

    ReportAndRepair(database, request, station, repair, report, &judgement);
    report.Summary(station, judgement.tally);
    if (judgement.tally.left > 0) status |= kCheckLeft;
    if (judgement.tally.repaired > 0) status |= kCheckRepaired;
    return status;
}
