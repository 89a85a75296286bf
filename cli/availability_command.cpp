// korvane-archive availability [STATION [CHANNEL]] [--start T] [--end T] [--extent | --gaps]
//     [--tolerance SECONDS] [--format text|geocsv|json|request|csv] [--plot FILE.png|FILE.svg]

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "availability/availability.h"
#include "availability/fan_out_sink.h"
#include "availability/plot.h"
#include "availability/report.h"
#include "availability/report_stages.h"
#include "catalogue/span_rows.h"
#include "cli/archive_session.h"
#include "cli/command_failure.h"
#include "cli/commands.h"
#include "extract/extract_output.h"
#include "extract/output_stream_buffer.h"
#include "platform/ctime.h"
#include "seed/seed_code_map.h"
#include "seed/served_channels.h"
#include "timecalc/utc_parse.h"

namespace {

// The longest joining tolerance taken, in seconds: some 31 years.
constexpr double kLongestTolerance = 1e9;

struct AvailabilityOptions {
    std::string station;
    std::string channel;
    std::string start;
    std::string end;
    double tolerance = 0;
    std::string format = "text";
    std::string plot;
    bool extent = false;
    bool gaps = false;
    // To tell whether they were given.
    CLI::Option* stationOption = nullptr;
    CLI::Option* channelOption = nullptr;
    CLI::Option* startOption = nullptr;
    CLI::Option* endOption = nullptr;
    CLI::Option* toleranceOption = nullptr;
    CLI::Option* plotOption = nullptr;
};

// Only values given on the command line are set; count() separates those from defaults, so an
// empty STATION never filters. --start rounds down and --end rounds up, so the window never
// shrinks.
AvailabilityRequest RequestOf(const AvailabilityOptions& o) {
    AvailabilityRequest request;
    if (o.stationOption->count() > 0) request.station = o.station;
    if (o.channelOption->count() > 0) request.channel = o.channel;
    if (o.startOption->count() > 0)
        request.start = ParseTimeArgument("--start", o.start, SubMicrosecond::kRoundDown);
    if (o.endOption->count() > 0)
        request.end = ParseTimeArgument("--end", o.end, SubMicrosecond::kRoundUp);
    // An equal start and end is rejected too: the window would be empty.
    if (request.start && request.end && *request.end <= *request.start)
        UsageError("--end '" + o.end + "'", "not after --start");
    if (o.toleranceOption->count() > 0) {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well.
        if (!(o.tolerance >= 0 && o.tolerance <= kLongestTolerance))
            UsageError("--tolerance " + o.toleranceOption->as<std::string>(),
                       "not a number of seconds from 0 to 1e9");
        // Seconds become whole microseconds, rounded: 0.25 gives 250000.
        request.tolerance = std::llround(o.tolerance * static_cast<double>(kMicrosecondsPerSecond));
    }
    return request;
}

// The file of the picture at `path`, opened (its temporary file created), so that one that
// cannot be created fails before any report is written.
std::unique_ptr<ExtractOutput> OpenPictureFile(const std::string& path) {
    // Opening creates the temporary file now, so an unwritable path fails before a single report
    // line is written.
    std::unique_ptr<ExtractOutput> file = FileOutput(path);
    try {
        file->Open();
    } catch (const OutputFailure& refused) {
        throw CommandFailure{kUsageStatus, refused.what, refused.reason};
    }
    return file;
}

// Draws `plot` into `file` (the file at `path`), which appears only when complete.
void WritePicture(const AvailabilityPlot& plot, ExtractOutput* file, const std::string& path,
                  PictureFormat format) {
    // The callback turns a write failure into false and keeps the failure, which stops the drawing
    // while preserving the file's own reason.
    std::optional<OutputFailure> failure;
    std::string error;
    const bool drawn = plot.Write(
        format,
        [&](const unsigned char* data, size_t size) {
            try {
                file->Write(reinterpret_cast<const char*>(data), size);
                return true;
            } catch (const OutputFailure& refused) {
                failure = refused;
                return false;
            }
        },
        &error);
    // Checked before drawn, so that a refused write reports the file's reason rather than the
    // plotter's text.
    if (failure) throw CommandFailure{kUsageStatus, failure->what, failure->reason};
    if (!drawn) throw CommandFailure{kUsageStatus, path, error};
    try {
        // Commit is what makes the file appear; on any failure above it never does.
        file->Commit();
    } catch (const OutputFailure& refused) {
        throw CommandFailure{kUsageStatus, refused.what, refused.reason};
    }
}

// Arguments are all checked before the configuration is read or the catalogue opened, so usage
// errors cost no connection.
int RunAvailability(const SharedOptions& shared, const AvailabilityOptions& options) {
    AvailabilityRequest request = RequestOf(options);
    std::optional<PictureFormat> pictureFormat;
    if (options.plotOption->count() > 0) {
        pictureFormat = PictureFormatOf(options.plot);
        if (!pictureFormat) UsageError("--plot '" + options.plot + "'", "not a .png or .svg file");
    }
    // --extent and --gaps exclude each other, so at most one is set; neither gives the spans
    // report.
    const ReportKind kind = options.extent ? ReportKind::kExtent
                            : options.gaps ? ReportKind::kGaps
                                           : ReportKind::kSpans;

    ArchiveSettings settings = ReadArchiveSettings(shared);
    request.creator = settings.creator;
    // The rows stream from the catalogue instead of being read all before the first.
    settings.database.connect = StreamingConnectString(settings.database.connect);
    CDatabase database;
    OpenCatalogue(database, settings);
    // Opened after the catalogue and before any output, so an unreachable catalogue fails first
    // and a bad picture path fails before the report.
    const std::unique_ptr<ExtractOutput> pictureFile =
        pictureFormat ? OpenPictureFile(options.plot) : nullptr;

    const SeedCodeMap seedCodes = SeedCodeMap::Read(settings.primaryFile, settings.fallbackFile);
    ServedChannels channels(&seedCodes);
    ReportOptions reportOptions;
    reportOptions.kind = kind;
    reportOptions.format = ReportFormatNamed(options.format);
    reportOptions.windowStart = request.start;
    reportOptions.windowEnd = request.end;
    // Whole seconds of the current time, in microseconds.
    reportOptions.created = CTime::GetCurrentTime().GetTime() * kMicrosecondsPerSecond;

    const std::unique_ptr<ExtractOutput> standardOutput = StandardOutput();
    // Report text goes through the buffer to standard output; a write failure is held there and
    // checked after the flush.
    OutputStreamBuffer buffer(standardOutput.get());
    std::ostream out(&buffer);
    const std::unique_ptr<ReportWriter> report =
        MakeReportWriter(reportOptions, &channels, &out, [](const ServedChannel& left) {
            PrintProblem("station '" + left.name.station + "' channel '" + left.name.channel + "'",
                         left.codes.reason + "; left out");
        });
    AvailabilityPlot plot(request.start, request.end);
    // The picture shows the channels the report lists (the report names those left out).
    ServedSeriesFilter servedToPlot(&channels, nullptr, &plot);
    // The plot joins the fan-out only when a picture was asked for; otherwise it receives nothing.
    FanOutSink sinks(pictureFormat ? std::vector<SpanSink*>{report.get(), &servedToPlot}
                                   : std::vector<SpanSink*>{report.get()});
    // One pass over the catalogue rows feeds the report and the picture alike.
    const AvailabilityResult result = ReadAvailability(&database, request, &sinks);
    // The flush comes first, so that a failure writing the last buffered bytes shows in Failure().
    out.flush();
    if (buffer.Failure())
        throw CommandFailure{kUsageStatus, buffer.Failure()->what, buffer.Failure()->reason};
    // An output failure is reported ahead of a query failure, since both can happen in one run.
    if (!result.read)
        throw CommandFailure{kUsageStatus, "catalogue query",
                             CatalogueText(result.error, settings)};
    // Skipped rows do not change the exit status; they only add a problem line.
    if (result.rowsSkipped > 0)
        PrintProblem("catalogue", std::to_string(result.rowsSkipped) +
                                      " rows without a usable rate, times or name left out");
    // Nothing was reported: besides the one no-data line nothing is written, and the picture file
    // is never committed; the exit status is 3.
    if (report->SeriesReported() == 0) {
        std::vector<std::string> names;
        if (request.station) names.push_back(*request.station);
        if (request.channel) names.push_back(*request.channel);
        // STATION "ABC" alone gives ["ABC"]; neither name gives "any station".
        if (names.empty()) names.push_back("any station");
        PrintNoData(AskedFor(names, request.start, request.end));
        return kNoDataStatus;
    }
    // Drawn only after the report has named at least one series.
    if (pictureFormat) WritePicture(plot, pictureFile.get(), options.plot, *pictureFormat);
    return kDoneStatus;
}

}  // namespace

void AddAvailabilityCommand(CommandLine& line) {
    // Shared with the run callback, which CLI fills at parsing and runs after this function
    // returns.
    auto options = std::make_shared<AvailabilityOptions>();
    CLI::App* command = &line.AddCommand(
        "availability",
        "Lists the continuous spans of the archive, their extent or the gaps between them, from "
        "the catalogue alone, and draws them.",
        [options](const SharedOptions& shared) { return RunAvailability(shared, *options); });
    command->footer(
        "Rows of a station, channel and rate join while the next starts no later than the span's\n"
        "end plus the tolerance (half a sample period unless --tolerance is given). Times are\n"
        "UTC. Exit status: 0 done; 2 usage error, bad configuration, catalogue unreachable, or\n"
        "an output that cannot be written; 3 no data in the request (nothing written; one\n"
        "line on standard error names the request).");
    // The option pointers let RequestOf tell a value given on the command line from its default.
    options->stationOption = command->add_option("STATION", options->station,
                                                 "station name (STA); every station if none");
    options->channelOption = command->add_option("CHANNEL", options->channel,
                                                 "channel name (CH); every channel if none");
    options->startOption =
        command
            ->add_option("--start", options->start,
                         std::string("cut spans and gaps at this instant, UTC: ") + kUtcTimeForms)
            ->type_name("T");
    options->endOption =
        command
            ->add_option("--end", options->end, "cut them at this instant (excluded), as --start")
            ->type_name("T");
    CLI::Option* extent = command->add_flag(
        "--extent", options->extent,
        "one line per channel and rate: earliest, latest, spans and coverage in percent");
    CLI::Option* gaps = command->add_flag("--gaps", options->gaps,
                                          "one line per gap: its start, end, seconds and missing "
                                          "samples");
    // CLI then rejects a command line that gives both flags.
    extent->excludes(gaps);
    options->toleranceOption = command
                                   ->add_option("--tolerance", options->tolerance,
                                                "join rows whose gap is at most this many seconds")
                                   ->type_name("SECONDS");
    // capture_default_str shows the default "text" in the help.
    command
        ->add_option("--format", options->format,
                     "text, geocsv, json or request (FDSN's availability formats), or csv")
        ->check(CLI::IsMember({"text", "geocsv", "json", "request", "csv"}))
        ->type_name("FORMAT")
        ->capture_default_str();
    options->plotOption =
        command
            ->add_option("--plot", options->plot,
                         "also draw the spans and gaps into this picture, PNG or SVG by its "
                         "extension")
            ->type_name("FILE");
}
