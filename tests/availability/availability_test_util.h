#pragma once
// Helpers of the availability tests: catalogue rows by offset from a base time, the reports
// of a request, and the reports of each format read back into one table of fields.

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "availability/availability.h"
#include "availability/report.h"
#include "catalogue/creator_name.h"
#include "tests/support/odbc_fixture.h"
#include "tests/support/writer_rows.h"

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
    return testsupport::StoredRow(std::string(sta) + "\\07\\row-" + std::to_string(++counter) + "-" + ch,
                                  kBase + offset, seconds, sps, sta, ch, creator);
}

// An image read back with cairo, destroyed with its owner.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The fields of a report's lines, in the text report's columns.
using Table = std::vector<std::vector<std::string>>;

// The header lines of the text reports.
inline const std::string kSpansHeader =
    "#Station Channel SampleRate Earliest                    Latest\n";
inline const std::string kExtentHeader =
    "#Station Channel SampleRate Earliest                    Latest                      Spans "
    "Coverage\n";
inline const std::string kGapsHeader =
    "#Station Channel SampleRate GapStart                    GapEnd                      Seconds "
    "        MissingSamples\n";

// The lines of a text report without its header, each split at its blanks.
inline Table TextTable(const std::string& text) {
    Table table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("#")) continue;
        std::istringstream words(line);
        table.emplace_back();
        for (std::string word; words >> word;) table.back().push_back(word);
    }
    return table;
}

// The rows of a CSV report without its header row (the names here need no quoting).
inline Table CsvTable(const std::string& csv) {
    Table table;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        table.emplace_back();
        for (std::string field; std::getline(fields, field, ',');) table.back().push_back(field);
    }
    return table;
}

inline std::string Number(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

// A JSON report flattened into the text report's columns.
inline Table JsonTable(const std::string& json, ReportKind kind) {
    Table table;
    if (json.empty()) return table;
    const auto document = nlohmann::ordered_json::parse(json);
    for (const auto& source : document.at("datasources")) {
        const std::vector<std::string> key = {source.at("station"), source.at("channel"),
                                              Number("%g", source.at("samplerate"))};
        auto add = [&](std::vector<std::string> values) {
            table.push_back(key);
            table.back().insert(table.back().end(), values.begin(), values.end());
        };
        if (kind == ReportKind::kSpans) {
            for (const auto& span : source.at("timespans")) add({span.at(0), span.at(1)});
        } else if (kind == ReportKind::kExtent) {
            add({source.at("earliest"), source.at("latest"),
                 std::to_string(source.at("timespanCount").get<int64_t>()),
                 Number("%.2f", source.at("coverage"))});
        } else {
            for (const auto& gap : source.at("gaps"))
                add({gap.at("start"), gap.at("end"), Number("%.6f", gap.at("seconds")),
                     std::to_string(gap.at("missingSamples").get<int64_t>())});
        }
    }
    return table;
}

// The report of `request` of `kind` in `format`, read through `database`.
inline std::string Report(CDatabase* database, const AvailabilityRequest& request, ReportKind kind,
                          ReportFormat format, AvailabilityResult* result = nullptr) {
    std::ostringstream out;
    auto writer = MakeReportWriter(kind, format, &out);
    AvailabilityResult read = ReadAvailability(database, request, writer.get());
    if (!read.read) ADD_FAILURE() << read.error;
    if (result != nullptr) *result = read;
    return out.str();
}

}  // namespace availability_test
