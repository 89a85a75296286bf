/*
 * Checks ReadRecordingHeader against recordings written from a RecordingPlan by the RecordingTest
 * fixture. A successful read returns 0, prints a summary on the console and fills gRecordingInfo,
 * gChannelTable and header_. A refused header returns 1 and prints nothing. SummaryPlan gives the
 * base plan that each case changes. Line picks one console line out of the captured text, and
 * StationBytes overwrites the station field with raw bytes.
 */
#include "recorder/header_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "recorder/recorder_format.h"
#include "recorder/recording_objects.h"
#include "tests/recorder/recording_fixture.h"
#include "timecalc/calendar.h"

namespace {

using recwriter::PatchDouble;
using recwriter::PatchInt16;
using recwriter::RecordingPlan;

// 2005-03-01 12:30:15.5, 100 samples per second, three 16-bit channels, 100 frames.
RecordingPlan SummaryPlan() {
    RecordingPlan plan;
    plan.station = "krv";
    // A year field below 1900 is counted from 2000, so 5 is read as 2005;
    // YearsBelow1900CountFrom2000AndAreStoredBack checks this rule.
    plan.year = 5;
    plan.month = 3;
    plan.day = 1;
    // 12 * 3600 + 30 * 60 + 15.5 = 45015.5 seconds after midnight, printed as 12-30-15.
    plan.timeOfDay = 12 * 3600 + 30 * 60 + 15.5;
    // An interval of 0.01 s is a rate of 100 samples per second.
    plan.sampleInterval = 0.01;
    plan.frames = 100;
    // As the expected console text shows, a first value v prints as a calib of v * 1000 and a
    // second value f as a calper of 1 / f. A zero in either prints 1.00, so 0.5 and 0.5 give
    // 500.00 and 2.00.
    plan.channels = {{"BHZ", 0.5, 0.5}, {"BHN", 0, 0}, {"bhe", 1, 1}};
    return plan;
}

// The n-th console line (from 0), without its line feed.
std::string Line(const std::string& console, int n) {
    size_t start = 0;
    // Each pass skips past one more line feed; the loop stops early once no line feed is left.
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = console.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    // There are fewer than n line feeds, so line n does not exist.
    if (start == std::string::npos) return "<missing>";
    // On the last line, when it has no line feed, find returns npos and the length overflows;
    // substr then clamps it to the end of the text.
    return console.substr(start, console.find('\n', start) - start);
}

// The station field as raw bytes: `text` in bytes 0..15, the doubles left as written.
recwriter::RawPatch StationBytes(const std::string& text) {
    // Only the bytes of `text` are patched in, so a text longer than 16 bytes also overwrites the
    // doubles that follow the station field.
    return recwriter::RawPatch{kHeaderStation, text};
}

using HeaderReaderTest = RecordingTest;

// Reads the base plan and checks the whole summary, the recording values, where the descriptor is
// left and the rewritten year.
TEST_F(HeaderReaderTest, PrintsTheSummaryAndFillsTheRecordingValues) {
    ASSERT_EQ(WriteAndRead(SummaryPlan()), 0);
    // The station "krv" and channel "bhe" print upper-cased, and data_len is the 2 bytes of a
    // 16-bit sample.
    EXPECT_EQ(console_.Text(),
              "System (Baikal ADC v5) => KRV\n"
              "year mnt day |  h-mi-s  |  sps   \tnch  data_len  nsamp\n"
              "2005   3   1 | 12-30-15 | 100.00\t 3\t 2\t100\n"
              " Ch\tcalib\tcalper\n"
              "BHZ\t500.00\t2.00\n"
              "BHN\t1.00\t1.00\n"
              "BHE\t1000.00\t1.00\n");

    // The start is the day's first second plus the 45015.5 seconds of time of day.
    EXPECT_EQ(gRecordingInfo.startTime, 1109635200 + 45015.5);
    EXPECT_EQ(gRecordingInfo.sps, 100.0);
    EXPECT_EQ(gRecordingInfo.sampleBytes, 2);
    // A 120-byte header, three 72-byte channel descriptors (216) and 100 frames of 3 channels at 2
    // bytes each (600).
    EXPECT_EQ(gRecordingInfo.fileLength, 120 + 216 + 600);
    EXPECT_EQ(gRecordingInfo.nch, 3);
    EXPECT_EQ(gRecordingInfo.nsamp, 100);
    EXPECT_EQ(gRecordingInfo.stationText, "KRV");
    ASSERT_EQ(gChannelTable.Size(), 3u);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(gChannelTable[n].active, 1);
    // The read leaves the descriptor at byte 336, where the sample conversion starts reading.
    EXPECT_EQ(lseek(fd_.Get(), 0, SEEK_CUR), 120 + 216) << "left at the sample block";
    // The file holds 5, but header_ holds the full year afterwards.
    EXPECT_EQ(HeaderYear(header_), 2005) << "year rewritten in place";
}

// Each case spoils a written recording in one way. The read must return 1, print nothing and leave
// only the descriptors read before the failure in gChannelTable.
TEST_F(HeaderReaderTest, RefusesHeadersItCannotReadWithoutPrinting) {
    struct Case {
        const char* label;
        std::function<void(RecordingPlan&)> change;
        // entriesLeft is the number of channel table entries that stay after the refusal.
        long long cutTo;  // file length afterwards; -1 keeps it
        size_t entriesLeft;
    };
    // With no frames the file ends after the descriptors at 120 + 216. Cutting it to 120 + 144 or
    // 120 + 215 leaves two whole descriptors, so two entries remain. The year 9999 case rolls into
    // year 10000 because a time of day of 86400 is a whole day.
    const Case cases[] = {
        {"header cut short", [](RecordingPlan&) {}, 119, 0},
        {"one descriptor missing", [](RecordingPlan& s) { s.frames = 0; }, 120 + 144, 2},
        {"last descriptor one byte short", [](RecordingPlan& s) { s.frames = 0; }, 120 + 215, 2},
        {"nch 0", [](RecordingPlan& s) { s.patches.push_back(PatchInt16(kHeaderNch, 0)); }, -1, 0},
        {"nch negative", [](RecordingPlan& s) { s.patches.push_back(PatchInt16(kHeaderNch, -3)); },
         -1, 0},
        {"month 13", [](RecordingPlan& s) { s.month = 13; }, -1, 0},
        {"month -1", [](RecordingPlan& s) { s.month = -1; }, -1, 0},
        {"interval NaN", [](RecordingPlan& s) { s.sampleInterval = NAN; }, -1, 0},
        {"interval infinite", [](RecordingPlan& s) { s.sampleInterval = INFINITY; }, -1, 0},
        {"time of day infinite", [](RecordingPlan& s) { s.timeOfDay = INFINITY; }, -1, 0},
        {"time of day NaN", [](RecordingPlan& s) { s.timeOfDay = NAN; }, -1, 0},
        {"time of day far beyond year 9999", [](RecordingPlan& s) { s.timeOfDay = 1e300; }, -1, 0},
        {"start before year 1", [](RecordingPlan& s) { s.year = -30000; }, -1, 0},
        {"start in year 10000",
         [](RecordingPlan& s) { s.year = 9999, s.month = 12, s.day = 31, s.timeOfDay = 86400; }, -1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture constructor resets the console and the table only once per test, so each
        // case clears them itself.
        console_.Clear();
        gChannelTable.Clear();
        RecordingPlan plan = SummaryPlan();
        c.change(plan);
        Write(plan);
        if (c.cutTo >= 0) Resize(c.cutTo);
        // Filling header_ with 0xAA lets the check below see whether the read wrote into it.
        std::memset(header_.bytes, 0xAA, sizeof header_.bytes);
        EXPECT_EQ(ReadRecordingHeader(fd_.Get(), header_), 1);
        EXPECT_EQ(console_.Text(), "");
        EXPECT_EQ(gChannelTable.Size(), c.entriesLeft);
        // Only a header cut short must leave header_ untouched; refusals found later may already
        // have filled it.
        if (c.cutTo >= 0 && c.cutTo < 120) {
            EXPECT_EQ(header_.bytes[0], 0xAA) << "header left untouched";
        }
    }
}

// Each case lies just inside the accepted dates. A year field of -1999 is below 1900 and becomes
// -1999 + 2000 = 1, and a month of 0 is read as January.
TEST_F(HeaderReaderTest, AcceptsTheEdgesOfTheDateRange) {
    const struct {
        const char* label;
        int year, month, day;
        double timeOfDay;
    } cases[] = {
        {"month 0 as January", 2003, 0, 1, 0},
        {"last second of year 9999", 9999, 12, 31, 86399.5},
        {"year field -1999 is year 1", -1999, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingPlan plan = SummaryPlan();
        plan.year = c.year, plan.month = c.month, plan.day = c.day, plan.timeOfDay = c.timeOfDay;
        EXPECT_EQ(WriteAndRead(plan), 0);
    }
}

// Format fields 16 and 0 give 2-byte samples, and 32, 1 and -1 give 4-byte samples. In every case
// 100 samples are counted.
TEST_F(HeaderReaderTest, SampleWidthFollowsTheFormatField) {
    const struct {
        int16_t format;
        int bits;
        int sampleBytes;
    } cases[] = {{16, 16, 2}, {0, 16, 2}, {32, 32, 4}, {1, 32, 4}, {-1, 32, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        RecordingPlan plan = SummaryPlan();
        // The writer's sample width is set to match, so the sample block has the width the reader
        // should pick.
        plan.bits = c.bits;
        plan.patches.push_back(PatchInt16(kHeaderSampleFormat, c.format));
        ASSERT_EQ(WriteAndRead(plan), 0);
        EXPECT_EQ(gRecordingInfo.sampleBytes, c.sampleBytes);
        EXPECT_EQ(gRecordingInfo.nsamp, 100);
    }
}

// A field below 1900 gets 2000 added (1899 becomes 3899), and 1900 and later stay as written. The
// sum is stored back into header_, and the summary and the start time use it.
TEST_F(HeaderReaderTest, YearsBelow1900CountFrom2000AndAreStoredBack) {
    const struct {
        int field;
        int year;
    } cases[] = {{5, 2005}, {0, 2000}, {1899, 3899}, {1900, 1900}, {1999, 1999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        console_.Clear();
        RecordingPlan plan = SummaryPlan();
        plan.year = c.field;
        ASSERT_EQ(WriteAndRead(plan), 0);
        EXPECT_EQ(HeaderYear(header_), c.year);
        // The third console line (index 2) begins with the four-digit year.
        EXPECT_EQ(Line(console_.Text(), 2).substr(0, 4), std::to_string(c.year));
        EXPECT_EQ(gRecordingInfo.startTime,
                  SecondsFromDate(c.year, 3, 1, 0, 0, 0) + plan.timeOfDay);
        // The rewritten year is 1900 or later, so reading the start from header_ again does not
        // add 2000 a second time.
        EXPECT_EQ(RecordingStartTime(header_), gRecordingInfo.startTime) << "a second call agrees";
    }
}

// The station text is decoded from the code page, upper-cased and cut at its first blank or dot,
// so a leading blank leaves it empty. Scanning may run through all 32 bytes, including the two
// doubles, but never past them.
TEST_F(HeaderReaderTest, StationTextIsTheCodeBeforeTheFirstBlankOrDot) {
    const struct {
        const char* label;
        std::string field;  // raw bytes from offset 32
        std::string expected;
    } cases[] = {
        {"dot", "abc.def         ", "ABC"},
        {"blank", "AB CD", "AB"},
        {"leading blank", " ABC", ""},
        {"blank-padded", "XYZ             ", "XYZ"},
        {"Windows-1251 letters", "\xEC\xEE\xF1.1", "МОС"},
        {"yo and zhe", "\xB8\xE6", "ЁЖ"},
        // 16 letters, then the bytes of sampleInterval and firstSampleTime, all 32 without a
        // NUL; a letter in the reserved byte after them must not be taken.
        {"full field running into the doubles", "abcdefghijklmnopqrstuvwxyzabcdAAZ",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingPlan plan = SummaryPlan();
        // An empty station leaves the raw patch as the only source of the station bytes.
        plan.station = "";
        plan.patches.push_back(StationBytes(c.field));
        ASSERT_EQ(WriteAndRead(plan), 0);
        EXPECT_EQ(gRecordingInfo.stationText, c.expected);
    }
}

// Only blanks that reach the end of the 32-byte name field are trimmed, because a NUL stops the
// trim. The kept name is decoded and upper-cased, and a letter with no capital in the code page
// stays as it is.
TEST_F(HeaderReaderTest, ChannelNamesAreTrimmedAndUpperCased) {
    const struct {
        const char* label;
        std::string
            field;  // the 32-byte name field (padded with blanks by the writer when shorter)
        std::string expected;
    } cases[] = {
        {"blanks up to the 32nd character", "shz", "SHZ"},
        {"blanks before NULs are kept", std::string("Z  ") + std::string(29, '\0'), "Z  "},
        {"inner blanks and dots kept", "b h.z", "B H.Z"},
        {"all 32 characters", "abcdefghijklmnopqrstuvwxyz012345",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {"Windows-1251 letters", "\xEA\xE0\xED\xE0\xEB-z", "КАНАЛ-Z"},
        {"micro sign has no capital in the code page", "\xB5m", "µM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingPlan plan = SummaryPlan();
        plan.channels = {{c.field, 1, 1}};
        ASSERT_EQ(WriteAndRead(plan), 0);
        ASSERT_EQ(gChannelTable.Size(), 1u);
        EXPECT_EQ(gChannelTable[0].name, c.expected);
    }
}

// The time of day is shown modulo a day with its seconds truncated, so 86399.9 prints 23-59-59.
// 1e10 is 115740 whole days plus 64000 s, which prints 17-46-40. The date comes from the header
// fields, an interval of 0 prints the rate as inf, and 0.5 s prints 2.00.
TEST_F(HeaderReaderTest, SummaryLineShowsAnyTimeOfDayAndRate) {
    const struct {
        const char* label;
        double timeOfDay;
        double interval;
        int64_t frames;
        std::string line;
    } cases[] = {
        {"midnight", 0, 0.01, 100, "2005   3   1 | 00-00-00 | 100.00\t 3\t 2\t100"},
        {"a tenth short of a day", 86399.9, 0.01, 100,
         "2005   3   1 | 23-59-59 | 100.00\t 3\t 2\t100"},
        {"beyond the range of int", 1e10, 0.01, 100,
         "2005   3   1 | 17-46-40 | 100.00\t 3\t 2\t100"},
        {"interval 0 shows an infinite rate", 0, 0, 100,
         "2005   3   1 | 00-00-00 |    inf\t 3\t 2\t100"},
        {"no frames", 0, 0.5, 0, "2005   3   1 | 00-00-00 |   2.00\t 3\t 2\t0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        console_.Clear();
        RecordingPlan plan = SummaryPlan();
        plan.timeOfDay = c.timeOfDay;
        plan.sampleInterval = c.interval;
        plan.frames = c.frames;
        ASSERT_EQ(WriteAndRead(plan), 0);
        EXPECT_EQ(Line(console_.Text(), 2), c.line);
    }
}

}  // namespace
