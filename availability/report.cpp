/*
 * Builds a report writer as a chain of stages: a filter of served series at the front, then the
 * rate merger, gap merger and reorderer the options ask for, and the JSON or line writer last. The
 * chain owns every stage, and each reader call goes to the filter.
 */
#include "availability/report.h"

#include <vector>

#include "availability/json_report.h"
#include "availability/line_report.h"
#include "availability/report_stages.h"

namespace {

// The stages a report's options ask for, from the filter of served channels to the writer of
// the format.
class ReportPipeline : public ReportWriter {
  public:
    // Stages are built from the writer back, so each one's next sink exists when it is made. The
    // calls then run the other way: filter, rate merger, gap merger, reorderer, writer.
    ReportPipeline(const ReportOptions& options, ServedChannels* channels, std::ostream* out,
                   UnservedChannel onUnserved) {
        stages_.push_back(options.format == ReportFormat::kJson
                              ? MakeJsonReportWriter(options, channels, out)
                              : MakeLineReportWriter(options, channels, out));
        // The default order is the order the series arrive in, so it needs no stage.
        if (options.order != ReportOrder::kNslcTimeQualitySampleRate)
            stages_.push_back(MakeReorderer(options.kind, options.order, stages_.back().get()));
        if (options.mergeGaps)
            stages_.push_back(MakeGapMerger(*options.mergeGaps, stages_.back().get()));
        if (options.mergeSampleRate)
            stages_.push_back(
                MakeRateMerger(options.windowStart, options.windowEnd, stages_.back().get()));
        // The filter is declared after stages_, so it is destroyed first, before the stages it
        // points into.
        filter_ = std::make_unique<ServedSeriesFilter>(channels, std::move(onUnserved),
                                                       stages_.back().get());
    }

    void BeginSeries(const SeriesKey& key) override { filter_->BeginSeries(key); }
    void Span(const DataSpan& span) override { filter_->Span(span); }
    void Gap(const GapSpan& gap) override { filter_->Gap(gap); }
    void EndSeries(const SeriesExtent& extent) override { filter_->EndSeries(extent); }
    void Finish() override { filter_->Finish(); }
    bool Broken() const override { return filter_->Broken(); }
    int64_t SeriesReported() const override { return filter_->SeriesPassed(); }

  private:
    std::vector<std::unique_ptr<SpanSink>>
        stages_;  // the writer first, each feeding the one before
    std::unique_ptr<ServedSeriesFilter> filter_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeReportWriter(const ReportOptions& options,
                                               ServedChannels* channels, std::ostream* out,
                                               UnservedChannel onUnserved) {
    return std::make_unique<ReportPipeline>(options, channels, out, std::move(onUnserved));
}

// Matches are exact and case-sensitive; "text" itself reaches the final return.
ReportFormat ReportFormatNamed(const std::string& name) {
    if (name == "geocsv") return ReportFormat::kGeoCsv;
    if (name == "json") return ReportFormat::kJson;
    if (name == "request") return ReportFormat::kRequest;
    if (name == "csv") return ReportFormat::kCsv;
    return ReportFormat::kText;
}
