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
#include "seed/seed_code_map.h"
#include "seed/served_channels.h"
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
    testsupport::CatalogueRow row = testsupport::StoredRow(
        std::string(sta) + "\\07\\row-" + std::to_string(++counter) + "-" + ch, kBase + offset,
        seconds, sps, sta, ch, creator);
    // Loaded after the data's own times, so that a report's Updated cannot pass for a data time.
    row.lddate = "2003-02-01 08:00:00";
    return row;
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
    "#Network Station Location Channel Quality SampleRate Earliest                    Latest\n";
inline const std::string kExtentHeader =
    "#Network Station Location Channel Quality SampleRate Earliest                    Latest      "
    "                Updated                     TimeSpans Restriction Coverage\n";
inline const std::string kGapsHeader =
    "#Network Station Location Channel Quality SampleRate GapStart                    GapEnd      "
    "                Seconds         MissingSamples\n";

// When the rows of Row() were written ("2003-02-01 08:00:00" local time, the tests' zone UTC).
inline const std::string kRowsUpdated = "2003-02-01T08:00:00.000000Z";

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

// The lines of a report as korvane's figures alone give them ("STA CH RATE" and the span, the
// extent "EARLIEST LATEST SPANS COVERAGE" or the gap) in the columns of the FDSN report of
// `kind`: the default network XX, the empty location as "--", quality D, and an extent's
// Updated (`updated`) and restriction OPEN.
inline Table FdsnTable(const std::string& lines, ReportKind kind,
                       const std::string& updated = kRowsUpdated) {
    Table table;
    for (std::vector<std::string> words : TextTable(lines)) {
        std::vector<std::string> row = {"XX", words[0], "--", words[1], "D", words[2]};
        if (kind == ReportKind::kExtent) {
            row.insert(row.end(), {words[3], words[4], updated, words[5], "OPEN", words[6]});
        } else {
            row.insert(row.end(), words.begin() + 3, words.end());
        }
        table.push_back(row);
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
        // The text writes an empty location as "--".
        if (table.back().size() > 2 && table.back()[2].empty()) table.back()[2] = "--";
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
        const std::string location = source.at("location");
        const std::vector<std::string> key = {
            source.at("network"), source.at("station"), location.empty() ? "--" : location,
            source.at("channel"), source.at("quality"), Number("%g", source.at("samplerate"))};
        auto add = [&](std::vector<std::string> values) {
            table.push_back(key);
            table.back().insert(table.back().end(), values.begin(), values.end());
        };
        if (kind == ReportKind::kSpans) {
            for (const auto& span : source.at("timespans")) add({span.at(0), span.at(1)});
        } else if (kind == ReportKind::kExtent) {
            add({source.at("earliest"), source.at("latest"), source.at("updated"),
                 std::to_string(source.at("timespanCount").get<int64_t>()),
                 source.at("restriction"), Number("%.2f", source.at("coverage"))});
        } else {
            for (const auto& gap : source.at("gaps"))
                add({gap.at("start"), gap.at("end"), Number("%.6f", gap.at("seconds")),
                     std::to_string(gap.at("missingSamples").get<int64_t>())});
        }
    }
    return table;
}

// The options of a report of `kind` in `format`, made at kBase.
inline ReportOptions Options(ReportKind kind, ReportFormat format) {
    ReportOptions options;
    options.kind = kind;
    options.format = format;
    options.created = kBaseMicros;
    return options;
}

// The report of `request` with `options`, read through `database`; every channel named by the
// default codes of an empty configuration.
inline std::string Report(CDatabase* database, const AvailabilityRequest& request,
                          const ReportOptions& options, AvailabilityResult* result = nullptr,
                          int64_t* seriesReported = nullptr) {
    std::ostringstream out;
    const SeedCodeMap codes("", {});
    ServedChannels channels(&codes);
    ReportOptions windowed = options;
    windowed.windowStart = request.start;
    windowed.windowEnd = request.end;
    auto writer = MakeReportWriter(windowed, &channels, &out, nullptr);
    AvailabilityResult read = ReadAvailability(database, request, writer.get());
    if (!read.read) ADD_FAILURE() << read.error;
    if (result != nullptr) *result = read;
    if (seriesReported != nullptr) *seriesReported = writer->SeriesReported();
    return out.str();
}

// The same for a report of `kind` in `format`.
inline std::string Report(CDatabase* database, const AvailabilityRequest& request, ReportKind kind,
                          ReportFormat format, AvailabilityResult* result = nullptr,
                          int64_t* seriesReported = nullptr) {
    return Report(database, request, Options(kind, format), result, seriesReported);
}

}  // namespace availability_test
