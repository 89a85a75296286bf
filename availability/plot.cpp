/*
 * Collects rows for the availability picture while series stream through it as a sink. BeginSeries
 * selects the row of a station and channel, and the spans that follow add to that row's sketch and
 * covered total. The same spans also widen the data extent, which supplies any axis end left
 * unfixed. The coverage and pixel-column helpers all measure against that axis.
 */
#include "availability/plot.h"

#include <algorithm>
#include <cctype>

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A dot followed by a later slash belongs to a directory name, so the path "a.b/c" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return PictureFormat::kPng;
    if (extension == "svg") return PictureFormat::kSvg;
    return std::nullopt;
}

AvailabilityPlot::AvailabilityPlot(std::optional<UtcMicros> start, std::optional<UtcMicros> end)
    : start_(start), end_(end) {}

void AvailabilityPlot::BeginSeries(const SeriesKey& key) {
    // All sample rates of a station and channel share one row. Span writes through current_, so
    // BeginSeries must run before it.
    Row& row = rows_[{key.station, key.channel}];
    row.station = key.station;
    row.channel = key.channel;
    current_ = &row;
}

void AvailabilityPlot::Span(const DataSpan& span) {
    current_->sketch.Add(span);
    current_->covered += span.Length();
    if (!dataExtent_) {
        dataExtent_ = span;
    } else {
        dataExtent_->begin = std::min(dataExtent_->begin, span.begin);
        dataExtent_->end = std::max(dataExtent_->end, span.end);
    }
}

// Three rows give 40 + 3 * 24 + 56 = 168 pixels.
int AvailabilityPlot::PictureHeight(int rowCount) {
    return kTitleHeight + rowCount * kRowHeight + kAxisHeight;
}

TimeSpan AvailabilityPlot::Axis() const {
    const TimeSpan data = dataExtent_.value_or(TimeSpan{});
    // Before any span arrives, each unfixed end of the axis defaults from an empty TimeSpan.
    return TimeSpan{start_.value_or(data.begin), end_.value_or(data.end)};
}

int64_t AvailabilityPlot::CoverageHundredths(const Row& row) const {
    const TimeSpan axis = Axis();
    const UtcMicros from = axis.begin;
    const UtcMicros to = axis.end;
    if (to <= from) return 0;
    // The 128-bit product keeps covered * 10000 from overflowing. One hour covered over a day
    // gives 3600e6 * 10000 / 86400e6 = 416, shown as 4.16%.
    const auto hundredths = static_cast<int64_t>(static_cast<__int128>(row.covered) * 10000 /
                                                 static_cast<__int128>(to - from));
    // Spans of two rates of one channel may overlap and count twice.
    return std::min<int64_t>(hundredths, 10000);
}

int AvailabilityPlot::Geometry::Column(UtcMicros instant) const {
    // Column c shows [axis.begin + c * length / width, the next column's start).
    __int128 offset = static_cast<__int128>(instant - axis.begin) * plotWidth;
    __int128 column = offset / axis.Length();
    // Rounds down for instants before the axis start. With the axis [0, 1000), plotWidth 100 and
    // plotLeft 200, instant 15 maps to column 201 and instant -5 maps to column 199.
    if (offset % axis.Length() != 0 && offset < 0) --column;
    return plotLeft + static_cast<int>(column);
}

int AvailabilityPlot::Geometry::RowMiddle(int row) {
    // Row 0 has its middle at 40 + 0 + 12 = 52.
    return kTitleHeight + row * kRowHeight + kRowHeight / 2;
}
