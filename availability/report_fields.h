#pragma once
// The columns of the line reports (text, GeoCSV, CSV) and how their values are written.

#include <string>
#include <vector>

#include "availability/report.h"
#include "availability/spans.h"
#include "seed/seed_codes.h"

enum class ColumnValue {
    kNetwork,
    kStation,
    kLocation,
    kChannel,
    kQuality,
    kSampleRate,
    kEarliest,
    kLatest,
    kUpdated,
    kTimeSpans,
    kRestriction,
    kCoverage,
    kGapStart,
    kGapEnd,
    kSeconds,
    kMissingSamples,
};

struct ReportColumn {
    ColumnValue value;
    const char* name;
    size_t width;      // the text report's width: the name's or, if wider, the usual value's
    const char* unit;  // GeoCSV's field_unit and field_type
    const char* type;
};

// The columns of a report with `options`, in order: FDSN's, then korvane's own.
std::vector<ReportColumn> ReportColumns(const ReportOptions& options);

// The data quality of everything the archive serves: extract writes its records as D.
inline constexpr const char* kArchiveQuality = "D";
// The restriction of everything the archive serves.
inline constexpr const char* kArchiveRestriction = "OPEN";

// What one line tells: the series, and a span, an extent or a gap of it.
struct LineFacts {
    const SeedCodes* codes = nullptr;
    double sampleRate = 0;
    TimeSpan time;  // the span, the extent or the gap
    std::optional<UtcMicros> updated;
    int64_t spanCount = 0;
    int64_t coverageHundredths = 0;
    int64_t missingSamples = 0;
};

// The text of `column` for `facts` into *text, whose room is reused from line to line.
// `emptyLocation` stands for an empty location code.
void FieldText(ColumnValue column, const LineFacts& facts, const char* emptyLocation,
               std::string* text);

// A rate in the fewest digits that give it back exactly, without exponent ("100", "0.1").
std::string FormatRate(double samplesPerSecond);
// Microseconds as seconds with six decimals ("12.500000").
std::string FormatSeconds(UtcMicros length);
// Hundredths of a percent as a percentage with two decimals ("99.50").
std::string FormatCoverage(int64_t hundredths);
