#pragma once
// The disk space a catalogue row stands for, as the catalogue's own sum counts it.

#include <cstdint>
#include <string>

#include "segment/segment_layout.h"

// A byte count computed in floating point as a whole number of bytes: truncated toward zero;
// a negative or undefined count is 0, one beyond the range the largest count.
inline uint64_t ByteCountFromDouble(double bytes) {
    if (!(bytes > 0)) return 0;
    if (bytes >= 18446744073709551616.0) return UINT64_MAX;  // 2^64
    return static_cast<uint64_t>(bytes);
}

// What one row adds to its station's total: SPS*TQTY*4+512, the expression of the station sum
// (kSelectStationSum), in the same order and in floating point, the samples it claims unrounded.
inline double RowStoredBytes(double sps, double tqty) {
    return sps * tqty * kSegmentSampleBytes + kSegmentDataOffset;
}

// The same as a whole number of bytes.
inline uint64_t RowStoredSize(double sps, double tqty) {
    return ByteCountFromDouble(RowStoredBytes(sps, tqty));
}

// What one catalogue row adds to its station's total, as the catalogue's sum computes it.
struct RowContribution {
    std::string creator;  // CREATER
    std::string station;  // STA
    double sps = 0;
    double tqty = 0;
};
