#include "cli/command_failure.h"

#include <unistd.h>

#include "platform/file_io.h"
#include "timecalc/utc_parse.h"

void PrintProblem(const std::string& what, const std::string& reason) {
    const std::string line = std::string(kArchiveProgramName) + ": " + what + ": " + reason + "\n";
    // Nothing is left to tell when standard error fails.
    platform::WriteFull(STDERR_FILENO, line.data(), line.size());
}

void UsageError(const std::string& what, const std::string& reason) {
    throw CommandFailure{kUsageStatus, what, reason};
}

int64_t ParseTimeArgument(const char* name, const std::string& text) {
    std::string error;
    const std::optional<int64_t> time = ParseUtcTime(text, &error);
    if (!time) UsageError(std::string(name) + " '" + text + "'", error);
    return *time;
}
