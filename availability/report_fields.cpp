#include "availability/report_fields.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// An instant's text is always this long: "2003-02-01T07:15:00.250000Z".
constexpr size_t kTimeWidth = 27;

constexpr ReportColumn kSpanColumns[] = {
    {"Station", 8},           {"Channel", 7},         {"SampleRate", 10},
    {"Earliest", kTimeWidth}, {"Latest", kTimeWidth},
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
    auto result =
        std::to_chars(text, text + sizeof text, samplesPerSecond, std::chars_format::fixed);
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

namespace {

// The fields a line of every kind begins with: the series.
void SetKey(const SeriesKey& key, size_t count, std::vector<std::string>* fields) {
    fields->resize(count);
    (*fields)[0] = key.station;
    (*fields)[1] = key.channel;
    (*fields)[2] = FormatRate(key.sampleRate);
}

void SetTime(UtcMicros instant, std::string* field) {
    char text[kUtcTextBytes];
    field->assign(text, FormatUtc(instant, text));
}

}  // namespace

void SpanFields(const SeriesKey& key, const TimeSpan& span, std::vector<std::string>* fields) {
    SetKey(key, 5, fields);
    SetTime(span.begin, &(*fields)[3]);
    SetTime(span.end, &(*fields)[4]);
}

void ExtentFields(const SeriesKey& key, const SeriesExtent& extent,
                  std::vector<std::string>* fields) {
    SetKey(key, 7, fields);
    SetTime(extent.extent.begin, &(*fields)[3]);
    SetTime(extent.extent.end, &(*fields)[4]);
    (*fields)[5] = std::to_string(extent.spanCount);
    (*fields)[6] = FormatCoverage(extent.coverageHundredths);
}

void GapFields(const SeriesKey& key, const GapSpan& gap, std::vector<std::string>* fields) {
    SetKey(key, 7, fields);
    SetTime(gap.time.begin, &(*fields)[3]);
    SetTime(gap.time.end, &(*fields)[4]);
    (*fields)[5] = FormatSeconds(gap.time.Length());
    (*fields)[6] = std::to_string(gap.missingSamples);
}
