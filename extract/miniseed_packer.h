#pragma once
// miniSEED 2 records of float samples, packed by libmseed: FLOAT32 encoding, big-endian,
// blockette 1000, and blockette 1001 so that every record's start time is exact to the
// microsecond (the fixed header alone holds a tenth of a millisecond).

#include <cstdint>
#include <string>
#include <vector>

#include "extract/record_length.h"
#include "seed/seed_codes.h"

struct MSRecord_s;

// A failure inside libmseed, with what it said.
struct PackingFailure {
    std::string text;
};

class MiniseedPacker {
  public:
    // Records of `recordLength` bytes (IsValidRecordLength) carrying `codes` (each fitting its
    // field), data quality D.
    MiniseedPacker(const SeedCodes& codes, int recordLength);
    MiniseedPacker(const MiniseedPacker&) = delete;
    MiniseedPacker& operator=(const MiniseedPacker&) = delete;
    ~MiniseedPacker();

    // Samples one record holds.
    int SamplesPerRecord() const { return samplesPerRecord_; }

    // Appends one record to `out`: `count` samples (1 to SamplesPerRecord()), the first at
    // `startUs` microseconds since 1970, `sps` samples per second. Records are numbered in the
    // order they are packed. `out` should have room for a record: the packer's callback must
    // not allocate. Throws PackingFailure.
    void PackRecord(int64_t startUs, double sps, const float* samples, int count,
                    std::vector<char>* out);

  private:
    MSRecord_s* template_;
    int samplesPerRecord_;
};
