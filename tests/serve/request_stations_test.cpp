// The catalogue stations a request can name, found from its codes alone: every literal station
// code of every selection, through the SEED code map; none (every station) when a pattern has a
// wildcard, or a name could not be asked for.

#include "serve/request_stations.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Names = std::optional<std::vector<std::string>>;

TEST(RequestStations, LiteralCodesThroughTheCodeMap) {
    // AAA and ZED are served as ABC, QRS as XYZ.
    const SeedCodeMap map("", {StationSection{"STA0", "AAA", "", "", "", "", "ABC"},
                               StationSection{"STA1", "ZED", "", "", "", "", "ABC"},
                               StationSection{"STA2", "QRS", "", "", "", "", "XYZ"}});
    const auto get = [](const char* stations) {
        return ParseQueryArguments(FdsnService::kDataselect, {{"sta", stations}});
    };
    const struct {
        const char* what;
        FdsnRequest request;
        Names names;
    } cases[] = {
        {"a code no section gives", get("KLM"), Names{{"KLM"}}},
        {"lower case, as the request's codes are read", get("klm"), Names{{"KLM"}}},
        {"a code two sections give", get("ABC"),
         Names{{"", "A", "AA", "AAA", "ABC", "Z", "ZE", "ZED"}}},
        {"a list", get("KLM,XYZ"), Names{{"Q", "QR", "QRS", "KLM", "XYZ"}}},
        {"a wildcard in the list", get("KLM,X?Z"), std::nullopt},
        {"no station named: every one",
         ParseQueryArguments(FdsnService::kAvailabilityQuery, {{"cha", "BHZ"}}), std::nullopt},
        {"the lines of a POST together",
         ParsePostBody(FdsnService::kDataselect,
                       "XX KLM -- BHZ 2003-02-01 2003-02-02\n"
                       "XX XYZ -- BHZ 2003-02-01 2003-02-02\n"),
         Names{{"KLM", "Q", "QR", "QRS", "XYZ"}}},
        {"a wildcard on one line of a POST",
         ParsePostBody(FdsnService::kDataselect,
                       "XX KLM -- BHZ 2003-02-01 2003-02-02\n"
                       "XX * -- BHZ 2003-02-01 2003-02-02\n"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Names names = RequestStations(c.request, map);
        if (names) std::sort(names->begin(), names->end());
        Names expected = c.names;
        if (expected) std::sort(expected->begin(), expected->end());
        EXPECT_EQ(names, expected);
    }
}

TEST(RequestStations, EveryStationWhenANameCannotBeAskedFor) {
    const auto request = ParseQueryArguments(FdsnService::kDataselect, {{"sta", "PRI"}});
    // A beginning of a two-byte character is no UTF-8 text.
    const SeedCodeMap cyrillic("", {StationSection{"STA0", "\xd0\x9f", "", "", "", "", "PRI"}});
    EXPECT_EQ(RequestStations(request, cyrillic), std::nullopt);
    const SeedCodeMap fits("", {StationSection{"STA0", "PRIMA", "", "", "", "", "PRI"}});
    EXPECT_TRUE(RequestStations(request, fits));
    const SeedCodeMap tooMany("", {StationSection{"STA0", std::string(kMostStationsAskedFor, 'N'),
                                                  "", "", "", "", "PRI"}});
    EXPECT_EQ(RequestStations(request, tooMany), std::nullopt);
}

}  // namespace
