#pragma once
// How much of each stretch of time a channel has data, kept in a bounded number of bins:
// enough detail to draw it a pixel at a time, in memory that does not grow with its spans.

#include <cstdint>
#include <vector>

#include "availability/spans.h"

class CoverageSketch {
  public:
    // At most this many bins; a bin's width doubles whenever more would be needed.
    static constexpr int64_t kMaxBins = 4096;

    // Adds the time of `span` (of positive length). Spans may come in any order.
    void Add(const TimeSpan& span);

    bool Empty() const { return bins_.empty(); }
    // The first begin and the last end of the spans added.
    const TimeSpan& Extent() const { return extent_; }
    UtcMicros BinWidth() const { return width_; }

    // The microseconds of [from, to) covered, as far as the bins tell: a bin's covered time
    // counts as spread evenly over its part of the extent, so a bin without gaps, and the
    // extent's ends, are exact.
    double Covered(UtcMicros from, UtcMicros to) const;

  private:
    // Doubles the width of the bins until [firstIndex, lastIndex] (of the present width) fits.
    void Widen(UtcMicros begin, UtcMicros end);

    UtcMicros width_ = 1;
    int64_t first_ = 0;            // index of bins_[0]: it covers [first_ * width_, +width_)
    std::vector<UtcMicros> bins_;  // covered microseconds in each bin
    TimeSpan extent_;
};
