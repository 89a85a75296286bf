/*
 * Turns an availability request into one catalogue row selection, with its microsecond times
 * converted to seconds, and feeds each streamed row to a span builder that reports series to the
 * sink. Rows whose names were cut are counted as skipped instead of joined, and the builder is
 * finished only when the query succeeded.
 */
#include "availability/availability.h"

#include "availability/span_builder.h"
#include "catalogue/span_rows.h"

namespace {

double Seconds(UtcMicros instant) {
    // Divides as doubles so that fractions of a second survive.
    return static_cast<double>(instant) / static_cast<double>(kMicrosecondsPerSecond);
}

}  // namespace

AvailabilityResult ReadAvailability(CDatabase* database, const AvailabilityRequest& request,
                                    SpanSink* sink) {
    SpanRowSelection selection;
    selection.creator = request.creator;
    selection.station = request.station;
    selection.channel = request.channel;
    if (request.start) selection.windowStart = Seconds(*request.start);
    if (request.end) selection.windowEnd = Seconds(*request.end);
    if (request.tolerance) selection.tolerance = Seconds(*request.tolerance);

    SpanBuilder builder(SpanRules{request.start, request.end, request.tolerance}, sink);
    AvailabilityResult result;
    int64_t namesCut = 0;
    result.read = ReadSpanRows(
        database, selection,
        [&](const SpanRow& row) {
            // A cut name would stand for another station or channel.
            if (row.nameCut) {
                ++namesCut;
                return true;
            }
            builder.Add(row.station, row.channel, row.sampleRate,
                        row.timesKnown ? std::optional<TimeSpan>(TimeSpan{row.begin, row.end})
                                       : std::nullopt,
                        row.written);
            // Returning false asks the read to stop once the sink is broken.
            return !sink->Broken();
        },
        &result.error);
    if (!result.read) return result;
    builder.Finish();
    result.seriesReported = builder.SeriesReported();
    result.rowsSkipped = builder.RowsSkipped() + namesCut;
    return result;
}
