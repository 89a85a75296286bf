#pragma once
// Two independent decoders of the miniSEED that extract writes: libmseed's reader, and Debian's
// mseed2sac (one little-endian binary SAC file per continuous trace). Both join records into
// traces with their usual tolerance of half a sample period.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct DecodedTrace {
    std::string network, station, location, channel;
    int64_t startUs = 0;  // time of the first sample, microseconds since 1970
    double rate = 0;      // samples per second as the decoder gives it
    std::vector<float> samples;
};

// What every record of a file says of itself, gathered record by record with libmseed.
struct RecordFacts {
    int records = 0;
    std::set<int> lengths;    // record lengths in bytes
    std::set<int> encodings;  // data encodings
    int withBlockette1001 = 0;
    int64_t bytes = 0;  // the file's length
};

// Traces of the file at `path` by libmseed's ms_readtraces (default tolerances), in time order.
// A file that libmseed cannot read gives a failure of the test and no traces.
std::vector<DecodedTrace> DecodeWithLibmseed(const std::string& path);

// The records of the file at `path`, read one by one with ms_readmsr.
RecordFacts ReadRecordFacts(const std::string& path);

// Traces of the file at `path` by `mseed2sac -f 3`, run in a folder of its own, in time order.
// The rate is 1 / DELTA, DELTA being a 32-bit float in SAC.
std::vector<DecodedTrace> DecodeWithMseed2sac(const std::string& path);

}  // namespace testsupport
