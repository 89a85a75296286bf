// The JSON report, in the field names of the FDSN availability service: a "datasources" array
// with an object per series. The document is written in pieces as the series come, so that
// it costs no memory for its spans; every value is written by nlohmann-json.

#include "availability/json_report.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace {

using nlohmann::json;

// A value's JSON text. Bytes that are not UTF-8 (a name stored in another code page) become
// U+FFFD instead of failing the report.
std::string Value(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Time(UtcMicros instant) {
    return Value(FormatUtc(instant));
}

class JsonReport : public SpanSink {
  public:
    JsonReport(ReportKind kind, std::ostream* out) : kind_(kind), out_(out) {}

    void BeginSeries(const SeriesKey& key) override {
        *out_ << (anySeries_ ? ",\n" : "{\n  \"datasources\": [\n");
        anySeries_ = true;
        itemCount_ = 0;
        *out_ << "    {\"station\": " << Value(key.station)
              << ", \"channel\": " << Value(key.channel)
              << ", \"samplerate\": " << Value(key.sampleRate);
        if (kind_ == ReportKind::kSpans) *out_ << ", \"timespans\": [";
        if (kind_ == ReportKind::kGaps) *out_ << ", \"gaps\": [";
    }

    void Span(const TimeSpan& span) override {
        if (kind_ != ReportKind::kSpans) return;
        Item() << "[" << Time(span.begin) << ", " << Time(span.end) << "]";
    }

    void Gap(const GapSpan& gap) override {
        if (kind_ != ReportKind::kGaps) return;
        const double seconds =
            static_cast<double>(gap.time.Length()) / static_cast<double>(kMicrosecondsPerSecond);
        Item() << "{\"start\": " << Time(gap.time.begin) << ", \"end\": " << Time(gap.time.end)
               << ", \"seconds\": " << Value(seconds)
               << ", \"missingSamples\": " << Value(gap.missingSamples) << "}";
    }

    void EndSeries(const SeriesExtent& extent) override {
        if (kind_ == ReportKind::kExtent) {
            *out_ << ", \"earliest\": " << Time(extent.extent.begin)
                  << ", \"latest\": " << Time(extent.extent.end)
                  << ", \"timespanCount\": " << Value(extent.spanCount) << ", \"coverage\": "
                  << Value(static_cast<double>(extent.coverageHundredths) / 100) << "}";
            return;
        }
        *out_ << (itemCount_ > 0 ? "\n    ]}" : "]}");
    }

    void Finish() override {
        if (anySeries_) *out_ << "\n  ]\n}\n";
    }

    bool Broken() const override { return out_->fail(); }

  private:
    // Starts the next element of the series' array on a line of its own.
    std::ostream& Item() {
        *out_ << (itemCount_++ > 0 ? ",\n      " : "\n      ");
        return *out_;
    }

    ReportKind kind_;
    std::ostream* out_;
    bool anySeries_ = false;
    int64_t itemCount_ = 0;
};

}  // namespace

std::unique_ptr<SpanSink> MakeJsonReportWriter(ReportKind kind, std::ostream* out) {
    return std::make_unique<JsonReport>(kind, out);
}
