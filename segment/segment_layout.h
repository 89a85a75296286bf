#pragma once
// The layout of a segment file and the length its catalogue row claims for it:
//
//   bytes 0..511   the header (segment/segment_header.h)
//   bytes 512..    the samples in time order, 4 bytes each (segment/sample_codec.h)

#include <cmath>
#include <cstdint>

// Size of the header, which is also the byte offset of the first sample (FOFF).
inline constexpr int kSegmentHeaderSize = 512;
inline constexpr int kSegmentDataOffset = kSegmentHeaderSize;
// Bytes of one stored sample.
inline constexpr int kSegmentSampleBytes = 4;

// The samples a row claims its segment file holds: round(TQTY * SPS), or -1 when the row's
// values give no sensible count (negative, not a number, or beyond 2^52).
inline int64_t ClaimedSampleCount(double tqty, double sps) {
    const double samples = std::round(tqty * sps);
    if (!(samples >= 0 && samples < 0x1p52)) return -1;
    return static_cast<int64_t>(samples);
}

// Bytes a segment file has when it holds what its row claims: the header and
// round(TQTY * SPS) samples; -1 when the row's values give no sensible length.
inline int64_t ClaimedSegmentLength(double tqty, double sps) {
    const int64_t samples = ClaimedSampleCount(tqty, sps);
    if (samples < 0) return -1;
    return kSegmentDataOffset + int64_t{kSegmentSampleBytes} * samples;
}
