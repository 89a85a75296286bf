#pragma once
// The samples and the disk space a catalogue row stands for.

#include <cmath>
#include <cstdint>

// A byte count computed in floating point as a whole number of bytes: truncated toward zero;
// a negative or undefined count is 0, one beyond the range the largest count.
inline uint64_t ByteCountFromDouble(double bytes) {
    if (!(bytes > 0)) return 0;
    if (bytes >= 18446744073709551616.0) return UINT64_MAX;  // 2^64
    return static_cast<uint64_t>(bytes);
}

// The samples a row claims its segment file holds: round(TQTY * SPS), or -1 when the row's
// values give no sensible count (negative, not a number, or beyond 2^52).
inline int64_t ClaimedSampleCount(double tqty, double sps) {
    const double samples = std::round(tqty * sps);
    if (!(samples >= 0 && samples < 0x1p52)) return -1;
    return static_cast<int64_t>(samples);
}

// Four bytes per float sample plus the 512-byte segment header.
inline uint64_t RowStoredSize(double sps, double tqty) {
    return ByteCountFromDouble(tqty * sps * 4 + 512);
}
