/*
 * Decodes a miniSEED file in two independent ways for tests and returns the traces as DecodedTrace
 * values sorted by start time. DecodeWithLibmseed joins records with ms_readtraces and copies each
 * trace's float samples. ReadRecordFacts walks the same file record by record with ms_readmsr to
 * count records, record lengths, encodings and Blockette 1001. DecodeWithMseed2sac runs the
 * external mseed2sac in a fresh temporary folder and parses each SAC file it leaves there by fixed
 * header offsets. Failures go through gtest's non-fatal ADD_FAILURE and EXPECT, so the caller gets
 * whatever was decoded and the test goes on.
 */
#include "tests/extract/miniseed_decoders.h"

#include <gtest/gtest.h>
#include <libmseed.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// std::sort is not stable, so traces that share a startUs come out in no fixed order.
void SortByStart(std::vector<DecodedTrace>* traces) {
    std::sort(traces->begin(), traces->end(),
              [](const DecodedTrace& a, const DecodedTrace& b) { return a.startUs < b.startUs; });
}

// SAC binary header (little-endian here): 70 floats, 40 integers, then 8-byte text fields.
constexpr size_t kSacFloats = 0, kSacInts = 280, kSacData = 632;
constexpr size_t kDelta = 0, kB = 5;                       // float indexes
constexpr size_t kNzYear = 0, kNzMsec = 5, kNpts = 9;      // integer indexes (nzyear..nzmsec)
constexpr size_t kStationName = 440, kLocationName = 464;  // KSTNM, KHOLE
constexpr size_t kChannelName = 600, kNetworkName = 608;   // KCMPNM, KNETWK

// Reads the float at `index` of the header's float block in host byte order, which matches
// little-endian SAC only on a little-endian host; kDelta reads bytes 0..3 and kB bytes 20..23.
float SacFloat(const std::string& bytes, size_t index) {
    float value;
    std::memcpy(&value, bytes.data() + kSacFloats + 4 * index, 4);
    return value;
}

// The integer block starts 280 bytes in, after 70 floats of 4 bytes, so kNpts (index 9) lies at
// byte 316.
int32_t SacInt(const std::string& bytes, size_t index) {
    int32_t value;
    std::memcpy(&value, bytes.data() + kSacInts + 4 * index, 4);
    return value;
}

// Takes the 8-byte field at `offset` and drops trailing blanks; an all-blank field becomes empty
// because find_last_not_of gives npos and npos + 1 is 0. The text "-12345" is also returned as an
// empty code.
std::string SacText(const std::string& bytes, size_t offset) {
    std::string text = bytes.substr(offset, 8);
    text.erase(text.find_last_not_of(' ') + 1);
    return text == "-12345" ? "" : text;
}

}  // namespace

std::vector<DecodedTrace> DecodeWithLibmseed(const std::string& path) {
    std::vector<DecodedTrace> traces;
    MSTraceGroup* group = nullptr;
    // Record length 0 lets libmseed find each record's length, -1.0 picks its default time and
    // rate tolerances, and the flags skip non-data bytes and decode the samples so that
    // datasamples is filled.
    const int rc = ms_readtraces(&group, path.c_str(), 0, -1.0, -1.0, 0, 1, 1, 0);
    if (rc != MS_NOERROR) {
        ADD_FAILURE() << "libmseed cannot read " << path << ": " << ms_errorstr(rc);
        mst_freegroup(&group);
        return traces;
    }
    for (MSTrace* trace = group->traces; trace != nullptr; trace = trace->next) {
        // starttime is libmseed's high-precision time in microseconds since 1970, so it goes
        // straight into startUs; the samples are filled in below.
        DecodedTrace decoded{trace->network,
                             trace->station,
                             trace->location,
                             trace->channel,
                             trace->starttime,
                             trace->samprate,
                             {}};
        // The next line reads datasamples as floats; this expectation reports any other sample
        // type, such as 'i' for integers.
        EXPECT_EQ(trace->sampletype, 'f');
        const auto* samples = static_cast<const float*>(trace->datasamples);
        decoded.samples.assign(samples, samples + trace->numsamples);
        traces.push_back(std::move(decoded));
    }
    mst_freegroup(&group);
    SortByStart(&traces);
    return traces;
}

RecordFacts ReadRecordFacts(const std::string& path) {
    RecordFacts facts;
    std::error_code error;
    // With an error_code, file_size does not throw; a missing file gives (uintmax_t)-1, which the
    // cast turns into -1.
    facts.bytes = static_cast<int64_t>(std::filesystem::file_size(path, error));
    MSRecord* record = nullptr;
    int rc;
    // Each call gives the next record, and the loop stops at the first status other than
    // MS_NOERROR. Dataflag 0 leaves the samples undecoded because only header facts are gathered.
    while ((rc = ms_readmsr(&record, path.c_str(), 0, nullptr, nullptr, 1, 0, 0)) == MS_NOERROR) {
        ++facts.records;
        facts.lengths.insert(record->reclen);
        facts.encodings.insert(record->encoding);
        // `lengths` and `encodings` are sets, so a file of identical records gives one entry in
        // each.
        if (record->Blkt1001 != nullptr) ++facts.withBlockette1001;
    }
    // Only a clean end of file is expected; a read error ends the loop early and fails the test
    // with libmseed's message.
    EXPECT_EQ(rc, MS_ENDOFFILE) << ms_errorstr(rc);
    ms_readmsr(&record, nullptr, 0, nullptr, nullptr, 0, 0, 0);  // releases the reader's state
    return facts;
}

std::vector<DecodedTrace> DecodeWithMseed2sac(const std::string& path) {
    std::vector<DecodedTrace> traces;
    // A fresh folder for each call means the listing below sees only the files mseed2sac writes.
    TempDir folder;
    // The input path is made absolute because the program runs in the temporary folder.
    const ProgramResult result = RunProgram(
        {"/usr/bin/mseed2sac", {"-f", "3", std::filesystem::absolute(path)}, folder.Path(), {}});
    if (result.exitCode != 0) {
        ADD_FAILURE() << "mseed2sac failed (" << result.exitCode << "): " << result.err;
        return traces;
    }
    // directory_iterator gives entries in no set order, hence the sort at the end.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string bytes = ReadFileBytes(entry.path());
        // 632 bytes is the whole header: 70 floats (280 bytes), 40 integers (160 bytes) and 192
        // bytes of text fields.
        if (bytes.size() < kSacData) {
            ADD_FAILURE() << entry.path() << " is no SAC file";
            continue;
        }
        DecodedTrace trace;
        trace.network = SacText(bytes, kNetworkName);
        trace.station = SacText(bytes, kStationName);
        trace.location = SacText(bytes, kLocationName);
        trace.channel = SacText(bytes, kChannelName);
        // tm_mon stays 0, so the day of the year in tm_mday counts from January 1st; for example,
        // day 32 becomes February 1st.
        struct tm day {};
        day.tm_year = SacInt(bytes, kNzYear) - 1900;
        day.tm_mday = SacInt(bytes, kNzYear + 1);  // the day of the year, normalised by timegm
        day.tm_hour = SacInt(bytes, kNzYear + 2);
        day.tm_min = SacInt(bytes, kNzYear + 3);
        day.tm_sec = SacInt(bytes, kNzYear + 4);
        // The reference time holds milliseconds; B, the first sample's offset from it, the rest.
        trace.startUs = static_cast<int64_t>(timegm(&day)) * 1000000 +
                        int64_t{SacInt(bytes, kNzMsec)} * 1000 +
                        std::llround(double{SacFloat(bytes, kB)} * 1e6);
        // DELTA is a 32-bit float, so the rate can differ slightly from the nominal one, since
        // 0.01f is not exactly 0.01.
        trace.rate = 1.0 / double{SacFloat(bytes, kDelta)};
        const int32_t points = SacInt(bytes, kNpts);
        // The file must hold exactly 4 bytes per declared sample after the header; for example,
        // 100 points need 632 + 400 = 1032 bytes.
        if (points < 0 || bytes.size() != kSacData + 4 * static_cast<size_t>(points)) {
            ADD_FAILURE() << entry.path() << " holds no " << points << " samples";
            continue;
        }
        trace.samples.resize(static_cast<size_t>(points));
        // Copies the 4 * points sample bytes as host-order floats into the vector sized above.
        std::memcpy(trace.samples.data(), bytes.data() + kSacData, bytes.size() - kSacData);
        traces.push_back(std::move(trace));
    }
    SortByStart(&traces);
    return traces;
}

}  // namespace testsupport
