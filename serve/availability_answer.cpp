#include "serve/availability_answer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "availability/availability.h"
#include "availability/report_stages.h"
#include "extract/output_stream_buffer.h"
#include "seed/served_channels.h"
#include "serve/pipe_output.h"
#include "serve/request_channels.h"

namespace {

using ChannelName = std::pair<std::string, std::string>;  // STA, CH

// Passes on the series of the channels named, and never Finish: several readings make one
// report.
class SelectedSeries : public SeriesFilter {
  public:
    SelectedSeries(SpanSink* next, std::set<ChannelName> names)
        : SeriesFilter(next), names_(std::move(names)) {}

  private:
    bool Admits(const SeriesKey& key) override {
        return names_.count({key.station, key.channel}) > 0;
    }

    std::set<ChannelName> names_;
};

// More stations than this are read with one query over every station, which costs less than
// so many queries once they take in most of the catalogue.
constexpr size_t kMostStationQueries = 64;

// The rows one query reads: a station's, or every station's (none), and of them a channel's,
// or every channel's (none).
struct StationReading {
    std::optional<std::string> station;
    std::optional<std::string> channel;
};

// A query for each station of `names`, in the order of `catalogue` (in the catalogue's order of
// station and channel), with the one channel it names, if only one.
std::vector<StationReading> StationReadings(const std::vector<ChannelExtent>& catalogue,
                                            const std::set<ChannelName>& names) {
    std::vector<StationReading> readings;
    for (const ChannelExtent& channel : catalogue) {
        if (names.count({channel.station, channel.channel}) == 0) continue;
        if (!readings.empty() && readings.back().station == channel.station) {
            readings.back().channel.reset();  // a second channel of the station
            continue;
        }
        readings.push_back({channel.station, channel.channel});
    }
    return readings;
}

ReportOrder OrderOf(const std::string& name) {
    if (name == "latestupdate") return ReportOrder::kLatestUpdate;
    if (name == "latestupdate_desc") return ReportOrder::kLatestUpdateDescending;
    if (name == "timespancount") return ReportOrder::kTimeSpanCount;
    if (name == "timespancount_desc") return ReportOrder::kTimeSpanCountDescending;
    return ReportOrder::kNslcTimeQualitySampleRate;
}

}  // namespace

ReportOptions ReportOptionsOf(const FdsnRequest& request, UtcMicros now) {
    ReportOptions options;
    options.kind = request.service == FdsnService::kAvailabilityExtent ? ReportKind::kExtent
                                                                       : ReportKind::kSpans;
    options.format = ReportFormatNamed(request.format);
    options.mergeQuality = request.mergeQuality;
    options.mergeSampleRate = request.mergeSampleRate;
    if (request.mergeGaps) options.mergeGaps = std::llround(*request.mergeGaps * 1e6);
    options.showLatestUpdate = request.showLatestUpdate;
    if (request.limit) options.limit = *request.limit;
    options.order = OrderOf(request.orderBy);
    if (request.selections.size() == 1) {
        options.windowStart = request.selections[0].start;
        options.windowEnd = request.selections[0].end;
    }
    options.created = now;
    return options;
}

const char* ContentTypeOf(ReportFormat format) {
    switch (format) {
        case ReportFormat::kJson:
            return "application/json";
        case ReportFormat::kGeoCsv:
        case ReportFormat::kCsv:
            return "text/csv; charset=utf-8";
        default:
            return "text/plain; charset=utf-8";
    }
}

MakingOutcome WriteAvailability(CDatabase& database, const std::string& creator,
                                const FdsnRequest& request,
                                const std::vector<ChannelExtent>& catalogue,
                                const SeedCodeMap& codes, BytePipe& pipe,
                                const std::atomic<bool>& stop) {
    // Every channel admitted in the catalogue's order first, so that the codes are the ones
    // every request and every server gives.
    ServedChannels served(&codes);
    for (const ChannelExtent& channel : catalogue) served.Admit(channel.station, channel.channel);
    const std::vector<RequestChannel> withCodes = ChannelsWithCodes(catalogue, codes);

    PipeOutput output(pipe, stop);
    OutputStreamBuffer buffer(&output);
    std::ostream out(&buffer);
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::unique_ptr<ReportWriter> report =
        MakeReportWriter(ReportOptionsOf(request, now), &served, &out, [](const ServedChannel&) {});
    const bool holdsQuality =
        request.quality == 'B' || request.quality == 'D' || request.quality == '*';
    for (const Selection& selection : request.selections) {
        if (!holdsQuality) break;
        std::set<ChannelName> names;
        for (const RequestChannel& channel : MatchingChannels(withCodes, selection))
            names.insert({channel.catalogue.station, channel.catalogue.channel});
        if (names.empty()) continue;
        // One query per station, in the catalogue's order, which the one query over every
        // station would give its rows in: each reads only its station's rows (of its one
        // channel, if only one is named). Past kMostStationQueries, one over every station;
        // so too with a station named "" among others, which stands for rows without a
        // station (NULL) as well in that query alone.
        std::vector<StationReading> readings = StationReadings(catalogue, names);
        const bool unnamed = std::any_of(readings.begin(), readings.end(),
                                         [](const StationReading& r) { return r.station == ""; });
        if (readings.size() > kMostStationQueries || (readings.size() > 1 && unnamed))
            readings = {StationReading{}};
        SelectedSeries selected(report.get(), std::move(names));
        for (const StationReading& station : readings) {
            AvailabilityRequest reading;
            reading.creator = creator;
            reading.start = selection.start;
            reading.end = selection.end;
            reading.station = station.station;
            reading.channel = station.channel;
            const AvailabilityResult result = ReadAvailability(&database, reading, &selected);
            if (!result.read) return {MakingOutcome::Kind::kCatalogueFailed, result.error};
            if (report->Broken()) break;
        }
        if (report->Broken()) break;
    }
    report->Finish();
    out.flush();
    if (buffer.Failure()) return {MakingOutcome::Kind::kAbandoned, buffer.Failure()->reason};
    return {};
}
