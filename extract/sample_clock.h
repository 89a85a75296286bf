#pragma once
// When the samples of one catalogue row lie: sample i at TBEGIN + i / SPS, in whole microseconds
// since 1970 (the resolution miniSEED start times carry).

#include <cstdint>

class SampleClock {
  public:
    // Rows whose TBEGIN lies further from 1970 than this (about 31,700 years) are not read:
    // their times would not fit the microsecond count.
    static constexpr double kLatestStart = 1e12;

    // True when a row's TBEGIN and SPS give times: TBEGIN finite and within kLatestStart of
    // 1970, SPS finite and above 0.
    static bool Valid(double tbegin, double sps);

    // `tbegin` and `sps` must be Valid.
    SampleClock(double tbegin, double sps);

    double Rate() const { return sps_; }
    // One sample period in microseconds.
    double PeriodUs() const { return 1e6 / sps_; }

    // The time of sample `i` (i >= 0), rounded to the nearest microsecond; never decreasing in
    // i. Times beyond any calendar date come out as one large value, kept from overflowing.
    int64_t TimeOf(int64_t i) const;

    // The smallest index in [0, count] whose time is at or after `us` (count when none is).
    int64_t FirstAtOrAfter(int64_t us, int64_t count) const;

  private:
    double sps_;
    int64_t wholeSecondsUs_;  // TBEGIN's whole seconds (rounded down), in microseconds
    double fraction_;         // the rest of TBEGIN, in [0, 1)
};
