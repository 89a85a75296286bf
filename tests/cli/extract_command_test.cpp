// The command line of korvane-archive and of its extract command, by running the built program:
// every usage error gives status 2, one line on standard error that names what to change, and
// neither output nor file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// Runs the built korvane-archive, both with and without its extract command, and checks status,
// standard output, standard error and the files it leaves. Each test has a fresh TempDir as its
// working folder. Run points KRO_INI at a file there that the usage tests never write. The tests
// cover usage errors of extract, the program's own usage, help and version, and the masked
// password of an unreachable catalogue. They also cover the refusal to write miniSEED to a
// terminal, which needs a pseudo-terminal and a child process set up by hand.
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
    // This is the message for a time that parses as none of the accepted forms. Only the END case
    // below uses it.
    const std::string form =
        "not a UTC time of the form YYYY-MM-DD[THH:MM[:SS[.f]][Z]], YYYY-DDD[THH:MM[:SS[.f]][Z]] "
        "or YYYY,DDD[,HH:MM[:SS[.f]]]";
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
        {{"ABC", "BHZ", "2003-02-01T07:15:00.1234567891", "2003-02-02"},
         "START '2003-02-01T07:15:00.1234567891': more than nine decimals of a second"},
        {{"ABC", "BHZ", "2003-366", "2004-001"}, "START '2003-366': no day 366 in the year 2003"},
        // Control bytes never break the line.
        {{"AB\nC\x1b", "BHZ", "2003-02-01", "2003-02-02"},
         "STATION 'AB\\x0AC\\x1B': not a miniSEED station code (1 to 5 characters of A-Z and "
         "0-9); give one with --seed-station"},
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
        // Each case gets the command name in front and -o out.mseed behind, so that the miniSEED
        // would go to a file. The check after the loop can then see whether that file appeared.
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "out.mseed"});
        SCOPED_TRACE(c.error);
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "korvane-archive: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
    // None of the runs may leave a file, out.mseed included.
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
    // An empty out is found at position 0 of any output, so the error cases check only status and
    // standard error.
    for (const auto& c : cases) {
        // The last argument names the case in failure messages. The case with no arguments has
        // none to use.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_EQ(result.err, c.err);
    }
}

// Without -o, miniSEED never goes to a terminal: refused before anything else is done.
TEST_F(ArchiveCommandLine, RefusesToWriteMiniseedToATerminal) {
    // The pseudo-terminal gives the child a standard output that is a terminal. posix_openpt opens
    // the master end, grantpt and unlockpt make the slave usable, and ptsname gives the slave's
    // path. O_NOCTTY keeps it from becoming a controlling terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminalName = ptsname(terminal);
    int errors[2];
    // Standard error goes into a pipe, so the parent can read the error line.
    ASSERT_EQ(pipe(errors), 0);
    const std::string program = BuiltProgram("korvane-archive");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child, the slave opened by name becomes standard output and the pipe's write end
        // becomes standard error. The child then enters the test's folder.
        const int out = open(terminalName.c_str(), O_WRONLY | O_NOCTTY);
        // Any failed step, like a failed exec below, ends the child with 127, which the status
        // check then rejects as not 2.
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(errors[1], STDERR_FILENO) < 0 ||
            chdir(folder_.Path().c_str()) != 0)
            _exit(127);
        // No -o is given, so the miniSEED would go to standard output.
        execl(program.c_str(), program.c_str(), "extract", "ABC", "BHZ", "2003-02-01", "2003-02-02",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its copy of the write end, or read would never see end of file once the
    // child exits.
    close(errors[1]);
    std::string err;
    char block[4096];
    for (ssize_t got; (got = read(errors[0], block, sizeof block)) > 0;)
        err.append(block, static_cast<size_t>(got));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The master stays open until the child has exited, so the slave remains a live terminal while
    // the program runs.
    close(terminal);
    // A child killed by a signal fails here instead of reaching the status check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err,
              "korvane-archive: standard output: is a terminal; write the miniSEED to a file with "
              "-o FILE, or into a pipe\n");
}

TEST_F(ArchiveCommandLine, UnreachableCatalogueNeverShowsThePassword) {
    // The data source named here does not exist, and the password may appear only as ***.
    folder_.Write("korvane.ini", "[DATABASE]\nODBC=NOSUCHDSN\nUSER=KRO\nPASSWORD=Sup3rS3cret\n");
    const ProgramResult result =
        Run({"extract", "ABC", "BHZ", "2003-02-01", "2003-02-02", "-o", "out.mseed"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "korvane-archive: catalogue DSN=NOSUCHDSN;UID=KRO;PWD=***;: Data source name not "
              "found and no default driver specified\n");
    EXPECT_EQ(result.out, "");
    // A catalogue that cannot be reached leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("out.mseed")));
}

}  // namespace
}  // namespace testsupport
