#pragma once
// The text report (csv false) and the CSV report (csv true); see MakeReportWriter.

#include <iosfwd>
#include <memory>

#include "availability/report.h"

std::unique_ptr<SpanSink> MakeLineReportWriter(ReportKind kind, bool csv, std::ostream* out);
