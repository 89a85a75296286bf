#pragma once
// When the samples of one catalogue row lie: sample i at TBEGIN + i / SPS, in whole microseconds
// since 1970 (the resolution miniSEED start times carry).

#include <cstdint>

class SampleClock {
  public:
    // Rows whose TBEGIN lies further from 1970 than this (about 31,700 years) are not read:
    // their times would not fit the microsecond count.
    static constexpr double kLatestStart = 1e12;

    // True when TBEGIN, given as a whole second and the rest, and SPS give times: the second
    // whole and within kLatestStart of 1970, the rest within (-1, 1), SPS finite and above 0.
    static bool Valid(double second, double fraction, double sps);

    // TBEGIN = second + fraction; the three must be Valid.
    SampleClock(double second, double fraction, double sps);
    // TBEGIN as one number (Valid once split into its whole second and the rest).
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
    int64_t secondUs_;  // TBEGIN's whole second, in microseconds
    double fraction_;   // the rest of TBEGIN, in seconds
};
