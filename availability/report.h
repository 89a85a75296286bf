#pragma once
// The reports of availability, written while the series stream by.

#include <iosfwd>
#include <memory>

#include "availability/spans.h"

// What a report lists.
enum class ReportKind {
    kSpans,   // one line per span
    kExtent,  // one line per series: its extent, number of spans and coverage
    kGaps,    // one line per gap between consecutive spans
};

enum class ReportFormat {
    kText,  // a header line starting with "#", columns separated by blanks and aligned
    kJson,  // the field names of the FDSN availability service's JSON
    kCsv,   // the text's columns with a header row
};

// A sink that writes the report of `kind` in `format` to `out` (which must outlive it). Nothing
// is written until the first series comes: a report of no series is empty.
std::unique_ptr<SpanSink> MakeReportWriter(ReportKind kind, ReportFormat format, std::ostream* out);
