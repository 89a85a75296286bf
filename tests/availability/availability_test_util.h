#pragma once
// Helpers of the availability tests: catalogue rows by offset from a base time, and the
// reports of a request as text.

#include <cstdio>
#include <sstream>
#include <string>

#include "availability/availability.h"
#include "availability/report.h"
#include "catalogue/creator_name.h"
#include "tests/support/odbc_fixture.h"

namespace availability_test {

// 2003-02-01T07:15:00Z: whole seconds, so that the SQLite driver's 15 significant digits
// read every offset below back exactly.
inline constexpr double kBase = 1044083700;
inline constexpr UtcMicros kBaseMicros = 1044083700LL * kMicrosecondsPerSecond;

inline UtcMicros At(double offsetSeconds) {
    return kBaseMicros + static_cast<UtcMicros>(offsetSeconds * kMicrosecondsPerSecond);
}

// A row of `seconds` from kBase + `offset`, with a path of its own.
inline testsupport::CatalogueRow Row(const char* sta, const char* ch, double sps, double offset,
                                     double seconds, const char* creator = kCreatorName) {
    static int counter = 0;
    testsupport::CatalogueRow row;
    row.sta = sta;
    row.ch = ch;
    row.sps = sps;
    row.gain = 1;
    row.cpath = std::string(sta) + "\\07\\row-" + std::to_string(++counter) + "-" + ch;
    row.datatype = 3;
    row.creater = creator;
    row.lddate = "2003-02-01 08:00:00";
    row.tbegin = kBase + offset;
    row.tqty = seconds;
    row.foff = 512;
    return row;
}

// The report of `request` of `kind` in `format`, read through `database`.
inline std::string Report(CDatabase* database, const AvailabilityRequest& request,
                          ReportKind kind, ReportFormat format,
                          AvailabilityResult* result = nullptr) {
    std::ostringstream out;
    auto writer = MakeReportWriter(kind, format, &out);
    AvailabilityResult read = ReadAvailability(database, request, writer.get());
    if (!read.read) ADD_FAILURE() << read.error;
    if (result != nullptr) *result = read;
    return out.str();
}

}  // namespace availability_test
