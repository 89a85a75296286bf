#include "segment/sample_clock.h"

#include <cmath>

namespace {

// Offsets from TBEGIN's whole second beyond this lie past every calendar date; they are all
// given this value, which added to any valid whole second still fits 64 bits.
constexpr double kFarOffsetUs = 4e18;

}  // namespace

bool SampleClock::Valid(double second, double fraction, double sps) {
    return std::fabs(second) <= kLatestStart && std::floor(second) == second &&
           std::fabs(fraction) < 1 && std::isfinite(sps) && sps > 0;
}

SampleClock::SampleClock(double second, double fraction, double sps)
    : sps_(sps), secondUs_(static_cast<int64_t>(second) * 1'000'000), fraction_(fraction) {}

SampleClock::SampleClock(double tbegin, double sps)
    : SampleClock(std::round(tbegin), tbegin - std::round(tbegin), sps) {}

int64_t SampleClock::TimeOf(int64_t i) const {
    // The whole second is kept apart, so that the fraction and the offset are summed with the
    // precision of small numbers: TBEGIN + i / SPS exact to far below a microsecond.
    const double offsetUs = (fraction_ + static_cast<double>(i) / sps_) * 1e6;
    if (!(offsetUs < kFarOffsetUs)) return secondUs_ + static_cast<int64_t>(kFarOffsetUs);
    return secondUs_ + std::llround(offsetUs);
}

int64_t SampleClock::FirstAtOrAfter(int64_t us, int64_t count) const {
    // TimeOf never decreases: bisect, whatever the row's values.
    int64_t low = 0, high = count;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (TimeOf(middle) < us) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}
