// MiniseedPacker and TraceWriter without a catalogue: samples handed over in runs, the records
// read back by libmseed.

#include "extract/trace_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "extract/miniseed_packer.h"
#include "segment/sample_clock.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int64_t kFeb1st2003At0715Us = 1044083700'000000;

// The bytes written, kept in memory.
class BytesOutput : public ExtractOutput {
  public:
    // Appends every chunk in order, so `bytes` holds the file as it would be written; Commit has
    // nothing to do for memory.
    void Write(const char* data, size_t size) override { bytes.append(data, size); }
    void Commit() override {}
    std::string bytes;
};

const SeedCodes kCodes{"XX", "ABC", "", "BHZ"};

// Consecutive values make any lost, repeated or reordered sample show in comparisons; Ramp(3,
// -3.5f) gives -3.5, -2.5, -1.5.
std::vector<float> Ramp(int count, float first) {
    std::vector<float> samples;
    for (int i = 0; i < count; ++i) samples.push_back(first + static_cast<float>(i));
    return samples;
}

// The records in `bytes` as libmseed reads them back, with what they say of themselves.
struct ReadBack {
    std::vector<testsupport::DecodedTrace> traces;
    testsupport::RecordFacts facts;
};
// Both decoders read by path, so the bytes go to a file in a temporary folder before the two
// reads.
ReadBack Decode(const std::string& bytes) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("out.mseed", bytes);
    return {testsupport::DecodeWithLibmseed(path), testsupport::ReadRecordFacts(path)};
}

TEST(MiniseedPacker, OneRecordHoldsItsStartToTheMicrosecondAndItsSamples) {
    const struct {
        int recordLength;
        int count;  // 0: as many as a record holds
        int64_t startUs;
        double sps;
    } cases[] = {
        {256, 1, kFeb1st2003At0715Us + 1, 100},
        {256, 0, kFeb1st2003At0715Us + 999999, 200},
        {512, 7, kFeb1st2003At0715Us + 123457, 0.5},
        {4096, 0, kFeb1st2003At0715Us, 1000},
    };
    // The starts 1 and 999999 microseconds past a second check that a record keeps the
    // microsecond, and 0.5 checks a rate below one per second.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordLength << " bytes, " << c.count << " samples");
        MiniseedPacker packer(kCodes, c.recordLength);
        // FLOAT32: the record less its 64-byte header and blockettes, 4 bytes a sample.
        EXPECT_EQ(packer.SamplesPerRecord(), (c.recordLength - 64) / 4);
        // A count of 0 fills one record: 48 samples at 256 bytes, 112 at 512 and 1008 at 4096.
        const int count = c.count ? c.count : packer.SamplesPerRecord();
        const std::vector<float> samples = Ramp(count, -3.5f);
        std::vector<char> out;
        out.reserve(static_cast<size_t>(c.recordLength));
        packer.PackRecord(c.startUs, c.sps, samples.data(), count, &out);
        // Even 1 or 7 samples must give one whole record of recordLength bytes.
        ASSERT_EQ(out.size(), static_cast<size_t>(c.recordLength));

        const ReadBack read = Decode(std::string(out.begin(), out.end()));
        EXPECT_EQ(read.facts.records, 1);
        EXPECT_EQ(read.facts.withBlockette1001, 1);
        ASSERT_EQ(read.traces.size(), 1u);
        EXPECT_EQ(read.traces[0].startUs, c.startUs);
        // The rate must read back exactly, including 0.5.
        EXPECT_DOUBLE_EQ(read.traces[0].rate, c.sps);
        EXPECT_EQ(read.traces[0].samples, samples);
    }
}

// One run of samples handed to the writer: its row's start and rate, and how many samples
// from which index on.
struct SampleRun {
    double tbegin;
    double sps;
    int64_t first;
    int count;
};

TEST(TraceWriter, RecordsAndTracesFollowTheRuns) {
    // (256 - 64) / 4 = 48 samples. So 49 samples need 2 records, two runs of 30 need 2 (48 + 12),
    // and 110 samples need 3 (48 + 48 + 14).
    constexpr int kRecordLength = 256;  // 48 samples a record
    const double t0 = 1044083700;
    const struct {
        const char* label;
        std::vector<SampleRun> runs;
        int records;
        std::vector<int> traceSamples;
    } cases[] = {
        {"a record exactly full", {{t0, 100, 0, 48}}, 1, {48}},
        {"one sample past a record", {{t0, 100, 0, 49}}, 2, {49}},
        {"a row continued by the next, one period later",
         {{t0, 100, 0, 30}, {t0 + 0.3, 100, 0, 30}},
         2,
         {60}},
        {"within half a period still continues",
         {{t0, 100, 0, 30}, {t0 + 0.304, 100, 0, 30}},
         2,
         {60}},
        {"a gap of a sample splits the trace",
         {{t0, 100, 0, 30}, {t0 + 0.31, 100, 0, 30}},
         2,
         {30, 30}},
        {"another rate splits the trace", {{t0, 100, 0, 30}, {t0 + 0.3, 50, 0, 30}}, 2, {30, 30}},
        {"a later part of the same row", {{t0, 100, 0, 10}, {t0, 100, 10, 100}}, 3, {110}},
    };
    // At 100 per second, 30 samples end at t0 + 0.29 and the next is due at t0 + 0.30. A start 4
    // ms late is within half a period (5 ms) and continues the trace, while 10 ms late is a
    // one-sample gap that splits it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MiniseedPacker packer(kCodes, kRecordLength);
        ASSERT_EQ(packer.SamplesPerRecord(), 48);
        BytesOutput output;
        TraceWriter writer(packer, output);
        std::vector<float> expected;
        // `next` carries the ramp across runs, so the expected samples form one unbroken ramp
        // whatever the split.
        float next = 1;
        for (const SampleRun& run : c.runs) {
            const SampleClock clock(run.tbegin, run.sps);
            writer.BeginRun(clock, run.first);
            const std::vector<float> samples = Ramp(run.count, next);
            writer.Append(samples.data(), samples.size());
            expected.insert(expected.end(), samples.begin(), samples.end());
            next += static_cast<float>(run.count);
        }
        writer.Finish();
        // Traces counts the traces the writer started, which must match the traces libmseed joins
        // back.
        EXPECT_EQ(writer.Traces(), static_cast<int64_t>(c.traceSamples.size()));
        EXPECT_EQ(writer.Samples(), static_cast<int64_t>(expected.size()));

        const ReadBack read = Decode(output.bytes);
        EXPECT_EQ(read.facts.records, c.records);
        ASSERT_EQ(read.traces.size(), c.traceSamples.size());
        std::vector<float> decoded;
        for (size_t i = 0; i < read.traces.size(); ++i) {
            EXPECT_EQ(read.traces[i].samples.size(), static_cast<size_t>(c.traceSamples[i]));
            decoded.insert(decoded.end(), read.traces[i].samples.begin(),
                           read.traces[i].samples.end());
        }
        EXPECT_EQ(decoded, expected);
        const SampleRun& first = c.runs.front();
        // The first trace starts at the time of the first run's first index, even when that index
        // is not 0.
        EXPECT_EQ(read.traces[0].startUs, SampleClock(first.tbegin, first.sps).TimeOf(first.first));
    }
}

// A row overlapping the samples already written gives none of them twice.
TEST(TraceWriter, SamplesOfAnOverlappingRowBeforeTheEarliestKeptAreLeftOut) {
    MiniseedPacker packer(kCodes, 256);
    BytesOutput output;
    TraceWriter writer(packer, output);
    const SampleClock first(1044083700, 100), overlapping(1044083700.05, 100);
    // Before any run, EarliestKept gives the lowest int64, so FirstAtOrAfter would keep every
    // sample of a row.
    EXPECT_EQ(writer.EarliestKept(first), std::numeric_limits<int64_t>::min());
    writer.BeginRun(first, 0);
    const std::vector<float> ten = Ramp(10, 0);
    writer.Append(ten.data(), ten.size());
    // Written up to 0.09 s; the overlapping row's samples from 0.10 s on are new.
    const int64_t earliest = writer.EarliestKept(overlapping);
    // The row has 10 samples; index 5 is t0 + 0.05 + 0.05 = t0 + 0.10, one period after the last
    // written sample at t0 + 0.09.
    const int64_t index = overlapping.FirstAtOrAfter(earliest, 10);
    EXPECT_EQ(index, 5);
    writer.BeginRun(overlapping, index);
    const std::vector<float> five = Ramp(5, 10);
    writer.Append(five.data(), five.size());
    writer.Finish();
    EXPECT_EQ(writer.Traces(), 1);
    const ReadBack read = Decode(output.bytes);
    ASSERT_EQ(read.traces.size(), 1u);
    // Values 10..14 follow 0..9 in one trace, so nothing is repeated or missing.
    EXPECT_EQ(read.traces[0].samples, Ramp(15, 0));
}

}  // namespace
