#include "availability/report_fields.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// An instant's text is always this long: "2003-02-01T07:15:00.250000Z".
constexpr size_t kTimeWidth = 27;

constexpr ReportColumn kSpanColumns[] = {
    {"Station", 8}, {"Channel", 7}, {"SampleRate", 10}, {"Earliest", kTimeWidth},
    {"Latest", kTimeWidth},
};
constexpr ReportColumn kExtentColumns[] = {
    {"Station", 8},         {"Channel", 7}, {"SampleRate", 10}, {"Earliest", kTimeWidth},
    {"Latest", kTimeWidth}, {"Spans", 5},   {"Coverage", 8},
};
// Seconds are as wide as a gap of a year: "31536000.000000".
constexpr ReportColumn kGapColumns[] = {
    {"Station", 8},         {"Channel", 7},  {"SampleRate", 10},     {"GapStart", kTimeWidth},
    {"GapEnd", kTimeWidth}, {"Seconds", 15}, {"MissingSamples", 14},
};

}  // namespace

std::span<const ReportColumn> ReportColumns(ReportKind kind) {
    switch (kind) {
        case ReportKind::kExtent:
            return kExtentColumns;
        case ReportKind::kGaps:
            return kGapColumns;
        case ReportKind::kSpans:
            break;
    }
    return kSpanColumns;
}

std::string FormatRate(double samplesPerSecond) {
    char text[400];  // room for any double written out in full
    auto result = std::to_chars(text, text + sizeof text, samplesPerSecond,
                                std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string FormatSeconds(UtcMicros length) {
    const auto quotient = std::lldiv(length, kMicrosecondsPerSecond);
    char text[48];
    // Lengths are never negative here: a gap or a span has its end after its begin.
    snprintf(text, sizeof text, "%lld.%06lld", quotient.quot, quotient.rem);
    return text;
}

std::string FormatCoverage(int64_t hundredths) {
    const auto quotient = std::lldiv(hundredths, 100);
    char text[32];
    snprintf(text, sizeof text, "%lld.%02lld", quotient.quot, quotient.rem);
    return text;
}

std::vector<std::string> SpanFields(const SeriesKey& key, const TimeSpan& span) {
    return {key.station, key.channel, FormatRate(key.sampleRate), FormatUtc(span.begin),
            FormatUtc(span.end)};
}

std::vector<std::string> ExtentFields(const SeriesKey& key, const SeriesExtent& extent) {
    return {key.station,
            key.channel,
            FormatRate(key.sampleRate),
            FormatUtc(extent.extent.begin),
            FormatUtc(extent.extent.end),
            std::to_string(extent.spanCount),
            FormatCoverage(extent.coverageHundredths)};
}

std::vector<std::string> GapFields(const SeriesKey& key, const GapSpan& gap) {
    return {key.station,
            key.channel,
            FormatRate(key.sampleRate),
            FormatUtc(gap.time.begin),
            FormatUtc(gap.time.end),
            FormatSeconds(gap.time.Length()),
            std::to_string(gap.missingSamples)};
}
