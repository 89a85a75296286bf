/*
 * Tests the recording writer. Its files must be read back whole by the header reader and
 * ConvertSamplesTo, and the same plan must always give the same bytes. Samples are clamped to the
 * sample width, and the make-recording program must give the same bytes as the library and report
 * its options and errors.
 */
#include "tools/recording_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recorder/recorder_format.h"
#include "recorder/recording_objects.h"
#include "recorder/sample_conversion.h"
#include "tests/recorder/recording_fixture.h"
#include "tests/support/run_program.h"

namespace {

using recwriter::RecordingPlan;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;

using RecordingWriterTest = RecordingTest;

// Two 32-bit channels, long enough that the sample block is written in several pieces.
RecordingPlan LongPlan() {
    // 150000 frames * 2 channels * 4 bytes = 1.2 MB. As the program test shows, the waveform
    // values are amplitude, frequency, noise and seed, so the peak lies near 50000 within a noise
    // of 2000.
    RecordingPlan plan;
    plan.station = "KRV";
    plan.channels = {{"SHZ", 0.25, 2}, {"SHN", 0, 0}};
    plan.bits = 32;
    plan.sampleInterval = 0.002;
    plan.year = 2003;
    plan.month = 2;
    plan.day = 1;
    plan.timeOfDay = 7 * 3600 + 15 * 60 + 0.25;
    plan.frames = 150000;  // 1.2 MB of samples
    plan.waveform = {50000, 3, 2000, 42};
    return plan;
}

TEST_F(RecordingWriterTest, WritesAFileTheReaderAndConverterTakeBackWhole) {
    const RecordingPlan plan = LongPlan();
    ASSERT_EQ(WriteAndRead(plan), 0);
    EXPECT_EQ(gRecordingInfo.fileLength, recwriter::FileLength(plan));
    // A 120-byte header, two 72-byte descriptors (144) and 150000 frames of 8 bytes.
    EXPECT_EQ(gRecordingInfo.fileLength, 120 + 144 + 150000 * 8);
    EXPECT_EQ(gRecordingInfo.stationText, "KRV");
    // The plan's day starts at second 1044057600, and 7 * 3600 + 15 * 60 + 0.25 = 26100.25 is
    // added to it.
    EXPECT_EQ(gRecordingInfo.startTime, 1044083700.25);
    EXPECT_EQ(gRecordingInfo.nsamp, 150000);
    EXPECT_EQ(gRecordingInfo.sampleBytes, 4);
    ASSERT_EQ(gChannelTable.Size(), 2u);
    EXPECT_EQ(gChannelTable[0].name, "SHZ");
    // A calib of 0.25 reads back as 250 and a calfreq of 2 as a calper of 0.5. The second
    // channel's zeros read back as 1.
    EXPECT_EQ(gChannelTable[0].calib, 250.0);
    EXPECT_EQ(gChannelTable[0].calper, 0.5);
    EXPECT_EQ(gChannelTable[1].calib, 1.0);

    std::vector<std::vector<float>> channels;
    // Each call appends one series; with the default piece size each channel's 150000 samples must
    // arrive in one call.
    ASSERT_EQ(ConvertSamplesTo([&channels](const char*, const char*, double, double, int32_t count,
                                           const float* s) { channels.emplace_back(s, s + count); },
                               fd_.Get(), header_),
              0);
    ASSERT_EQ(channels.size(), 2u);
    int64_t mismatches = 0;
    double peak = 0;
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(channels[c].size(), 150000u);
        for (int64_t f = 0; f < plan.frames; ++f) {
            const int64_t value = recwriter::SampleValue(plan, f, c);
            // Values up to about 52000 are whole numbers that a float holds exactly, so any
            // difference means a wrong sample.
            mismatches += channels[c][f] != static_cast<float>(value);
            peak = std::max(peak, std::fabs(static_cast<double>(value)));
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(peak, 52000);
    // The sine's amplitude is 50000 and the noise adds at most 2000, which gives the window 48000
    // to 52000.
    EXPECT_GT(peak, 48000) << "the sine reaches its amplitude";
}

TEST_F(RecordingWriterTest, SameDescriptionGivesTheSameBytesAndTheSeedChangesTheNoise) {
    RecordingPlan plan;
    // The default plan has three 16-bit channels, so 1000 frames make 1000 * 3 * 2 = 6000 bytes of
    // samples.
    plan.frames = 1000;
    ASSERT_EQ(recwriter::WriteRecording(dir_.File("a"), plan), "");
    ASSERT_EQ(recwriter::WriteRecording(dir_.File("b"), plan), "");
    plan.waveform.seed = 2;
    ASSERT_EQ(recwriter::WriteRecording(dir_.File("c"), plan), "");
    const std::string a = ReadFileBytes(dir_.File("a"));
    EXPECT_EQ(a.size(), 120u + 216 + 6000);
    EXPECT_EQ(a, ReadFileBytes(dir_.File("b")));
    EXPECT_NE(a, ReadFileBytes(dir_.File("c")));
}

TEST_F(RecordingWriterTest, SamplesAreClampedToTheSampleWidth) {
    RecordingPlan plan;
    // A samples function replaces the waveform, and its values are clamped to the 16-bit range of
    // the default plan.
    plan.samples = [](int64_t frame, int) { return frame == 0 ? 100000 : -100000; };
    EXPECT_EQ(recwriter::SampleValue(plan, 0, 0), 32767);
    EXPECT_EQ(recwriter::SampleValue(plan, 1, 0), -32768);
    plan.bits = 32;
    plan.samples = [](int64_t frame, int) { return frame == 0 ? (1LL << 40) : -(1LL << 40); };
    EXPECT_EQ(recwriter::SampleValue(plan, 0, 0), 2147483647);
    EXPECT_EQ(recwriter::SampleValue(plan, 1, 0), -2147483648LL);
}

// 120 seconds at 0.01 s per sample is 12000 frames. The plan keeps its default year, month and
// day, so the --date given to the program must equal them for the bytes to match.
TEST_F(RecordingWriterTest, ProgramWritesWhatTheLibraryWrites) {
    const std::string out = dir_.File("program.dat");
    const testsupport::ProgramResult run = RunProgram(ProgramRun{
        BuiltProgram("make-recording"),
        {"--out",       out,           "--station",   "ABC",  "--channels", "BHZ,BHN,BHE",
         "--bits",      "32",          "--interval",  "0.01", "--date",     "2003-02-01",
         "--time",      "07:15:00.25", "--seconds",   "120",  "--seed",     "7",
         "--amplitude", "1000",        "--frequency", "2",    "--noise",    "50",
         "--calib",     "0.5,1,2",     "--calfreq",   "1",    "--adc",      "6"},
        "",
        {}});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    RecordingPlan plan;
    plan.station = "ABC";
    plan.channels = {{"BHZ", 0.5, 1}, {"BHN", 1, 1}, {"BHE", 2, 1}};
    plan.bits = 32;
    plan.sampleInterval = 0.01;
    plan.timeOfDay = 7 * 3600 + 15 * 60 + 0.25;
    plan.frames = 12000;
    plan.waveform = {1000, 2, 50, 7};
    plan.adcVersion = 6;
    ASSERT_EQ(recwriter::WriteRecording(dir_.File("library.dat"), plan), "");
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(dir_.File("library.dat")));
}

TEST_F(RecordingWriterTest, ProgramBreaksTheFieldsItIsToldTo) {
    const std::string out = dir_.File("broken.dat");
    const testsupport::ProgramResult run =
        RunProgram(ProgramRun{BuiltProgram("make-recording"),
                              {"--out", out, "--frames", "10", "--set", "month=13", "--set",
                               "interval=nan", "--extra-bytes", "1"},
                              "",
                              {}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadFileBytes(out);
    // 10 frames of 3 channels at 2 bytes (60) follow the header and descriptors, plus the one
    // extra byte asked for.
    ASSERT_EQ(bytes.size(), 120u + 216 + 60 + 1);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(GetLE16(p + kHeaderMonth), 13);
    EXPECT_TRUE(std::isnan(LoadLittleEndianDouble(p + kHeaderSampleInterval)));
}

TEST_F(RecordingWriterTest, ProgramExplainsItsOptions) {
    const testsupport::ProgramResult help =
        RunProgram(ProgramRun{BuiltProgram("make-recording"), {"--help"}, "", {}});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--out", "--station", "--channels", "--bits", "--interval", "--date",
                               "--time", "--seconds", "--frames", "--seed", "--amplitude",
                               "--calib", "--calfreq", "--adc", "--set", "--extra-bytes"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const testsupport::ProgramResult wrong = RunProgram(ProgramRun{
        BuiltProgram("make-recording"), {"--out", dir_.File("x"), "--bits", "24"}, "", {}});
    // An unsupported --bits value ends the program with code 2 and a message that names the
    // option.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("--bits"), std::string::npos) << wrong.err;
}

}  // namespace
