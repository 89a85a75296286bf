/*
 * Tests ConvertSamplesTo, which reads the sample block that follows a read header. For each active
 * channel it hands a station, channel name, rate, start time and float samples to a SeriesSink, in
 * pieces of at most maxPerCall samples. Bad rates, sizes and short reads return -5 with one error
 * line. The fixture's Convert writes and reads the recording first, and ConvertNow converts
 * whatever the test left in place.
 */
#include "recorder/sample_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "recorder/header_reader.h"
#include "recorder/recording_objects.h"
#include "tests/recorder/recording_fixture.h"

namespace {

using recwriter::RecordingPlan;

// One sink call as received: the station and channel names, the rate, the start time and a copy of
// the samples.
struct Series {
    std::string sta, ch;
    double rate, start;
    int32_t count;
    std::vector<float> samples;
};

class SampleConversionTest : public RecordingTest {
  protected:
    // The station name handed to the sink comes from the StationName global, so it is set before
    // each test.
    SampleConversionTest() { std::snprintf(StationName, sizeof StationName, "%s", "KRV"); }

    // Writes the recording, reads its header and converts it; returns the status.
    int Convert(const RecordingPlan& plan, int32_t maxPerCall = kMaxSamplesPerCall) {
        if (WriteAndRead(plan) != 0) {
            ADD_FAILURE() << "header not read";
            return 1;
        }
        // Only the conversion's own console output is kept; the header summary is dropped.
        console_.Clear();
        return ConvertNow(maxPerCall);
    }
    int ConvertNow(int32_t maxPerCall = kMaxSamplesPerCall) {
        return ConvertSamplesTo(sink_, fd_.Get(), header_, maxPerCall);
    }

    std::vector<Series> received_;
    SeriesSink sink_ = [this](const char* sta, const char* ch, double rate, double start,
                              int32_t count, const float* samples) {
        received_.push_back(
            {sta, ch, rate, start, count, std::vector<float>(samples, samples + count)});
    };
};

// A recording whose samples are given frame by frame.
RecordingPlan Frames(std::vector<std::vector<int64_t>> frames, int bits = 16) {
    RecordingPlan plan;
    plan.bits = bits;
    // One channel is made per column of the first frame, named CH0, CH1 and so on.
    plan.channels.clear();
    for (size_t c = 0; c < frames.at(0).size(); ++c)
        plan.channels.push_back({"CH" + std::to_string(c)});
    plan.frames = static_cast<int64_t>(frames.size());
    // The lambda keeps its own copy of the frames, so the plan stays usable after this call
    // returns.
    plan.samples = [frames](int64_t frame, int channel) { return frames[frame][channel]; };
    return plan;
}

TEST_F(SampleConversionTest, HandsEachChannelItsColumnOfTheFrames) {
    RecordingPlan plan = Frames({{1, -2}, {3, 4}});
    ASSERT_EQ(Convert(plan), 0);
    EXPECT_EQ(console_.Text(), "");
    ASSERT_EQ(received_.size(), 2u);
    const double start = gRecordingInfo.startTime;
    // The default plan starts at second 1044057600, and its default interval of 0.01 s gives the
    // rate of 100 checked below.
    EXPECT_EQ(start, 1044057600.0);
    for (const Series& s : received_) {
        EXPECT_EQ(s.sta, "KRV");
        EXPECT_EQ(s.rate, 100.0);
        EXPECT_EQ(s.start, start);
        EXPECT_EQ(s.count, 2);
    }
    EXPECT_EQ(received_[0].ch, "CH0");
    EXPECT_EQ(received_[0].samples, (std::vector<float>{1, 3}));
    EXPECT_EQ(received_[1].ch, "CH1");
    EXPECT_EQ(received_[1].samples, (std::vector<float>{-2, 4}));
}

// A float has a 24-bit significand. 2^24 + 1 lies halfway between neighbours and rounds to the
// even one, 2^24, while 2^24 + 3 rounds up to 2^24 + 4 = 16777220.
TEST_F(SampleConversionTest, ConvertsBothWidthsToFloat) {
    const struct {
        const char* label;
        int bits;
        int64_t sample;
        float expected;
    } cases[] = {
        {"16-bit minimum is exact", 16, -32768, -32768.0f},
        {"16-bit maximum is exact", 16, 32767, 32767.0f},
        {"2^24 + 1 rounds to 2^24", 32, (1 << 24) + 1, 16777216.0f},
        {"2^24 + 3 rounds to even, upward", 32, (1 << 24) + 3, 16777220.0f},
        {"32-bit minimum is exact", 32, -2147483648LL, -2147483648.0f},
        {"32-bit maximum rounds to 2^31", 32, 2147483647, 2147483648.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        received_.clear();
        // Each value is placed in the second frame of channel 0 and the first frame of channel 1,
        // so both positions in a frame are checked.
        ASSERT_EQ(Convert(Frames({{0, c.sample}, {c.sample, 0}}, c.bits)), 0);
        ASSERT_EQ(received_.size(), 2u);
        EXPECT_EQ(received_[1].samples, (std::vector<float>{c.expected, 0}));
        EXPECT_EQ(received_[0].samples, (std::vector<float>{0, c.expected}));
    }
}

TEST_F(SampleConversionTest, NoFramesGivesEveryChannelAnEmptySeries) {
    RecordingPlan plan;
    plan.frames = 0;
    ASSERT_EQ(Convert(plan), 0);
    ASSERT_EQ(received_.size(), 3u);
    for (const Series& s : received_) EXPECT_EQ(s.count, 0);
}

TEST_F(SampleConversionTest, RefusesAFileThatIsNotWholeFrames) {
    for (int64_t extra : {1, 2, 5}) {
        SCOPED_TRACE(extra);
        RecordingPlan plan;
        // The default three channels at 2 bytes make 6-byte frames.
        plan.extraBytes = extra;  // 6-byte frames: none of these completes one
        EXPECT_EQ(Convert(plan), -5);
        EXPECT_EQ(console_.Text(), "ERROR: Wrong file size!!!\n");
        EXPECT_TRUE(received_.empty());
    }
}

TEST_F(SampleConversionTest, ReportsABlockThatCannotBeReadWhole) {
    RecordingPlan plan;
    plan.frames = 100;
    ASSERT_EQ(WriteAndRead(plan), 0);
    console_.Clear();
    // The header recorded a length of 936 bytes; the file now holds 935, so the 600-byte sample
    // block can only be read in part.
    Resize(120 + 216 + 599);  // the file shrinks after its length was taken
    EXPECT_EQ(ConvertNow(), -5);
    EXPECT_EQ(console_.Text(), "ERROR: Can't read 600 bytes from input file!!!\n");
    EXPECT_TRUE(received_.empty());
}

// The rate passed on is the whole part of 1 / interval. 1 / 0.3 gives 3, and a computed rate just
// under 99 gives 98.
TEST_F(SampleConversionTest, ArchiveRateIsTheWholePartOfTheRate) {
    const struct {
        double interval;
        double rate;
    } cases[] = {{0.01, 100}, {0.3, 3}, {1.0, 1}, {1.0 / 99, 98}, {0.5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        received_.clear();
        RecordingPlan plan;
        plan.sampleInterval = c.interval;
        ASSERT_EQ(Convert(plan), 0);
        ASSERT_EQ(received_.size(), 3u);
        EXPECT_EQ(received_[0].rate, c.rate);
    }
}

TEST_F(SampleConversionTest, RefusesRatesOutsideOneTo2Pow31BeforeReading) {
    // Every case gives a rate below 1, not a number, infinite, or at least 2^31. The last interval
    // is 2^-31, so its rate of exactly 2^31 is refused too.
    const double cases[] = {2.0, 1.0000001, 0.0, -0.0, -0.01, 1e-10, 4.6566128730773926e-10};
    for (double interval : cases) {
        SCOPED_TRACE(interval);
        RecordingPlan plan;
        plan.sampleInterval = interval;
        // The rate is checked before the file size, so only the rate error is printed.
        plan.extraBytes = 1;  // a wrong size too: the rate is reported, not the size
        EXPECT_EQ(Convert(plan), -5);
        EXPECT_EQ(console_.Text(), "ERROR: Wrong sample rate!!!\n");
        EXPECT_TRUE(received_.empty());
    }
}

TEST_F(SampleConversionTest, RefusesARateThatIsNotANumber) {
    // The header reader refuses a NaN interval; the conversion must not rely on that.
    ASSERT_EQ(WriteAndRead(RecordingPlan()), 0);
    console_.Clear();
    // NaN is set directly in the shared value, after the reader has accepted the header.
    gRecordingInfo.sps = NAN;
    EXPECT_EQ(ConvertNow(), -5);
    EXPECT_EQ(console_.Text(), "ERROR: Wrong sample rate!!!\n");
    EXPECT_TRUE(received_.empty());
}

// With at most 4 samples per call, 10 frames arrive as 4, 4 and 2. Each piece starts 4 / 100 s
// after the one before, and its first sample is frame * 10: 0, 40 and 80.
TEST_F(SampleConversionTest, HandsALongSeriesOverInPiecesThatContinueEachOther) {
    RecordingPlan plan;
    plan.channels = {{"BHZ"}};
    plan.frames = 10;
    plan.samples = [](int64_t frame, int) { return frame * 10; };
    ASSERT_EQ(Convert(plan, 4), 0);
    ASSERT_EQ(received_.size(), 3u);
    const double start = gRecordingInfo.startTime;
    const int32_t counts[] = {4, 4, 2};
    const double starts[] = {start, 4 / 100.0 + start, 8 / 100.0 + start};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received_[i].count, counts[i]);
        EXPECT_EQ(received_[i].start, starts[i]);
        EXPECT_EQ(received_[i].samples.front(), static_cast<float>(i * 40));
    }
}

TEST_F(SampleConversionTest, SkipsInactiveChannels) {
    ASSERT_EQ(WriteAndRead(Frames({{1, 2, 3}})), 0);
    // Clearing active on the middle entry leaves it out of the conversion, and the channels after
    // it keep their own columns.
    gChannelTable[1].active = 0;
    ASSERT_EQ(ConvertNow(), 0);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].samples, std::vector<float>{1});
    EXPECT_EQ(received_[1].ch, "CH2");
    EXPECT_EQ(received_[1].samples, std::vector<float>{3});
}

}  // namespace
