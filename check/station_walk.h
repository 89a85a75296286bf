#pragma once
// The walk of one station's directory: its hour directories and the regular files in them, in
// order of hour directory and then name, one hour directory held at a time.

#include <string>
#include <vector>

#include "platform/file_io.h"

// A regular file found in an hour directory.
struct WalkedFile {
    std::string hourDir;  // "00" to "23"
    std::string name;
};

// A directory that is there but cannot be read.
struct WalkFailure {
    std::string path;
    std::string reason;
};

class StationWalk {
  public:
    // Walks the station directory open as `directory` (an empty owner: no directory, an empty
    // walk), whose path `stationPath` names it in messages. Nothing that is a symbolic link
    // below it is followed. Throws WalkFailure.
    StationWalk(platform::UniqueFd directory, std::string stationPath);

    // The next file; false after the last. Throws WalkFailure.
    bool Next(WalkedFile* file);

  private:
    platform::UniqueFd directory_;
    std::string stationPath_;
    std::vector<std::string> hours_;
    size_t nextHour_ = 0;
    std::string hour_;
    std::vector<std::string> names_;  // of hour_, sorted
    size_t nextName_ = 0;
};
