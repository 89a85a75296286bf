#include "availability/report.h"

#include "availability/json_report.h"
#include "availability/line_report.h"

std::unique_ptr<SpanSink> MakeReportWriter(ReportKind kind, ReportFormat format,
                                           std::ostream* out) {
    if (format == ReportFormat::kJson) return MakeJsonReportWriter(kind, out);
    return MakeLineReportWriter(kind, format == ReportFormat::kCsv, out);
}
