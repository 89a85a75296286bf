/*
 * Formats the program's error lines and turns bad command-line values into CommandFailure
 * exceptions. PrintProblem and PrintNoData both go through PrintMessage, which puts the program
 * name first and writes the whole line at once. AskedFor builds the text that PrintNoData names,
 * and uses ShownTime to drop needless decimals. UsageError throws rather than returns, so
 * ParseTimeArgument and WaitArgument stop at the first bad value, and CommandLine::Run prints the
 * failure and exits with its status.
 */
#include "cli/command_failure.h"

#include <unistd.h>

#include <cmath>

#include "platform/file_io.h"
#include "timecalc/utc_format.h"
#include "timecalc/utc_parse.h"
#include "util/printable_text.h"

namespace {

// Writes "korvane-archive: <text>" on standard error as one line, in one write.
void PrintMessage(const std::string& text) {
    const std::string line = std::string(kArchiveProgramName) + ": " + PrintableText(text) + "\n";
    // Nothing is left to tell when standard error fails.
    platform::WriteFull(STDERR_FILENO, line.data(), line.size());
}

// An instant as UTC text with only the decimals it needs: "2003-02-01T00:00:00Z",
// "2003-02-01T07:15:00.25Z".
std::string ShownTime(int64_t instant) {
    std::string text = FormatUtc(instant);
    const size_t dot = text.find('.');
    size_t end = text.size() - 1;  // the Z
    while (end > dot + 1 && text[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    return text.substr(0, end) + "Z";
}

}  // namespace

void PrintProblem(const std::string& what, const std::string& reason) {
    PrintMessage(what + ": " + reason);
}

void PrintNoData(const std::string& asked) {
    PrintMessage("no data for " + asked);
}

std::string AskedFor(const std::vector<std::string>& names, std::optional<int64_t> start,
                     std::optional<int64_t> end) {
    std::string asked;
    for (const std::string& name : names) asked += (asked.empty() ? "" : " ") + name;
    if (!start && !end) return asked;
    // An edge that is not given shows as "..." so that a half-open request still names its one
    // bound.
    auto edge = [](std::optional<int64_t> at) { return at ? ShownTime(*at) : "..."; };
    return asked + (asked.empty() ? "" : " ") + "in [" + edge(start) + ", " + edge(end) + ")";
}

void UsageError(const std::string& what, const std::string& reason) {
    throw CommandFailure{kUsageStatus, what, reason};
}

int64_t ParseTimeArgument(const char* name, const std::string& text, SubMicrosecond rounding) {
    std::string error;
    const std::optional<int64_t> time = ParseUtcTime(text, &error, rounding);
    if (!time) UsageError(std::string(name) + " '" + text + "'", error);
    return *time;
}

std::chrono::milliseconds WaitArgument(double seconds, double longest) {
    // The test is written negated so that NaN, which fails every comparison, is refused along with
    // values out of range.
    if (!(seconds >= 0 && seconds <= longest))
        UsageError("--wait " + std::to_string(seconds),
                   "not a number of seconds from 0 to " + std::to_string(std::llround(longest)));
    // The value is rounded to the nearest millisecond: 0.0015 s gives 2 ms, and 60 gives 60000 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}
