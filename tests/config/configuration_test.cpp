/*
 * Checks the configuration readers against small INI files written to a fresh temporary folder for
 * each case. ReadDatabaseSettings merges a primary and a fallback file into connection settings
 * and a data root. FindStationLimits searches numbered STA sections of the primary file for a
 * station's limits. FallbackConfigPath follows the KRO_INI environment variable, and ConfigInteger
 * parses a leading decimal number. The table-driven tests run every row under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// One row of the two-file rule: the text of each file, where nullptr leaves that path pointing at
// nothing, and the four values the settings must hold afterwards.
struct DatabaseCase {
    const char* name;
    const char* primary;   // nullptr: no file
    const char* fallback;  // nullptr: no file
    const char* dsn;
    const char* user;
    const char* password;
    const char* dataRoot;
};

// A value missing from both files keeps its default, as the "neither file" row shows. An empty
// value counts as missing. A primary value ending in a backslash gives way to the fallback's
// value. Values are cut to 31, 31, 15 and 255 characters. Section and key names are read in any
// case, blanks around a value are trimmed, and surrounding quotes are removed while the blanks
// inside them stay.
const DatabaseCase kDatabaseCases[] = {
    {"neither file", nullptr, nullptr, "KRO", "KRO", "PLQ", ""},
    {"primary only", "[DATABASE]\nODBC=A\nUSER=u\nPASSWORD=p\n[DATA]\nDIR=/arch\n", nullptr, "A",
     "u", "p", "/arch"},
    {"fallback only", nullptr, "[DATABASE]\nODBC=B\nUSER=v\nPASSWORD=q\n[DATA]\nDIR=/fb\n", "B",
     "v", "q", "/fb"},
    {"primary wins over fallback", "[DATABASE]\nODBC=A\n", "[DATABASE]\nODBC=B\n", "A", "KRO",
     "PLQ", ""},
    {"primary ending with backslash defers to fallback", "[DATABASE]\nODBC=A\\\n[DATA]\nDIR=/p\\\n",
     "[DATABASE]\nODBC=B\n[DATA]\nDIR=/f\n", "B", "KRO", "PLQ", "/f"},
    {"both ending with backslash",
     "[DATABASE]\nODBC=A\\\nUSER=x\\\nPASSWORD=y\\\n[DATA]\nDIR=/p\\\n",
     "[DATABASE]\nODBC=B\\\nUSER=w\\\nPASSWORD=z\\\n[DATA]\nDIR=/f\\\n", "KRO", "KRO", "PLQ", "/f"},
    {"DIR ending with backslash and none in fallback", "[DATA]\nDIR=/p\\\n", nullptr, "KRO", "KRO",
     "PLQ", ""},
    {"empty values count as missing", "[DATABASE]\nODBC=\nUSER=\nPASSWORD=\n[DATA]\nDIR=\n",
     "[DATABASE]\nUSER=fu\n", "KRO", "fu", "PLQ", ""},
    {"values cut to 31, 31, 15, 255 characters",
     "[DATABASE]\nODBC=DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\nUSER="
     "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU\n"
     "PASSWORD=12345678901234567890\n",
     nullptr, "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU",
     "123456789012345", ""},
    {"quotes and blanks", "[database]\n odbc = \" A B \" \nuser='u'\n", nullptr, " A B ", "u",
     "PLQ", ""},
};

TEST(DatabaseSettings, TwoFileRule) {
    for (const DatabaseCase& c : kDatabaseCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // A missing file is still passed by path, so the reader must cope with a path that names
        // nothing.
        std::string primary =
            c.primary ? dir.Write("korvane.ini", c.primary) : dir.File("korvane.ini");
        std::string fallback = c.fallback ? dir.Write("kro.ini", c.fallback) : dir.File("kro.ini");
        DatabaseSettings s = ReadDatabaseSettings(primary, fallback);
        EXPECT_EQ(s.dataSource, c.dsn);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.password, c.password);
        EXPECT_EQ(s.dataRoot, c.dataRoot);
        // The connect string is built from the merged values, so it must agree with the fields
        // even when they are defaults or were cut.
        EXPECT_EQ(s.connect,
                  std::string("DSN=") + c.dsn + ";UID=" + c.user + ";PWD=" + c.password + ";");
        // The shown form masks the password as *** whatever its length, and is the only form meant
        // for output.
        EXPECT_EQ(s.shownConnect, std::string("DSN=") + c.dsn + ";UID=" + c.user + ";PWD=***;");
    }
}

// 300 characters of DIR keep only the first 255; the fallback path "none" is never written.
TEST(DatabaseSettings, LongDataRootCutTo255) {
    testsupport::TempDir dir;
    std::string root(300, 'r');
    std::string primary = dir.Write("korvane.ini", "[DATA]\nDIR=" + root + "\n");
    EXPECT_EQ(ReadDatabaseSettings(primary, dir.File("none")).dataRoot, root.substr(0, 255));
}

TEST(DatabaseSettings, FallbackFileNamedByEnvironment) {
    // The last argument 1 overwrites any value already set; unsetting afterwards restores the
    // default path, which the second check confirms.
    setenv("KRO_INI", "/somewhere/kro.ini", 1);
    EXPECT_EQ(FallbackConfigPath(), "/somewhere/kro.ini");
    unsetenv("KRO_INI");
    EXPECT_EQ(FallbackConfigPath(), "/etc/kro.ini");
}

// Expected limits for a station; the "no file" row shows that 60 minutes and 100 MB are what a
// station without a usable section gets.
struct StationCase {
    const char* name;
    const char* primary;  // nullptr: no file
    const char* station;
    int32_t maxMinutes;
    int32_t sizeMB;
};

// Without NSTA, or with NSTA 0 or not a number, STA0 and STA1 are searched; NSTA n reaches STAn
// and a negative value searches none. A section matches when its NAME begins with the station,
// case-sensitively, and the lowest section number wins regardless of file order. A zero or text
// value falls back to the default, while negatives are passed on. With NSTA 2147483647 the search
// must still return, finding STA7.
const StationCase kStationCases[] = {
    {"no file", nullptr, "ABC", 60, 100},
    {"no sections", "[SYSTEM]\nNSTA=3\n", "ABC", 60, 100},
    {"STA0 and STA1 examined by default", "[STA1]\nNAME=ABC\nMAXFILETIME=10\nSIZEMB=5\n", "ABC", 10,
     5},
    {"STA2 not examined by default", "[STA2]\nNAME=ABC\nMAXFILETIME=10\n", "ABC", 60, 100},
    {"NSTA 0 examines STA0 and STA1", "[SYSTEM]\nNSTA=0\n[STA1]\nNAME=ABC\nMAXFILETIME=10\n", "ABC",
     10, 100},
    {"NSTA not a number examines STA0 and STA1",
     "[SYSTEM]\nNSTA=x\n[STA1]\nNAME=ABC\nMAXFILETIME=10\n", "ABC", 10, 100},
    {"NSTA 3 reaches STA3", "[SYSTEM]\nNSTA=3\n[STA3]\nNAME=ABC\nMAXFILETIME=10\n", "ABC", 10, 100},
    {"NSTA -1 examines none", "[SYSTEM]\nNSTA=-1\n[STA0]\nNAME=ABC\nMAXFILETIME=10\n", "ABC", 60,
     100},
    {"huge NSTA", "[SYSTEM]\nNSTA=2147483647\n[STA7]\nNAME=ABC\nMAXFILETIME=7\n", "ABC", 7, 100},
    {"name matched by prefix", "[STA0]\nNAME=ABCDEF\nMAXFILETIME=10\n", "ABC", 10, 100},
    {"shorter name never matches", "[STA0]\nNAME=AB\nMAXFILETIME=10\n", "ABC", 60, 100},
    {"case matters", "[STA0]\nNAME=abc\nMAXFILETIME=10\n", "ABC", 60, 100},
    {"lowest number wins", "[STA1]\nNAME=ABC2\nMAXFILETIME=2\n[STA0]\nNAME=ABC1\nMAXFILETIME=1\n",
     "ABC", 1, 100},
    {"MAXFILETIME and SIZEMB 0", "[STA0]\nNAME=ABC\nMAXFILETIME=0\nSIZEMB=0\n", "ABC", 60, 100},
    {"MAXFILETIME and SIZEMB text", "[STA0]\nNAME=ABC\nMAXFILETIME=soon\nSIZEMB=lots\n", "ABC", 60,
     100},
    {"negative values passed on", "[STA0]\nNAME=ABC\nMAXFILETIME=-5\nSIZEMB=-1\n", "ABC", -5, -1},
    {"the reader's code keys change nothing",
     "[STA0]\nNAME=ABC\nNETWORK=KR\nLOCATION=00\nSEEDSTATION=X\nMAXFILETIME=10\n", "ABC", 10, 100},
    {"leading digits read", "[STA0]\nNAME=ABC\nMAXFILETIME= 15min\nSIZEMB=+20\n", "ABC", 15, 20},
    {"empty station matches STA0 even when missing", "[STA1]\nNAME=X\nMAXFILETIME=9\n", "", 60,
     100},
    {"empty station takes STA0's values", "[STA0]\nNAME=X\nMAXFILETIME=9\n", "", 9, 100},
};

TEST(StationLimits, SectionSearch) {
    for (const StationCase& c : kStationCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string primary =
            c.primary ? dir.Write("korvane.ini", c.primary) : dir.File("korvane.ini");
        // Only the primary file is searched; there is no fallback for station sections.
        StationLimits limits = FindStationLimits(primary, c.station);
        EXPECT_EQ(limits.maxMinutes, c.maxMinutes);
        EXPECT_EQ(limits.sizeMB, c.sizeMB);
    }
}

// Leading blanks and one sign are accepted, and digits are read up to the first non-digit, so "
// -7x" gives -7. Input without digits right after the sign gives 0, and values beyond the 32-bit
// range clamp to INT32_MAX or INT32_MIN.
TEST(ConfigInteger, ReadsLeadingDecimalNumber) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"x1", 0},
        {"", 0},
        {"- 1", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ConfigInteger(text), value);
    }
}

}  // namespace
