#pragma once
// The walk of one station's directory: its hour directories and the files in them.

#include <string>
#include <vector>

// A regular file found in an hour directory.
struct WalkedFile {
    std::string hourDir;  // "00" to "23"
    std::string name;
};

struct StationWalk {
    bool directoryExists = false;
    std::vector<WalkedFile> files;  // by hour directory, then name
};

// A directory that is there but cannot be read.
struct WalkFailure {
    std::string path;
    std::string reason;
};

// Lists the hour directories ("00" to "23") of the station directory `stationPath` and the
// regular files in them. The station directory may be a symbolic link (a station kept on
// another disk); below it nothing that is one is followed. A station directory that does not
// exist gives an empty walk. Throws WalkFailure.
StationWalk WalkStationDirectory(const std::string& stationPath);
