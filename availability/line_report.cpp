// The text and CSV reports: a header, then a line per span, series or gap.

#include "availability/line_report.h"

#include <ostream>
#include <string>
#include <vector>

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

class LineReport : public SpanSink {
  public:
    LineReport(ReportKind kind, bool csv, std::ostream* out) : kind_(kind), csv_(csv), out_(out) {}

    void BeginSeries(const SeriesKey& key) override {
        // The header comes with the first series: a report of data without gaps still has it.
        if (!headerWritten_) WriteHeader();
        key_ = key;
    }
    void Span(const TimeSpan& span) override {
        if (kind_ != ReportKind::kSpans) return;
        SpanFields(key_, span, &fields_);
        Write(fields_);
    }
    void Gap(const GapSpan& gap) override {
        if (kind_ != ReportKind::kGaps) return;
        GapFields(key_, gap, &fields_);
        Write(fields_);
    }
    void EndSeries(const SeriesExtent& extent) override {
        if (kind_ != ReportKind::kExtent) return;
        ExtentFields(key_, extent, &fields_);
        Write(fields_);
    }

    bool Broken() const override { return out_->fail(); }

  private:
    void WriteHeader() {
        std::vector<std::string> names;
        for (const ReportColumn& column : ReportColumns(kind_)) names.push_back(column.name);
        // The text header is marked as a comment line, as the FDSN text format does.
        if (!csv_) names.front() = "#" + names.front();
        Write(names);
        headerWritten_ = true;
    }

    void Write(const std::vector<std::string>& fields) {
        const auto columns = ReportColumns(kind_);
        std::string& line = line_;
        line.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (csv_) {
                if (i > 0) line += ',';
                line += CsvField(fields[i]);
                continue;
            }
            if (i > 0) line += ' ';
            line += fields[i];
            // Aligned by padding to the column's width; the last column is not padded, and a
            // value wider than its column pushes the rest of its line to the right.
            if (i + 1 < fields.size() && fields[i].size() < columns[i].width)
                line.append(columns[i].width - fields[i].size(), ' ');
        }
        line += '\n';
        out_->write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    ReportKind kind_;
    bool csv_;
    std::ostream* out_;
    SeriesKey key_;
    bool headerWritten_ = false;
    // Reused from line to line.
    std::vector<std::string> fields_;
    std::string line_;
};

}  // namespace

std::unique_ptr<SpanSink> MakeLineReportWriter(ReportKind kind, bool csv, std::ostream* out) {
    return std::make_unique<LineReport>(kind, csv, out);
}
