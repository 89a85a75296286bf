// The stored form of samples: little-endian IEEE 754 singles, read back bit for bit.

#include "segment/sample_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "segment/segment_layout.h"

namespace {

TEST(SampleCodec, StoredBytesAndTheirDecoding) {
    const float samples[] = {1.0f,
                             -2.5f,
                             0.0f,
                             -0.0f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::denorm_min(),
                             16777217.0f};
    const size_t count = std::size(samples);
    ASSERT_EQ(EncodedSampleBytes(count), count * 4);
    std::vector<uint8_t> stored(EncodedSampleBytes(count));
    std::memcpy(stored.data(), EncodedSamples(samples), stored.size());
    // 1.0f is 0x3F800000, its lowest byte first.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 4),
              (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    // -2.5f is 0xC0200000.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 4, stored.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0}));
    std::vector<float> decoded(count);
    DecodeSamples(stored.data(), count, decoded.data());
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(decoded[i]), std::bit_cast<uint32_t>(samples[i])) << i;
    }
}

TEST(SegmentLength, ClaimedLengthOfARow) {
    EXPECT_EQ(ClaimedSegmentLength(1.0, 100), 512 + 400);
    EXPECT_EQ(ClaimedSegmentLength(0, 100), 512);
    // round(TQTY * SPS): the span of 1000 samples at 1/3 s each need not be exact.
    EXPECT_EQ(ClaimedSegmentLength(1000 * (1.0 / 3.0), 3), 512 + 4000);
    EXPECT_EQ(ClaimedSegmentLength(0.0049, 100), 512);     // 0.49 samples
    EXPECT_EQ(ClaimedSegmentLength(0.005, 100), 512 + 4);  // half a sample rounds up
    EXPECT_EQ(ClaimedSegmentLength(-1, 100), -1);
    EXPECT_EQ(ClaimedSegmentLength(std::nan(""), 100), -1);
    EXPECT_EQ(ClaimedSegmentLength(1e300, 100), -1);
}

}  // namespace
