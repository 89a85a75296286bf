// The command line of korvane-archive availability, by running the built program: every usage
// error gives status 2 and one line on standard error that names what to change, before the
// catalogue is reached, and neither output nor file.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// Runs the built korvane-archive with its availability command and checks its status, output,
// error line and the files it leaves. Each test gets a fresh TempDir as its working folder. Run
// points KRO_INI at a file there that the usage tests never write. The tests cover usage errors, a
// catalogue that cannot be reached and must show its password masked, and the program's help,
// which must list the command.
class AvailabilityCommandLine : public ::testing::Test {
  protected:
    // Runs korvane-archive availability with `args` in a folder without a korvane.ini; KRO_INI
    // names no file.
    ProgramResult Run(std::vector<std::string> args) const {
        // The command name goes first, so each case lists only the command's own arguments.
        args.insert(args.begin(), "availability");
        return RunProgram({BuiltProgram("korvane-archive"),
                           args,
                           folder_.Path(),
                           {{"KRO_INI", folder_.File("kro.ini")}}});
    }

    TempDir folder_;
};

TEST_F(AvailabilityCommandLine, UsageErrorsNameWhatToChange) {
    // Only errors from the argument parser, the ones that begin "usage:", end with this pointer to
    // help. Errors from checking a value do not.
    const std::string see = " (see 'korvane-archive availability --help')";
    const struct {
        std::vector<std::string> args;
        std::string error;  // after "korvane-archive: "
    } cases[] = {
        {{"--start", "2003-02-30"}, "--start '2003-02-30': no such date"},
        {{"--end", "tomorrow"},
         "--end 'tomorrow': not a UTC time of the form YYYY-MM-DD[THH:MM[:SS[.f]][Z]], "
         "YYYY-DDD[THH:MM[:SS[.f]][Z]] or YYYY,DDD[,HH:MM[:SS[.f]]]"},
        // Rounded up to the microsecond, the end still lies at the start.
        {{"--start", "2003-02-01T00:00:00.000001", "--end", "2003-02-01T00:00:00.000000001"},
         "--end '2003-02-01T00:00:00.000000001': not after --start"},
        {{"--start", "2003-02-02", "--end", "2003-02-01T23:59:59.999999"},
         "--end '2003-02-01T23:59:59.999999': not after --start"},
        {{"--start", "2003-02-01", "--end", "2003-02-01"}, "--end '2003-02-01': not after --start"},
        {{"--tolerance", "-1"}, "--tolerance -1: not a number of seconds from 0 to 1e9"},
        {{"--tolerance", "nan"}, "--tolerance nan: not a number of seconds from 0 to 1e9"},
        {{"--tolerance", "2e9"}, "--tolerance 2e9: not a number of seconds from 0 to 1e9"},
        {{"--tolerance", "half"}, "usage: Could not convert: --tolerance = half" + see},
        {{"--format", "xml"}, "usage: --format: xml not in {text,geocsv,json,request,csv}" + see},
        {{"--extent", "--gaps"}, "usage: --extent excludes --gaps" + see},
        {{"ABC", "BHZ", "BHN"}, "usage: The following argument was not expected: BHN" + see},
        {{"--plot", "abc.pdf"}, "--plot 'abc.pdf': not a .png or .svg file"},
        {{"--plot", "-"}, "--plot '-': not a .png or .svg file"},
    };
    // Every case runs in the same folder, so the check after the loop covers all runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "korvane-archive: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
    // Not even the --plot files named by the last cases may appear.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path())) << "no file of any kind";
}

TEST_F(AvailabilityCommandLine, UnreachableCatalogueNeverShowsThePassword) {
    // The settings file names a data source that does not exist, so the run fails at the catalogue
    // after its arguments pass.
    folder_.Write("korvane.ini", "[DATABASE]\nODBC=NOSUCHDSN\nUSER=KRO\nPASSWORD=Sup3rS3cret\n");
    const ProgramResult result = Run({"ABC", "--plot", "abc.png"});
    EXPECT_EQ(result.exitCode, 2);
    // PWD is shown as *** in place of the password written above.
    EXPECT_EQ(result.err,
              "korvane-archive: catalogue DSN=NOSUCHDSN;UID=KRO;PWD=***;: Data source name not "
              "found and no default driver specified\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder_.File("abc.png")));
}

TEST_F(AvailabilityCommandLine, TheProgramsHelpListsTheCommand) {
    // This bypasses Run, since --help goes to the program itself, with no command and no extra
    // environment.
    const ProgramResult result =
        RunProgram({BuiltProgram("korvane-archive"), {"--help"}, folder_.Path(), {}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("  availability "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace testsupport
