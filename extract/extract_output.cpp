#include "extract/extract_output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_io.h"

namespace {

class StandardOutputStream : public ExtractOutput {
  public:
    void Write(const char* data, size_t size) override {
        if (platform::WriteFull(STDOUT_FILENO, data, size) != 0)
            throw OutputFailure{"standard output", std::strerror(errno)};
    }
    void Commit() override {}
};

// The temporary file of the output in progress, removed by the signal handler: a fixed buffer,
// since the handler may only call async-signal-safe functions.
char gTemporaryPath[PATH_MAX];
volatile sig_atomic_t gTemporaryExists = 0;

extern "C" void RemoveTemporaryAndDie(int signalNumber) {
    if (gTemporaryExists != 0) unlink(gTemporaryPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void CatchTerminatingSignals() {
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

// Blocks the terminating signals while it lives, so that the temporary file's name and its
// existence change together as the handler sees them.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signalNumber);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_;
};

// The links a path may pass through before it is taken as a loop, as the kernel counts them.
constexpr int kMostLinks = 40;

// The path `path` leads to once every symbolic link at its end is followed: the link's target
// (relative to the link's directory), until a name that is no link or does not exist yet.
// Returns false with errno set when the links loop or cannot be read.
bool FollowLinks(std::string* path) {
    for (int links = 0; links < kMostLinks; ++links) {
        char target[PATH_MAX];
        const ssize_t length = readlink(path->c_str(), target, sizeof target);
        if (length < 0) return errno == EINVAL || errno == ENOENT;  // no link, or a new name
        if (static_cast<size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string text(target, static_cast<size_t>(length));
        const size_t slash = path->rfind('/');
        *path = text.front() == '/' || slash == std::string::npos
                    ? text
                    : path->substr(0, slash + 1) + text;
    }
    errno = ELOOP;
    return false;
}

// True for a FIFO, a device or a socket: a node written into, never replaced.
bool IsSpecialNode(const struct stat& status) {
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ||
           S_ISSOCK(status.st_mode);
}

// Connects to the listening socket at `path` (a socket cannot be opened as a file); -1 with
// errno set when it cannot.
int ConnectToSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) return -1;
    if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return socket.Release();
}

class FileOutputStream : public ExtractOutput {
  public:
    explicit FileOutputStream(std::string path) : path_(std::move(path)) {}
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    ~FileOutputStream() override {
        if (temporary_.empty()) return;  // nothing created, or a node written into
        file_.Close();
        SignalsHeld held;
        platform::RemoveFile(temporary_.c_str());
        gTemporaryExists = 0;
    }

    void Open() override {
        if (file_.Valid()) return;
        std::string target = path_;
        if (!FollowLinks(&target)) throw OutputFailure{path_, std::strerror(errno)};
        struct stat status {};
        if (stat(target.c_str(), &status) == 0 && IsSpecialNode(status)) {
            OpenNode(target, status);
        } else {
            CreateTemporary(target);
        }
    }

    void Write(const char* data, size_t size) override {
        Open();
        if (platform::WriteFull(file_.Get(), data, size) != 0)
            throw OutputFailure{path_, std::strerror(errno)};
    }

    void Commit() override {
        if (!file_.Valid()) {
            // Nothing was written: no file. A reader waiting on a FIFO is let go with nothing.
            std::string target = path_;
            struct stat status {};
            if (FollowLinks(&target) && stat(target.c_str(), &status) == 0 &&
                S_ISFIFO(status.st_mode))
                platform::UniqueFd(platform::OpenFile(target.c_str(), O_WRONLY | O_NONBLOCK));
            return;
        }
        if (file_.Close() != 0) throw OutputFailure{path_, std::strerror(errno)};
        if (temporary_.empty()) return;  // a node written into
        SignalsHeld held;
        if (rename(temporary_.c_str(), target_.c_str()) != 0)
            throw OutputFailure{path_, std::strerror(errno)};
        temporary_.clear();
        gTemporaryExists = 0;
    }

  private:
    // A FIFO, a device or a socket: written into directly, so that the node stays what it is
    // (a reader of the FIFO gets the bytes; /dev/null stays the device).
    void OpenNode(const std::string& target, const struct stat& status) {
        platform::UniqueFd node(S_ISSOCK(status.st_mode)
                                    ? ConnectToSocket(target)
                                    : platform::OpenFile(target.c_str(), O_WRONLY | O_NOCTTY));
        if (!node.Valid()) throw OutputFailure{path_, std::strerror(errno)};
        file_ = std::move(node);
    }

    // A regular file or a new name (`target`, the path after its links): the bytes go to a new
    // file beside it, under a name no other file has, renamed over it by Commit.
    void CreateTemporary(const std::string& target) {
        const size_t slash = target.rfind('/');
        const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        CatchTerminatingSignals();
        for (int attempt = 0;; ++attempt) {
            const std::string candidate = directory + "." + name + ".part-" +
                                          std::to_string(getpid()) + "-" + std::to_string(attempt);
            if (candidate.size() >= sizeof gTemporaryPath)
                throw OutputFailure{path_, std::strerror(ENAMETOOLONG)};
            SignalsHeld held;
            platform::UniqueFd file(
                platform::OpenFile(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
            if (!file.Valid()) {
                if (errno == EEXIST && attempt < 100) continue;
                throw OutputFailure{path_, std::strerror(errno)};
            }
            file_ = std::move(file);
            temporary_ = candidate;
            target_ = target;
            std::memcpy(gTemporaryPath, candidate.c_str(), candidate.size() + 1);
            gTemporaryExists = 1;
            return;
        }
    }

    std::string path_;       // as given
    std::string target_;     // what the temporary file replaces: path_ after its links
    std::string temporary_;  // the temporary file's path while it exists
    platform::UniqueFd file_;
};

}  // namespace

std::unique_ptr<ExtractOutput> StandardOutput() {
    return std::make_unique<StandardOutputStream>();
}

std::unique_ptr<ExtractOutput> FileOutput(const std::string& path) {
    return std::make_unique<FileOutputStream>(path);
}
