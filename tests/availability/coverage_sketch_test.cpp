#include "availability/coverage_sketch.h"

#include <gtest/gtest.h>

namespace {

TEST(CoverageSketch, FewSpansAreKeptExactly) {
    CoverageSketch sketch;
    sketch.Add({200, 300});
    sketch.Add({0, 100});  // out of order, as the spans of a channel's second rate come
    EXPECT_EQ(sketch.Extent(), (TimeSpan{0, 300}));
    EXPECT_EQ(sketch.Covered(0, 300), 200);
    EXPECT_EQ(sketch.Covered(50, 250), 100);
    EXPECT_EQ(sketch.Covered(100, 200), 0);
    EXPECT_EQ(sketch.Covered(-1000, 1000), 200);  // nothing outside the extent
}

TEST(CoverageSketch, InstantsBefore1970FallIntoTheirOwnBins) {
    CoverageSketch sketch;
    sketch.Add({-500, -100});
    sketch.Add({-1000, -900});
    EXPECT_EQ(sketch.Covered(-1000, -100), 500);
    EXPECT_EQ(sketch.Covered(-900, -500), 0);
}

TEST(CoverageSketch, ManySpansStayWithinTheBinsAndKeepTheirTotal) {
    // A day of one-second spans each followed by a second of gap: 43 200 spans.
    constexpr UtcMicros kSecond = kMicrosecondsPerSecond;
    constexpr UtcMicros kDay = 86400 * kSecond;
    CoverageSketch sketch;
    for (UtcMicros t = 0; t < kDay; t += 2 * kSecond) sketch.Add({t, t + kSecond});
    EXPECT_LE(kDay / sketch.BinWidth(), CoverageSketch::kMaxBins);
    EXPECT_EQ(sketch.Covered(0, kDay), kDay / 2);
    EXPECT_NEAR(sketch.Covered(kDay / 4, kDay / 2), kDay / 8, sketch.BinWidth());
    // Bins without gaps are exact to the microsecond, up to the extent's end; the bin where
    // the new stretch begins also holds the gap before it.
    sketch.Add({2 * kDay, 3 * kDay});
    const UtcMicros clear = 2 * kDay + 2 * sketch.BinWidth();
    EXPECT_EQ(sketch.Covered(clear, 3 * kDay - 6789), 3 * kDay - 6789 - clear);
}

TEST(CoverageSketch, OverlappingSpansCountOnce) {
    CoverageSketch sketch;
    sketch.Add({0, 100});
    sketch.Add({0, 100});
    sketch.Add({50, 150});
    EXPECT_EQ(sketch.Covered(0, 100), 100);
}

}  // namespace
