#pragma once
// How korvane-archive reports: errors on standard error as "korvane-archive: <what>: <reason>",
// results on standard output or in the file named.

#include <cstdint>
#include <string>

// The program's name, as it opens every message.
inline constexpr const char* kArchiveProgramName = "korvane-archive";

// Exit status of every command for a command line that does not parse or does not fit,
// a configuration that cannot be used, a catalogue that cannot be reached, and an output that
// cannot be written.
inline constexpr int kUsageStatus = 2;
// Exit status of every command that did what was asked, and of one that found no data in what
// was asked (and wrote nothing).
inline constexpr int kDoneStatus = 0;
inline constexpr int kNoDataStatus = 3;

// A failure that ends a command: thrown by the command, printed by the command line, which
// exits with `status`.
struct CommandFailure {
    int status;
    std::string what;
    std::string reason;
};

// Prints "korvane-archive: <what>: <reason>" on standard error, in one write.
void PrintProblem(const std::string& what, const std::string& reason);

// Ends the command with kUsageStatus: `what` is the argument or option at fault as given,
// `reason` what is wrong with it.
[[noreturn]] void UsageError(const std::string& what, const std::string& reason);

// The instant `text` gives, read by ParseUtcTime; a usage error naming `name` (the argument or
// option it came from) when it is not one.
int64_t ParseTimeArgument(const char* name, const std::string& text);
