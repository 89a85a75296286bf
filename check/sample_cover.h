#pragma once
// Whether the samples of one segment are all held, bit for bit and at the same time, by other
// segments: the test a segment must pass before a repair removes it as a second copy.

#include <string>
#include <vector>

#include "check/file_facts.h"

// A segment as its row and its file agree on it.
struct HeldSegment {
    std::string diskPath;
    double tbegin = 0;
    double sps = 0;
    int64_t samples = 0;
    FileIdentity file;
};

// True when every sample of `segment` lies at the time of a sample of one of `cover` with the
// same rate (to the microsecond), and every sample that any of `cover` holds at its time has
// the same bits. Reads the files (the data after each header, a block at a time), without
// following a symbolic link at their end, and only while each is still the file judged; false
// when one cannot be read.
bool HeldBitForBit(const HeldSegment& segment, const std::vector<const HeldSegment*>& cover);
