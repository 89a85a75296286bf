#pragma once
// The JSON report; see MakeReportWriter.

#include <iosfwd>
#include <memory>

#include "availability/report.h"

std::unique_ptr<SpanSink> MakeJsonReportWriter(ReportKind kind, std::ostream* out);
