/*
 * Holds the stages that sit between a reader and the report writer, each a SpanSink passing calls
 * to its next. Per series a stage gets BeginSeries, interleaved Span and Gap calls, then
 * EndSeries, with one Finish after all series. The filter drops series without SEED codes,
 * RateMerger joins a channel's sample rates, GapMerger joins spans across short gaps, and
 * Reorderer buffers lines to sort them. Stages that buffer pass their work on in Finish before
 * passing Finish itself.
 */
#include "availability/report_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Every series with codes is counted. A channel without codes is reported to onUnserved only the
// first time it is seen, so its other series stay silent, and onUnserved may be empty.
bool ServedSeriesFilter::Admits(const SeriesKey& key) {
    const ChannelCodes& codes = channels_->Admit(key.station, key.channel);
    if (codes.codes.has_value()) {
        ++seriesPassed_;
        return true;
    }
    CatalogueChannel name{key.station, key.channel};
    if (named_.insert(name).second && onUnserved_) onUnserved_(ServedChannel{name, codes});
    return false;
}

namespace {

// The later of two update times, where either may be unknown.
std::optional<UtcMicros> Newest(std::optional<UtcMicros> a, std::optional<UtcMicros> b) {
    // An unknown time loses to a known one; for example, (nullopt, 5) gives 5.
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

// Collects the spans of consecutive series with the same station and channel, then at the next
// channel or at Finish sorts and joins them into one series. A channel whose series do not arrive
// one after another is emitted as more than one series.
class RateMerger : public SpanSink {
  public:
    RateMerger(std::optional<UtcMicros> windowStart, std::optional<UtcMicros> windowEnd,
               SpanSink* next)
        : windowStart_(windowStart), windowEnd_(windowEnd), next_(next) {}

    void BeginSeries(const SeriesKey& key) override {
        if (inGroup_ && (key.station != key_.station || key.channel != key_.channel)) Flush();
        if (!inGroup_) {
            // The group is reported under its first series' key, sample rate included.
            key_ = key;
            highestRate_ = key.sampleRate;
            inGroup_ = true;
        }
        highestRate_ = std::max(highestRate_, key.sampleRate);
    }
    void Span(const DataSpan& span) override { spans_.push_back(span); }
    // Incoming gaps and extents are dropped; Flush derives them from the joined spans.
    void Gap(const GapSpan&) override {}
    void EndSeries(const SeriesExtent&) override {}
    void Finish() override {
        Flush();
        next_->Finish();
    }
    bool Broken() const override { return next_->Broken(); }

  private:
    void Flush() {
        if (!inGroup_) return;
        inGroup_ = false;
        std::stable_sort(spans_.begin(), spans_.end(),
                         [](const DataSpan& a, const DataSpan& b) { return a.begin < b.begin; });
        std::vector<DataSpan> merged;
        for (const DataSpan& span : spans_) {
            // Touching or overlapping spans are joined. For example, [0,10] with [10,15] gives
            // [0,15], and max keeps [0,10] when [5,8] follows it.
            if (!merged.empty() && span.begin <= merged.back().end) {
                merged.back().end = std::max(merged.back().end, span.end);
                merged.back().updated = Newest(merged.back().updated, span.updated);
                continue;
            }
            merged.push_back(span);
        }
        spans_.clear();
        // A group with no spans emits no series at all.
        if (merged.empty()) return;

        SeriesExtent extent;
        extent.extent = TimeSpan{merged.front().begin, merged.back().end};
        next_->BeginSeries(key_);
        for (size_t i = 0; i < merged.size(); ++i) {
            if (i > 0) {
                GapSpan gap;
                gap.time = TimeSpan{merged[i - 1].end, merged[i].begin};
                // Missing samples are the gap's seconds times the group's highest rate, rounded;
                // for example, 2.5 s at 40 Hz gives 100.
                gap.missingSamples =
                    std::llround(static_cast<double>(gap.time.Length()) /
                                 static_cast<double>(kMicrosecondsPerSecond) * highestRate_);
                next_->Gap(gap);
            }
            next_->Span(merged[i]);
            extent.covered += merged[i].Length();
            extent.updated = Newest(extent.updated, merged[i].updated);
        }
        extent.spanCount = static_cast<int64_t>(merged.size());
        // Coverage is measured against the window when one is given, else against the joined
        // extent.
        extent.coverageHundredths =
            CoverageHundredths(extent.covered, windowStart_.value_or(extent.extent.begin),
                               windowEnd_.value_or(extent.extent.end));
        next_->EndSeries(extent);
    }

    std::optional<UtcMicros> windowStart_, windowEnd_;
    SpanSink* next_;
    bool inGroup_ = false;
    SeriesKey key_;
    double highestRate_ = 0;
    std::vector<DataSpan> spans_;
};

// Holds one pending span. A gap no longer than gap_ is swallowed and makes the next span extend
// the pending one, while a longer gap passes the pending span and then the gap on. For example,
// with gap_ at one second, [0,10], a 0.5 s gap and [10.5,20] give one span [0,20].
class GapMerger : public SpanSink {
  public:
    GapMerger(UtcMicros gap, SpanSink* next) : gap_(gap), next_(next) {}

    void BeginSeries(const SeriesKey& key) override {
        next_->BeginSeries(key);
        pending_.reset();
        joinNext_ = false;
        spanCount_ = 0;
    }
    void Span(const DataSpan& span) override {
        if (pending_ && joinNext_) {
            pending_->end = span.end;
            pending_->updated = Newest(pending_->updated, span.updated);
        } else {
            pending_ = span;
        }
        joinNext_ = false;
    }
    void Gap(const GapSpan& gap) override {
        if (gap.time.Length() <= gap_) {
            joinNext_ = true;
            return;
        }
        PassPending();
        next_->Gap(gap);
    }
    void EndSeries(const SeriesExtent& extent) override {
        PassPending();
        SeriesExtent merged = extent;
        // Only the span count is replaced; the other fields of the extent pass on unchanged.
        merged.spanCount = spanCount_;
        next_->EndSeries(merged);
    }
    void Finish() override { next_->Finish(); }
    bool Broken() const override { return next_->Broken(); }

  private:
    void PassPending() {
        if (!pending_) return;
        next_->Span(*pending_);
        pending_.reset();
        ++spanCount_;
    }

    UtcMicros gap_;
    SpanSink* next_;
    std::optional<DataSpan> pending_;
    bool joinNext_ = false;
    int64_t spanCount_ = 0;
};

// Buffers every line, then in Finish sorts the lines and replays each as its own BeginSeries to
// EndSeries. For spans, each span becomes a line with an extent made from that span. For extent
// and gaps, each series becomes a line carrying its gaps.
class Reorderer : public SpanSink {
  public:
    Reorderer(ReportKind kind, ReportOrder order, SpanSink* next)
        : kind_(kind), order_(order), next_(next) {}

    void BeginSeries(const SeriesKey& key) override {
        key_ = key;
        gaps_.clear();
    }
    void Span(const DataSpan& span) override {
        if (kind_ != ReportKind::kSpans) return;
        SeriesExtent extent;
        extent.extent = span;
        extent.spanCount = 1;
        extent.covered = span.Length();
        extent.updated = span.updated;
        lines_.push_back(Line{key_, {}, span, extent});
    }
    void Gap(const GapSpan& gap) override {
        if (kind_ == ReportKind::kGaps) gaps_.push_back(gap);
    }
    void EndSeries(const SeriesExtent& extent) override {
        if (kind_ == ReportKind::kSpans) return;
        // gaps_ is cleared after the move so the next series starts from a known empty vector.
        lines_.push_back(Line{key_, std::move(gaps_), std::nullopt, extent});
        gaps_.clear();
    }
    void Finish() override {
        // The sort is stable, so lines that tie keep their arrival order. Before returns false for
        // the default order.
        std::stable_sort(lines_.begin(), lines_.end(), [this](const Line& a, const Line& b) {
            return Before(a.extent, b.extent);
        });
        for (const Line& line : lines_) {
            // Replay stops once the next stage is broken, at the limit or on failed output, but
            // Finish still goes on.
            if (next_->Broken()) break;
            next_->BeginSeries(line.key);
            for (const GapSpan& gap : line.gaps) next_->Gap(gap);
            if (line.span) next_->Span(*line.span);
            next_->EndSeries(line.extent);
        }
        lines_.clear();
        next_->Finish();
    }
    bool Broken() const override { return next_->Broken(); }

  private:
    struct Line {
        SeriesKey key;
        std::vector<GapSpan> gaps;
        std::optional<DataSpan> span;  // a span of the query
        SeriesExtent extent;           // the span's, or the series'
    };

    // Whether a line of `a` comes before one of `b`; an unknown update time counts as the
    // oldest.
    bool Before(const SeriesExtent& a, const SeriesExtent& b) const {
        // With kNoUpdate at INT64_MIN, lines of unknown update sort first ascending and last
        // descending.
        const UtcMicros updatedA = a.updated.value_or(kNoUpdate),
                        updatedB = b.updated.value_or(kNoUpdate);
        switch (order_) {
            case ReportOrder::kLatestUpdate:
                return updatedA < updatedB;
            case ReportOrder::kLatestUpdateDescending:
                return updatedA > updatedB;
            case ReportOrder::kTimeSpanCount:
                return a.spanCount < b.spanCount;
            case ReportOrder::kTimeSpanCountDescending:
                return a.spanCount > b.spanCount;
            case ReportOrder::kNslcTimeQualitySampleRate:
                break;
        }
        return false;
    }

    static constexpr UtcMicros kNoUpdate = INT64_MIN;

    ReportKind kind_;
    ReportOrder order_;
    SpanSink* next_;
    SeriesKey key_;
    std::vector<GapSpan> gaps_;
    std::vector<Line> lines_;
};

}  // namespace

std::unique_ptr<SpanSink> MakeRateMerger(std::optional<UtcMicros> windowStart,
                                         std::optional<UtcMicros> windowEnd, SpanSink* next) {
    return std::make_unique<RateMerger>(windowStart, windowEnd, next);
}

std::unique_ptr<SpanSink> MakeGapMerger(UtcMicros gap, SpanSink* next) {
    return std::make_unique<GapMerger>(gap, next);
}

std::unique_ptr<SpanSink> MakeReorderer(ReportKind kind, ReportOrder order, SpanSink* next) {
    return std::make_unique<Reorderer>(kind, order, next);
}
