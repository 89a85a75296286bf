/*
 * Inspects one segment path in a fixed order: the boundary check, then an open that refuses a
 * final symbolic link, then fstat on the opened descriptor, and for a regular file only, a read of
 * at most one header. Each failure returns early with a state and a reason, so a later field is
 * set only if every earlier step succeeded.
 */
#include "check/file_facts.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/file_io.h"
#include "segment/segment_layout.h"

FileFacts InspectFile(const std::string& path, RootBoundary& boundary) {
    FileFacts facts;
    // This check comes before any open, so a file reached through a directory link that leaves the
    // root is never touched.
    if (!boundary.HoldsInside(path)) {
        facts.state = FileFacts::State::kOutside;
        facts.error = "reached through a symbolic link leaving the data root";
        return facts;
    }
    // O_NOFOLLOW turns a final symbolic link into an ELOOP failure, and O_NONBLOCK keeps a FIFO
    // from blocking the open.
    platform::UniqueFd fd(
        platform::OpenFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            facts.state = FileFacts::State::kAbsent;
        } else if (error == ELOOP && !boundary.LinkStaysInside(path)) {
            facts.state = FileFacts::State::kOutside;
            facts.error = "a symbolic link leaving the data root";
        } else if (error == ELOOP) {
            facts.state = FileFacts::State::kNotRegular;
            facts.error = "a symbolic link";
        } else {
            facts.state = FileFacts::State::kUnopenable;
            facts.error = std::strerror(error);
        }
        return facts;
    }
    struct stat status {};
    // fstat uses the descriptor rather than the path, so the identity and size belong to the very
    // file that was opened.
    if (fstat(fd.Get(), &status) != 0) {
        facts.state = FileFacts::State::kUnopenable;
        facts.error = std::strerror(errno);
        return facts;
    }
    facts.device = status.st_dev;
    facts.inode = status.st_ino;
    facts.size = status.st_size;
    if (!S_ISREG(status.st_mode)) {
        facts.state = FileFacts::State::kNotRegular;
        facts.error = S_ISDIR(status.st_mode) ? "a directory" : "not a regular file";
        return facts;
    }
    // The state is present even if the read then fails. In that case error holds the reason and
    // head stays empty, and a file shorter than a header gives a shorter head.
    facts.state = FileFacts::State::kPresent;
    char head[kSegmentHeaderSize];
    const ssize_t got = platform::ReadFull(fd.Get(), head, sizeof head);
    if (got < 0) {
        facts.error = std::strerror(errno);
    } else {
        facts.head.assign(head, static_cast<size_t>(got));
    }
    return facts;
}
