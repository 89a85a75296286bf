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

    // Appends `size` bytes. Throws OutputFailure.
    virtual void Write(const char* data, size_t size) = 0;
    // Completes the output after its last write. Throws OutputFailure.
    virtual void Commit() = 0;
};

// Standard output, written as the bytes come.
std::unique_ptr<ExtractOutput> StandardOutput();

// The file at `path`. Its bytes go to a new file beside it (".NAME.part-PID-N", created at the
// first write, mode 0666 less the umask), which Commit renames to `path`, replacing any file
// there. Until then `path` is untouched: an output given up (destroyed uncommitted, or the
// process ended by SIGINT, SIGTERM or SIGHUP) removes its temporary file, and an output never
// written to creates none.
std::unique_ptr<ExtractOutput> FileOutput(const std::string& path);
