// Segment headers read back: what the writer writes parses to what it was given, and anything
// else is refused with a message that names the fault.

#include "segment/segment_header.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/segment_bytes.h"

namespace {

using namespace testsupport;

// Renders a header with the writer and returns the whole area, bytes after the text included, so
// the parser reads exactly what would be stored.
std::string Formatted(const std::string& station, const std::string& channel, double rate,
                      double start) {
    char area[kSegmentHeaderSize];
    FormatSegmentHeader(area, station, channel, rate, start);
    return std::string(area, sizeof area);
}

// What the writer formats must parse back to the same names and rate. The start comes back as
// year, month, day, hour, minute and whole second, with the fraction dropped. Names holding
// quotes, a two-byte letter or CR LF come back whole, as do empty ones.
TEST(SegmentHeaderParser, ReadsBackWhatTheWriterWrote) {
    const std::string longName(600, 'S');
    struct Case {
        const char* what;
        std::string station, channel;
        double rate;
        double start;
        SegmentHeader expected;
    };
    const Case cases[] = {
        {"reference",
         "ABC",
         "BHZ",
         100,
         kFeb1st2003At071500_25,
         {"ABC", "BHZ", 100, {2003, 2, 1, 7, 15, 0}}},
        {"fractional rate, last tenth of a year",
         "A/B",
         "..",
         128.5,
         kDec31st2003At235959_9,
         {"A/B", "..", 128.5, {2003, 12, 31, 23, 59, 59}}},
        {"empty names", "", "", 1, kFeb1st2003At0700, {"", "", 1, {2003, 2, 1, 7, 0, 0}}},
        {"UTF-8 and quotes in names",
         "\xD0\x96",
         "\"Z\"",
         2000,
         kFeb2nd2003At0700,
         {"\xD0\x96", "\"Z\"", 2000, {2003, 2, 2, 7, 0, 0}}},
        {"line ends inside names",
         "A\r\nB",
         "C\r\n",
         50,
         kFeb1st2003At0700,
         {"A\r\nB", "C\r\n", 50, {2003, 2, 1, 7, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto header =
            ParseSegmentHeader(Formatted(c.station, c.channel, c.rate, c.start), &error);
        ASSERT_TRUE(header.has_value()) << error;
        EXPECT_EQ(*header, c.expected);
        // Success leaves the error text empty.
        EXPECT_EQ(error, "");
    }
    // Names cut to fit are read as they were written.
    const auto cut =
        ParseSegmentHeader(Formatted(longName, "BHZ", 100, kFeb1st2003At0700), nullptr);
    // A null error pointer is accepted. The station that was cut to fit still reads back as a run
    // of S only, longer than 300 bytes.
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->channel, "BHZ");
    EXPECT_EQ(cut->station, std::string(cut->station.size(), 'S'));
    EXPECT_GT(cut->station.size(), 300u);
    // The reference text itself, which the archive writer must make too.
    EXPECT_EQ(Formatted("ABC", "BHZ", 100, kFeb1st2003At071500_25), HeaderArea(kReferenceLines));
}

// The reference header with `from` replaced by `to`.
std::string Broken(const std::string& from, const std::string& to) {
    // Only the first occurrence of `from` is replaced. `from` must occur, since replacing at npos
    // throws std::out_of_range.
    std::string lines = kReferenceLines;
    lines.replace(lines.find(from), from.size(), to);
    return HeaderArea(lines);
}

// Each case breaks one thing, and the message must match exactly: the line number, the line's
// expected beginning in brackets, then what was found. CR and LF are shown as \x0D and \x0A.
TEST(SegmentHeaderParser, SaysWhatIsWrong) {
    std::string blankAfterText = HeaderArea(kReferenceLines);
    // Byte 300 lies after the NUL that ends the reference text, and every byte there must be a
    // blank.
    blankAfterText[300] = 'x';
    std::string noNul(kSegmentHeaderSize, ' ');
    // Blanks fill the whole area, so no NUL follows the text.
    noNul.replace(0, kReferenceLines.size(), kReferenceLines);
    struct Case {
        const char* what;
        std::string area;
        std::string error;
    };
    // With only LF after the rate, the rate's value runs on to the next CR LF. It therefore takes
    // in the next line and is refused as a rate.
    const Case cases[] = {
        {"short area", HeaderArea(kReferenceLines).substr(0, 100),
         "header cut short: 100 of 512 bytes"},
        {"no NUL", noNul, "no NUL ends the header text within 512 bytes"},
        {"no blank after the NUL", blankAfterText,
         "byte 300 after the header text is \"x\", not a blank"},
        {"other version", Broken("[KRO5.x]", "[KRO4.x]"), "line 1 ([KRO5.x]): found \"[KRO4.x]\""},
        {"other data offset", Broken("=512", "=1024"),
         "line 2 (Data offset=): \"1024\" is not the data offset 512"},
        {"time without leading zero", Broken("07 15 00", "7 15 00"),
         "line 3 (Start time=): \"7 15 00\" is not a time of day \"HH MM SS\""},
        {"hour 25", Broken("07 15 00", "25 15 00"),
         "line 3 (Start time=): \"25 15 00\" is no time of day: hour, minute or second out of "
         "range"},
        {"month 13", Broken("01 02 2003", "01 13 2003"),
         "line 4 (Start date=): \"01 13 2003\" is no date: day, month or year out of range"},
        {"date with a sign", Broken("01 02 2003", "01 02 -003"),
         "line 4 (Start date=): \"01 02 -003\" is not a date \"DD MM YYYY\""},
        {"a duration", Broken("00 00 00", "00 00 01"),
         "line 5 (Time duration=00 00 00): found \"Time duration=00 00 01\""},
        {"other data type", Broken("FLOAT", "INT32"),
         "line 6 (Data Type=FLOAT): found \"Data Type=INT32\""},
        {"rate with two decimals", Broken("100.0000", "100.00"),
         "line 7 (SpS=): \"100.00\" is not a rate with four decimals"},
        {"zero rate", Broken("100.0000", "0.0000"),
         "line 7 (SpS=): \"0.0000\" is not a positive rate"},
        {"LF line end", Broken("SpS=100.0000\r\n", "SpS=100.0000\n"),
         "line 7 (SpS=): \"100.0000\\x0AStation=ABC\" is not a rate with four decimals"},
        {"channel unquoted", Broken("\"BHZ\"", "BHZ"),
         "line 9 (Channels=\"): found \"Channels=BHZ\""},
        {"closing quote missing", Broken("\"BHZ\"", "\"BHZ"),
         "line 9 (Channels=\"): \"Channels=\"BHZ\\x0D\\x0A\" does not end in \"\"\\x0D\\x0A\""},
        {"last line missing", Broken("Channels=\"BHZ\"\r\n", ""),
         "line 9 (Channels=\"): missing: the text ends before it"},
        {"a tenth line", Broken("\"BHZ\"\r\n", "\"BHZ\"\r\nGain=1\r\n"),
         "line 9 (Channels=\"): unexpected text after it: \"Gain=1\\x0D\\x0A\""},
    };
    // Each case must give no header and exactly its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto header = ParseSegmentHeader(c.area, &error);
        EXPECT_FALSE(header.has_value());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
