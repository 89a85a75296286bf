// Segment names, directories and headers, checked against texts written out by hand.

#include <gtest/gtest.h>

#include <string>

#include "segment/segment_header.h"
#include "segment/segment_path.h"
#include "tests/support/segment_bytes.h"

namespace {

using namespace testsupport;

// Each case gives a station, a channel and a start in seconds since the epoch (0.0 gives
// 01011970-000000). The hour directory is the start's hour in two digits. The file name is
// DDMMYYYY-HHMMSS-channel.station, with each name padded on the left with blanks to three bytes
// and a longer one kept whole: "Z" gives "  Z", and "ABCDE" stays as it is.
TEST(SegmentName, DirectoriesAndFileNames) {
    struct Case {
        const char* what;
        const char* station;
        const char* channel;
        double start;
        const char* stationDir;
        const char* hourDir;
        const char* fileName;
    };
    // Only whole seconds are named, so the last-tenth-of-a-year case must keep 2003 and hour 23
    // rather than roll into the next day.
    const Case cases[] = {
        {"reference", "ABC", "BHZ", kFeb1st2003At071500_25, "ABC", "07", "01022003-071500-BHZ.ABC"},
        {"one-letter channel, long station", "ABCDE", "Z", kFeb1st2003At071500_25, "ABCDE", "07",
         "01022003-071500-  Z.ABCDE"},
        {"two-letter names", "AB", "HZ", kFeb1st2003At071500_25, "AB", "07",
         "01022003-071500- HZ. AB"},
        {"last tenth of a year", "ABC", "BHZ", kDec31st2003At235959_9, "ABC", "23",
         "31122003-235959-BHZ.ABC"},
        {"07:00 one day", "ABC", "BHZ", kFeb1st2003At0700, "ABC", "07", "01022003-070000-BHZ.ABC"},
        {"07:00 the next", "ABC", "BHZ", kFeb2nd2003At0700, "ABC", "07", "02022003-070000-BHZ.ABC"},
        {"epoch", "ABC", "BHZ", 0.0, "ABC", "00", "01011970-000000-BHZ.ABC"},
        // %3s counts bytes: two Cyrillic letters are four bytes and get no padding.
        {"UTF-8 channel", "ABC", "\xD0\x96\xD0\x97", kFeb1st2003At0700, "ABC", "07",
         "01022003-070000-\xD0\x96\xD0\x97.ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SegmentPathParts parts = SegmentPathPartsOf(c.station, c.channel, c.start);
        EXPECT_EQ(parts.stationDir, c.stationDir);
        EXPECT_EQ(parts.hourDir, c.hourDir);
        EXPECT_EQ(parts.fileName, c.fileName);
    }
}

// Each '/' or '\' in a name becomes '_'. A station directory that is empty or only dots becomes
// underscores ("." gives "_", ".." gives "__", "" gives "_"). "../.." keeps its dots once its
// separator is gone. In the file name the dots stay, padded like any station, after the date.
TEST(SegmentName, NamesNeverLeaveTheirDirectory) {
    struct Case {
        const char* station;
        const char* channel;
        const char* stationDir;
        const char* fileName;
    };
    const Case cases[] = {
        {"A/B", "BHZ", "A_B", "01022003-070000-BHZ.A_B"},
        {"A\\B", "BHZ", "A_B", "01022003-070000-BHZ.A_B"},
        {"../..", "BHZ", ".._..", "01022003-070000-BHZ..._.."},
        {"..", "BHZ", "__", "01022003-070000-BHZ. .."},
        {".", "BHZ", "_", "01022003-070000-BHZ.  ."},
        {"", "BHZ", "_", "01022003-070000-BHZ.   "},
        {"ABC", "/", "ABC", "01022003-070000-  _.ABC"},
        {"ABC", "..\\x", "ABC", "01022003-070000-.._x.ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.station) + " / " + c.channel);
        const SegmentPathParts parts = SegmentPathPartsOf(c.station, c.channel, kFeb1st2003At0700);
        EXPECT_EQ(parts.stationDir, c.stationDir);
        EXPECT_EQ(parts.fileName, c.fileName);
        // Whatever the inputs, the file name holds no separator of either kind.
        EXPECT_EQ(parts.fileName.find_first_of("/\\"), std::string::npos);
    }
}

// IsSegmentFileNameOf takes the station as given, so "A/B" must recognise a name ending in ".A_B".
// Each of the writer's names is also refused for a station one letter longer and for another hour
// directory.
TEST(SegmentName, TheWritersNamesAreKnownAgainAndNothingElse) {
    // Every name the writer gives is one, in its own hour's directory and for its own station.
    const char* names[][2] = {
        {"ABC", "BHZ"}, {"ABCDE", "Z"}, {"AB", "HZ"},     {"A/B", "BHZ"},
        {"..", "BHZ"},  {"", "BHZ"},    {"ABC", "..\\x"}, {"ABC", "\xD0\x96\xD0\x97"},
        {"ABC", "B.Z"}};
    for (const auto& [station, channel] : names) {
        // The three starts give the hour directories 07, 23 and 00.
        for (double start : {kFeb1st2003At071500_25, kDec31st2003At235959_9, 0.0}) {
            const SegmentPathParts parts = SegmentPathPartsOf(station, channel, start);
            SCOPED_TRACE(parts.hourDir + "/" + parts.fileName);
            EXPECT_TRUE(IsSegmentFileNameOf(parts.fileName, station, parts.hourDir));
            EXPECT_FALSE(
                IsSegmentFileNameOf(parts.fileName, std::string(station) + "X", parts.hourDir));
            // Picks an hour directory that surely differs from the name's own.
            EXPECT_FALSE(
                IsSegmentFileNameOf(parts.fileName, station, parts.hourDir == "00" ? "01" : "00"));
        }
    }
    // Each of these differs in one way from a writer's name for ABC in hour 07, and each must be
    // refused.
    const char* others[] = {
        "notes.txt",
        ".01022003-071500-BHZ.ABC",      // hidden: a writer's temporary file
        "01022003-071500-BHZ.ABC.part",  // something after the station
        "01022003-071500-HZ.ABC",        // a channel part of two bytes
        "01132003-071500-BHZ.ABC",       // month 13
        "00022003-071500-BHZ.ABC",       // day 0
        "01022003-076000-BHZ.ABC",       // minute 60
        "01022003_071500-BHZ.ABC",       // not the writer's separator
        "0102200-3071500-BHZ.ABC",
        "01022003-071500-BHZ.ABC ",
    };
    for (const char* name : others) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSegmentFileNameOf(name, "ABC", "07"));
    }
}

// Catalogue paths use backslashes, yet a forward slash separates too. A path is refused when it
// starts with a separator or has a component that is exactly "..", the last component included.
// Components that only begin with dots, like "..x" or "..ABC", pass.
TEST(SegmentPath, CataloguePathsReadBackMustStayBelowTheDataRoot) {
    struct Case {
        const char* cpath;
        bool inside;
    };
    const Case cases[] = {
        {"ABC\\07\\01022003-071500-BHZ.ABC", true},
        {"ABC\\07\\..x", true},
        {"..ABC\\07\\f", true},
        {"\\ABC\\07\\f", false},
        {"/etc/passwd", false},
        {"..\\f", false},
        {"ABC\\..\\..\\f", false},
        {"ABC/../../f", false},
        {"ABC\\07\\..", false},
        {"..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpath);
        EXPECT_EQ(IsInsideDataRoot(c.cpath), c.inside);
    }
}

// The header keeps names byte for byte, with "A/B" and ".." unchanged. The channel is quoted, the
// rate has four decimals, and the start shows whole seconds. The whole area is compared, bytes
// after the text included.
TEST(SegmentHeader, KeepsNamesAsTheyAreAndShowsFractionalRates) {
    char area[kSegmentHeaderSize];
    FormatSegmentHeader(area, "A/B", "..", 128.5, kDec31st2003At235959_9);
    EXPECT_EQ(std::string(area, sizeof area), HeaderArea("[KRO5.x]\r\n"
                                                         "Data offset=512\r\n"
                                                         "Start time=23 59 59\r\n"
                                                         "Start date=31 12 2003\r\n"
                                                         "Time duration=00 00 00\r\n"
                                                         "Data Type=FLOAT\r\n"
                                                         "SpS=128.5000\r\n"
                                                         "Station=A/B\r\n"
                                                         "Channels=\"..\"\r\n"));
}

// Names too long for the area are cut so that every line stays whole and the NUL fits.
TEST(SegmentHeader, OverlongNamesAreCutToFit) {
    // The lines that do not depend on the names, for rate 100 and the start used below.
    const std::string fixedLines =
        "[KRO5.x]\r\nData offset=512\r\nStart time=07 15 00\r\nStart date=01 02 2003\r\n"
        "Time duration=00 00 00\r\nData Type=FLOAT\r\nSpS=100.0000\r\n";
    // Bytes left for both names: 511 keeps one byte of the area for the NUL, less the fixed lines
    // and the name lines' own labels, quotes and line ends.
    const size_t room =
        511 - fixedLines.size() - std::string("Station=\r\nChannels=\"\"\r\n").size();
    const std::string twoByteLetter = "\xD0\x96";
    struct Case {
        const char* what;
        std::string station;
        std::string channel;
        std::string shownStation;
        std::string shownChannel;
    };
    // A long name alone is cut so the other stays whole: a station of room-3 bytes beside "BHZ"
    // fills the area exactly. When both names are long, the station gets room/2 bytes and the
    // channel the rest, so a room of 301 gives 150 and 151.
    const Case cases[] = {
        {"exactly fills the area", std::string(room - 3, 'S'), "BHZ", std::string(room - 3, 'S'),
         "BHZ"},
        {"long station, short channel", std::string(600, 'S'), "BHZ", std::string(room - 3, 'S'),
         "BHZ"},
        {"short station, long channel", "ABC", std::string(600, 'C'), "ABC",
         std::string(room - 3, 'C')},
        {"both long: half each", std::string(600, 'S'), std::string(600, 'C'),
         std::string(room / 2, 'S'), std::string(room - room / 2, 'C')},
        // Cut before a letter that would be split: the shown name is one byte shorter.
        {"UTF-8 not split",
         "x" +
             [&] {
                 std::string s;
                 for (int i = 0; i < 300; ++i) s += twoByteLetter;
                 return s;
             }(),
         "BHZ",
         "x" +
             [&] {
                 // After the "x", room-4 bytes remain and only whole two-byte letters are kept,
                 // (room-4)/2 of them; when room-4 is odd, its last byte stays unused.
                 std::string s;
                 for (size_t i = 0; i < (room - 4) / 2; ++i) s += twoByteLetter;
                 return s;
             }(),
         "BHZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char area[kSegmentHeaderSize];
        FormatSegmentHeader(area, c.station, c.channel, 100, kFeb1st2003At071500_25);
        EXPECT_EQ(std::string(area, sizeof area),
                  HeaderArea(fixedLines + "Station=" + c.shownStation + "\r\nChannels=\"" +
                             c.shownChannel + "\"\r\n"));
    }
}

}  // namespace
