#pragma once
// The reports of availability, one formatter for every reader (the command line and a server):
// the FDSN availability service's text, GeoCSV, JSON and request formats, and a CSV of the
// text's columns. Series are named by their SEED codes (seed/served_channels.h); a series of a
// channel without codes is not reported and is handed to the caller instead. korvane's own
// figures (the coverage, the gaps) come as columns after FDSN's and fields beside FDSN's.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "availability/spans.h"
#include "seed/served_channels.h"

// What a report lists.
enum class ReportKind {
    kSpans,   // FDSN's query: one line per span
    kExtent,  // FDSN's extent: one line per series, its earliest and latest data and spans
    kGaps,    // korvane's own: one line per gap between consecutive spans
};

enum class ReportFormat {
    kText,     // a header line starting with "#", columns separated by blanks and aligned
    kGeoCsv,   // GeoCSV 2.0: its comment lines, a header row, fields separated by "|"
    kJson,     // the FDSN availability JSON document
    kRequest,  // "NET STA LOC CHA START END" lines, ready to be posted to a data service
    kCsv,      // the text's columns with a header row, separated by commas (RFC 4180)
};

// The format of its name as the command's --format and the service's format= give it ("text",
// "geocsv", "json", "request", "csv"); text for any other (each caller refuses those first).
ReportFormat ReportFormatNamed(const std::string& name);

// The orders FDSN defines. kNslcTimeQualitySampleRate is the order the series come in: each
// series after another, its spans in time order (a reader gives them in order of its names).
// The others gather every line first and sort it (memory for every line).
enum class ReportOrder {
    kNslcTimeQualitySampleRate,
    kLatestUpdate,
    kLatestUpdateDescending,
    kTimeSpanCount,  // extent only, as the two below
    kTimeSpanCountDescending,
};

struct ReportOptions {
    ReportKind kind = ReportKind::kSpans;
    ReportFormat format = ReportFormat::kText;
    // merge=quality and merge=samplerate: the column (and JSON field) is left out; with
    // samplerate, the series of a channel's rates are reported as one, their spans joined
    // where they meet or overlap. (Spans of one series never overlap: merge=overlap always
    // holds.)
    bool mergeQuality = false;
    bool mergeSampleRate = false;
    // mergegaps: spans with a gap of at most this between them are reported as one.
    std::optional<UtcMicros> mergeGaps;
    // show=latestupdate: the query's lines carry Updated too (extent's always do).
    bool showLatestUpdate = false;
    // At most this many lines (spans, series or gaps); the reading stops once they are written.
    std::optional<int64_t> limit;
    ReportOrder order = ReportOrder::kNslcTimeQualitySampleRate;
    // korvane's own figures: the extent's Coverage; false leaves FDSN's alone.
    bool ownFigures = true;
    // The window the spans were cut to (for the coverage of series merged across rates).
    std::optional<UtcMicros> windowStart;
    std::optional<UtcMicros> windowEnd;
    // When the report was made: the JSON document's "created".
    UtcMicros created = 0;
};

// A SpanSink that writes a report. Nothing is written until the first series comes: a report
// of no series is empty. Finish ends the report: to report several readings in one, hand each
// a sink that passes on all but Finish, then call Finish once.
class ReportWriter : public SpanSink {
  public:
    // The series reported so far (those of channels with codes): 0 means no data.
    virtual int64_t SeriesReported() const = 0;
};

// Called once for each channel whose series are left out, with its catalogue names and why.
using UnservedChannel = std::function<void(const ServedChannel&)>;

// A writer of the report `options` asks for, to `out`; the series' codes come from `channels`
// (which admits each series' channel as it comes). `out` and `channels` must outlive it.
std::unique_ptr<ReportWriter> MakeReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out,
                                               UnservedChannel onUnserved);
