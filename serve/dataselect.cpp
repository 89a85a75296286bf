/*
 * Turns a request into parts, each a matched channel with its selection, and streams each part's
 * miniSEED records into the pipe through the extraction. For each part, WindowsOf chooses what to
 * extract. Without minimumlength or longestonly it takes the whole window. Otherwise it takes the
 * data spans the availability reader gives for that channel, filtered. Every failure arrives as an
 * exception: from the output, the catalogue, the extraction's problem callback, packing or a
 * station that stays busy. WriteDataselect maps each to a MakingOutcome kind, and the first one
 * ends the response.
 */
#include "serve/dataselect.h"

#include <algorithm>
#include <cmath>

#include "availability/availability.h"
#include "catalogue/query_columns.h"
#include "extract/extract_window.h"
#include "extract/miniseed_packer.h"
#include "serve/pipe_output.h"
#include "station/station_reading.h"
#include "util/format_text.h"

namespace {

// A row that could not be read: the response ends there.
struct UnreadableRow {
    std::string text;
};

// The spans a part's window holds, in order of time.
class SpanList : public SpanSink {
  public:
    // Only data spans are kept; gaps and series boundaries play no part in the windows.
    void BeginSeries(const SeriesKey&) override {}
    void Span(const DataSpan& span) override { spans.push_back(span); }
    void Gap(const GapSpan&) override {}
    void EndSeries(const SeriesExtent&) override {}
    std::vector<TimeSpan> spans;
};

UtcMicros StartOf(const DataselectPart& part) {
    if (part.selection.start) return *part.selection.start;
    // With no starttime, the catalogue's earliest time in seconds is floored to microseconds, so
    // the window never starts after it: 12.3456785 s gives 12345678.
    return static_cast<UtcMicros>(std::floor(part.channel.catalogue.earliest * 1e6));
}

UtcMicros EndOf(const DataselectPart& part) {
    if (part.selection.end) return *part.selection.end;
    // With no endtime, the catalogue's latest time is rounded up to microseconds and one is added:
    // 12.3456785 s gives 12345679 + 1 = 12345680.
    return static_cast<UtcMicros>(std::ceil(part.channel.catalogue.latest * 1e6)) + 1;
}

// The windows of `part` to extract: the whole window, or its continuous pieces that the
// request keeps.
std::vector<TimeSpan> WindowsOf(CDatabase& database, const std::string& creator,
                                const FdsnRequest& request, const DataselectPart& part) {
    const TimeSpan whole{StartOf(part), EndOf(part)};
    // With neither filter asked for, no availability read is made.
    if (request.minimumLength <= 0 && !request.longestOnly) return {whole};
    AvailabilityRequest spansOf;
    spansOf.creator = creator;
    spansOf.station = part.channel.catalogue.station;
    spansOf.channel = part.channel.catalogue.channel;
    spansOf.start = whole.begin;
    spansOf.end = whole.end;
    SpanList list;
    const AvailabilityResult result = ReadAvailability(&database, spansOf, &list);
    // Caught in WriteDataselect as kCatalogueFailed.
    if (!result.read) throw CatalogueError{result.error};
    // Sorted by start, so kept pieces are extracted in order of time, and max_element's first of
    // equal lengths is the earliest.
    std::sort(list.spans.begin(), list.spans.end(),
              [](const TimeSpan& a, const TimeSpan& b) { return a.begin < b.begin; });
    // Seconds to microseconds: a minimumlength of 2.5 gives 2500000. With longestonly alone it is
    // 0.
    const auto shortest = static_cast<UtcMicros>(std::llround(request.minimumLength * 1e6));
    std::vector<TimeSpan> kept;
    for (const TimeSpan& span : list.spans) {
        if (span.Length() >= shortest) kept.push_back(span);
    }
    if (request.longestOnly && !kept.empty()) {
        // The first of the longest, when several are as long.
        const auto longest = std::max_element(
            kept.begin(), kept.end(),
            [](const TimeSpan& a, const TimeSpan& b) { return a.Length() < b.Length(); });
        kept = {*longest};
    }
    return kept;
}

}  // namespace

std::vector<DataselectPart> DataselectParts(const FdsnRequest& request,
                                            const std::vector<RequestChannel>& channels) {
    std::vector<DataselectPart> parts;
    // Qualities R, Q and M give no parts at all.
    if (request.quality != 'B' && request.quality != 'D' && request.quality != '*') return parts;
    for (const Selection& selection : request.selections) {
        // Parts are built per selection, so a channel matched by two selections appears twice,
        // once with each window.
        for (RequestChannel& channel : MatchingChannels(channels, selection))
            parts.push_back({std::move(channel), selection});
    }
    return parts;
}

MakingOutcome WriteDataselect(CDatabase& database, const DataselectSource& source,
                              const FdsnRequest& request, const std::vector<DataselectPart>& parts,
                              BytePipe& pipe, const std::atomic<bool>& stop) {
    PipeOutput output(pipe, stop);
    // Throwing here leaves the extraction and every remaining part at once; the handler below ends
    // the response with the row's text.
    const ProblemReport endResponse = [](const std::string& what, const std::string& reason) {
        throw UnreadableRow{what + ": " + reason};
    };
    // The wait is bounded by source.lockPatience; a wait that runs out is StationBusy.
    const WaitNotice waitQuietly = [](const std::string&, const std::string&) {};
    try {
        for (const DataselectPart& part : parts) {
            // WindowsOf can throw CatalogueError, which is caught below.
            for (const TimeSpan& window : WindowsOf(database, source.creator, request, part)) {
                ExtractRequest extract;
                extract.creator = source.creator;
                extract.station = part.channel.catalogue.station;
                extract.channel = part.channel.catalogue.channel;
                extract.startUs = window.begin;
                extract.endUs = window.end;
                extract.dataRoot = source.dataRoot;
                extract.codes = part.channel.codes;
                extract.lockPatience = source.lockPatience;
                ExtractWindow(database, extract, output, endResponse, waitQuietly);
            }
        }
    } catch (const OutputFailure& failure) {
        return {MakingOutcome::Kind::kAbandoned, failure.reason};
    } catch (const CatalogueError& failure) {
        return {MakingOutcome::Kind::kCatalogueFailed, failure.text};
    } catch (const UnreadableRow& failure) {
        return {MakingOutcome::Kind::kFailed, failure.text};
    } catch (const PackingFailure& failure) {
        return {MakingOutcome::Kind::kFailed, "miniSEED packing: " + failure.text};
    } catch (const StationBusy& busy) {
        return {
            MakingOutcome::Kind::kStationBusy,
            FormatText("station %s: a run was still filing it after %g s; try again later",
                       busy.station.c_str(), static_cast<double>(busy.patience.count()) / 1000)};
    }
    // Every part and window was written.
    return {};
}
