#pragma once
// The picture of availability: one row per station and channel (all its rates together),
// labelled with its name and its coverage of the time drawn; data as bars, gaps between them
// in red, and red too outside a row's own data where other rows have data, the lane grey where
// none has; under a UTC time axis. Collected as a sink while the series stream by, drawn with cairo
// afterwards.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "availability/coverage_sketch.h"
#include "availability/spans.h"

enum class PictureFormat { kPng, kSvg };

// The format named by the extension of `path` (".png" or ".svg", in any case); none for another.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

// A colour as 8-bit red, green and blue.
struct PlotColour {
    uint8_t red, green, blue;
    friend bool operator==(const PlotColour&, const PlotColour&) = default;
};
inline constexpr PlotColour kDataColour{0x3a, 0x7d, 0xc9};
inline constexpr PlotColour kGapColour{0xe0, 0x24, 0x2b};
inline constexpr PlotColour kLaneColour{0xee, 0xf1, 0xf5};

class AvailabilityPlot : public SpanSink {
  public:
    // The picture's width; its height follows from the number of rows (PictureHeight): the
    // title line, a row per station and channel, then the axis with two lines of labels.
    static constexpr int kWidth = 1200;
    static constexpr int kTitleHeight = 40;
    static constexpr int kRowHeight = 24;
    static constexpr int kBarHeight = 14;
    static constexpr int kAxisHeight = 56;

    // `start` and `end` fix the time axis; where one is missing, the data's extent gives it.
    AvailabilityPlot(std::optional<UtcMicros> start, std::optional<UtcMicros> end);

    void BeginSeries(const SeriesKey& key) override;
    void Span(const DataSpan& span) override;
    void Gap(const GapSpan&) override {}
    void EndSeries(const SeriesExtent&) override {}

    int RowCount() const { return static_cast<int>(rows_.size()); }
    static int PictureHeight(int rowCount);

    // The time axis: [from, to) of the picture. Needs at least one span.
    TimeSpan Axis() const;

    // Where things are drawn, for a picture of this plot.
    struct Geometry {
        int plotLeft = 0;   // x of the axis' start
        int plotWidth = 0;  // pixels of the axis
        TimeSpan axis;
        // The pixel column that shows `instant`.
        int Column(UtcMicros instant) const;
        // The y of the middle of row `row` (0 for the first).
        static int RowMiddle(int row);
    };
    Geometry Layout() const;

    // Receives the picture's bytes in order; returns false when they cannot be taken, which
    // ends the writing.
    using ByteWriter = std::function<bool(const unsigned char* data, size_t size)>;

    // Draws the picture in `format` and hands its bytes to `write`. False, with the reason in
    // *error, when nothing was received, drawing failed or `write` refused bytes (then the
    // writer knows why).
    bool Write(PictureFormat format, const ByteWriter& write, std::string* error) const;

    // What one row shows: the channel's time, all rates together.
    struct Row {
        std::string station, channel;
        CoverageSketch sketch;
        UtcMicros covered = 0;  // the spans' lengths added up
    };
    // The rows in order of station and channel (bytes compared).
    const std::map<std::pair<std::string, std::string>, Row>& Rows() const { return rows_; }

    // A row's coverage in hundredths of a percent, rounded down, of the time drawn (Axis):
    // rows are compared over the same stretch, so that a channel that began late shows less.
    int64_t CoverageHundredths(const Row& row) const;

  private:
    std::optional<UtcMicros> start_, end_;
    std::map<std::pair<std::string, std::string>, Row> rows_;
    Row* current_ = nullptr;
    std::optional<TimeSpan> dataExtent_;
};
