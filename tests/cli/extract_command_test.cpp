// The command line of korvane-archive and of its extract command, by running the built program:
// every usage error gives status 2, one line on standard error that names what to change, and
// neither output nor file.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

class ArchiveCommandLine : public ::testing::Test {
  protected:
    // Runs korvane-archive with `args` in a folder without a korvane.ini; KRO_INI names no file.
    ProgramResult Run(const std::vector<std::string>& args) const {
        return RunProgram({BuiltProgram("korvane-archive"),
                           args,
                           folder_.Path(),
                           {{"KRO_INI", folder_.File("kro.ini")}}});
    }

    TempDir folder_;
};

TEST_F(ArchiveCommandLine, UsageErrorsNameWhatToChange) {
    const std::string form = "not a UTC time of the form YYYY-MM-DD[THH:MM:SS[.ffffff][Z]]";
    const std::vector<std::string> window = {"ABC", "BHZ", "2003-02-01", "2003-02-02"};
    struct Case {
        std::vector<std::string> args;  // after "extract"; the window's four arguments unless
                                        // the case gives its own
        std::string error;              // after "korvane-archive: "
    } const cases[] = {
        {{"ABCDEF", "BHZ", "2003-02-01", "2003-02-02"},
         "STATION 'ABCDEF': not a miniSEED station code (1 to 5 characters of A-Z and 0-9); give "
         "one with --seed-station"},
        {{"abc", "BHZ", "2003-02-01", "2003-02-02"},
         "STATION 'abc': not a miniSEED station code (1 to 5 characters of A-Z and 0-9); give one "
         "with --seed-station"},
        {{"ABC", "BH", "2003-02-01", "2003-02-02"},
         "CHANNEL 'BH': not a miniSEED channel code (3 characters of A-Z and 0-9); give one with "
         "--seed-channel"},
        {{"ABCDEF", "BHZ", "2003-02-01", "2003-02-02", "--seed-station", "ABC.1"},
         "--seed-station 'ABC.1': not a miniSEED station code (1 to 5 characters of A-Z and 0-9)"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--seed-channel", "BHZZ"},
         "--seed-channel 'BHZZ': not a miniSEED channel code (3 characters of A-Z and 0-9)"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--network", "XXX"},
         "--network 'XXX': not a miniSEED network code (1 to 2 characters of A-Z and 0-9)"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--network", ""},
         "--network '': not a miniSEED network code (1 to 2 characters of A-Z and 0-9)"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--location", "-1"},
         "--location '-1': not a miniSEED location code (0 to 2 characters of A-Z and 0-9)"},
        {{"ABC", "BHZ", "2003-02-30", "2003-03-02"}, "START '2003-02-30': no such date"},
        {{"ABC", "BHZ", "2003-02-01", "tomorrow"}, "END 'tomorrow': " + form},
        {{"ABC", "BHZ", "2003-02-01T07:15:00.1234567", "2003-02-02"},
         "START '2003-02-01T07:15:00.1234567': more than six decimals of a second"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-01T00:00:00Z"},
         "END '2003-02-01T00:00:00Z': not after START"},
        {{"ABC", "BHZ", "2003-02-02", "2003-02-01"}, "END '2003-02-01': not after START"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--record-length", "1000"},
         "--record-length 1000: not a power of two from 256 to 65536"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--record-length", "131072"},
         "--record-length 131072: not a power of two from 256 to 65536"},
        {{"ABC", "BHZ", "2003-02-01"},
         "usage: END is required (see 'korvane-archive extract --help')"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--frobnicate"},
         "usage: The following argument was not expected: --frobnicate (see 'korvane-archive "
         "extract --help')"},
        {{"ABC", "BHZ", "2003-02-01", "2003-02-02", "--ini", "missing.ini"},
         "usage: --ini: File does not exist: missing.ini (see 'korvane-archive extract --help')"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "out.mseed"});
        SCOPED_TRACE(c.error);
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "korvane-archive: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path())) << "no file of any kind";
}

TEST_F(ArchiveCommandLine, ProgramLevelUsage) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;  // a line it must hold
        std::string err;
    } cases[] = {
        {{}, 2, "", "korvane-archive: usage: no command given (see 'korvane-archive --help')\n"},
        {{"unpack"},
         2,
         "",
         "korvane-archive: usage: The following argument was not expected: unpack (see "
         "'korvane-archive --help')\n"},
        {{"--version"}, 0, std::string("korvane-archive ") + KORVANE_VERSION + "\n", ""},
        {{"--help"},
         0,
         "  extract                     Writes the samples of one channel within [START, END) as "
         "miniSEED 2.\n",
         ""},
        {{"extract", "--help"},
         0,
         "Usage: korvane-archive extract [OPTIONS] STATION CHANNEL START END\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(ArchiveCommandLine, UnreachableCatalogueNeverShowsThePassword) {
    folder_.Write("korvane.ini", "[DATABASE]\nODBC=NOSUCHDSN\nUSER=KRO\nPASSWORD=Sup3rS3cret\n");
    const ProgramResult result =
        Run({"extract", "ABC", "BHZ", "2003-02-01", "2003-02-02", "-o", "out.mseed"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "korvane-archive: catalogue DSN=NOSUCHDSN;UID=KRO;PWD=***;: Data source name not "
              "found and no default driver specified\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder_.File("out.mseed")));
}

}  // namespace
}  // namespace testsupport
