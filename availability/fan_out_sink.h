#pragma once
// Hands every series to several sinks: a report and a picture from one pass over the rows.

#include <utility>
#include <vector>

#include "availability/spans.h"

class FanOutSink : public SpanSink {
  public:
    // The sinks must outlive this one.
    explicit FanOutSink(std::vector<SpanSink*> sinks) : sinks_(std::move(sinks)) {}

    void BeginSeries(const SeriesKey& key) override {
        for (SpanSink* sink : sinks_) sink->BeginSeries(key);
    }
    void Span(const DataSpan& span) override {
        for (SpanSink* sink : sinks_) sink->Span(span);
    }
    void Gap(const GapSpan& gap) override {
        for (SpanSink* sink : sinks_) sink->Gap(gap);
    }
    void EndSeries(const SeriesExtent& extent) override {
        for (SpanSink* sink : sinks_) sink->EndSeries(extent);
    }
    void Finish() override {
        for (SpanSink* sink : sinks_) sink->Finish();
    }
    bool Broken() const override {
        for (SpanSink* sink : sinks_)
            if (sink->Broken()) return true;
        return false;
    }

  private:
    std::vector<SpanSink*> sinks_;
};
