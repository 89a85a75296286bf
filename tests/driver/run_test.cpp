// The run sequence, by running the built program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "catalogue/creator_name.h"
#include "driver/run_sequence.h"
#include "platform/file_io.h"
#include "recorder/filing_status.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

using namespace filing_status;

// Every run with enough arguments starts with these two lines, so whole-transcript checks prefix
// them.
const std::string kBanner =
    std::string(kProgramName) + " " + kProgramVersion + "\nLoad parameters...\n";

// The year field 5 is printed as 2005 and 12:30:15.5 as 12-30-15 in the transcript; 100 frames
// give each channel row a TQTY of 1.0.
recwriter::RecordingPlan SmallRecording() {
    recwriter::RecordingPlan plan;
    plan.station = "ABC.XYZ";
    plan.year = 5;
    plan.month = 3;
    plan.day = 1;
    plan.timeOfDay = 12 * 3600 + 30 * 60 + 15.5;
    plan.frames = 100;
    return plan;
}

// Both an empty list and a single argument give the usage status, only the usage line, and nothing
// on stderr; the banner is not printed.
TEST(Run, FewerThanTwoArgumentsPrintOnlyTheUsageLine) {
    KorvaneFolder folder;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"file"}}) {
        ProgramResult result = folder.Run(args);
        EXPECT_EQ(result.exitCode, ExitCode(kUsage));
        EXPECT_EQ(result.out, std::string("USAGE: ") + kProgramName + " file_name station_name\n");
        EXPECT_EQ(result.err, "");
    }
}

// The driver's own error text is passed through between the connect line and the error line, and
// the password appears in neither stream.
TEST(Run, UnknownDataSourcePrintsDriverTextAndNeverThePassword) {
    KorvaneFolder folder;
    folder.dir.Write(
        "korvane.ini",
        "[DATABASE]\nODBC=NOSUCHDSN\nUSER=KRO\nPASSWORD=Sup3rS3cret\n[DATA]\nDIR=/x\n");
    ProgramResult result = folder.Run({"rec.dat", "ABC"});
    EXPECT_EQ(result.exitCode, ExitCode(kCatalogueNotOpened));
    EXPECT_EQ(result.out, kBanner +
                              "Connect to DB:DSN=NOSUCHDSN;UID=KRO;PWD=***; DATA=/x...\n"
                              "Data source name not found and no default driver specified\n"
                              "ERROR: Can't open Database: DSN=NOSUCHDSN;UID=KRO;PWD=***;\n");
    EXPECT_EQ(result.out.find("Sup3rS3cret"), std::string::npos);
    EXPECT_EQ(result.err.find("Sup3rS3cret"), std::string::npos);
}

class RunOnCatalogue : public CatalogueTest {
  protected:
    // SetUp returns before writing the configuration when the base catalogue was skipped or
    // failed, so no case runs against a catalogue that did not open.
    void SetUp() override {
        CatalogueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder.Configure(Catalogue(), folder.Archive());
        std::filesystem::create_directory(folder.Archive());
    }
    KorvaneFolder folder;
};

TEST_P(RunOnCatalogue, MissingRecorderFile) {
    ProgramResult result = folder.Run({"missing.dat", "ABC"});
    EXPECT_EQ(result.exitCode, ExitCode(kRecordingNotOpened));
    std::vector<std::string> lines = Lines(result.out);
    // Five lines: the two banner lines, the connect line, the convert line and the error line; the
    // catalogue password must not appear in them.
    ASSERT_EQ(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[3], "Convert file missing.dat (sta=ABC)...");
    EXPECT_EQ(lines[4], "ERROR: open file missing.dat!!!");
    EXPECT_EQ(result.out.find(Catalogue().Pwd()), std::string::npos);
}

TEST_P(RunOnCatalogue, RecorderFileLockedByAnotherProcess) {
    std::string path = folder.Recording("rec.dat", SmallRecording());
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The test holds an exclusive flock through a read-only descriptor and closes it only after
    // the run has returned, so the run's open meets a held lock.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ProgramResult result = folder.Run({"rec.dat", "ABC"});
    close(fd);
    EXPECT_EQ(result.exitCode, ExitCode(kRecordingNotOpened));
    EXPECT_EQ(Lines(result.out).back(), "ERROR: open file rec.dat!!!");
}

// Fails the open of the recorder file as a file without write permission fails it.
int RefuseRecorderOpen(platform::FileCall call, const char* path, int) {
    // Only the open of the exact path "rec.dat" is refused; every other file call gets 0 and goes
    // on.
    return call == platform::FileCall::Open && std::string_view(path) == "rec.dat" ? EACCES : 0;
}

// The refusal comes through the file fault seam, in a child process running the run sequence,
// so that the case holds for root too (root opens a file of mode 0444 for writing).
TEST_P(RunOnCatalogue, ReadOnlyRecorderFileCannotBeOpened) {
    std::string path = folder.Recording("rec.dat", SmallRecording());
    chmod(path.c_str(), 0444);
    const reliability::ChildRun run =
        reliability::RunInChild(folder.dir.Path(), {"rec.dat", "ABC"},
                                [] { platform::SetFileFaultHook(&RefuseRecorderOpen); });
    EXPECT_EQ(run.exitCode, ExitCode(kRecordingNotOpened));
    EXPECT_EQ(Lines(run.out).back(), "ERROR: open file rec.dat!!!");
    // A refused open must file nothing in the catalogue.
    EXPECT_TRUE(Catalogue().Rows().empty());
    // Without root's rights the real program meets the real refusal.
    if (geteuid() != 0) {
        EXPECT_EQ(folder.Run({"rec.dat", "ABC"}).exitCode, ExitCode(kRecordingNotOpened));
    }
}

// A recorder path that is not a regular file is refused at the open, before anything is read:
// a FIFO that the run opens read-write has a writer (the run) and never ends, nor does a device.
// A symbolic link to a recording is the recording. Each run is killed after a minute, so that
// a run that hangs fails the test instead of stopping it.
TEST_P(RunOnCatalogue, RecorderPathThatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(folder.dir.File("fifo").c_str(), 0666), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder.dir.File("socket");
    // The check leaves room for the terminating zero, which the zero-initialized address already
    // holds after the copy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    // The socket is bound but never listens, so nothing could connect to it.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    folder.Recording("rec.dat", SmallRecording());
    // The link is relative, so it resolves to rec.dat in the folder the program runs in.
    std::filesystem::create_symlink("rec.dat", folder.dir.File("link.dat"));

    struct Case {
        std::string path;
        int exitCode;
    } const cases[] = {
        {"fifo", ExitCode(kRecordingNotOpened)},
        {"/dev/zero", ExitCode(kRecordingNotOpened)},
        {"/dev/null", ExitCode(kRecordingNotOpened)},
        {"socket", ExitCode(kRecordingNotOpened)},
        {"link.dat", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The program is started directly rather than through the folder helper, so KRO_INI points
        // the fallback file at the folder's kro.ini instead of /etc/kro.ini; the timeout sends
        // KILL after 60 s.
        ProgramResult result =
            RunProgram({"/usr/bin/timeout",
                        {"-s", "KILL", "60", BuiltProgram("korvane"), c.path, "ABC"},
                        folder.dir.Path(),
                        {{"KRO_INI", folder.dir.File("kro.ini")}}});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
        if (c.exitCode == 0) continue;
        const std::vector<std::string> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 5u) << result.out;
        EXPECT_EQ(lines[3], "Convert file " + c.path + " (sta=ABC)...");
        EXPECT_EQ(lines[4], "ERROR: open file " + c.path + "!!!");
    }
    close(listening);
    // Three rows, one for each channel of SmallRecording, all from the run through the link.
    EXPECT_EQ(Catalogue().Rows().size(), 3u);  // the link's run only
}

TEST_P(RunOnCatalogue, HeaderAndStationFailures) {
    recwriter::RecordingPlan plan = SmallRecording();
    std::string path = folder.Recording("rec.dat", plan);
    // 100 bytes is too short for the header, so the run fails at "Read header...".
    truncate(folder.Recording("short.dat", plan).c_str(), 100);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* lastLines;
    } const cases[] = {
        {"short header",
         {"short.dat", "ABC"},
         ExitCode(kRecordingUnreadable),
         "Read header...\nERROR: read file short.dat!!!\n"},
        {"station not in file",
         {"rec.dat", "XYZ"},
         ExitCode(kStationNotInRecording),
         "ERROR: in file rec.dat not found data for XYZ station\n or file is not "
         "BAIKAL-format!!!\n"},
        {"lower-case station",
         {"rec.dat", "abc"},
         ExitCode(kStationNotInRecording),
         "ERROR: in file rec.dat not found data for abc station\n or file is not "
         "BAIKAL-format!!!\n"},
        {"name cut to 31 before the check",
         {"rec.dat", "ABC" + std::string(40, 'Q')},
         ExitCode(kStationNotInRecording),
         "ERROR: in file rec.dat not found data for ABCQQQQQQQQQQQQQQQQQQQQQQQQQQQQ station\n"
         " or file is not BAIKAL-format!!!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramResult result = folder.Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::string tail = c.lastLines;
        ASSERT_GE(result.out.size(), tail.size());
        // Only the tail is compared, since earlier lines carry the connect string of the catalogue
        // under test.
        EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
    }
    EXPECT_TRUE(Catalogue().Rows().empty());
}

TEST_P(RunOnCatalogue, SubstringOfTheStationTextPasses) {
    folder.Recording("rec.dat", SmallRecording());
    for (const char* station : {"B", "BC", ""}) {
        SCOPED_TRACE(station);
        ProgramResult result = folder.Run({"rec.dat", station});
        EXPECT_EQ(result.exitCode, 0) << result.out;
    }
}

TEST_P(RunOnCatalogue, SuccessfulRunTranscriptInOrder) {
    folder.Recording("rec.dat", SmallRecording());
    // Arguments after the second are ignored, and the transcript must match exactly.
    ProgramResult result = folder.Run({"rec.dat", "ABC", "extra", "arguments"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::string archive = folder.Archive();
    EXPECT_EQ(result.out, kBanner + "Connect to DB:DSN=" + Catalogue().Dsn() +
                              ";UID=" + Catalogue().Uid() + ";PWD=***; DATA=" + archive +
                              "...\n"
                              "Convert file rec.dat (sta=ABC)...\n"
                              "Read header...\n"
                              "System (Baikal ADC v5) => ABC\n"
                              "year mnt day |  h-mi-s  |  sps   \tnch  data_len  nsamp\n"
                              "2005   3   1 | 12-30-15 | 100.00\t 3\t 2\t100\n"
                              " Ch\tcalib\tcalper\n"
                              "BHZ\t1000.00\t1.00\n"
                              "BHN\t1000.00\t1.00\n"
                              "BHE\t1000.00\t1.00\n"
                              "Convert data...\n"
                              "Done!\n"
                              "\n");
    std::vector<CatalogueRow> rows = Catalogue().Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const CatalogueRow& row : rows) {
        EXPECT_EQ(row.sta, "ABC");
        EXPECT_EQ(row.tqty, 1.0);
        EXPECT_EQ(row.creater, kCreatorName);
        // CPATH separates folders with backslashes, so its last part is the segment's file name on
        // disk.
        EXPECT_TRUE(std::filesystem::exists(archive + "/" + std::string("ABC/12/") +
                                            row.cpath.substr(row.cpath.rfind('\\') + 1)));
    }
}

TEST_P(RunOnCatalogue, WrongFileSizeEndsWithoutDoneAndFilesNothing) {
    recwriter::RecordingPlan plan = SmallRecording();
    // One byte more than the header and frames account for makes the size check fail before any
    // data is filed.
    plan.extraBytes = 1;
    folder.Recording("rec.dat", plan);
    ProgramResult result = folder.Run({"rec.dat", "ABC"});
    EXPECT_EQ(result.exitCode, ExitCode(kRecordingUnreadable));
    EXPECT_EQ(Lines(result.out).back(), "ERROR: Wrong file size!!!");
    EXPECT_EQ(result.out.find("Done!"), std::string::npos);
    EXPECT_TRUE(Catalogue().Rows().empty());
}

// Three runs of 1000-second recordings (400 kB of floats each), one a day, under a 1 MiB limit:
// the third run's flushes reach the limit and delete the first day's segment; another station's
// row is never touched.
TEST_P(RunOnCatalogue, QuotaDeletesOldestSegmentsAcrossRuns) {
    folder.Configure(Catalogue(), folder.Archive(), "[STA0]\nNAME=ABC\nSIZEMB=1\n");
    // This other station's row points at a file that is never created; it must still be in the
    // catalogue after all three runs.
    CatalogueRow other{"XYZ", 100, 1, "XYZ\\07\\old.XYZ", 3, "BHZ", kCreatorName, "", 1.0, 10, 512};
    Catalogue().Insert(other);
    recwriter::RecordingPlan plan;
    plan.station = "ABC";
    plan.bits = 32;
    plan.channels = {{"BHZ"}};
    plan.frames = 100000;
    std::string lastOut;
    for (int day = 1; day <= 3; ++day) {
        plan.day = day;
        folder.Recording("rec.dat", plan);
        ProgramResult result = folder.Run({"rec.dat", "ABC"});
        ASSERT_EQ(result.exitCode, 0) << result.out;
        lastOut = result.out;
    }
    std::vector<CatalogueRow> rows = Catalogue().Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), other), rows.end());
    int64_t stored = 0;
    for (const CatalogueRow& row : rows) {
        if (row.sta != "ABC") continue;
        EXPECT_GE(row.tbegin, 1044057600.0 + 86400) << row.cpath;  // day 1 is gone
        // Each row's size is rebuilt as samples times 4 bytes plus a 512-byte header. A day of 100
        // sps for 1000 s comes to about 400 kB, so two kept days fall between 512 KiB and 1 MiB,
        // while three would pass 1 MiB.
        stored += static_cast<int64_t>(row.sps * row.tqty * 4 + 512);
        EXPECT_TRUE(std::filesystem::exists(folder.Archive() + "/ABC/00/" +
                                            row.cpath.substr(row.cpath.rfind('\\') + 1)));
    }
    EXPECT_LT(stored, 1 << 20);
    EXPECT_GT(stored, 1 << 19);  // days 2 and 3 are kept
    // Only the third run's output is searched, because that run is where the limit is reached.
    EXPECT_NE(lastOut.find("Deleted file '" + folder.Archive() + "/ABC/00/"), std::string::npos)
        << lastOut;
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(RunOnCatalogue);

}  // namespace
}  // namespace testsupport
