#pragma once
// Segment files as tests expect them: reference starts, header lines, the 512-byte header area
// and samples as stored; shared by the segment library's tests and the archive writer's.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "segment/segment_layout.h"

namespace testsupport {

// 2003-02-01 07:15:00.25 in seconds since 1970: 12084 days (33 years with 8 leap days, and
// January) of 86400 s, plus 7 h 15 min 0.25 s.
constexpr double kFeb1st2003At071500_25 = 12084 * 86400.0 + 7 * 3600 + 15 * 60 + 0.25;
// 2003-12-31 23:59:59.9: one tenth of a second before 2004-01-01 (12418 days).
constexpr double kDec31st2003At235959_9 = 12418 * 86400.0 - 0.1;
// 2003-02-01 07:00:00 and the next day at the same time.
constexpr double kFeb1st2003At0700 = 12084 * 86400.0 + 7 * 3600;
constexpr double kFeb2nd2003At0700 = kFeb1st2003At0700 + 86400;

// The header's lines of the reference segment: station ABC, channel BHZ, 100 samples/s,
// starting at kFeb1st2003At071500_25.
inline const std::string kReferenceLines =
    "[KRO5.x]\r\n"
    "Data offset=512\r\n"
    "Start time=07 15 00\r\n"
    "Start date=01 02 2003\r\n"
    "Time duration=00 00 00\r\n"
    "Data Type=FLOAT\r\n"
    "SpS=100.0000\r\n"
    "Station=ABC\r\n"
    "Channels=\"BHZ\"\r\n";

// The whole 512-byte area as it must be: lines, NUL, blanks.
inline std::string HeaderArea(const std::string& lines) {
    std::string area = lines;
    area += '\0';
    area.resize(kSegmentHeaderSize, ' ');
    return area;
}

// The samples as a segment file stores them: 4 bytes each, least significant first.
inline std::string LittleEndianBytes(const std::vector<float>& samples) {
    std::string bytes;
    for (float sample : samples) {
        const uint32_t bits = std::bit_cast<uint32_t>(sample);
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
    }
    return bytes;
}

}  // namespace testsupport
