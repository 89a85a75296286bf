#pragma once
// What the archive holds, as the catalogue tells it: continuous spans of time of each
// station, channel and sample rate (a series), the gaps between them, and each series' extent.

#include <cstdint>
#include <optional>
#include <string>

#include "timecalc/utc_format.h"

// One series: the rows of a station and channel at one sample rate.
struct SeriesKey {
    std::string station;
    std::string channel;
    double sampleRate = 0;  // samples per second

    friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

// The instants [begin, end); a span's end is its last sample's time plus one period.
struct TimeSpan {
    UtcMicros begin = 0;
    UtcMicros end = 0;

    UtcMicros Length() const { return end - begin; }
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// A span of data, and when its rows were last written: the newest LDDATE among them, none when
// no row has one.
struct DataSpan : TimeSpan {
    DataSpan() = default;
    DataSpan(UtcMicros begin, UtcMicros end, std::optional<UtcMicros> updated = std::nullopt)
        : TimeSpan{begin, end}, updated(updated) {}
    DataSpan(const TimeSpan& span, std::optional<UtcMicros> updated)
        : TimeSpan(span), updated(updated) {}

    std::optional<UtcMicros> updated;
};

// The time between two consecutive spans of a series.
struct GapSpan {
    TimeSpan time;
    int64_t missingSamples = 0;  // the gap's length times the rate, rounded
};

// A series as a whole, within the window when one is given.
struct SeriesExtent {
    TimeSpan extent;  // the first span's begin to the last span's end
    int64_t spanCount = 0;
    UtcMicros covered = 0;  // the spans' lengths added up
    // `covered` in hundredths of a percent of the extent, or of the window, rounded down: 10000
    // only when nothing is missing.
    int64_t coverageHundredths = 0;
    std::optional<UtcMicros> updated;  // the newest `updated` of its spans
};

// `covered` in hundredths of a percent of [from, to), rounded down (0 for an empty stretch).
inline int64_t CoverageHundredths(UtcMicros covered, UtcMicros from, UtcMicros to) {
    if (to <= from) return 0;
    // In 128 bits: the product outgrows 64 for spans of some thirty years.
    return static_cast<int64_t>(static_cast<__int128>(covered) * 10000 /
                                static_cast<__int128>(to - from));
}

// Receives a series at a time: BeginSeries, its spans with the gaps between them in time
// order, then EndSeries; Finish after the last series. A series without any span (in the
// window) is not reported.
class SpanSink {
  public:
    virtual ~SpanSink() = default;
    virtual void BeginSeries(const SeriesKey& key) = 0;
    virtual void Span(const DataSpan& span) = 0;
    virtual void Gap(const GapSpan& gap) = 0;
    virtual void EndSeries(const SeriesExtent& extent) = 0;
    virtual void Finish() {}
    // True once the sink can take nothing more (its output failed): the reading stops.
    virtual bool Broken() const { return false; }
};
