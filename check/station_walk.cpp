/*
 * Lists a station directory's hour directories once, at construction, then opens each in turn and
 * lists its regular files, handing them out one at a time through Next in hour-then-name order.
 * Both listings go through EntriesOfType, which takes a descriptor over, sorts the names and
 * throws WalkFailure with errno's text when a directory cannot be read. Hour directories are
 * opened relative to the held station descriptor without following links, and only one hour's
 * names are held at a time.
 */
#include "check/station_walk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "station/station_directory.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// errno is read when the exception is built, so this must be called right after the failing call,
// before anything else can change errno.
[[noreturn]] void Fail(const std::string& path) {
    throw WalkFailure{path, std::strerror(errno)};
}

// The names in the directory `fd` (taken over) whose entries are of `type` (DT_DIR or DT_REG),
// sorted; a symbolic link is never one.
std::vector<std::string> EntriesOfType(platform::UniqueFd fd, const std::string& path,
                                       unsigned char type) {
    // An invalid descriptor means the open that made it failed, for instance openat in Next with
    // an errno other than the skipped ones, so errno still holds that failure.
    if (!fd.Valid()) Fail(path);
    DirHandle dir(fdopendir(fd.Get()));
    if (!dir) Fail(path);
    // Released only once fdopendir has succeeded: from here closedir closes the descriptor, so
    // keeping ownership would close it twice.
    fd.Release();
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on error; errno is cleared first so that the
        // two can be told apart.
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
            // Anything that is neither a directory nor a regular file, links included, is classed
            // as DT_LNK so that it matches neither requested type.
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

StationWalk::StationWalk(platform::UniqueFd directory, std::string stationPath)
    : directory_(std::move(directory)), stationPath_(std::move(stationPath)) {
    if (!directory_.Valid()) return;
    // The listing takes a duplicate, so closing it leaves directory_ open for the openat calls in
    // Next; names that IsHourDirectory rejects are then dropped.
    hours_ = EntriesOfType(platform::UniqueFd(::dup(directory_.Get())), stationPath_, DT_DIR);
    std::erase_if(hours_, [](const std::string& name) { return !IsHourDirectory(name); });
}

bool StationWalk::Next(WalkedFile* file) {
    // Loops because an hour directory may have vanished or hold no regular files; the next one is
    // opened until one has names or the hours run out.
    while (nextName_ == names_.size()) {
        if (nextHour_ == hours_.size()) return false;
        hour_ = hours_[nextHour_++];
        const int fd = ::openat(directory_.Get(), hour_.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The hour directory was removed, replaced by a link (O_NOFOLLOW) or by a non-directory
        // since the listing, and counts as empty; any other error passes -1 on, and EntriesOfType
        // throws with that errno.
        if (fd < 0 && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) {
            names_.clear();  // gone or replaced meanwhile
        } else {
            names_ = EntriesOfType(platform::UniqueFd(fd), stationPath_ + "/" + hour_, DT_REG);
        }
        nextName_ = 0;
    }
    file->hourDir = hour_;
    // Each name is handed out once, so it is moved out rather than copied.
    file->name = std::move(names_[nextName_++]);
    return true;
}
