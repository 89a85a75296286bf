#pragma once
// Record lengths a miniSEED 2 record may have here: the powers of two from 256 to 65536.

inline constexpr int kMinRecordLength = 256;
inline constexpr int kMaxRecordLength = 65536;
inline constexpr int kDefaultRecordLength = 4096;

constexpr bool IsValidRecordLength(long long bytes) {
    return bytes >= kMinRecordLength && bytes <= kMaxRecordLength && (bytes & (bytes - 1)) == 0;
}
