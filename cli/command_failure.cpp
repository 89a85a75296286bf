#include "cli/command_failure.h"

#include <unistd.h>

#include "platform/file_io.h"

void PrintProblem(const std::string& what, const std::string& reason) {
    const std::string line = std::string(kArchiveProgramName) + ": " + what + ": " + reason + "\n";
    // Nothing is left to tell when standard error fails.
    platform::WriteFull(STDERR_FILENO, line.data(), line.size());
}
