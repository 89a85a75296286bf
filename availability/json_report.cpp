// The JSON report, the FDSN availability document: "created", "version" 1.0 and "datasources",
// an object per series with its codes, quality and rate, and its "timespans" (the query) or
// "earliest", "latest", "updated", "timespanCount" and "restriction" (the extent); korvane's
// own "coverage" and "gaps" beside them. The document is written in pieces as the series come,
// so that it costs no memory for its spans; every value is written by nlohmann-json.

#include "availability/json_report.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "availability/report_emitter.h"
#include "availability/report_fields.h"

namespace {

using nlohmann::json;

// A value's JSON text. Bytes that are not UTF-8 become U+FFFD instead of failing the report.
std::string Value(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Time(UtcMicros instant) {
    return Value(FormatUtc(instant));
}

class JsonReport : public ReportEmitter {
  public:
    JsonReport(const ReportOptions& options, ServedChannels* channels, std::ostream* out)
        : ReportEmitter(options, channels, out) {}

    void BeginSeries(const SeriesKey& key) override {
        key_ = key;
        opened_ = false;
        itemCount_ = 0;
    }

    void Span(const DataSpan& span) override {
        if (options_.kind != ReportKind::kSpans || !TakeLine()) return;
        Open();
        Item() << "[" << Time(span.begin) << ", " << Time(span.end) << "]";
    }

    void Gap(const GapSpan& gap) override {
        if (options_.kind != ReportKind::kGaps || !TakeLine()) return;
        Open();
        const double seconds =
            static_cast<double>(gap.time.Length()) / static_cast<double>(kMicrosecondsPerSecond);
        Item() << "{\"start\": " << Time(gap.time.begin) << ", \"end\": " << Time(gap.time.end)
               << ", \"seconds\": " << Value(seconds)
               << ", \"missingSamples\": " << Value(gap.missingSamples) << "}";
    }

    void EndSeries(const SeriesExtent& extent) override {
        switch (options_.kind) {
            case ReportKind::kSpans:
                if (!opened_) return;
                *out_ << (itemCount_ > 0 ? "\n    ]" : "]");
                if (options_.showLatestUpdate) Updated(extent);
                break;
            case ReportKind::kExtent:
                if (!TakeLine()) return;
                Open();
                Extent(extent);
                Updated(extent);
                *out_ << ", \"timespanCount\": " << Value(extent.spanCount)
                      << ", \"restriction\": " << Value(kArchiveRestriction);
                if (options_.ownFigures) Coverage(extent);
                break;
            case ReportKind::kGaps:
                // A series without gaps is listed too, with an empty list, when the limit
                // leaves room for its lines.
                if (!opened_ && Broken()) return;
                Open();
                *out_ << (itemCount_ > 0 ? "\n    ]" : "]");
                Extent(extent);
                Updated(extent);
                *out_ << ", \"timespanCount\": " << Value(extent.spanCount);
                Coverage(extent);
                break;
        }
        *out_ << "}";
    }

    void Finish() override {
        if (anySeries_) *out_ << "\n  ]\n}\n";
    }

  private:
    // Writes the series' object up to its list, at its first line.
    void Open() {
        if (opened_) return;
        opened_ = true;
        if (!anySeries_) {
            *out_ << "{\n  \"created\": " << Time(options_.created)
                  << ",\n  \"version\": 1.0,\n  \"datasources\": [\n";
        } else {
            *out_ << ",\n";
        }
        anySeries_ = true;
        const SeedCodes& codes = CodesOf(key_);
        *out_ << "    {\"network\": " << Value(codes.network)
              << ", \"station\": " << Value(codes.station)
              << ", \"location\": " << Value(codes.location)
              << ", \"channel\": " << Value(codes.channel);
        if (!options_.mergeQuality) *out_ << ", \"quality\": " << Value(kArchiveQuality);
        if (!options_.mergeSampleRate) *out_ << ", \"samplerate\": " << Value(key_.sampleRate);
        if (options_.kind == ReportKind::kSpans) *out_ << ", \"timespans\": [";
        if (options_.kind == ReportKind::kGaps) *out_ << ", \"gaps\": [";
    }

    void Extent(const SeriesExtent& extent) {
        *out_ << ", \"earliest\": " << Time(extent.extent.begin)
              << ", \"latest\": " << Time(extent.extent.end);
    }
    void Updated(const SeriesExtent& extent) {
        if (extent.updated) *out_ << ", \"updated\": " << Time(*extent.updated);
    }
    void Coverage(const SeriesExtent& extent) {
        *out_ << ", \"coverage\": " << Value(static_cast<double>(extent.coverageHundredths) / 100);
    }

    // Starts the next element of the series' list on a line of its own.
    std::ostream& Item() {
        *out_ << (itemCount_++ > 0 ? ",\n      " : "\n      ");
        return *out_;
    }

    SeriesKey key_;
    bool opened_ = false;
    bool anySeries_ = false;
    int64_t itemCount_ = 0;
};

}  // namespace

std::unique_ptr<SpanSink> MakeJsonReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out) {
    return std::make_unique<JsonReport>(options, channels, out);
}
