#pragma once
// The command line of korvane-archive: `korvane-archive COMMAND [OPTIONS] [ARGS]`, parsed with
// CLI11, one subcommand per command.
//
// A command is added in three places: its work in a library folder of its own (as extract/),
// linked into korvane-archive in cli/CMakeLists.txt; its command line in cli/<name>_command.cpp,
// listed there too; and one line each in cli/commands.h and main.cpp:
//
//   void AddCheckCommand(CommandLine& line) {
//       auto options = std::make_shared<CheckOptions>();
//       CLI::App& command = line.AddCommand("check", "Compares the archive with its catalogue.",
//           [options](const SharedOptions& shared) { return RunCheck(shared, *options); });
//       command.add_option("STATION", options->station, "...")->required();
//   }
//
// The run function checks its arguments, then reads the configuration and opens the catalogue
// with ReadArchiveSettings and OpenCatalogue (cli/archive_session.h), and returns the exit
// status. A failure that ends it is thrown as CommandFailure (cli/command_failure.h); what it
// goes on after is printed with PrintProblem. Usage errors, configuration and catalogue
// failures give kUsageStatus (2), unless the command gives statuses of its own: check passes
// its usage status (16) to AddCommand and its own to OpenCatalogue.

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_failure.h"

// The options every command accepts among its own.
struct SharedOptions {
    std::string ini;                      // --ini FILE: the primary configuration file
    std::optional<std::string> dataRoot;  // --data-root DIR: overrides DIR of the configuration
    std::string creator;                  // --creator NAME: CREATER of the rows to read
};

// Runs a command after its options were parsed; returns the exit status.
using CommandRun = std::function<int(const SharedOptions& shared)>;

class CommandLine {
  public:
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Adds the command `name` with the shared options already on it; `run` is called when the
    // command line names it. A command line naming it that does not parse gives
    // `usageStatus`. Returns the command's CLI11 subcommand, for its own options and arguments.
    CLI::App& AddCommand(const std::string& name, const std::string& description, CommandRun run,
                         int usageStatus = kUsageStatus);

    // Parses `argv` and runs the command named. --help and --version print to standard output
    // and give 0; a command line that does not parse gives the usage status of the command it
    // names (kUsageStatus when it names none), its error printed.
    int Run(int argc, char** argv);

  private:
    struct Command {
        CLI::App* app;
        CommandRun run;
        CLI::Option* dataRoot;
        int usageStatus;
    };

    CLI::App program_;
    SharedOptions shared_;
    std::string dataRootText_;
    std::vector<Command> commands_;
};
