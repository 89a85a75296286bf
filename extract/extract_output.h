#pragma once
// Where the miniSEED bytes of an extraction go: standard output, or a file that appears under
// its name only when complete.

#include <cstddef>
#include <memory>
#include <string>

// An output that failed: what it is (the file's name, or "standard output") and why.
struct OutputFailure {
    std::string what;
    std::string reason;
};

class ExtractOutput {
  public:
    virtual ~ExtractOutput() = default;

    // Makes the output ready to be written now (a file's temporary file created), so that an
    // output that cannot be had fails before any other work. Writing opens it too. Throws
    // OutputFailure.
    virtual void Open() {}

    // Appends `size` bytes. Throws OutputFailure.
    virtual void Write(const char* data, size_t size) = 0;
    // Completes the output after its last write. Throws OutputFailure.
    virtual void Commit() = 0;
};

// Standard output, written as the bytes come.
std::unique_ptr<ExtractOutput> StandardOutput();

// The file at `path`. A symbolic link is followed (to its last target), and what it leads to
// is written as follows. A regular file or a new name: the bytes go to a new file beside it
// (".NAME.part-PID-N", created when opened or at the first write, mode 0666 less the umask),
// which Commit renames over it; until then it is untouched, and the link stays a link. An
// output given up (destroyed uncommitted, or the process ended by SIGINT, SIGTERM or SIGHUP)
// removes its temporary file, and an output never opened creates none. A FIFO, a device or a
// socket is written into directly, never replaced.
std::unique_ptr<ExtractOutput> FileOutput(const std::string& path);
