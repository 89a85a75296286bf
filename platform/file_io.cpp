/*
 * These are the file wrappers declared in the header. Each one first asks the optional fault hook,
 * and when the hook returns an errno it sets errno and returns -1 without making the system call.
 * Otherwise it makes the real call. Open, read, write, ftruncate and flock loop on EINTR; the
 * other calls run once. UniqueFd closes through CloseFile, so an injected Close fault also reaches
 * owned descriptors. The hook is a single file-level pointer that every wrapper reads.
 */
#include "platform/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Null means no call is ever failed on purpose; only SetFileFaultHook changes it.
FileFaultHook faultHook = nullptr;

// Returns the errno a test wants this call to fail with, or 0.
inline int InjectedFault(FileCall call, const char* path, int flags = 0) {
    if (faultHook == nullptr) return 0;
    return faultHook(call, path, flags);
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    faultHook = hook;
}

int OpenFile(const char* path, int flags, mode_t mode) {
    if (int err = InjectedFault(FileCall::Open, path, flags)) {
        errno = err;
        return -1;
    }
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from surviving an exec, and the loop keeps a signal
        // during a blocking open from being reported as a failure.
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t ReadFull(int fd, void* data, size_t n) {
    // The Read hook gets a null path because only the descriptor is known here.
    if (int err = InjectedFault(FileCall::Read, nullptr)) {
        errno = err;
        return -1;
    }
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes were already copied still returns -1, so the partial count
            // is lost to the caller.
            return -1;
        }
        // A zero read is end of file and returns the shorter count: asking for 100 bytes with 40
        // left returns 40.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

int WriteFull(int fd, const void* data, size_t n) {
    if (int err = InjectedFault(FileCall::Write, nullptr)) {
        errno = err;
        return -1;
    }
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // A short write advances by what went out: with n 10 and put 4, the next write sends 6
        // bytes from p+4.
        p += put;
        n -= static_cast<size_t>(put);
    }
    return 0;
}

int CloseFile(int fd) {
    if (int err = InjectedFault(FileCall::Close, nullptr)) {
        ::close(fd);  // the descriptor is released all the same, as a failed close(2) does
        errno = err;
        return -1;
    }
    return ::close(fd);
}

int MakeDir(const char* path, mode_t mode) {
    if (int err = InjectedFault(FileCall::Mkdir, path)) {
        errno = err;
        return -1;
    }
    return ::mkdir(path, mode);
}

int RemoveFile(const char* path) {
    if (int err = InjectedFault(FileCall::Unlink, path)) {
        errno = err;
        return -1;
    }
    return ::unlink(path);
}

int RenameFile(const char* from, const char* to) {
    if (int err = InjectedFault(FileCall::Rename, to)) {
        errno = err;
        return -1;
    }
    return ::rename(from, to);
}

int TruncateFile(int fd, off_t length, const char* path) {
    if (int err = InjectedFault(FileCall::Truncate, path)) {
        errno = err;
        return -1;
    }
    int rc;
    do {
        rc = ::ftruncate(fd, length);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

int LockFile(int fd, int operation, const char* path) {
    if (int err = InjectedFault(FileCall::Lock, path)) {
        errno = err;
        return -1;
    }
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

off_t SeekFile(int fd, off_t offset, int whence, const char* path) {
    if (int err = InjectedFault(FileCall::Seek, path)) {
        errno = err;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

int StatFile(int fd, struct stat* status, const char* path) {
    if (int err = InjectedFault(FileCall::Stat, path)) {
        errno = err;
        return -1;
    }
    return ::fstat(fd, status);
}

// A self-move does nothing. Otherwise the old descriptor is closed first, with its result ignored.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    Close();
}

int UniqueFd::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::Close() {
    // An empty owner returns 0 without calling CloseFile, so the hook is not asked.
    if (fd_ < 0) return 0;
    // Releasing before closing leaves the owner empty even when the close fails, so the destructor
    // never closes the same number again.
    return CloseFile(Release());
}

}  // namespace platform
