#pragma once
// The samples of a segment file: IEEE 754 single-precision floats, little-endian.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "segment/segment_layout.h"
#include "util/little_endian.h"

static_assert(sizeof(float) == kSegmentSampleBytes && std::numeric_limits<float>::is_iec559);

// Memory order on this machine is the file's: samples are written straight from where they
// are, and stored samples read straight into floats are the samples, without a copy.
static_assert(std::endian::native == std::endian::little,
              "segment samples are stored as little-endian floats");

// The stored form of samples, starting at `samples`.
inline const void* EncodedSamples(const float* samples) {
    return samples;
}
// Where stored samples read in become the samples at `samples`.
inline void* StoredSampleArea(float* samples) {
    return samples;
}
inline size_t EncodedSampleBytes(size_t count) {
    return count * kSegmentSampleBytes;
}

// The sample stored at `bytes` (kSegmentSampleBytes of them).
inline float DecodeSample(const uint8_t* bytes) {
    return LoadLittleEndianFloat(bytes);
}

// Decodes `count` stored samples from `bytes` into `samples`.
inline void DecodeSamples(const uint8_t* bytes, size_t count, float* samples) {
    for (size_t i = 0; i < count; ++i) samples[i] = DecodeSample(bytes + i * kSegmentSampleBytes);
}
