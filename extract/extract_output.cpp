#include "extract/extract_output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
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

class FileOutputStream : public ExtractOutput {
  public:
    explicit FileOutputStream(std::string path) : path_(std::move(path)) {}
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    ~FileOutputStream() override {
        if (!file_.Valid() && temporary_.empty()) return;
        file_.Close();
        SignalsHeld held;
        platform::RemoveFile(temporary_.c_str());
        gTemporaryExists = 0;
    }

    void Write(const char* data, size_t size) override {
        if (!file_.Valid()) Create();
        if (platform::WriteFull(file_.Get(), data, size) != 0)
            throw OutputFailure{path_, std::strerror(errno)};
    }

    void Commit() override {
        if (!file_.Valid()) return;  // nothing was written: no file
        if (file_.Close() != 0) throw OutputFailure{path_, std::strerror(errno)};
        SignalsHeld held;
        if (rename(temporary_.c_str(), path_.c_str()) != 0)
            throw OutputFailure{path_, std::strerror(errno)};
        temporary_.clear();
        gTemporaryExists = 0;
    }

  private:
    // Creates the temporary file beside the output, under a name no other file has.
    void Create() {
        const size_t slash = path_.rfind('/');
        const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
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
            std::memcpy(gTemporaryPath, candidate.c_str(), candidate.size() + 1);
            gTemporaryExists = 1;
            return;
        }
    }

    std::string path_;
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
