#include "availability/span_builder.h"

#include <algorithm>
#include <cmath>

#include "catalogue/span_rows.h"

namespace {

// The rates a row may have: one sample in some 11 days to a million a second. Bounded, so that
// half a period and a gap's samples fit in 64 bits.
constexpr double kLowestRate = 1e-6;
constexpr double kHighestRate = 1e6;
// The longest tolerance taken: about 31 700 years, so that a span's end plus it fits too.
constexpr UtcMicros kLongestTolerance = 1'000'000'000'000'000;

UtcMicros Micros(double seconds) {
    return std::llround(seconds * static_cast<double>(kMicrosecondsPerSecond));
}

}  // namespace

SpanBuilder::SpanBuilder(const SpanRules& rules, SpanSink* sink) : rules_(rules), sink_(sink) {}

UtcMicros SpanBuilder::ToleranceFor(double sampleRate) const {
    if (rules_.tolerance) return std::clamp<UtcMicros>(*rules_.tolerance, 0, kLongestTolerance);
    return Micros(0.5 / sampleRate);
}

void SpanBuilder::Add(std::string_view station, std::string_view channel, double sampleRate,
                      const std::optional<TimeSpan>& time, int64_t written) {
    if (!(sampleRate >= kLowestRate && sampleRate <= kHighestRate) || !time ||
        time->end <= time->begin) {
        ++rowsSkipped_;
        return;
    }
    const UtcMicros first = time->begin, end = time->end;
    if (!inSeries_ || key_.station != station || key_.channel != channel ||
        key_.sampleRate != sampleRate) {
        CloseSeries();
        inSeries_ = true;
        key_ = SeriesKey{std::string(station), std::string(channel), sampleRate};
        tolerance_ = ToleranceFor(sampleRate);
    }
    if (open_ && first <= open_->end + tolerance_) {
        // Rows come in order of their begin; min keeps a row out of order from shrinking it.
        open_->begin = std::min(open_->begin, first);
        open_->end = std::max(open_->end, end);
        openWritten_ = std::max(openWritten_, written);
        return;
    }
    CloseSpan();
    open_ = TimeSpan{first, end};
    openWritten_ = written;
}

void SpanBuilder::CloseSpan() {
    if (!open_) return;
    TimeSpan cut = *open_;
    open_.reset();
    if (rules_.windowStart) cut.begin = std::max(cut.begin, *rules_.windowStart);
    if (rules_.windowEnd) cut.end = std::min(cut.end, *rules_.windowEnd);
    if (cut.end <= cut.begin) return;

    if (!lastReported_) {
        sink_->BeginSeries(key_);
        extent_ = SeriesExtent{};
        extent_.extent.begin = cut.begin;
    } else {
        // Both spans reach into the window, so the gap between them lies in it whole.
        GapSpan gap;
        gap.time = TimeSpan{lastReported_->end, cut.begin};
        gap.missingSamples =
            std::llround(static_cast<double>(gap.time.Length()) /
                         static_cast<double>(kMicrosecondsPerSecond) * key_.sampleRate);
        sink_->Gap(gap);
    }
    DataSpan reported{cut, WrittenInstant(openWritten_)};
    sink_->Span(reported);
    seriesWritten_ = std::max(seriesWritten_, openWritten_);
    lastReported_ = cut;
    extent_.extent.end = cut.end;
    ++extent_.spanCount;
    extent_.covered += cut.Length();
}

void SpanBuilder::CloseSeries() {
    CloseSpan();
    if (lastReported_) {
        const UtcMicros from = rules_.windowStart.value_or(extent_.extent.begin);
        const UtcMicros to = rules_.windowEnd.value_or(extent_.extent.end);
        extent_.coverageHundredths = CoverageHundredths(extent_.covered, from, to);
        extent_.updated = WrittenInstant(seriesWritten_);
        sink_->EndSeries(extent_);
        ++seriesReported_;
    }
    lastReported_.reset();
    seriesWritten_ = 0;
    inSeries_ = false;
}

void SpanBuilder::Finish() {
    CloseSeries();
    sink_->Finish();
}
