/*
 * Keeps a bounded histogram of covered microseconds per bin of width_, with bins_[0] at index
 * first_ and extent_ the union of all spans added; an empty bins_ means nothing was added. Add
 * first calls Widen so that the old extent and the new span together fit in kMaxBins bins, merging
 * bins in pairs and doubling the width as needed. It then grows bins_ at either end and adds each
 * bin's overlap with the span. Covered reads the bins back, spreading a partly covered bin's time
 * evenly over the bin's part of the extent.
 */
#include "availability/coverage_sketch.h"

#include <algorithm>

namespace {

// Quotient rounded toward minus infinity: the bin of an instant before 1970 too.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    // Assumes a positive divisor, as width_ always is: FloorDiv(-5, 4) gives quotient -1 and
    // remainder -1, so it returns -2, the bin [-8, -4).
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

void CoverageSketch::Widen(UtcMicros begin, UtcMicros end) {
    auto firstIndex = [&] {
        return FloorDiv(bins_.empty() ? begin : std::min(begin, extent_.begin), width_);
    };
    auto lastIndex = [&] {
        return FloorDiv((bins_.empty() ? end : std::max(end, extent_.end)) - 1, width_);
    };
    // Both index lambdas are re-evaluated at each new width, and end is exclusive, hence the - 1.
    // With width 1 and one span [0, 5000), indices 0..4999 need 5000 bins; at width 2 they need
    // 2500, which fits.
    while (lastIndex() - firstIndex() + 1 > kMaxBins) {
        // Pairs of bins become one; the pairs are aligned to twice the width, so every width's
        // bins start at multiples of it.
        if (!bins_.empty()) {
            // With first_ = -3 and four bins (indices -3..0), newFirst is -2 and the last new
            // index is 0: old bin -3 goes to -2, bins -2 and -1 go to -1, and bin 0 stays 0.
            const int64_t newFirst = FloorDiv(first_, 2);
            std::vector<UtcMicros> merged(
                static_cast<size_t>(FloorDiv(first_ + static_cast<int64_t>(bins_.size()) - 1, 2) -
                                    newFirst + 1),
                0);
            for (size_t i = 0; i < bins_.size(); ++i)
                merged[static_cast<size_t>(FloorDiv(first_ + static_cast<int64_t>(i), 2) -
                                           newFirst)] += bins_[i];
            bins_ = std::move(merged);
            first_ = newFirst;
        }
        // The width also doubles while bins_ is empty, so the first span alone picks a width wide
        // enough for itself.
        width_ *= 2;
    }
}

void CoverageSketch::Add(const TimeSpan& span) {
    Widen(span.begin, span.end);
    // Indices at the width Widen settled on, so hi - lo + 1 never exceeds kMaxBins after growing.
    const int64_t lo = FloorDiv(span.begin, width_);
    const int64_t hi = FloorDiv(span.end - 1, width_);
    if (bins_.empty()) {
        first_ = lo;
        bins_.assign(static_cast<size_t>(hi - lo + 1), 0);
        extent_ = span;
    } else {
        if (lo < first_) {
            // Zeros inserted at the front shift every existing bin, so first_ must move down by
            // the same count.
            bins_.insert(bins_.begin(), static_cast<size_t>(first_ - lo), 0);
            first_ = lo;
        }
        const int64_t last = first_ + static_cast<int64_t>(bins_.size()) - 1;
        if (hi > last) bins_.resize(bins_.size() + static_cast<size_t>(hi - last), 0);
        extent_.begin = std::min(extent_.begin, span.begin);
        extent_.end = std::max(extent_.end, span.end);
    }
    for (int64_t index = lo; index <= hi; ++index) {
        // Width 10 and span [15, 32) give lo 1 and hi 3, with overlaps 5, 10 and 2.
        const UtcMicros binBegin = index * width_;
        const UtcMicros overlap =
            std::min(span.end, binBegin + width_) - std::max(span.begin, binBegin);
        UtcMicros& bin = bins_[static_cast<size_t>(index - first_)];
        // Spans of two rates may overlap: a bin never holds more than its width.
        bin = std::min(bin + overlap, width_);
    }
}

double CoverageSketch::Covered(UtcMicros from, UtcMicros to) const {
    // Clamping to the extent keeps every index inside bins_; an empty sketch returns 0 before any
    // bin is read.
    from = std::max(from, extent_.begin);
    to = std::min(to, extent_.end);
    if (bins_.empty() || to <= from) return 0;
    double covered = 0;
    for (int64_t index = FloorDiv(from, width_); index <= FloorDiv(to - 1, width_); ++index) {
        const UtcMicros binBegin = index * width_;
        const UtcMicros binEnd = binBegin + width_;
        // The bin's part of the extent: what its covered time is spread over.
        const UtcMicros room = std::min(binEnd, extent_.end) - std::max(binBegin, extent_.begin);
        const UtcMicros overlap = std::min(to, binEnd) - std::max(from, binBegin);
        const UtcMicros binCovered = std::min(bins_[static_cast<size_t>(index - first_)], room);
        // Width 10, extent [0, 40), bin [10, 20) holding 5, query [10, 12): the room is 10 and the
        // overlap 2, so the count is 5 * 2 / 10 = 1. A bin as full as its room counts the overlap
        // exactly.
        covered += binCovered == room
                       ? static_cast<double>(overlap)
                       : static_cast<double>(binCovered) * static_cast<double>(overlap) /
                             static_cast<double>(room);
    }
    return covered;
}
