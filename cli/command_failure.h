#pragma once
// How korvane-archive reports: errors on standard error as "korvane-archive: <what>: <reason>",
// results on standard output or in the file named.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timecalc/utc_parse.h"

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

// Prints "korvane-archive: <what>: <reason>" on standard error as one line, in one write, its
// control bytes shown as \xNN (util/printable_text.h).
void PrintProblem(const std::string& what, const std::string& reason);

// Prints "korvane-archive: no data for <asked>" on standard error as PrintProblem does: the
// line of every command that ends with kNoDataStatus.
void PrintNoData(const std::string& asked);

// What a command asked for, as its no-data line names it: the names given (a missing one left
// out), then the window, "in [START, END)", each edge as UTC text, "..." for one not given;
// nothing of a window without edges. E.g. "ABC BHZ in [2003-02-01T00:00:00Z, ...)".
std::string AskedFor(const std::vector<std::string>& names, std::optional<int64_t> start,
                     std::optional<int64_t> end);

// Ends the command with kUsageStatus: `what` is the argument or option at fault as given,
// `reason` what is wrong with it.
[[noreturn]] void UsageError(const std::string& what, const std::string& reason);

// The instant `text` gives, read by ParseUtcTime with `rounding` (a window's start rounds down,
// its end up); a usage error naming `name` (the argument or option it came from) when it is not
// one.
int64_t ParseTimeArgument(const char* name, const std::string& text, SubMicrosecond rounding);

// The wait that --wait SECONDS gives, to the millisecond; a usage error unless it is from 0 to
// `longest` seconds.
std::chrono::milliseconds WaitArgument(double seconds, double longest);
