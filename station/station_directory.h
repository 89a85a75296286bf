#pragma once
// Which directories below the data root are stations, and how one is opened without leaving
// the data root through a symbolic link.

#include <string>

#include "platform/file_io.h"

// Opens the directory `stationDir` (one path component) directly below `dataRoot` (empty: "/")
// for reading. A symbolic link is followed only when it resolves to a place inside the data
// root. Returns the descriptor, or an empty owner with errno set: EXDEV when `stationDir` is a
// symbolic link that leaves the data root, ENOENT or ENOTDIR when there is no such directory.
platform::UniqueFd OpenStationDirectory(const std::string& dataRoot, const std::string& stationDir);

// True when `realPath` (resolved, absolute) lies inside the resolved data root `realRoot`.
bool IsWithinRoot(const std::string& realRoot, const std::string& realPath);

// The data root resolved to its real path ("/" for an empty one), or "" with errno set.
std::string RealDataRoot(const std::string& dataRoot);

// True when the directory `name` directly below `dataRoot` is a station directory by the rule
// that needs no catalogue: it is reached without leaving the data root, and one of its hour
// directories ("00" to "23", no symbolic link) holds a regular file named as the writer names a
// segment of a station whose directory this is. Anything else (a notes folder, a system
// directory under a root of "/") is no station.
bool IsStationDirectory(const std::string& dataRoot, const std::string& name);

// True for "00" to "23", the hour directories a writer makes.
bool IsHourDirectory(const std::string& name);
