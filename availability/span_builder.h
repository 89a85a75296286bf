#pragma once
// Joins catalogue rows into the spans of each series, as the rows stream by: memory for the
// series at hand, whatever the number of rows.

#include <cstdint>
#include <optional>
#include <string_view>

#include "availability/spans.h"

// How rows become spans.
struct SpanRules {
    // The window [start, end): spans and gaps are cut to it; what lies outside is not reported.
    std::optional<UtcMicros> windowStart;
    std::optional<UtcMicros> windowEnd;
    // A row joins the span before it when it starts no later than the span's end plus this;
    // none stands for half a sample period of the row's rate.
    std::optional<UtcMicros> tolerance;
};

class SpanBuilder {
  public:
    // Reports to `sink`, which must outlive the builder.
    SpanBuilder(const SpanRules& rules, SpanSink* sink);
    SpanBuilder(const SpanBuilder&) = delete;
    SpanBuilder& operator=(const SpanBuilder&) = delete;

    // Takes the next row: rows come grouped by station, channel and rate, each group in order
    // of its begin. A row whose rate lies outside 1e-6 to 1e6 samples per second (or is not a
    // number), whose times are unknown, or which covers no time, is counted in RowsSkipped()
    // and otherwise ignored. `written`: when the row was last written, as SpanRow gives it.
    void Add(std::string_view station, std::string_view channel, double sampleRate,
             const std::optional<TimeSpan>& time, int64_t written = 0);
    // Reports the last series and finishes the sink. Call once, after the last row.
    void Finish();

    int64_t RowsSkipped() const { return rowsSkipped_; }
    // The number of series reported to the sink.
    int64_t SeriesReported() const { return seriesReported_; }

  private:
    void CloseSpan();
    void CloseSeries();
    UtcMicros ToleranceFor(double sampleRate) const;

    SpanRules rules_;
    SpanSink* sink_;

    bool inSeries_ = false;
    SeriesKey key_;
    UtcMicros tolerance_ = 0;
    std::optional<TimeSpan> open_;          // the span being joined, not yet cut to the window
    int64_t openWritten_ = 0;               // the newest `written` of its rows
    int64_t seriesWritten_ = 0;             // the newest of the series' spans reported
    std::optional<TimeSpan> lastReported_;  // the series' last span reported, as cut
    SeriesExtent extent_;

    int64_t rowsSkipped_ = 0;
    int64_t seriesReported_ = 0;
};
