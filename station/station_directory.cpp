/*
 * Decides which directories directly under the data root are stations and opens them. The rule is
 * that no symbolic link may lead outside the root, which is checked by comparing realpath results.
 * OpenStationDirectory first tries a no-follow open and falls back to resolving a link.
 * IsStationDirectory scans hour directories for a file named like a segment of that station.
 * Directory streams own their descriptors through DirHandle.
 */
#include "station/station_directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "segment/segment_path.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// An empty data root means "/", so a station path becomes "/" + "/" + name.
std::string RootDirectory(const std::string& dataRoot) {
    return dataRoot.empty() ? "/" : dataRoot;
}

// The directory `fd` as a stream of entries; it takes `fd` over.
DirHandle Entries(platform::UniqueFd fd) {
    // The descriptor is released only when fdopendir succeeds. On failure `fd` still owns it and
    // closes it.
    if (!fd.Valid()) return nullptr;
    DIR* dir = fdopendir(fd.Get());
    if (dir != nullptr) fd.Release();
    return DirHandle(dir);
}

// The type of an entry of `dir`, asked without following a link where the file system does
// not say.
unsigned char TypeOf(DIR* dir, const dirent* entry) {
    // Some file systems leave d_type as DT_UNKNOWN, so fstatat is asked then. Anything neither a
    // directory nor a regular file reads as DT_LNK, and callers here compare only with DT_DIR and
    // DT_REG. A failed fstatat gives DT_UNKNOWN, which matches neither.
    if (entry->d_type != DT_UNKNOWN) return entry->d_type;
    struct stat status {};
    if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    return S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
}

}  // namespace

std::string RealDataRoot(const std::string& dataRoot) {
    std::unique_ptr<char, decltype(&free)> real(realpath(RootDirectory(dataRoot).c_str(), nullptr),
                                                &free);
    return real ? std::string(real.get()) : std::string();
}

bool IsWithinRoot(const std::string& realRoot, const std::string& realPath) {
    // Under "/" every absolute path is inside.
    if (realRoot == "/") return realPath.starts_with("/");
    // The "/" check keeps "/data2/x" from counting as inside "/data". The index is in range
    // because a path that starts with the root and is no longer than it equals it, and that case
    // is caught first.
    return realPath == realRoot ||
           (realPath.starts_with(realRoot) && realPath[realRoot.size()] == '/');
}

platform::UniqueFd OpenStationDirectory(const std::string& dataRoot,
                                        const std::string& stationDir) {
    const std::string path = RootDirectory(dataRoot) + "/" + stationDir;
    // O_NOFOLLOW makes a plain directory open at once, while a symbolic link fails, so that it can
    // be checked below.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // ELOOP or ENOTDIR may mean a link; any other failure, such as ENOENT, is returned with its
    // errno.
    if (fd.Valid() || (errno != ELOOP && errno != ENOTDIR)) return fd;
    struct stat status {};
    // Not a link, for example a regular file: it is reported as ENOTDIR.
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        errno = ENOTDIR;
        return fd;
    }
    // A symbolic link: followed only to a place inside the data root.
    const std::string realRoot = RealDataRoot(dataRoot);
    // realpath resolves the whole chain of links; when it fails, its errno is left for the caller.
    std::unique_ptr<char, decltype(&free)> target(realpath(path.c_str(), nullptr), &free);
    if (!target) return fd;
    // A root that cannot be resolved is treated like a link leaving it: EXDEV.
    if (realRoot.empty() || !IsWithinRoot(realRoot, target.get())) {
        errno = EXDEV;
        return fd;
    }
    return platform::UniqueFd(::open(target.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool IsHourDirectory(const std::string& name) {
    // Exactly two digits from "00" to "23": "23" passes, while "24", "7" and "000" do not.
    return name.size() == 2 && name[0] >= '0' && name[0] <= '2' && name[1] >= '0' &&
           name[1] <= '9' && (name[0] != '2' || name[1] <= '3');
}

bool IsStationDirectory(const std::string& dataRoot, const std::string& name) {
    // Opening the directory through OpenStationDirectory applies the same data-root rule to the
    // check.
    platform::UniqueFd station = OpenStationDirectory(dataRoot, name);
    if (!station.Valid()) return false;
    const int stationFd = station.Get();
    // fdopendir takes over the descriptor it is given, so a duplicate is passed and stationFd
    // stays open for the openat below.
    const DirHandle hours = Entries(platform::UniqueFd(::dup(stationFd)));
    if (!hours) return false;
    while (const dirent* hour = readdir(hours.get())) {
        const std::string hourDir = hour->d_name;
        // Names that are not hours, and hour entries that are links, are skipped.
        if (!IsHourDirectory(hourDir) || TypeOf(hours.get(), hour) != DT_DIR) continue;
        const DirHandle files = Entries(platform::UniqueFd(
            ::openat(stationFd, hourDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
        // An hour directory that cannot be opened is skipped rather than deciding the answer.
        if (!files) continue;
        while (const dirent* file = readdir(files.get())) {
            // The first segment-named regular file decides the answer; the scan stops there.
            if (TypeOf(files.get(), file) == DT_REG &&
                IsSegmentFileNameOf(file->d_name, name, hourDir))
                return true;
        }
    }
    return false;
}
