#include "check/station_walk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "station/station_directory.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

[[noreturn]] void Fail(const std::string& path) {
    throw WalkFailure{path, std::strerror(errno)};
}

// The names in `path` whose entries are of `type` (DT_DIR or DT_REG), sorted; a symbolic link
// is never one.
std::vector<std::string> EntriesOfType(const std::string& path, unsigned char type) {
    DirHandle dir(opendir(path.c_str()));
    if (!dir) Fail(path);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) Fail(path);
            break;
        }
        unsigned char entryType = entry->d_type;
        if (entryType == DT_UNKNOWN) {
            // Some file systems do not say; ask without following a link.
            struct stat status {};
            if (fstatat(dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone meanwhile
            entryType = S_ISDIR(status.st_mode)   ? DT_DIR
                        : S_ISREG(status.st_mode) ? DT_REG
                                                  : DT_LNK;
        }
        if (entryType != type) continue;
        if (type == DT_DIR &&
            (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0))
            continue;
        names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

StationWalk WalkStationDirectory(const std::string& stationPath) {
    StationWalk walk;
    struct stat status {};
    if (stat(stationPath.c_str(), &status) != 0) {
        if (errno == ENOENT) return walk;
        Fail(stationPath);
    }
    if (!S_ISDIR(status.st_mode)) throw WalkFailure{stationPath, "not a directory"};
    walk.directoryExists = true;
    for (const std::string& hourDir : EntriesOfType(stationPath, DT_DIR)) {
        if (!IsHourDirectory(hourDir)) continue;
        for (std::string& name : EntriesOfType(stationPath + "/" + hourDir, DT_REG))
            walk.files.push_back({hourDir, std::move(name)});
    }
    return walk;
}
