/*
 * Declares the factory that builds the JSON availability report as a SpanSink.
 */
#pragma once
// The JSON report; see MakeReportWriter.

#include <iosfwd>
#include <memory>

#include "availability/report.h"

std::unique_ptr<SpanSink> MakeJsonReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out);
