#pragma once
// The steps between the spans of the catalogue and a report's lines, each a SpanSink that
// hands what it makes to the next: the channels served, series of one channel's rates made
// one, spans closer than a gap made one, and the lines put in another order.

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "availability/report.h"

// Passes on the series that Admits accepts, with their spans, gaps and ends, and drops the
// rest. Finish is not passed on here: a filter that ends its report passes it itself.
class SeriesFilter : public SpanSink {
  public:
    explicit SeriesFilter(SpanSink* next) : next_(next) {}

    void BeginSeries(const SeriesKey& key) override {
        passing_ = Admits(key);
        if (passing_) next_->BeginSeries(key);
    }
    void Span(const DataSpan& span) override {
        if (passing_) next_->Span(span);
    }
    void Gap(const GapSpan& gap) override {
        if (passing_) next_->Gap(gap);
    }
    void EndSeries(const SeriesExtent& extent) override {
        if (passing_) next_->EndSeries(extent);
    }
    bool Broken() const override { return next_->Broken(); }

  protected:
    virtual bool Admits(const SeriesKey& key) = 0;

    SpanSink* next_;

  private:
    bool passing_ = false;
};

// Passes on the series of channels with codes; for each channel without, calls `onUnserved`
// once.
class ServedSeriesFilter : public SeriesFilter {
  public:
    ServedSeriesFilter(ServedChannels* channels, UnservedChannel onUnserved, SpanSink* next)
        : SeriesFilter(next), channels_(channels), onUnserved_(std::move(onUnserved)) {}

    void Finish() override { next_->Finish(); }

    int64_t SeriesPassed() const { return seriesPassed_; }

  private:
    bool Admits(const SeriesKey& key) override;

    ServedChannels* channels_;
    UnservedChannel onUnserved_;
    int64_t seriesPassed_ = 0;
    std::set<CatalogueChannel> named_;  // the channels onUnserved_ was called for
};

// The series of one channel at several rates (they come one after another) as one series: its
// spans joined where they meet or overlap. The series' rate is its first's; a gap's missing
// samples count at the highest. Holds one channel's spans.
std::unique_ptr<SpanSink> MakeRateMerger(std::optional<UtcMicros> windowStart,
                                         std::optional<UtcMicros> windowEnd, SpanSink* next);

// Spans with a gap of at most `gap` between them as one span.
std::unique_ptr<SpanSink> MakeGapMerger(UtcMicros gap, SpanSink* next);

// Every line of the report (a span, or a series with its gaps) gathered and handed on in
// `order` when Finish comes; lines that compare equal keep the order they came in.
std::unique_ptr<SpanSink> MakeReorderer(ReportKind kind, ReportOrder order, SpanSink* next);
