#pragma once
// The line reports: text, GeoCSV, request and CSV; see MakeReportWriter.

#include <iosfwd>
#include <memory>

#include "availability/report.h"

std::unique_ptr<SpanSink> MakeLineReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out);
