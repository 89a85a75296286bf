/*
 * Builds the CLI11 program that the commands hang from and runs the one that the command line
 * names. AddCommand puts the shared options on each subcommand, all bound to the single shared_
 * struct, and records the command's run function, its --data-root option and its usage status in
 * commands_. Run parses once and answers help and version requests. It maps parse errors to the
 * usage status of the command named. It then calls the parsed command's run function and turns a
 * thrown CommandFailure into one printed line and its status.
 */
#include "cli/command_line.h"

#include "catalogue/creator_name.h"
#include "cli/command_failure.h"

CommandLine::CommandLine()
    : program_(
          "Reads the archive that korvane files: extracts data to miniSEED, tells what the "
          "archive holds, checks it against its catalogue and repairs it.",
          kArchiveProgramName) {
    program_.set_version_flag("--version",
                              std::string(kArchiveProgramName) + " " + KORVANE_VERSION);
    // At most one command; none is reported by Run, so that a word that is no command is
    // named as such rather than as a missing command.
    program_.require_subcommand(0, 1);
    program_.footer("Run 'korvane-archive COMMAND --help' for the options of a command.");
    // This is set before any command is added, so each --creator shows it as its default in help
    // and keeps it when the option is not given.
    shared_.creator = kCreatorName;
}

CLI::App& CommandLine::AddCommand(const std::string& name, const std::string& description,
                                  CommandRun run, int usageStatus) {
    // Every command binds the same shared options: only one command is parsed.
    CLI::App* command = program_.add_subcommand(name, description);
    command
        ->add_option("--ini", shared_.ini,
                     "primary configuration file, read instead of ./korvane.ini")
        ->check(CLI::Validator(CLI::ExistingFile).description(""))
        ->type_name("FILE");
    // The option is bound to a plain string because SharedOptions::dataRoot is optional. Run
    // copies the string across only when the option was given, so an absent option leaves dataRoot
    // empty rather than holding "".
    CLI::Option* dataRoot =
        command
            ->add_option("--data-root", dataRootText_,
                         "directory of the segment files, instead of DIR of the configuration")
            ->type_name("DIR");
    command
        ->add_option("--creator", shared_.creator,
                     "read the catalogue rows of this creator (CREATER)")
        ->type_name("NAME")
        ->capture_default_str();
    commands_.push_back({command, std::move(run), dataRoot, usageStatus});
    return *command;
}

int CommandLine::Run(int argc, char** argv) {
    try {
        program_.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return program_.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return program_.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return program_.exit(version);
    } catch (const CLI::ParseError& error) {
        // The help to see and the status: the command's, when the line got as far as naming one.
        std::string help = kArchiveProgramName;
        int status = kUsageStatus;
        // The loop walks the subcommands named on the line so far. For "check --bad", the hint
        // becomes "korvane-archive check --help" and the status becomes check's own usage status.
        for (const CLI::App* named : program_.get_subcommands()) {
            help += " " + named->get_name();
            for (const Command& command : commands_) {
                if (command.app == named) status = command.usageStatus;
            }
        }
        PrintProblem("usage", std::string(error.what()) + " (see '" + help + " --help')");
        return status;
    }
    // require_subcommand(0, 1) lets at most one command be parsed, so the first parsed one found
    // is the only one, and it is the one that runs.
    for (const Command& command : commands_) {
        if (!command.app->parsed()) continue;
        if (command.dataRoot->count() > 0) shared_.dataRoot = dataRootText_;
        try {
            return command.run(shared_);
        } catch (const CommandFailure& failure) {
            PrintProblem(failure.what, failure.reason);
            return failure.status;
        }
    }
    // This is reached when parsing succeeded but named no command.
    PrintProblem("usage",
                 std::string("no command given (see '") + kArchiveProgramName + " --help')");
    return kUsageStatus;
}
