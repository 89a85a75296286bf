// korvane-archive: reads the archive that korvane files.

#include <signal.h>

#include <new>

#include "cli/command_failure.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
    // A closed pipe fails the write that meets it, which the command reports.
    signal(SIGPIPE, SIG_IGN);
    try {
        CommandLine line;
        AddExtractCommand(line);
        AddCheckCommand(line);
        AddAvailabilityCommand(line);
        AddServeCommand(line);
        return line.Run(argc, argv);
    } catch (const std::bad_alloc&) {
        PrintProblem("failed", "out of memory");
    }
    return kUsageStatus;
}
