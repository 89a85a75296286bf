/*
 * Takes the per-station flock on the lock file inside a station directory. LockStationDirectory
 * creates the file if it is missing; the two Existing variants only open one already there,
 * through OpenStationDirectory. Locked blocks once the first try fails, while the Within variant
 * polls with non-blocking tries until a deadline. All of them hand the held lock back as the
 * descriptor, and closing it releases the lock.
 */
#include "station/station_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <thread>

#include "segment/segment_path.h"
#include "station/station_directory.h"

namespace {

// Locks `fd` with `operation`, calling `waiting` before it waits for another holder.
platform::UniqueFd Locked(platform::UniqueFd fd, int operation, const std::string& path,
                          const std::function<void()>& waiting) {
    // A non-blocking try comes first, so `waiting` is called only when another holder actually
    // excludes this lock.
    if (platform::LockFile(fd.Get(), operation | LOCK_NB, path.c_str()) != 0) {
        // Any failure other than contention is returned at once, with its errno.
        if (errno != EWOULDBLOCK) return platform::UniqueFd();
        waiting();
        if (platform::LockFile(fd.Get(), operation, path.c_str()) != 0) return platform::UniqueFd();
    }
    return fd;
}

}  // namespace

platform::UniqueFd LockStationDirectory(const std::string& dataRoot, const std::string& stationDir,
                                        const std::function<void()>& waiting) {
    const std::string path = DiskPathOf(dataRoot, stationDir + "\\" + kStationLockName);
    // Reading is enough for flock; O_CREAT makes the file on a station's first run, with mode 0666
    // reduced by the umask.
    platform::UniqueFd fd(platform::OpenFile(path.c_str(), O_RDONLY | O_CREAT, 0666));
    if (!fd.Valid()) return fd;
    return Locked(std::move(fd), LOCK_EX, path, waiting);
}

namespace {

// The lock file the station directory already holds, opened without creating anything.
platform::UniqueFd OpenExistingLockFile(const std::string& dataRoot,
                                        const std::string& stationDir) {
    // Opening the station directory first gives EXDEV for a link that leaves the root, and ENOENT
    // when there is no directory.
    const platform::UniqueFd directory = OpenStationDirectory(dataRoot, stationDir);
    if (!directory.Valid()) return platform::UniqueFd();
    // O_NONBLOCK and O_NOCTTY keep the open from hanging on, or being taken over by, a special
    // file under the lock's name.
    return platform::UniqueFd(::openat(directory.Get(), kStationLockName,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

platform::UniqueFd LockExistingStationDirectory(const std::string& dataRoot,
                                                const std::string& stationDir, int operation,
                                                const std::function<void()>& waiting) {
    platform::UniqueFd fd = OpenExistingLockFile(dataRoot, stationDir);
    if (!fd.Valid()) return fd;
    const std::string path = DiskPathOf(dataRoot, stationDir + "\\" + kStationLockName);
    return Locked(std::move(fd), operation, path, waiting);
}

platform::UniqueFd LockExistingStationDirectoryWithin(const std::string& dataRoot,
                                                      const std::string& stationDir, int operation,
                                                      std::chrono::milliseconds patience,
                                                      const std::function<void()>& waiting) {
    // Short enough that a lock given up is taken within a blink; long enough to cost nothing.
    constexpr std::chrono::milliseconds kRetry{20};
    platform::UniqueFd fd = OpenExistingLockFile(dataRoot, stationDir);
    if (!fd.Valid()) return fd;
    const std::string path = DiskPathOf(dataRoot, stationDir + "\\" + kStationLockName);
    // steady_clock keeps the deadline from moving when the wall clock is changed.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // `told` turns true after the first pass, so `waiting` is called at most once. A patience of
    // zero makes one try and then times out without calling it.
    for (bool told = false;; told = true) {
        if (platform::LockFile(fd.Get(), operation | LOCK_NB, path.c_str()) == 0) return fd;
        if (errno != EWOULDBLOCK) return platform::UniqueFd();
        // Each pass tries the lock before it looks at the clock. With a patience of 50 ms, tries
        // come at about 0, 20, 40 and 60 ms, and the one at 60 then gives ETIMEDOUT.
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return platform::UniqueFd();
        }
        if (!told) waiting();
        std::this_thread::sleep_for(kRetry);
    }
}
