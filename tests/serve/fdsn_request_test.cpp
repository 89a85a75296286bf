// The FDSN parameters of a request as GET arguments and POST bodies: names and short names,
// lists and wildcards, the empty location, times, and every kind of refusal.

#include "serve/fdsn_request.h"

#include <gtest/gtest.h>

#include "serve/code_pattern.h"

namespace {

// Microseconds since the epoch: 1044057600 seconds times a million.
constexpr UtcMicros kFeb1 = 1044057600LL * 1000000;  // 2003-02-01T00:00:00Z

// '?' stands for one character and '*' for any run, the empty one included. The whole code must
// match, so "A*C" refuses "ABCD" and "?*" refuses the empty code. An empty pattern matches only
// the empty code.
TEST(CodePattern, MatchesWithWildcards) {
    struct Case {
        const char* pattern;
        const char* code;
        bool matches;
    };
    const Case cases[] = {
        {"BHZ", "BHZ", true},   {"BHZ", "BHN", false}, {"BH?", "BHN", true},  {"B?", "BHZ", false},
        {"*", "", true},        {"*", "ABC", true},    {"A*C", "AC", true},   {"A*C", "ABBC", true},
        {"A*C", "ABCD", false}, {"*Z", "BHZ", true},   {"?*", "", false},     {"", "", true},
        {"", "00", false},      {"*B*", "ABA", true},  {"*B*", "AAA", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeMatches(c.pattern, c.code), c.matches) << c.pattern << " ~ " << c.code;
}

// A pattern must fit its field: "XXX" and "XXX*" are both too long for a network, while "X*" fits.
// A two-character channel pattern without '*' is refused, but "B*" is accepted. '-' is not a code
// character.
TEST(CodePattern, FitsItsField) {
    EXPECT_TRUE(IsCodePattern(SeedField::kNetwork, "XX"));
    EXPECT_FALSE(IsCodePattern(SeedField::kNetwork, "XXX"));
    EXPECT_TRUE(IsCodePattern(SeedField::kNetwork, "X*"));
    EXPECT_FALSE(IsCodePattern(SeedField::kNetwork, "XXX*"));
    EXPECT_TRUE(IsCodePattern(SeedField::kLocation, ""));
    EXPECT_TRUE(IsCodePattern(SeedField::kChannel, "B??"));
    EXPECT_FALSE(IsCodePattern(SeedField::kChannel, "B?"));
    EXPECT_TRUE(IsCodePattern(SeedField::kChannel, "B*"));
    EXPECT_FALSE(IsCodePattern(SeedField::kStation, "A-B"));
}

// Long and short parameter names give the same request, in one selection. Codes are read in upper
// case ("xx" gives "XX"), and lists split at commas. "--" is the empty location, and a date alone
// is its midnight. "00:00:01.5Z" lies 1500000 microseconds after that midnight.
TEST(FdsnRequest, GetTakesLongAndShortNamesListsAndTheEmptyLocation) {
    for (const bool shortNames : {false, true}) {
        SCOPED_TRACE(shortNames ? "short names" : "long names");
        const FdsnRequest request = ParseQueryArguments(
            FdsnService::kDataselect, {{shortNames ? "net" : "network", "xx,Y?"},
                                       {shortNames ? "sta" : "station", "ABC"},
                                       {shortNames ? "loc" : "location", "--,00"},
                                       {shortNames ? "cha" : "channel", "BH*"},
                                       {shortNames ? "start" : "starttime", "2003-02-01"},
                                       {shortNames ? "end" : "endtime", "2003-02-01T00:00:01.5Z"},
                                       {"nodata", "404"},
                                       {"quality", "D"},
                                       {"format", "miniseed"}});
        ASSERT_EQ(request.selections.size(), 1u);
        const Selection& s = request.selections[0];
        EXPECT_EQ(s.networks, (std::vector<std::string>{"XX", "Y?"}));
        EXPECT_EQ(s.locations, (std::vector<std::string>{"", "00"}));
        EXPECT_EQ(s.channels, (std::vector<std::string>{"BH*"}));
        EXPECT_EQ(s.start, kFeb1);
        EXPECT_EQ(s.end, kFeb1 + 1500000);
        EXPECT_EQ(request.nodataStatus, 404);
        EXPECT_EQ(request.quality, 'D');
    }
    // With no arguments every station is asked for, no start is set, and nodata defaults to 204.
    const FdsnRequest open = ParseQueryArguments(FdsnService::kDataselect, {});
    EXPECT_EQ(open.selections[0].stations, (std::vector<std::string>{"*"}));
    EXPECT_FALSE(open.selections[0].start);
    EXPECT_EQ(open.nodataStatus, 204);
}

TEST(FdsnRequest, AvailabilityOptions) {
    const FdsnRequest query =
        ParseQueryArguments(FdsnService::kAvailabilityQuery, {{"merge", "samplerate,overlap"},
                                                              {"mergegaps", "1.5"},
                                                              {"show", "latestupdate"},
                                                              {"limit", "10"},
                                                              {"orderby", "latestupdate_desc"},
                                                              {"includerestricted", "false"},
                                                              {"format", "json"}});
    // merge sets only the flags it lists; quality was not named.
    EXPECT_TRUE(query.mergeSampleRate);
    EXPECT_FALSE(query.mergeQuality);
    EXPECT_TRUE(query.mergeOverlap);
    EXPECT_EQ(query.mergeGaps, 1.5);
    EXPECT_TRUE(query.showLatestUpdate);
    EXPECT_EQ(query.limit, 10);
    EXPECT_EQ(query.orderBy, "latestupdate_desc");
    EXPECT_FALSE(query.includeRestricted);
    EXPECT_EQ(query.format, "json");
    // The extent service takes its own orderby value.
    const FdsnRequest extent =
        ParseQueryArguments(FdsnService::kAvailabilityExtent, {{"orderby", "timespancount_desc"}});
    EXPECT_EQ(extent.orderBy, "timespancount_desc");
}

// Each refusal throws ParameterError, whose text must contain the case's part. Parameters of one
// service are unknown to another, and a name given with its short form counts twice. 30 February
// is refused, and an end equal to the start is not after it. "XX," gives an empty network code,
// which is refused even though an empty location is allowed.
TEST(FdsnRequest, RefusesWithAReason) {
    struct Case {
        FdsnService service;
        QueryArguments arguments;
        const char* said;  // a part of the reason
    };
    const auto data = FdsnService::kDataselect;
    const auto query = FdsnService::kAvailabilityQuery;
    const auto extent = FdsnService::kAvailabilityExtent;
    const Case cases[] = {
        {data, {{"foo", "1"}}, "unknown parameter 'foo'"},
        {data, {{"merge", "quality"}}, "unknown parameter 'merge'"},  // availability's only
        {extent, {{"mergegaps", "1"}}, "unknown parameter 'mergegaps'"},
        {data, {{"net", "XX"}, {"network", "YY"}}, "more than once"},
        {data, {{"start", "2003-02-30"}}, "bad starttime '2003-02-30'"},
        {data, {{"end", "yesterday"}}, "bad endtime"},
        {data, {{"start", "2003-02-01T01:00:00"}, {"end", "2003-02-01T01:00:00"}}, "not after"},
        {data, {{"sta", "ABCDEF"}}, "bad station code 'ABCDEF'"},
        {data, {{"cha", "BH-"}}, "bad channel code"},
        {data, {{"loc", "-"}}, "bad location code"},
        {data, {{"net", "XX,"}}, "bad network code ''"},
        {data, {{"format", "sac"}}, "bad format 'sac'"},
        {query, {{"format", "miniseed"}}, "bad format"},
        {data, {{"nodata", "200"}}, "bad nodata"},
        {data, {{"quality", "X"}}, "bad quality"},
        {data, {{"minimumlength", "-1"}}, "bad minimumlength"},
        {data, {{"longestonly", "yes"}}, "bad longestonly"},
        {query, {{"limit", "0"}}, "bad limit"},
        {query, {{"orderby", "timespancount"}}, "bad orderby"},
        {query, {{"merge", "samplerate,rate"}}, "bad merge 'rate'"},
    };
    for (const Case& c : cases) {
        try {
            ParseQueryArguments(c.service, c.arguments);
            // Accepting a case is a failure in its own right.
            ADD_FAILURE() << "accepted: " << c.said;
        } catch (const ParameterError& error) {
            EXPECT_NE(error.text.find(c.said), std::string::npos) << error.text;
        }
    }
}

// Option lines come first as name=value, with blanks around '=' allowed and CR LF or LF line ends;
// blank lines are skipped. Each request line gives network, station, location, channel, start and
// end, split by any run of blanks or tabs. Each request line becomes one selection, in the order
// of the lines.
TEST(FdsnRequest, PostBodyKeepsTheOrderOfItsLines) {
    const FdsnRequest request =
        ParsePostBody(FdsnService::kDataselect,
                      "quality=B\r\n"
                      "nodata = 404\n"
                      "\n"
                      "XX ABC -- BHZ 2003-02-01T00:00:01 2003-02-01T00:00:02\n"
                      "X*  AB?  00  B??\t2003-02-01 2003-02-01T00:00:01");
    ASSERT_EQ(request.selections.size(), 2u);
    EXPECT_EQ(request.nodataStatus, 404);
    EXPECT_EQ(request.selections[0].locations, (std::vector<std::string>{""}));
    EXPECT_EQ(request.selections[0].start, kFeb1 + 1000000);
    EXPECT_EQ(request.selections[1].networks, (std::vector<std::string>{"X*"}));
    EXPECT_EQ(request.selections[1].start, kFeb1);
}

TEST(FdsnRequest, PostBodyRefusals) {
    const struct {
        const char* body;
        const char* said;
    } cases[] = {
        {"", "no request line"},
        {"quality=B\n", "no request line"},
        {"net=XX\nXX ABC -- BHZ 2003-02-01 2003-02-02\n",
         "line 1: parameter 'net' belongs in the request lines"},
        {"XX ABC -- BHZ 2003-02-01\n", "line 1: not a request line"},
        {"XX ABC -- BHZ 2003-02-02 2003-02-01\n", "line 1: endtime is not after starttime"},
        {"quality=B\nXX ABCDEFG -- BHZ 2003-02-01 2003-02-02\n", "line 2: bad station code"},
        {"bogus=1\nXX ABC -- BHZ 2003-02-01 2003-02-02\n", "line 1: unknown parameter 'bogus'"},
    };
    for (const auto& c : cases) {
        try {
            ParsePostBody(FdsnService::kDataselect, c.body);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const ParameterError& error) {
            EXPECT_NE(error.text.find(c.said), std::string::npos) << error.text;
        }
    }
}

}  // namespace
