// korvane-archive extract STATION CHANNEL START END [-o FILE] [--network NN] [--location LL]
//     [--seed-station CODE] [--seed-channel CODE] [--record-length BYTES]

#include <unistd.h>

#include <memory>
#include <string>

#include "catalogue/window_rows.h"
#include "cli/archive_session.h"
#include "cli/command_failure.h"
#include "cli/commands.h"
#include "extract/extract_window.h"
#include "extract/miniseed_packer.h"
#include "seed/seed_code_map.h"
#include "station/station_reading.h"
#include "timecalc/utc_parse.h"
#include "util/format_text.h"

namespace {

// Exit status of extract (besides those of every command) when some catalogued data could not
// be read.
constexpr int kSomeUnreadable = 1;

// CLI11 writes into these fields while parsing. The run lambda holds them through a shared_ptr, so
// they are still alive when Run calls it. The defaults are what an option that is not given
// leaves.
struct ExtractOptions {
    std::string station;
    std::string channel;
    std::string start;
    std::string end;
    // "-" selects standard output (see RunExtract), and it is refused there when standard output
    // is a terminal.
    std::string output = "-";
    std::string network;
    std::string location;
    std::string seedStation;
    std::string seedChannel;
    // This is checked by IsValidRecordLength and narrowed to int only in RequestOf, after that
    // check.
    long long recordLength = kDefaultRecordLength;
    bool verbose = false;
    // This is turned into a lock patience by WaitArgument, bounded by kLongestLockWaitSeconds.
    double wait = 60;  // seconds
    // To tell whether they were given.
    CLI::Option* networkOption = nullptr;
    CLI::Option* locationOption = nullptr;
    CLI::Option* seedStationOption = nullptr;
    CLI::Option* seedChannelOption = nullptr;
};

// The code of the records in `field`: the option's value when it was given, else `choice`,
// the configuration's code or the catalogue's name (`argument` names where that came from).
// Either must fit as it is; one that does not is a usage error that names what to change.
std::string ChosenCode(const CodeChoice& choice, const CLI::Option* option,
                       const std::string& given, const char* argument) {
    if (option->count() > 0) {
        // The given value is checked on its own, as a CodeChoice of the same field with no source,
        // so the error names the option as written, e.g. --network.
        const CodeChoice chosen{choice.field, given, "", ""};
        if (!chosen.Fits()) UsageError(chosen.What(option->get_name()), chosen.Rule());
        return given;
    }
    // Without the option, the code comes from the configuration or from the catalogue name. An
    // unfit one is reported together with the option that would replace it.
    if (!choice.Fits())
        UsageError(choice.What(argument), choice.Rule() + "; give one with " + option->get_name());
    return choice.value;
}

// The checks follow the argument order, so the first bad value is the one reported: times, then
// the window, then the four codes, then the record length, then --wait.
ExtractRequest RequestOf(const ExtractOptions& o, const SeedCodeMap& seedCodes) {
    ExtractRequest request;
    request.station = o.station;
    request.channel = o.channel;
    // Rounding the start down and the end up widens the window rather than narrowing it. A START
    // of 00.0000005 s becomes 00.000000, and an END of 00.0000001 becomes 00.000001.
    request.startUs = ParseTimeArgument("START", o.start, SubMicrosecond::kRoundDown);
    request.endUs = ParseTimeArgument("END", o.end, SubMicrosecond::kRoundUp);
    // The window is half-open, so an END equal to START asks for nothing and is refused like an
    // END before START.
    if (request.endUs <= request.startUs) UsageError("END '" + o.end + "'", "not after START");
    const StationCodeChoice station = seedCodes.StationCodes(o.station);
    request.codes.network = ChosenCode(station.network, o.networkOption, o.network, "network");
    request.codes.station =
        ChosenCode(station.station, o.seedStationOption, o.seedStation, "STATION");
    request.codes.location = ChosenCode(station.location, o.locationOption, o.location, "location");
    // The channel code is derived from the catalogue's channel name alone; the station's
    // configuration plays no part here.
    request.codes.channel = ChosenCode(SeedCodeMap::ChannelCode(o.channel), o.seedChannelOption,
                                       o.seedChannel, "CHANNEL");
    if (!IsValidRecordLength(o.recordLength))
        UsageError("--record-length " + std::to_string(o.recordLength),
                   "not a power of two from " + std::to_string(kMinRecordLength) + " to " +
                       std::to_string(kMaxRecordLength));
    // This narrowing cast is reached only after the range check above has passed.
    request.recordLength = static_cast<int>(o.recordLength);
    request.lockPatience = WaitArgument(o.wait, kLongestLockWaitSeconds);
    return request;
}

// The summary of -v: "korvane-archive: <output>: T traces, R records, S samples, B bytes".
void PrintSummary(const std::string& output, const ExtractSummary& summary) {
    PrintProblem(output, std::to_string(summary.traces) + " traces, " +
                             std::to_string(summary.records) + " records, " +
                             std::to_string(summary.samples) + " samples, " +
                             std::to_string(summary.bytes) + " bytes");
}

// Cheap usage errors come first: the terminal check, then the arguments in RequestOf. Only after
// those is the catalogue opened and the output created, so a bad argument costs neither.
int RunExtract(const SharedOptions& shared, const ExtractOptions& options) {
    const bool toStandardOutput = options.output == "-";
    // Binary records would garble a terminal and be of no use there.
    if (toStandardOutput && isatty(STDOUT_FILENO) == 1)
        UsageError("standard output",
                   "is a terminal; write the miniSEED to a file with -o FILE, or into a pipe");
    const ArchiveSettings settings = ReadArchiveSettings(shared);
    ExtractRequest request =
        RequestOf(options, SeedCodeMap::Read(settings.primaryFile, settings.fallbackFile));
    // The creator and data root come from the settings, in which ReadArchiveSettings has already
    // applied --creator and --data-root.
    request.creator = settings.creator;
    request.dataRoot = settings.dataRoot;

    CDatabase database;
    OpenCatalogue(database, settings);
    const std::unique_ptr<ExtractOutput> output =
        toStandardOutput ? StandardOutput() : FileOutput(options.output);
    ExtractSummary summary;
    try {
        // Each kind of failure the extraction throws becomes a CommandFailure with kUsageStatus,
        // so Run prints it as one line and exits with 2.
        summary = ExtractWindow(database, request, *output, PrintProblem, PrintProblem);
    } catch (const CatalogueError& failure) {
        throw CommandFailure{kUsageStatus, "catalogue query",
                             CatalogueText(failure.text, settings)};
    } catch (const OutputFailure& failure) {
        throw CommandFailure{kUsageStatus, failure.what, failure.reason};
    } catch (const PackingFailure& failure) {
        throw CommandFailure{kUsageStatus, "miniSEED packing", failure.text};
    } catch (const StationBusy& busy) {
        // The patience is stored in milliseconds and shown in seconds via %g: 60000 ms reads "60
        // s", and 1500 ms reads "1.5 s".
        throw CommandFailure{kUsageStatus, "station " + busy.station,
                             FormatText("a run was still filing it after %g s; try again later, "
                                        "or give a longer --wait",
                                        static_cast<double>(busy.patience.count()) / 1000)};
    }
    // The summary is printed only when something was written.
    if (summary.samples > 0 && options.verbose)
        PrintSummary(toStandardOutput ? "standard output" : options.output, summary);
    // Unreadable data takes precedence. A run that wrote samples but met one unreadable file
    // returns 1, and so does a run with no samples and an unreadable file; that case prints no
    // no-data line.
    if (summary.unreadable > 0) return kSomeUnreadable;
    if (summary.samples > 0) return kDoneStatus;
    // For example: "ABC BHZ in [2003-02-01T00:00:00Z, 2003-02-02T00:00:00Z)".
    PrintNoData(AskedFor({request.station, request.channel}, request.startUs, request.endUs));
    return kNoDataStatus;
}

}  // namespace

void AddExtractCommand(CommandLine& line) {
    // The options are shared with the run lambda so that they outlive this function. CLI11 keeps
    // references to their fields and fills them during Run.
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* command = &line.AddCommand(
        "extract", "Writes the samples of one channel within [START, END) as miniSEED 2.",
        [options](const SharedOptions& shared) { return RunExtract(shared, *options); });
    command->footer(
        "Exit status: 0 done; 1 done, but some catalogued data could not be read (each named\n"
        "on standard error); 2 usage error, bad configuration, catalogue unreachable, or the\n"
        "output cannot be written, or standard output is a terminal; 3 no data in the window\n"
        "(nothing written, no file created; one line on standard error names the window).");
    command->add_option("STATION", options->station, "station name as the catalogue keeps it (STA)")
        ->required();
    command->add_option("CHANNEL", options->channel, "channel name as the catalogue keeps it (CH)")
        ->required();
    command
        ->add_option("START", options->start,
                     std::string("first instant, UTC: ") + kUtcTimeForms +
                         "; up to nine decimals (rounded down)")
        ->required();
    command
        ->add_option("END", options->end,
                     "end of the window (excluded), as START (rounded up to the microsecond)")
        ->required();
    command->add_flag("-v,--verbose", options->verbose,
                      "print a summary on standard error: traces, records, samples, bytes");
    command
        ->add_option("-o,--output", options->output,
                     "file to write; - for standard output (never a terminal)")
        ->type_name("FILE")
        ->capture_default_str();
    // The option is kept so that ChosenCode can tell a given --network from the empty default.
    options->networkOption =
        command
            ->add_option("--network", options->network,
                         "network code of the records, instead of the station's NETWORK of the "
                         "configuration (else XX)")
            ->type_name("NN");
    options->locationOption =
        command
            ->add_option("--location", options->location,
                         "location code of the records, instead of the station's LOCATION of "
                         "the configuration (else empty)")
            ->type_name("LL");
    options->seedStationOption =
        command
            ->add_option("--seed-station", options->seedStation,
                         "station code of the records, instead of the station's SEEDSTATION of "
                         "the configuration (else STATION)")
            ->type_name("CODE");
    options->seedChannelOption =
        command
            ->add_option("--seed-channel", options->seedChannel,
                         "channel code of the records, when CHANNEL is not one")
            ->type_name("CODE");
    // capture_default_str shows the default of 60 in --help.
    command
        ->add_option("--wait", options->wait,
                     "longest wait, in seconds, for a run filing the station to end")
        ->type_name("SECONDS")
        ->capture_default_str();
    command
        ->add_option("--record-length", options->recordLength,
                     "bytes per record, a power of two from 256 to 65536")
        ->type_name("BYTES")
        ->capture_default_str();
}
