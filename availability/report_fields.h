#pragma once
// The columns of the text and CSV reports and how their values are written.

#include <span>
#include <string>
#include <vector>

#include "availability/report.h"
#include "availability/spans.h"

struct ReportColumn {
    const char* name;
    size_t width;  // the text report's width: the name's or, if wider, the usual value's
};

// The columns of `kind`, in order.
std::span<const ReportColumn> ReportColumns(ReportKind kind);

// A rate in the fewest digits that give it back exactly, without exponent ("100", "0.1").
std::string FormatRate(double samplesPerSecond);
// Microseconds as seconds with six decimals ("12.500000").
std::string FormatSeconds(UtcMicros length);
// Hundredths of a percent as a percentage with two decimals ("99.50").
std::string FormatCoverage(int64_t hundredths);

// The values of one line of each kind, in the order of ReportColumns, into *fields: reused
// from line to line, so that a line costs no allocation.
void SpanFields(const SeriesKey& key, const TimeSpan& span, std::vector<std::string>* fields);
void ExtentFields(const SeriesKey& key, const SeriesExtent& extent,
                  std::vector<std::string>* fields);
void GapFields(const SeriesKey& key, const GapSpan& gap, std::vector<std::string>* fields);
