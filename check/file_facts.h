#pragma once
// What one look at a segment file tells: whether it is there, its identity and length, and
// the bytes of its header.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "check/root_boundary.h"

// Which file, and how long: a file step of a repair changes only the very file it judged, as
// it was then.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileFacts {
    enum class State {
        kAbsent,      // no such file (or a directory on the way is missing)
        kUnopenable,  // there, but it cannot be opened: `error` says why
        kNotRegular,  // a directory, a device, a symbolic link...: `error` says what
        kPresent,     // a regular file, opened and its header read (or `error` says why not)
        kOutside,     // reached through a symbolic link that leaves the data root: never opened
    };
    State state = State::kAbsent;
    std::string error;
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    std::string head;  // its first bytes, up to a header's size; empty when they could not be read

    FileIdentity Identity() const { return {device, inode, size}; }
};

// Opens `path` without following a symbolic link at its end (nor blocking on a FIFO), and
// reads its header; a path whose directory lies outside `boundary`, or a symbolic link at its
// end that leads out of it, is not opened. Every call passes the file fault seam.
FileFacts InspectFile(const std::string& path, RootBoundary& boundary);
