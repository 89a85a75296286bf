// korvane-archive check [STATION...] [--repair] [--creator NAME]

#include <errno.h>
#include <stdio.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/planner_statistics.h"
#include "catalogue/query_columns.h"
#include "catalogue/span_rows.h"
#include "check/archive_check.h"
#include "check/check_status.h"
#include "cli/archive_session.h"
#include "cli/command_failure.h"
#include "cli/commands.h"

namespace {

struct CheckOptions {
    std::vector<std::string> stations;
    bool repair = false;
};

// One line on standard output, out at once: a repair that is stopped has printed every action
// it did. When standard output fails, the check ends there: a repair does nothing it cannot
// report.
void PrintLine(const std::string& line) {
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
    if (fflush(stdout) != 0 || ferror(stdout))
        throw CommandFailure{kCheckOperationalError, "standard output", std::strerror(errno)};
}

int RunCheck(const SharedOptions& shared, const CheckOptions& options) {
    ArchiveSettings settings = ReadArchiveSettings(shared);
    // A station's rows stream through the check, however many.
    settings.database.connect = StreamingConnectString(settings.database.connect);
    CDatabase database;
    OpenCatalogue(database, settings, kCheckOperationalError);
    const CheckReport report(PrintLine, [&](const std::string& what, const std::string& reason) {
        PrintProblem(what, CatalogueText(reason, settings));
    });
    // A repair's statements go by path: planned blind after a bulk load, they take many times
    // as long. A plain check changes nothing, statistics included.
    if (options.repair) {
        try {
            RefreshPlannerStatistics(database);
        } catch (const CatalogueError& error) {
            report.Problem(
                "catalogue: the planner's statistics of FILELIST are missing or old "
                "and cannot be gathered (ANALYZE FILELIST as its owner)",
                error.text);
        }
    }
    CheckRequest request;
    request.dataRoot = settings.dataRoot;
    request.creator = settings.creator;
    request.stations = options.stations;
    request.repair = options.repair;
    return CheckArchive(database, request, report);
}

}  // namespace

void AddCheckCommand(CommandLine& line) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = &line.AddCommand(
        "check", "Compares the catalogue with the segment files, station by station; repairs.",
        [options](const SharedOptions& shared) { return RunCheck(shared, *options); },
        kCheckUsageError);
    command->footer(
        "Findings: missing, short, long, ragged, header, orphan, duplicate, outside, overlap;\n"
        "one line each (kind, catalogue path, detail), then a summary line per station.\n"
        "Exit status, a sum: 0 consistent; 1 found and repaired; 4 left (no --repair, or reported\n"
        "only); 8 operational error (catalogue, data root or a station unusable); 16 usage error.");
    command->add_option("STATION", options->stations,
                        "stations to check (STA); none: every station with rows or segment files");
    command->add_flag("--repair", options->repair,
                      "repair under the station's lock, printing every action");
}
