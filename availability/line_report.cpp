// The line reports: a header (none for the request format), then a line per span, series or
// gap, its fields in the order of ReportColumns.

#include "availability/line_report.h"

#include <string>
#include <vector>

#include "availability/report_emitter.h"
#include "availability/report_fields.h"

namespace {

// A CSV field, in double quotes when it holds a comma, a quote or a line end (RFC 4180).
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The columns of a request line: the codes, then the time.
std::vector<ReportColumn> RequestColumns(const ReportOptions& options) {
    std::vector<ReportColumn> columns;
    for (const ReportColumn& column : ReportColumns(options)) {
        const ColumnValue v = column.value;
        if (v == ColumnValue::kNetwork || v == ColumnValue::kStation ||
            v == ColumnValue::kLocation || v == ColumnValue::kChannel ||
            v == ColumnValue::kEarliest || v == ColumnValue::kLatest ||
            v == ColumnValue::kGapStart || v == ColumnValue::kGapEnd)
            columns.push_back(column);
    }
    return columns;
}

class LineReport : public ReportEmitter {
  public:
    LineReport(const ReportOptions& options, ServedChannels* channels, std::ostream* out)
        : ReportEmitter(options, channels, out),
          columns_(options.format == ReportFormat::kRequest ? RequestColumns(options)
                                                            : ReportColumns(options)) {}

    void BeginSeries(const SeriesKey& key) override {
        facts_ = LineFacts{};
        facts_.codes = &CodesOf(key);
        facts_.sampleRate = key.sampleRate;
        // A report of gaps has its header as soon as a series comes, gaps or none.
        if (options_.kind == ReportKind::kGaps && !headerWritten_ && !Broken()) WriteHeader();
    }
    void Span(const DataSpan& span) override {
        if (options_.kind != ReportKind::kSpans) return;
        facts_.time = span;
        facts_.updated = span.updated;
        WriteLine();
    }
    void Gap(const GapSpan& gap) override {
        if (options_.kind != ReportKind::kGaps) return;
        facts_.time = gap.time;
        facts_.missingSamples = gap.missingSamples;
        WriteLine();
    }
    void EndSeries(const SeriesExtent& extent) override {
        if (options_.kind != ReportKind::kExtent) return;
        facts_.time = extent.extent;
        facts_.updated = extent.updated;
        facts_.spanCount = extent.spanCount;
        facts_.coverageHundredths = extent.coverageHundredths;
        WriteLine();
    }

  private:
    // Fields separated by blanks write an empty location as FDSN does, "--".
    const char* EmptyLocation() const {
        const bool blankSeparated =
            options_.format == ReportFormat::kText || options_.format == ReportFormat::kRequest;
        return blankSeparated ? "--" : "";
    }

    void WriteHeader() {
        headerWritten_ = true;
        std::vector<std::string> names;
        for (const ReportColumn& column : columns_) names.push_back(column.name);
        switch (options_.format) {
            case ReportFormat::kRequest:
                return;
            case ReportFormat::kText:
                // The header is marked as a comment line, as FDSN's text format does.
                names.front() = "#" + names.front();
                break;
            case ReportFormat::kGeoCsv: {
                std::string units, types;
                for (const ReportColumn& column : columns_) {
                    units += std::string(units.empty() ? "" : "|") + column.unit;
                    types += std::string(types.empty() ? "" : "|") + column.type;
                }
                *out_ << "# dataset: GeoCSV 2.0\n# delimiter: |\n# field_unit: " << units
                      << "\n# field_type: " << types << "\n";
                break;
            }
            case ReportFormat::kJson:
            case ReportFormat::kCsv:
                break;
        }
        Write(names);
    }

    void WriteLine() {
        if (!TakeLine()) return;
        if (!headerWritten_) WriteHeader();
        fields_.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            FieldText(columns_[i].value, facts_, EmptyLocation(), &fields_[i]);
        Write(fields_);
    }

    void Write(const std::vector<std::string>& fields) {
        std::string& line = line_;
        line.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            switch (options_.format) {
                case ReportFormat::kCsv:
                    if (i > 0) line += ',';
                    line += CsvField(fields[i]);
                    continue;
                case ReportFormat::kGeoCsv:
                    if (i > 0) line += '|';
                    line += fields[i];
                    continue;
                case ReportFormat::kRequest:
                    if (i > 0) line += ' ';
                    line += fields[i];
                    continue;
                case ReportFormat::kText:
                case ReportFormat::kJson:
                    break;
            }
            if (i > 0) line += ' ';
            line += fields[i];
            // Aligned by padding to the column's width; the last column is not padded, and a
            // value wider than its column pushes the rest of its line to the right.
            if (i + 1 < fields.size() && fields[i].size() < columns_[i].width)
                line.append(columns_[i].width - fields[i].size(), ' ');
        }
        line += '\n';
        out_->write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    const std::vector<ReportColumn> columns_;
    LineFacts facts_;
    bool headerWritten_ = false;
    // Reused from line to line, so that a line costs no allocation.
    std::vector<std::string> fields_;
    std::string line_;
};

}  // namespace

std::unique_ptr<SpanSink> MakeLineReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out) {
    return std::make_unique<LineReport>(options, channels, out);
}
