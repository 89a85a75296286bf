// One station's check: lock, rows, walk, judgement, repair, summary.

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "archive/station_lock.h"
#include "check/archive_check.h"
#include "check/check_status.h"
#include "check/file_facts.h"
#include "check/path_judgement.h"
#include "check/path_repair.h"
#include "check/station_rows.h"
#include "check/station_walk.h"
#include "segment/segment_path.h"

namespace {

// A catalogue path in its on-disk form below the data root.
std::string DiskRelative(std::string cpath) {
    std::replace(cpath.begin(), cpath.end(), '\\', '/');
    return cpath;
}

// What the rows and the files of one station give, path by path.
struct StationJudgement {
    std::vector<PathVerdict> verdicts;
    std::unordered_map<std::string, FileFacts> files;  // by catalogue path, as judged
    StationTally tally;
};

// The station's rows, one verdict per path.
void JudgeStationRows(const CheckRequest& request, const std::string& station,
                      std::vector<StationRow> rows, bool mayDeleteMissing,
                      StationJudgement* judgement, std::set<std::pair<dev_t, ino_t>>* rowFiles) {
    judgement->tally.rows = rows.size();
    // Grouped by path; each group oldest first, as the query gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StationRow& a, const StationRow& b) { return a.cpath < b.cpath; });
    for (auto first = rows.begin(); first != rows.end();) {
        auto last = std::find_if(first, rows.end(),
                                 [&](const StationRow& row) { return row.cpath != first->cpath; });
        const std::vector<StationRow> group(first, last);
        const std::string& cpath = first->cpath;
        FileFacts file;
        if (!cpath.empty() && IsInsideDataRoot(cpath))
            file = InspectFile(DiskPathOf(request.dataRoot, cpath));
        if (file.state == FileFacts::State::kPresent) {
            rowFiles->insert({file.device, file.inode});
            ++judgement->tally.files;
        }
        judgement->verdicts.push_back(JudgeRows(station, cpath, group, file, mayDeleteMissing));
        judgement->files.emplace(cpath, std::move(file));
        first = last;
    }
}

// The files of the walk that no row of the station names: segment files of the station that
// no row at all names are orphans; others are counted and left alone.
void JudgeUnnamedFiles(CDatabase& database, const CheckRequest& request, const std::string& station,
                       const StationWalk& walk, const std::unordered_set<std::string>& rowPaths,
                       const std::set<std::pair<dev_t, ino_t>>& rowFiles,
                       StationJudgement* judgement) {
    const std::string stationDir = PathComponentOf(station);
    for (const WalkedFile& walked : walk.files) {
        const std::string relative = stationDir + "/" + walked.hourDir + "/" + walked.name;
        if (rowPaths.count(relative) > 0) continue;
        if (!IsSegmentFileNameOf(walked.name, station, walked.hourDir)) {
            ++judgement->tally.otherFiles;
            continue;
        }
        const std::string cpath = stationDir + "\\" + walked.hourDir + "\\" + walked.name;
        FileFacts file = InspectFile(DiskPathOf(request.dataRoot, cpath));
        // A file of a row whose path is spelt otherwise, or one another creator's or
        // station's row names, is no orphan.
        if (file.state == FileFacts::State::kPresent &&
            rowFiles.count({file.device, file.inode}) > 0)
            continue;
        if (file.state == FileFacts::State::kAbsent) continue;  // gone meanwhile
        ++judgement->tally.files;
        if (AnyRowOfPath(database, cpath)) continue;
        PathVerdict verdict = JudgeOrphan(station, cpath, file);
        if (verdict.findings.empty()) continue;
        judgement->verdicts.push_back(std::move(verdict));
        judgement->files.emplace(cpath, std::move(file));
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
            const PathRepairContext context{database, request.creator, station, diskPath,
                                            judgement->files.at(verdict.cpath)};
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
        std::set<std::pair<dev_t, ino_t>> rowFiles;
        std::vector<StationRow> rows = ReadStationRows(database, request.creator, station);
        std::unordered_set<std::string> rowPaths;
        for (const StationRow& row : rows) rowPaths.insert(DiskRelative(row.cpath));
        JudgeStationRows(request, station, std::move(rows), walk.directoryExists, &judgement,
                         &rowFiles);
        JudgeUnnamedFiles(database, request, station, walk, rowPaths, rowFiles, &judgement);
        if (!walk.directoryExists && repair && judgement.tally.rows > 0) {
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
