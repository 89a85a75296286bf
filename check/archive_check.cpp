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

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The data root as a directory to open: an empty root puts the stations at "/".
std::string RootDirectory(const std::string& dataRoot) {
    return dataRoot.empty() ? "/" : dataRoot;
}

// The stations with rows of the creator, and the directories below the data root that are
// none of theirs (hidden ones left out), each named as the directory is; sorted.
std::vector<std::string> StationsToCheck(CDatabase& database, const CheckRequest& request) {
    std::vector<std::string> stations = ReadStationsOfCreator(database, request.creator);
    std::set<std::string> theirDirectories;
    for (const std::string& station : stations) theirDirectories.insert(PathComponentOf(station));
    const std::string root = RootDirectory(request.dataRoot);
    std::unique_ptr<DIR, DirCloser> dir(opendir(root.c_str()));
    if (!dir) throw std::runtime_error(std::strerror(errno));
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.front() == '.' || theirDirectories.count(name) > 0) continue;
        // A station's directory may be a symbolic link to another disk.
        struct stat status {};
        if (stat((root + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            stations.push_back(name);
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
    if (request.stations.empty()) {
        try {
            stations = StationsToCheck(database, request);
        } catch (const CatalogueError& error) {
            report.Problem("catalogue", error.text);
            return kCheckOperationalError;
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
    for (const std::string& station : stations)
        result |= CheckStation(database, request, station, report);
    return result;
}
