#pragma once
// The values of a segment file's row as a program writes it (the archive writer, and a check's
// repair), without the record set that writes them.

#include <cstdint>
#include <string>

// GAIN and DATATYPE of every row of a segment file: its samples are physical values (gain 1)
// stored as 32-bit floats (data type 3).
inline constexpr int32_t kSegmentRowGain = 1;
inline constexpr int32_t kSegmentRowDataTypeFloat = 3;

// The values a write gives a row. LDDATE becomes the time of the write, FOFF the data offset.
struct SegmentRowValues {
    std::string cpath;
    std::string sta;
    std::string ch;
    std::string creator;
    double tbegin = 0;
    double tqty = 0;
    double sps = 0;
    int32_t gain = 0;
    int32_t datatype = 0;

    friend bool operator==(const SegmentRowValues&, const SegmentRowValues&) = default;
};
