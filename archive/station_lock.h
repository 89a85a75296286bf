#pragma once
// One run at a time per station: a lock file in the station's directory, held with flock.
// Every program that changes a station's files or rows takes it: korvane while it files,
// korvane-archive check while it looks and repairs.

#include <functional>
#include <string>

#include "archive/archive_writer.h"
#include "platform/file_io.h"

// Name of the lock file inside a station's directory.
inline constexpr const char* kStationLockName = ".korvane.lock";

// Locks the station directory `stationDir` (a path component, see PathComponentOf) below
// `dataRoot`, which must exist: opens or creates its lock file and locks it exclusively. When
// another holds it, calls `waiting` once and waits. Returns the locked descriptor, or an empty
// owner with errno set when the lock cannot be had.
platform::UniqueFd LockStationDirectory(const std::string& dataRoot, const std::string& stationDir,
                                        const std::function<void()>& waiting);

// Takes the station's lock unless this writer holds it already: makes the station directory
// below `dataRoot` (never the data root itself), opens or creates its lock file and locks it
// exclusively. When another run holds it, prints "Waiting for station %s, locked by another
// run..." and waits. When the lock cannot be had (no data root, no rights), the writer goes on
// without it and the file calls that follow report the trouble. Returns true when it had to
// wait, that is, when another run may have filed into the station meanwhile.
bool HoldStationLock(const std::string& dataRoot, CStationEntry& station);
