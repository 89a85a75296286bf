// The archive's check: the data root, the stations to check, each station in turn.

#include "check/archive_check.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "catalogue/station_rows.h"
#include "check/check_status.h"
#include "segment/segment_path.h"
#include "station/station_directory.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The data root as a directory to open: an empty root puts the stations at "/".
std::string RootDirectory(const std::string& dataRoot) {
    return dataRoot.empty() ? "/" : dataRoot;
}

// The stations with rows of the creator (`withRows`), and the directories directly below the
// data root that are none of theirs but hold segment files (hidden ones left out), each named
// as the directory is; sorted.
std::vector<std::string> StationsToCheck(const CheckRequest& request,
                                         const std::vector<std::string>& withRows) {
    std::vector<std::string> stations = withRows;
    std::set<std::string> theirDirectories;
    for (const std::string& station : stations) theirDirectories.insert(PathComponentOf(station));
    std::unique_ptr<DIR, DirCloser> dir(opendir(RootDirectory(request.dataRoot).c_str()));
    if (!dir) throw std::runtime_error(std::strerror(errno));
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.front() == '.' || theirDirectories.count(name) > 0) continue;
        if (IsStationDirectory(request.dataRoot, name)) stations.push_back(name);
    }
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    return stations;
}

}  // namespace

int CheckArchive(CDatabase& database, const CheckRequest& request, const CheckReport& report) {
    const std::string root = RootDirectory(request.dataRoot);
    const std::string what = "data root '" + request.dataRoot + "'";
    struct stat status {};
    if (stat(root.c_str(), &status) != 0) {
        report.Problem(what, std::strerror(errno));
        return kCheckOperationalError;
    }
    if (!S_ISDIR(status.st_mode)) {
        report.Problem(what, "not a directory");
        return kCheckOperationalError;
    }

    std::vector<std::string> stations;
    std::vector<std::string> withRows;
    try {
        withRows = ReadStationsOfCreator(database, request.creator);
    } catch (const CatalogueError& error) {
        report.Problem("catalogue", error.text);
        return kCheckOperationalError;
    }
    if (request.stations.empty()) {
        try {
            stations = StationsToCheck(request, withRows);
        } catch (const std::runtime_error& error) {
            report.Problem(what, error.what());
            return kCheckOperationalError;
        }
    } else {
        // Each named station once, in the order given.
        for (const std::string& station : request.stations) {
            if (std::find(stations.begin(), stations.end(), station) == stations.end())
                stations.push_back(station);
        }
    }

    int result = kCheckConsistent;
    for (const std::string& station : stations) {
        const bool hasRows = std::binary_search(withRows.begin(), withRows.end(), station);
        result |= CheckStation(database, request, station, hasRows, report);
    }
    return result;
}
