/*
 * Describes the columns of the line reports and turns one line's facts into the text of each
 * column. ReportColumns picks and orders the columns from the options. A writer then calls
 * FieldText for each column of each line, reusing one string, and FieldText uses the Format
 * helpers for numeric values.
 */
#include "availability/report_fields.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// An instant's text is always this long: "2003-02-01T07:15:00.250000Z".
constexpr size_t kTimeWidth = 27;

// Each entry gives the header name, the text report's width, and GeoCSV's unit and type. The order
// here does not matter, because ReportColumns sets the order.
constexpr ReportColumn kNetwork{ColumnValue::kNetwork, "Network", 8, "unitless", "string"};
constexpr ReportColumn kStation{ColumnValue::kStation, "Station", 7, "unitless", "string"};
constexpr ReportColumn kLocation{ColumnValue::kLocation, "Location", 8, "unitless", "string"};
constexpr ReportColumn kChannel{ColumnValue::kChannel, "Channel", 7, "unitless", "string"};
constexpr ReportColumn kQuality{ColumnValue::kQuality, "Quality", 7, "unitless", "string"};
constexpr ReportColumn kSampleRate{ColumnValue::kSampleRate, "SampleRate", 10, "hertz", "float"};
constexpr ReportColumn kEarliest{ColumnValue::kEarliest, "Earliest", kTimeWidth, "ISO_8601",
                                 "datetime"};
constexpr ReportColumn kLatest{ColumnValue::kLatest, "Latest", kTimeWidth, "ISO_8601", "datetime"};
constexpr ReportColumn kUpdated{ColumnValue::kUpdated, "Updated", kTimeWidth, "ISO_8601",
                                "datetime"};
constexpr ReportColumn kTimeSpans{ColumnValue::kTimeSpans, "TimeSpans", 9, "unitless", "integer"};
constexpr ReportColumn kRestriction{ColumnValue::kRestriction, "Restriction", 11, "unitless",
                                    "string"};
constexpr ReportColumn kCoverage{ColumnValue::kCoverage, "Coverage", 8, "percent", "float"};
constexpr ReportColumn kGapStart{ColumnValue::kGapStart, "GapStart", kTimeWidth, "ISO_8601",
                                 "datetime"};
constexpr ReportColumn kGapEnd{ColumnValue::kGapEnd, "GapEnd", kTimeWidth, "ISO_8601", "datetime"};
// Seconds are as wide as a gap of a year: "31536000.000000".
constexpr ReportColumn kSeconds{ColumnValue::kSeconds, "Seconds", 15, "second", "float"};
constexpr ReportColumn kMissingSamples{ColumnValue::kMissingSamples, "MissingSamples", 14,
                                       "unitless", "integer"};

// *text made `value`, in room it already has. (Cleared and appended to: GCC 12's release build
// takes an assign of a constant for an overlapping copy, -Wrestrict.)
void SetText(std::string_view value, std::string* text) {
    text->clear();
    text->append(value.data(), value.size());
}

// FormatUtc's return value is taken as the length of the text in buffer, so the view needs no
// terminator.
void SetTime(UtcMicros instant, std::string* text) {
    char buffer[kUtcTextBytes];
    SetText(std::string_view(buffer, FormatUtc(instant, buffer)), text);
}

}  // namespace

std::vector<ReportColumn> ReportColumns(const ReportOptions& options) {
    // Each column added alone: GCC 12's release build takes an insert of a list for an
    // overflow that is none (-Wstringop-overflow).
    std::vector<ReportColumn> columns;
    // Twelve is the most any kind adds: the four codes, quality and rate, plus extent's six
    // columns. Spans add at most nine and gaps ten.
    columns.reserve(12);
    const auto add = [&](std::initializer_list<const ReportColumn*> more) {
        for (const ReportColumn* column : more) columns.push_back(*column);
    };
    add({&kNetwork, &kStation, &kLocation, &kChannel});
    if (!options.mergeQuality) add({&kQuality});
    if (!options.mergeSampleRate) add({&kSampleRate});
    switch (options.kind) {
        case ReportKind::kSpans:
            add({&kEarliest, &kLatest});
            // Extent always carries Updated; the query carries it only when asked.
            if (options.showLatestUpdate) add({&kUpdated});
            break;
        case ReportKind::kExtent:
            add({&kEarliest, &kLatest, &kUpdated, &kTimeSpans, &kRestriction});
            if (options.ownFigures) add({&kCoverage});
            break;
        case ReportKind::kGaps:
            add({&kGapStart, &kGapEnd, &kSeconds, &kMissingSamples});
            break;
    }
    return columns;
}

// The switch picks which of the facts fills the column. The code columns dereference facts.codes,
// so a line must have its codes set before any of those columns is asked for.
void FieldText(ColumnValue column, const LineFacts& facts, const char* emptyLocation,
               std::string* text) {
    switch (column) {
        case ColumnValue::kNetwork:
            SetText(facts.codes->network, text);
            return;
        case ColumnValue::kStation:
            SetText(facts.codes->station, text);
            return;
        case ColumnValue::kLocation:
            // An empty location code is written as the caller's placeholder, so no field is left
            // blank.
            if (facts.codes->location.empty()) {
                SetText(emptyLocation, text);
            } else {
                SetText(facts.codes->location, text);
            }
            return;
        case ColumnValue::kChannel:
            SetText(facts.codes->channel, text);
            return;
        case ColumnValue::kQuality:
            SetText(kArchiveQuality, text);
            return;
        case ColumnValue::kSampleRate:
            SetText(FormatRate(facts.sampleRate), text);
            return;
        // The start and end columns share one field, because LineFacts.time holds the span, the
        // extent or the gap, whichever the line reports.
        case ColumnValue::kEarliest:
        case ColumnValue::kGapStart:
            SetTime(facts.time.begin, text);
            return;
        case ColumnValue::kLatest:
        case ColumnValue::kGapEnd:
            SetTime(facts.time.end, text);
            return;
        case ColumnValue::kUpdated:
            if (facts.updated) {
                SetTime(*facts.updated, text);
            } else {
                SetText("NA", text);
            }
            return;
        case ColumnValue::kTimeSpans:
            SetText(std::to_string(facts.spanCount), text);
            return;
        case ColumnValue::kRestriction:
            SetText(kArchiveRestriction, text);
            return;
        case ColumnValue::kCoverage:
            SetText(FormatCoverage(facts.coverageHundredths), text);
            return;
        case ColumnValue::kSeconds:
            SetText(FormatSeconds(facts.time.Length()), text);
            return;
        case ColumnValue::kMissingSamples:
            SetText(std::to_string(facts.missingSamples), text);
            return;
    }
    // Reached only for a value outside the enum, which leaves the field empty.
    text->clear();
}

// With chars_format::fixed and no precision, to_chars writes the shortest digits that read back to
// the same double. So 100.0 gives "100" and 0.1 gives "0.1", and result.ptr marks the end.
std::string FormatRate(double samplesPerSecond) {
    char text[400];  // room for any double written out in full
    auto result =
        std::to_chars(text, text + sizeof text, samplesPerSecond, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string FormatSeconds(UtcMicros length) {
    // lldiv splits the length into whole seconds and leftover microseconds, and %06lld pads the
    // remainder. For example, 12500000 becomes 12 and 500000, written as "12.500000".
    const auto quotient = std::lldiv(length, kMicrosecondsPerSecond);
    char text[48];
    // Lengths are never negative here: a gap or a span has its end after its begin.
    snprintf(text, sizeof text, "%lld.%06lld", quotient.quot, quotient.rem);
    return text;
}

std::string FormatCoverage(int64_t hundredths) {
    // For example, 9950 splits into 99 and 50, written as "99.50". Likewise, 5 gives "0.05"
    // because %02lld pads the remainder.
    const auto quotient = std::lldiv(hundredths, 100);
    char text[32];
    snprintf(text, sizeof text, "%lld.%02lld", quotient.quot, quotient.rem);
    return text;
}
