/*
 * Checks that IsValidRecordLength accepts powers of two from 256 through 65536 and refuses zero,
 * negatives, other values and powers outside that range.
 */
#include "extract/record_length.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordLength, PowersOfTwoFrom256To65536) {
    for (long long bytes : {256, 512, 4096, 65536})
        EXPECT_TRUE(IsValidRecordLength(bytes)) << bytes;
    for (long long bytes : {0LL, -4096LL, 128LL, 1000LL, 4095LL, 131072LL, 1LL << 40})
        EXPECT_FALSE(IsValidRecordLength(bytes)) << bytes;
}

}  // namespace
