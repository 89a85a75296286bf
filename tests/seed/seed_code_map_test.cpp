/*
 * Checks how catalogue station and channel names become miniSEED codes. SeedCodeMap reads
 * korvane.ini and a fallback file, or takes its sections directly, and maps a station and channel
 * to codes or to a reason it refuses them. ServedChannels admits channels in the order asked, so
 * the first channel to claim a set of codes keeps it, and Find maps codes back to that channel.
 * StationsWithCode is checked against StationCodes, so that the two agree on every name tried.
 * Each table case writes its files into a fresh temporary folder, so no case sees another's files.
 */
#include "seed/seed_code_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "seed/served_channels.h"
#include "tests/support/temp_dir.h"

namespace {

// One table row: the ini texts written before reading, the names asked about, and the expected
// outcome; in every row exactly one of codes and reason is non-empty.
struct MapCase {
    const char* name;
    const char* primary;   // korvane.ini
    const char* fallback;  // the fallback file; nullptr: none
    const char* station;   // catalogue names
    const char* channel;
    const char* codes;   // "NET.STA.LOC.CHA", or "" when not served
    const char* reason;  // when not served
};

// Worked precedence from the rows: "the section's keys win" gives Z9.ABCD.00.BHZ, with Z9 from
// [STA0] over KR of [DATA], ABCD from SEEDSTATION and 00 from LOCATION; with no key anywhere the
// network falls to XX, and empty values fall back as if absent.
const MapCase kMapCases[] = {
    {"no configuration", "", nullptr, "ABC", "BHZ", "XX.ABC..BHZ", ""},
    {"network of [DATA]", "[DATA]\nNETWORK=KR\n", nullptr, "ABC", "BHZ", "KR.ABC..BHZ", ""},
    {"network of [DATA] in the fallback file", "", "[DATA]\nNETWORK=FB\n", "ABC", "BHZ",
     "FB.ABC..BHZ", ""},
    {"the primary file's [DATA] wins", "[DATA]\nNETWORK=PR\n", "[DATA]\nNETWORK=FB\n", "ABC", "BHZ",
     "PR.ABC..BHZ", ""},
    {"the section's keys win",
     "[DATA]\nNETWORK=KR\n[STA0]\nNAME=ABC\nNETWORK=Z9\nLOCATION=00\nSEEDSTATION=ABCD\n", nullptr,
     "ABC", "BHZ", "Z9.ABCD.00.BHZ", ""},
    {"the section matched as the filing matches it: by the beginning of NAME",
     "[STA0]\nNAME=OTHER\nLOCATION=10\n[STA1]\nNAME=ABCDEF\nLOCATION=20\n", nullptr, "ABC", "BHZ",
     "XX.ABC.20.BHZ", ""},
    {"a section beyond NSTA is not examined", "[SYSTEM]\nNSTA=1\n[STA2]\nNAME=ABC\nLOCATION=20\n",
     nullptr, "ABC", "BHZ", "XX.ABC..BHZ", ""},
    {"empty values count as missing",
     "[DATA]\nNETWORK=KR\n[STA0]\nNAME=ABC\nNETWORK=\nLOCATION=\nSEEDSTATION=\n", nullptr, "ABC",
     "BHZ", "KR.ABC..BHZ", ""},
    {"a name in another script needs SEEDSTATION", "", nullptr, "\xd0\x9f\xd0\xa0\xd0\x98", "BHZ",
     "",
     "station name '\xd0\x9f\xd0\xa0\xd0\x98': not a miniSEED station code (1 to 5 characters of "
     "A-Z and 0-9); set SEEDSTATION in its station section"},
    {"SEEDSTATION gives it one", "[STA0]\nNAME=\xd0\x9f\xd0\xa0\xd0\x98\nSEEDSTATION=PRI\n",
     nullptr, "\xd0\x9f\xd0\xa0\xd0\x98", "BHZ", "XX.PRI..BHZ", ""},
    {"a long name is never cut", "", nullptr, "ABCDEF", "BHZ", "",
     "station name 'ABCDEF': not a miniSEED station code (1 to 5 characters of A-Z and 0-9); "
     "set SEEDSTATION in its station section"},
    {"SEEDSTATION that does not fit", "[STA0]\nNAME=ABC\nSEEDSTATION=abc\n", nullptr, "ABC", "BHZ",
     "",
     "SEEDSTATION 'abc' of [STA0]: not a miniSEED station code (1 to 5 characters of A-Z and "
     "0-9)"},
    {"NETWORK of [DATA] that does not fit", "[DATA]\nNETWORK=KRO\n", nullptr, "ABC", "BHZ", "",
     "NETWORK 'KRO' of [DATA]: not a miniSEED network code (1 to 2 characters of A-Z and 0-9)"},
    {"a section's NETWORK that does not fit", "[STA0]\nNAME=ABC\nNETWORK=K.\n", nullptr, "ABC",
     "BHZ", "",
     "NETWORK 'K.' of [STA0]: not a miniSEED network code (1 to 2 characters of A-Z and 0-9)"},
    {"LOCATION that does not fit", "[STA0]\nNAME=ABC\nLOCATION=--\n", nullptr, "ABC", "BHZ", "",
     "LOCATION '--' of [STA0]: not a miniSEED location code (0 to 2 characters of A-Z and 0-9)"},
    {"a channel that is no code", "", nullptr, "ABC", "BH", "",
     "channel name 'BH': not a miniSEED channel code (3 characters of A-Z and 0-9)"},
    {"a lower-case channel", "", nullptr, "ABC", "bhz", "",
     "channel name 'bhz': not a miniSEED channel code (3 characters of A-Z and 0-9)"},
};

// An empty location leaves two dots in a row, as in "XX.ABC..BHZ".
std::string Joined(const SeedCodes& codes) {
    return codes.network + "." + codes.station + "." + codes.location + "." + codes.channel;
}

TEST(SeedCodeMap, CodesOfACatalogueChannel) {
    for (const MapCase& c : kMapCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string primary = dir.Write("korvane.ini", c.primary);
        // Without fallback text the path of a file never written is still passed, so Read meets a
        // missing fallback file, which the "no configuration" row expects to act as no file.
        const std::string fallback =
            c.fallback ? dir.Write("kro.ini", c.fallback) : dir.File("kro.ini");
        const ChannelCodes mapped = SeedCodeMap::Read(primary, fallback).Map(c.station, c.channel);
        // An absent codes value is turned into "" so it compares with the table's empty column;
        // the reason is compared in every row, and it must be "" whenever codes are given.
        EXPECT_EQ(mapped.codes ? Joined(*mapped.codes) : "", c.codes);
        EXPECT_EQ(mapped.reason, c.reason);
    }
}

TEST(ServedChannels, TheFirstOfChannelsWithTheSameCodesKeepsThem) {
    // ABC is given the codes of the station named XYZ; XYZ comes after it in name order.
    const SeedCodeMap map("", {StationSection{"STA0", "ABC", "", "", "", "", "XYZ"}});
    ServedChannels served(&map);
    EXPECT_TRUE(served.Admit("ABC", "BHZ").codes);
    EXPECT_TRUE(served.Admit("ABC", "BHN").codes);
    // XYZ matches no section, since "XYZ" is no beginning of NAME "ABC", so it gets XX.XYZ..BHZ,
    // which ABC BHZ already holds.
    const ChannelCodes& second = served.Admit("XYZ", "BHZ");
    EXPECT_FALSE(second.codes);
    EXPECT_EQ(second.reason, "codes XX.XYZ..BHZ already name station 'ABC' channel 'BHZ'");
    EXPECT_TRUE(served.Admit("XYZ", "BHE").codes) << "another channel of XYZ is its own";
    EXPECT_FALSE(served.Admit("XYZ", "BHZ").codes) << "asked again, the same answer";
    // "A.B" is refused because '.' is not among A-Z and 0-9.
    EXPECT_FALSE(served.Admit("A.B", "BHZ").codes);
    // Six Admit calls on five distinct pairs, three of them admitted: the count of 5 includes
    // refused pairs and counts the repeated XYZ BHZ once.
    EXPECT_EQ(served.Channels().size(), 5u);

    // Find returns the channel that kept the codes, not the one whose name they spell; XX.ABC..BHZ
    // belongs to no one because ABC was given XYZ.
    EXPECT_EQ(served.Find(SeedCodes{"XX", "XYZ", "", "BHZ"}), (CatalogueChannel{"ABC", "BHZ"}));
    EXPECT_EQ(served.Find(SeedCodes{"XX", "XYZ", "", "BHE"}), (CatalogueChannel{"XYZ", "BHE"}));
    EXPECT_FALSE(served.Find(SeedCodes{"XX", "ABC", "", "BHZ"}));
    EXPECT_FALSE(served.Find(SeedCodes{"XX", "XYZ", "00", "BHZ"}));
}

// The catalogue station names that can be given a station code: each case's list exactly, and
// for every name the map is asked about here, in the list exactly when the map gives it the code.
TEST(SeedCodeMap, StationsThatCanHaveACode) {
    // Builds a section with only id, NAME and SEEDSTATION set, the other four fields empty.
    const auto section = [](const char* id, const char* name, const char* seedStation) {
        return StationSection{id, name, "", "", "", "", seedStation};
    };
    // Each expected list is in byte order and compared whole, so order counts; "" is listed
    // wherever the empty name finds a section, as it begins every NAME.
    const struct {
        const char* what;
        std::vector<StationSection> sections;
        const char* code;
        std::vector<std::string> names;
    } cases[] = {
        {"no sections: the code itself", {}, "ABC", {"ABC"}},
        {"a section without SEEDSTATION", {section("STA0", "ABC", "")}, "ABC", {"ABC"}},
        {"SEEDSTATION: each beginning of NAME that finds the section",
         {section("STA0", "ABCD", "XYZ")},
         "XYZ",
         {"", "A", "AB", "ABC", "ABCD", "XYZ"}},
        {"a name given another code is not among them",
         {section("STA0", "ABCD", "XYZ")},
         "ABC",
         {}},
        {"two sections with the same SEEDSTATION, and the code's own name",
         {section("STA0", "AAA", "ABC"), section("STA1", "ZED", "ABC")},
         "ABC",
         {"", "A", "AA", "AAA", "ABC", "Z", "ZE", "ZED"}},
        {"an earlier section whose NAME begins alike takes the short names",
         {section("STA0", "ABCD", ""), section("STA1", "ABC", "XYZ")},
         "XYZ",
         {"XYZ"}},
        {"NAME is compared as written: lower case is another name",
         {section("STA0", "abc", "ABC")},
         "ABC",
         {"", "ABC", "a", "ab", "abc"}},
        {"a name in another script, cut byte by byte",
         {section("STA0", "OTHER", ""), section("STA1", "\xd0\x9f\xd0\xa0", "PRI")},
         "PRI",
         {"PRI", "\xd0", "\xd0\x9f", "\xd0\x9f\xd0", "\xd0\x9f\xd0\xa0"}},
    };
    // In the "takes the short names" case, "", "A", "AB" and "ABC" all begin ABCD, so the earlier
    // STA0 claims them and gives them the code ABC; only XYZ itself gets XYZ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SeedCodeMap map("", c.sections);
        const std::vector<std::string> names = map.StationsWithCode(c.code);
        EXPECT_EQ(names, c.names);
        // Besides fixed names, every beginning of each NAME is asked, from empty to whole, plus
        // the whole name with "X" appended: for "ABCD" that is "", "A", "AB", "ABC", "ABCD" and
        // "ABCDX", the last one not a beginning, so it must not find the section.
        std::vector<std::string> asked{c.code, "ABC", "XYZ", "A", "Z", "abcd", "OTHERS"};
        for (const StationSection& s : c.sections)
            for (size_t length = 0; length <= s.name.size() + 1; ++length)
                asked.push_back(s.name.substr(0, length) + (length > s.name.size() ? "X" : ""));
        for (const std::string& name : asked) {
            const bool listed = std::find(names.begin(), names.end(), name) != names.end();
            // A name is listed exactly when StationCodes gives it this code.
            EXPECT_EQ(listed, map.StationCodes(name).station.value == c.code) << name;
        }
    }
}

}  // namespace
