#pragma once
// One run at a time per station: a lock file in the station's directory, held with flock.
// Every program that changes a station's files or rows takes it exclusively: korvane while it
// files, korvane-archive check while it repairs. Readers take it shared where it exists.

#include <chrono>
#include <functional>
#include <string>

#include "platform/file_io.h"

// Name of the lock file inside a station's directory.
inline constexpr const char* kStationLockName = ".korvane.lock";

// Locks the station directory `stationDir` (a path component, see PathComponentOf) below
// `dataRoot`, which must exist: opens or creates its lock file and locks it exclusively. When
// another holds it, calls `waiting` once and waits. Returns the locked descriptor, or an empty
// owner with errno set when the lock cannot be had.
platform::UniqueFd LockStationDirectory(const std::string& dataRoot, const std::string& stationDir,
                                        const std::function<void()>& waiting);

// Locks the lock file that the station directory `stationDir` below `dataRoot` already holds,
// with `operation` (LOCK_EX or LOCK_SH), and creates nothing. The station directory is opened
// as OpenStationDirectory does, the lock file without following a symbolic link. When another
// holds the lock in a way that excludes this one, calls `waiting` once and waits. Returns the
// locked descriptor, or an empty owner with errno set: ENOENT when there is no lock file (or no
// station directory), EXDEV when the station directory is a symbolic link leaving the data
// root.
platform::UniqueFd LockExistingStationDirectory(const std::string& dataRoot,
                                                const std::string& stationDir, int operation,
                                                const std::function<void()>& waiting);

// As LockExistingStationDirectory, but waits at most `patience` for a holder that excludes this
// lock (trying again every few milliseconds, so that a thread of a server may wait too): an
// empty owner with errno ETIMEDOUT when the time runs out.
platform::UniqueFd LockExistingStationDirectoryWithin(const std::string& dataRoot,
                                                      const std::string& stationDir, int operation,
                                                      std::chrono::milliseconds patience,
                                                      const std::function<void()>& waiting);
