// korvane-archive extract on archives filed by the built korvane: what it writes is decoded by
// libmseed's reader and by mseed2sac, and every sample and trace start compared with what was
// filed. Run on SQLite and on PostgreSQL.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "catalogue/creator_name.h"
#include "extract/extract_window.h"
#include "platform/file_io.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/support/archive_program_test.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using recwriter::RecordingPlan;

// One minute at most per segment (59 s in fact): a recording of a minute or two fills several
// segments, and short runs are appended to the one before.
const std::string kStations = "[STA0]\nNAME=ABC\nMAXFILETIME=1\n";

// A recording of channels BHZ and BHN from `date` (YYYY-MM-DD) and `timeOfDay`, `seconds` long at
// 1 / `interval` samples per second. The values are large, so that most do not fit a float
// exactly and the filed floats have every bit of their mantissa in use.
RecordingPlan Recording(const char* date, double timeOfDay, double seconds, double interval = 0.01,
                        uint64_t seed = 1) {
    RecordingPlan plan;
    plan.channels = {{"BHZ"}, {"BHN"}};
    plan.bits = 32;
    plan.sampleInterval = interval;
    std::sscanf(date, "%d-%d-%d", &plan.year, &plan.month, &plan.day);
    plan.timeOfDay = timeOfDay;
    plan.frames = std::llround(seconds / interval);
    plan.waveform = {1.5e9, 0.7, 3e8, seed};
    return plan;
}

// When the recording's first sample lies, in microseconds since 1970.
int64_t StartUs(const RecordingPlan& plan) {
    struct tm day {};
    day.tm_year = plan.year - 1900;
    day.tm_mon = plan.month - 1;
    day.tm_mday = plan.day;
    return static_cast<int64_t>(timegm(&day)) * 1000000 + std::llround(plan.timeOfDay * 1e6);
}

// The archive's rate of a recording: whole samples per second.
double Rate(const RecordingPlan& plan) {
    return std::floor(1 / plan.sampleInterval);
}

// Frames [first, first + count) of a recording's channel BHZ, as filed (its 32-bit integers as
// floats).
struct Piece {
    const RecordingPlan* plan;
    int64_t first;
    int64_t count;
};

// A continuous trace that an extraction should give: the time of its first sample, its rate,
// and its samples piece by piece.
struct ExpectedTrace {
    int64_t startUs;
    double rate;
    std::vector<Piece> pieces;
};

// The trace of one piece alone.
ExpectedTrace TraceOf(const RecordingPlan& plan, int64_t first, int64_t count) {
    return {StartUs(plan) + std::llround(static_cast<double>(first) * 1e6 / Rate(plan)),
            Rate(plan),
            {{&plan, first, count}}};
}

std::vector<float> SamplesOf(const ExpectedTrace& trace) {
    std::vector<float> samples;
    for (const Piece& piece : trace.pieces) {
        for (int64_t f = piece.first; f < piece.first + piece.count; ++f)
            samples.push_back(static_cast<float>(recwriter::SampleValue(*piece.plan, f, 0)));
    }
    return samples;
}

// Compares decoded traces with the expected ones: count, start to the microsecond, rate, and
// every sample bit for bit.
void ExpectTraces(const std::vector<DecodedTrace>& decoded,
                  const std::vector<ExpectedTrace>& expected, const char* decoder) {
    SCOPED_TRACE(decoder);
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t t = 0; t < expected.size(); ++t) {
        SCOPED_TRACE("trace " + std::to_string(t));
        EXPECT_EQ(decoded[t].startUs, expected[t].startUs);
        EXPECT_NEAR(decoded[t].rate, expected[t].rate, expected[t].rate * 1e-6);
        const std::vector<float> samples = SamplesOf(expected[t]);
        ASSERT_EQ(decoded[t].samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            if (std::bit_cast<uint32_t>(decoded[t].samples[i]) !=
                std::bit_cast<uint32_t>(samples[i])) {
                ADD_FAILURE() << "sample " << i << " is " << decoded[t].samples[i] << ", filed "
                              << samples[i];
                break;
            }
        }
    }
}

// Decodes `file` both ways and compares each with `expected`.
void ExpectExtracted(const std::string& file, const std::vector<ExpectedTrace>& expected) {
    ExpectTraces(DecodeWithLibmseed(file), expected, "libmseed");
    ExpectTraces(DecodeWithMseed2sac(file), expected, "mseed2sac");
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class Extract : public ArchiveProgramTest {
  protected:
    Extract() : ArchiveProgramTest(kStations) {}

    void SetUp() override {
        ArchiveProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directory(Out());
    }

    // Runs korvane-archive extract with `args` in the folder.
    ProgramResult Archive(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {"extract"};
        all.insert(all.end(), args.begin(), args.end());
        return folder_.RunArchive(std::move(all));
    }

    // A folder for the extracted files, apart from the rest.
    std::string Out() const { return folder_.dir.File("out"); }

    // The segment files of the archive's station ABC, channel BHZ, in order of their rows.
    std::vector<std::string> SegmentFiles() {
        std::vector<std::string> files;
        for (const auto& row :
             Catalogue().Query("SELECT CPATH FROM FILELIST WHERE CH = 'BHZ' ORDER BY TBEGIN"))
            files.push_back(DiskPathOf(row[0]));
        return files;
    }

    std::string DiskPathOf(std::string cpath) const {
        std::replace(cpath.begin(), cpath.end(), '\\', '/');
        return folder_.Archive() + "/" + cpath;
    }

    // Empties the archive and the catalogue.
    void Clear() {
        Catalogue().Execute("DELETE FROM FILELIST");
        fs::remove_all(folder_.Archive());
        fs::create_directory(folder_.Archive());
    }
};

// Three runs: 30 s, then 20 s appended to its segment, then 30 s in a segment of its own.
TEST_P(Extract, WindowsOfAnArchiveFiledByThreeRuns) {
    const RecordingPlan first = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 0.25, 30, 0.01, 1);
    const RecordingPlan second = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 30.25, 20, 0.01, 2);
    const RecordingPlan third = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 50.25, 30, 0.01, 3);
    for (const RecordingPlan* plan : {&first, &second, &third}) File(*plan);
    const std::vector<CatalogueRow> rows = Catalogue().Rows();
    ASSERT_EQ(SegmentFiles().size(), 2u) << "the second run extends the first one's segment";

    struct Case {
        const char* name;
        const char* start;
        const char* end;
        std::vector<ExpectedTrace> traces;
    } const cases[] = {
        {"inside one segment, from a sample to a sample (excluded)",
         "2003-02-01T07:15:10.25",
         "2003-02-01T07:15:20.25",
         {TraceOf(first, 1000, 1000)}},
        {"edges between samples",
         "2003-02-01T07:15:10.254",
         "2003-02-01T07:15:20.2551Z",
         {TraceOf(first, 1001, 1000)}},
        {"the whole archive: runs appended and created",
         "2003-02-01",
         "2003-02-02",
         {{StartUs(first), 100, {{&first, 0, 3000}, {&second, 0, 2000}, {&third, 0, 3000}}}}},
        {"across the end of a segment",
         "2003-02-01T07:15:45.25",
         "2003-02-01T07:15:55.25",
         {{StartUs(second) + 15'000'000, 100, {{&second, 1500, 500}, {&third, 0, 500}}}}},
        {"the last sample alone",
         "2003-02-01T07:16:20.24",
         "2003-02-01T07:16:20.240001",
         {TraceOf(third, 2999, 1)}},
        // Nine decimals: the start rounds down and the end up to the microsecond, so that a
        // window given to the nanosecond around a sample keeps it.
        {"the last sample, to the nanosecond",
         "2003-02-01T07:16:20.239999999",
         "2003-02-01T07:16:20.240000001",
         {TraceOf(third, 2999, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Out() + "/window.mseed";
        const ProgramResult result = Archive({"ABC", "BHZ", c.start, c.end, "-o", file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
        ExpectExtracted(file, c.traces);
    }

    // No sample in the window: status 3, nothing written, no file created, one line that names
    // the window asked for.
    const struct {
        const char* start;
        const char* end;
        const char* asked;
    } empty[] = {
        {"2003-02-01T07:16:30", "2003-02-01T07:17", "[2003-02-01T07:16:30Z, 2003-02-01T07:17:00Z)"},
        // ends at the first sample
        {"2003-02-01T07:14:00", "2003-032T07:15:00.25",
         "[2003-02-01T07:14:00Z, 2003-02-01T07:15:00.25Z)"},
        // starts a microsecond after the last sample
        {"2003-02-01T07:16:20.240001", "2003,032,07:16:21",
         "[2003-02-01T07:16:20.240001Z, 2003-02-01T07:16:21Z)"},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.start);
        const ProgramResult result =
            Archive({"ABC", "BHZ", c.start, c.end, "-o", Out() + "/none.mseed"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.err,
                  std::string("korvane-archive: no data for ABC BHZ in ") + c.asked + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"window.mseed"}) << "no temporary file left";
    EXPECT_EQ(Catalogue().Rows(), rows) << "the catalogue is only read";
}

TEST_P(Extract, GapsOverlapsAndRateChangesMakeTheirTraces) {
    const double at = 12 * 3600;  // 12:00:00
    // Recordings are named by what they differ in; every one is BHZ and BHN.
    const RecordingPlan a = Recording("2003-02-01", at, 30, 0.01, 1);
    const RecordingPlan afterGap = Recording("2003-02-01", at + 40, 20, 0.01, 2);
    // 40 s: one segment each.
    const RecordingPlan early = Recording("2003-02-01", at, 40, 0.01, 1);
    const RecordingPlan overlapping = Recording("2003-02-01", at + 20, 40, 0.01, 2);
    const RecordingPlan offGrid = Recording("2003-02-01", at + 20.003, 40, 0.01, 2);
    const RecordingPlan faster = Recording("2003-02-01", at + 30, 30, 0.005, 2);
    struct Scenario {
        const char* name;
        std::vector<const RecordingPlan*> filed;
        std::vector<ExpectedTrace> traces;
    } const scenarios[] = {
        {"a gap of ten seconds",
         {&a, &afterGap},
         {TraceOf(a, 0, 3000), TraceOf(afterGap, 0, 2000)}},
        // Filed again over part of the span: where rows overlap the earlier row wins, and no
        // time is given twice.
        {"re-filed overlapping data",
         {&early, &overlapping},
         {{StartUs(early), 100, {{&early, 0, 4000}, {&overlapping, 2000, 2000}}}}},
        {"re-filed overlapping data off the grid by 0.3 period",
         {&early, &offGrid},
         {{StartUs(early), 100, {{&early, 0, 4000}, {&offGrid, 2000, 2000}}}}},
        {"the later data filed first",
         {&overlapping, &early},
         {{StartUs(early), 100, {{&early, 0, 4000}, {&overlapping, 2000, 2000}}}}},
        {"a rate change without a gap",
         {&a, &faster},
         {TraceOf(a, 0, 3000), TraceOf(faster, 0, 6000)}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Clear();
        for (const RecordingPlan* plan : s.filed) File(*plan);
        const std::string file = Out() + "/traces.mseed";
        const ProgramResult result =
            Archive({"ABC", "BHZ", "2003-02-01T11:00:00", "2003-02-01T13:00:00", "-o", file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        ExpectExtracted(file, s.traces);
    }
}

// The first two runs' segment damaged; the third run's intact.
TEST_P(Extract, DamagedFilesAreNamedAndTheRestExtracted) {
    const RecordingPlan first = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 0.25, 30, 0.01, 1);
    const RecordingPlan second = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 30.25, 20, 0.01, 2);
    const RecordingPlan third = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 50.25, 30, 0.01, 3);
    for (const RecordingPlan* plan : {&first, &second, &third}) File(*plan);
    const std::vector<std::string> segments = SegmentFiles();
    ASSERT_EQ(segments.size(), 2u);
    const std::string damaged = segments[0];
    const std::string intact = ReadFileBytes(damaged);
    ASSERT_EQ(intact.size(), 512u + 4 * 5000);

    const ExpectedTrace whole = {
        StartUs(first), 100, {{&first, 0, 3000}, {&second, 0, 2000}, {&third, 0, 3000}}};
    struct Case {
        const char* name;
        std::string content;  // of the damaged file; "" removes it
        int status;
        std::string err;
        std::vector<ExpectedTrace> traces;
    } const cases[] = {
        {"missing file",
         "",
         1,
         "korvane-archive: " + damaged + ": No such file or directory\n",
         {TraceOf(third, 0, 3000)}},
        {"short file: gives the 1000 samples it holds",
         intact.substr(0, 512 + 4 * 1000 + 3),
         1,
         "korvane-archive: " + damaged +
             ": holds 1000 of the 5000 samples its catalogue row claims\n",
         {TraceOf(first, 0, 1000), TraceOf(third, 0, 3000)}},
        {"longer file: gives what its row claims",
         intact + std::string(4000, '\x7f'),
         0,
         "",
         {whole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(damaged);
        if (!c.content.empty())
            folder_.dir.Write(fs::relative(damaged, folder_.dir.Path()), c.content);
        const std::string file = Out() + "/damaged.mseed";
        const ProgramResult result =
            Archive({"ABC", "BHZ", "2003-02-01T07:15:00", "2003-02-01T07:17:00", "-o", file});
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_EQ(result.err, c.err);
        ExpectExtracted(file, c.traces);
    }

    // A row that leads out of the data root is never read, even when a file is there.
    folder_.dir.Write("outside.dat", std::string(512 + 4 * 100, '\0'));
    Catalogue().Insert({"ABC", 100, 1, "..\\outside.dat", 3, "BHZ", kCreatorName, "", 1044144000, 1,
                        512});  // 2003-02-02T00:00:00
    const ProgramResult result =
        Archive({"ABC", "BHZ", "2003-02-02", "2003-02-03", "-o", Out() + "/outside.mseed"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "korvane-archive: " + folder_.Archive() +
                              "/../outside.dat: its catalogue "
                              "path leads out of the data root; not read\n");
    EXPECT_FALSE(fs::exists(Out() + "/outside.mseed")) << "nothing read, no file";
}

// A row whose TBEGIN, SPS, TQTY or FOFF is NULL or unusable, or whose FOFF is not the data
// offset, gives nothing and is named: its file is never read as if it held what the row says.
TEST_P(Extract, RowsThatCannotBeReadAreNamed) {
    const RecordingPlan first = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 0.25, 30, 0.01, 1);
    const RecordingPlan third = Recording("2003-02-01", 7 * 3600 + 15 * 60 + 50.25, 30, 0.01, 3);
    File(first);
    File(third);
    const std::vector<std::string> segments = SegmentFiles();
    ASSERT_EQ(segments.size(), 2u);
    const std::string cpath = fs::relative(segments[0], folder_.Archive()).string();
    std::string where = cpath;
    std::replace(where.begin(), where.end(), '/', '\\');
    where = " WHERE CPATH = '" + where + "'";
    const std::vector<std::vector<std::string>> kept =
        Catalogue().Query("SELECT TBEGIN, TQTY, SPS, FOFF FROM FILELIST" + where);
    ASSERT_EQ(kept.size(), 1u);

    struct Case {
        const char* column;
        const char* value;
        const char* reason;
    } const cases[] = {
        {"TQTY", "NULL", "TQTY is NULL"},
        {"TQTY", "-1", "TQTY -1 gives no sample count"},
        {"FOFF", "0", "FOFF 0 is not the segment's data offset 512"},
        {"FOFF", "513", "FOFF 513 is not the segment's data offset 512"},
        {"FOFF", "NULL", "FOFF is NULL"},
        {"SPS", "NULL", "SPS is NULL"},
        {"SPS", "0", "SPS 0 is no usable rate"},
        {"TBEGIN", "NULL", "TBEGIN is NULL"},
    };
    const std::vector<std::string> columns = {"TBEGIN", "TQTY", "SPS", "FOFF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        Catalogue().Execute(std::string("UPDATE FILELIST SET ") + c.column + " = " + c.value +
                            where);
        const std::string file = Out() + "/rows.mseed";
        const ProgramResult result =
            Archive({"ABC", "BHZ", "2003-02-01T07:15:00", "2003-02-01T07:17:00", "-o", file});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "korvane-archive: " + segments[0] +
                                  ": its catalogue row cannot be read: " + c.reason + "\n");
        ExpectExtracted(file, {TraceOf(third, 0, 3000)});
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == c.column)
                Catalogue().Execute("UPDATE FILELIST SET " + columns[i] + " = " + kept[0][i] +
                                    where);
        }
    }
}

// -o naming a FIFO, a device or a socket writes into it; a symbolic link stays, and its target
// is replaced.
TEST_P(Extract, OutputIntoSpecialFilesAndThroughLinks) {
    const RecordingPlan plan = Recording("2003-02-01", 3600, 10);
    File(plan);
    const std::vector<std::string> window = {"ABC", "BHZ", "2003-02-01", "2003-02-02", "-o"};
    auto extractTo = [&](const std::string& output) {
        std::vector<std::string> args = window;
        args.push_back(output);
        return Archive(args);
    };

    // A reader on a FIFO and on a listening socket, each keeping what it gets.
    const std::string fifo = Out() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const platform::UniqueFd fifoHeld(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    const std::string socketPath = Out() + "/socket";
    platform::UniqueFd listening(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listening.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening.Get(), 1), 0);
    auto readAll = [](int fd) {
        std::string bytes;
        char block[65536];
        for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<size_t>(got));
        return bytes;
    };
    // After the extraction, `release` lets a reader that got no writer end, with nothing.
    struct Node {
        std::string path;
        std::function<std::string()> reader;
        std::function<void()> release;
    } const nodes[] = {
        {fifo,
         [&] {
             platform::UniqueFd in(open(fifo.c_str(), O_RDONLY));
             return readAll(in.Get());
         },
         // Through the FIFO itself, even when its name was taken by another file.
         [&] {
             platform::UniqueFd(open(("/proc/self/fd/" + std::to_string(fifoHeld.Get())).c_str(),
                                     O_WRONLY | O_NONBLOCK));
         }},
        {socketPath,
         [&] {
             platform::UniqueFd in(accept(listening.Get(), nullptr, nullptr));
             return readAll(in.Get());
         },
         [&] {
             platform::UniqueFd out(socket(AF_UNIX, SOCK_STREAM, 0));
             connect(out.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
         }},
    };
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.path);
        std::future<std::string> received = std::async(std::launch::async, node.reader);
        const ProgramResult result = extractTo(node.path);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        node.release();
        const std::string bytes = received.get();
        ExpectExtracted(folder_.dir.Write("received.mseed", bytes), {TraceOf(plan, 0, 1000)});
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));

    // No data: a reader of the FIFO is let go with nothing.
    {
        std::future<std::string> received = std::async(std::launch::async, nodes[0].reader);
        const ProgramResult result =
            Archive({"ABC", "BHZ", "2003-02-02", "2003-02-03", "-o", fifo});
        EXPECT_EQ(result.exitCode, 3) << result.err;
        if (received.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader of the FIFO still waits";
            nodes[0].release();
        }
        EXPECT_EQ(received.get(), "");
    }

    // A device of its own (the null device's numbers), where the test may make one.
    const std::string device = Out() + "/null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const ProgramResult result = extractTo(device);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_character_file(device));
        fs::remove(device);
    }

    // A chain of two links, relative, to a file that does not exist yet, then to one that does.
    fs::create_directory(Out() + "/real");
    fs::create_symlink("real/target.mseed", Out() + "/first");
    fs::create_symlink("first", Out() + "/link.mseed");
    for (int round = 0; round < 2; ++round) {
        const ProgramResult result = extractTo(Out() + "/link.mseed");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_symlink(Out() + "/link.mseed"));
        EXPECT_TRUE(fs::is_symlink(Out() + "/first"));
        ExpectExtracted(Out() + "/real/target.mseed", {TraceOf(plan, 0, 1000)});
    }
    EXPECT_EQ(Names(Out() + "/real"), std::vector<std::string>{"target.mseed"});
}

// korvane files the same recording again while extractions run beside it: each sees the station
// before that run or after it (here the same samples), never an old row with a new file. Half
// the runs start on a station without a lock file, which the run then makes.
TEST_P(Extract, AnExtractionBesideARefilingSeesTheStationWhole) {
    const RecordingPlan plan = Recording("2003-02-01", 7 * 3600, 600);
    File(plan);
    ASSERT_EQ(SegmentFiles().size(), 12u) << "segments of 59 s";
    const std::string lockFile = folder_.Archive() + "/ABC/.korvane.lock";
    ASSERT_TRUE(fs::exists(lockFile));
    const std::string file = Out() + "/beside.mseed";
    const std::vector<std::string> window = {
        "ABC", "BHZ", "2003-02-01T07:00:00", "2003-02-01T07:10:00", "-o", file};
    const std::string waited =
        "korvane-archive: station ABC: a run is filing it; waiting for its end (at most 60 s)\n";
    int extractions = 0;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run % 2 == 1) fs::remove(lockFile);
        std::future<ProgramResult> refiling = std::async(std::launch::async, [&] {
            return folder_.Run({"rec.dat", "ABC"});
        });
        // At least one extraction while the run goes on, and a few at most.
        for (int n = 0; n < 8; ++n) {
            const ProgramResult result = Archive(window);
            ++extractions;
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_TRUE(result.err.empty() || result.err == waited) << result.err;
            ExpectTraces(DecodeWithLibmseed(file), {TraceOf(plan, 0, 60000)}, "libmseed");
            if (refiling.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
        }
        EXPECT_EQ(refiling.get().exitCode, 0);
    }
    EXPECT_GE(extractions, 4);

    // A run that holds the station longer than --wait: status 2, nothing written.
    platform::UniqueFd lock(open(lockFile.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(lock.Get(), LOCK_EX), 0);
    std::vector<std::string> args = window;
    args.back() = Out() + "/busy.mseed";
    args.insert(args.end(), {"--wait", "0.1"});
    const ProgramResult busy = Archive(args);
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_EQ(busy.err,
              "korvane-archive: station ABC: a run is filing it; waiting for its end (at most "
              "0.1 s)\nkorvane-archive: station ABC: a run was still filing it after 0.1 s; try "
              "again later, or give a longer --wait\n");
    EXPECT_FALSE(fs::exists(Out() + "/busy.mseed"));
}

TEST_P(Extract, WindowsBefore1970AndAfter2038) {
    const RecordingPlan acrossEpoch = Recording("1969-12-31", 86400 - 10, 20);
    const RecordingPlan in2050 = Recording("2050-06-01", 12 * 3600 + 0.5, 20);
    File(acrossEpoch);
    File(in2050);
    struct Case {
        const char* start;
        const char* end;
        ExpectedTrace trace;
    } const cases[] = {
        {"1969-12-31T23:59:55", "1970-01-01T00:00:05", TraceOf(acrossEpoch, 500, 1000)},
        {"1969-12-31T23:59:50.000001", "1969-12-31T23:59:51", TraceOf(acrossEpoch, 1, 99)},
        {"2050-06-01T12:00:01", "2050-06-01T12:00:02.000001", TraceOf(in2050, 50, 101)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::string file = Out() + "/epoch.mseed";
        const ProgramResult result = Archive({"ABC", "BHZ", c.start, c.end, "-o", file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        ExpectExtracted(file, {c.trace});
    }
}

// Station and channel names as the recorder writes them in its code page (Windows-1251): the
// catalogue keeps them in UTF-8, and miniSEED codes must be given for them.
TEST_P(Extract, NamesThatAreNoCodesNeedSeedCodes) {
    RecordingPlan plan = Recording("2003-02-01", 3600, 10);
    plan.station = "\xef\xf0\xe8";                           // при
    plan.channels = {{"\xc1\xcd\xc7"}, {"BHN"}};             // БНЗ
    const std::string station = "\xd0\x9f\xd0\xa0\xd0\x98";  // ПРИ
    const std::string channel = "\xd0\x91\xd0\x9d\xd0\x97";  // БНЗ
    File(plan, station);
    const std::string file = Out() + "/named.mseed";
    const std::vector<std::string> window = {station,      channel, "2003-02-01",
                                             "2003-02-02", "-o",    file};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), window.begin(), window.end());
        return more;
    };

    ProgramResult result = Archive(window);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "korvane-archive: STATION '" + station +
                              "': not a miniSEED station code (1 to 5 characters of A-Z and "
                              "0-9); give one with --seed-station\n");
    result = Archive(with({"--seed-station", "PRI"}));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "korvane-archive: CHANNEL '" + channel +
                              "': not a miniSEED channel code (3 characters of A-Z and 0-9); "
                              "give one with --seed-channel\n");
    EXPECT_FALSE(fs::exists(file));

    result = Archive(with(
        {"--seed-station", "PRI", "--seed-channel", "BHZ", "--network", "KR", "--location", "00"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectExtracted(file, {TraceOf(plan, 0, 1000)});
    for (const auto& traces : {DecodeWithLibmseed(file), DecodeWithMseed2sac(file)}) {
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].network, "KR");
        EXPECT_EQ(traces[0].station, "PRI");
        EXPECT_EQ(traces[0].location, "00");
        EXPECT_EQ(traces[0].channel, "BHZ");
    }

    // The station's section gives its codes; an option still overrides its own.
    folder_.Configure(
        Catalogue(), folder_.Archive(),
        kStations + "[STA1]\nNAME=" + station + "\nNETWORK=KR\nLOCATION=00\nSEEDSTATION=PRI\n");
    struct {
        std::vector<std::string> options;
        const char* network;
    } const configured[] = {{{"--seed-channel", "BHZ"}, "KR"},
                            {{"--seed-channel", "BHZ", "--network", "XY"}, "XY"}};
    for (const auto& c : configured) {
        result = Archive(with(c.options));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::vector<DecodedTrace> traces = DecodeWithLibmseed(file);
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].network, c.network);
        EXPECT_EQ(traces[0].station, "PRI");
        EXPECT_EQ(traces[0].location, "00");
    }
}

TEST_P(Extract, RecordsStandardOutputAndTheSharedOptions) {
    const RecordingPlan plan = Recording("2003-02-01", 3600 + 0.123456, 60);
    File(plan);
    const std::vector<std::string> window = {"ABC", "BHZ", "2003-02-01", "2003-02-02"};

    // To standard output by default; records of the length asked for, FLOAT32, each with
    // blockette 1001 for the microseconds of its start (here .123456).
    std::vector<std::string> args = window;
    args.insert(args.end(), {"--record-length", "512", "-v"});
    ProgramResult result = Archive(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        result.err,
        "korvane-archive: standard output: 1 traces, 54 records, 6000 samples, 27648 bytes\n");
    const std::string file = folder_.dir.Write("stdout.mseed", result.out);
    ExpectExtracted(file, {TraceOf(plan, 0, 6000)});
    const RecordFacts facts = ReadRecordFacts(file);
    EXPECT_EQ(facts.records, (6000 + 111) / 112) << "112 samples in 512 bytes";
    EXPECT_EQ(facts.lengths, std::set<int>{512});
    EXPECT_EQ(facts.encodings, std::set<int>{4}) << "FLOAT32";
    EXPECT_EQ(facts.withBlockette1001, facts.records);
    EXPECT_EQ(facts.bytes, 512 * facts.records);
    for (const DecodedTrace& trace : DecodeWithLibmseed(file)) {
        EXPECT_EQ(trace.network, "XX");
        EXPECT_EQ(trace.location, "");
    }

    // An existing file at -o is replaced whole; the configuration's data root gives way to
    // --data-root, the primary file to --ini; --creator selects the rows of another creator.
    const std::string target = Out() + "/replaced.mseed";
    folder_.dir.Write("out/replaced.mseed", std::string(100000, 'x'));
    fs::rename(folder_.Archive(), folder_.dir.File("moved"));
    folder_.dir.Write("other.ini", ReadFileBytes(folder_.dir.File("korvane.ini")));
    folder_.dir.Write("korvane.ini", "[DATABASE]\nODBC=NOSUCHDSN\n");
    args = window;
    args.insert(args.end(), {"-o", target, "--data-root", folder_.dir.File("moved"), "--ini",
                             folder_.dir.File("other.ini")});
    result = Archive(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectExtracted(target, {TraceOf(plan, 0, 6000)});
    args.insert(args.end(), {"--creator", "Other"});
    EXPECT_EQ(Archive(args).exitCode, 3);
    Catalogue().Execute("UPDATE FILELIST SET CREATER = 'Other'");
    EXPECT_EQ(Archive(args).exitCode, 0);
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"replaced.mseed"});
}

TEST_P(Extract, FailuresOfTheCatalogueAndTheOutput) {
    File(Recording("2003-02-01", 3600, 10));
    const std::vector<std::string> window = {"ABC", "BHZ", "2003-02-01", "2003-02-02", "-o"};
    auto run = [&](const std::string& output) {
        std::vector<std::string> args = window;
        args.push_back(output);
        return Archive(args);
    };

    ProgramResult result = run(Out() + "/missing/x.mseed");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "korvane-archive: " + Out() + "/missing/x.mseed: No such file or directory\n");

    Catalogue().Execute("DROP TABLE FILELIST");
    result = run(Out() + "/x.mseed");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.starts_with("korvane-archive: catalogue query: ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.find(Catalogue().Pwd() + ";"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Out()));
}

// A write that fails, or a signal that ends the process, after the temporary file was created:
// the file asked for keeps what it held, and the temporary file is gone.
TEST_P(Extract, AFailedOrInterruptedExtractionLeavesTheFileAsItWas) {
    File(Recording("2003-02-01", 3600, 10));
    const std::string target = folder_.dir.Write("out/kept.mseed", "what was there");
    ExtractRequest request;
    request.creator = kCreatorName;
    request.station = "ABC";
    request.channel = "BHZ";
    request.startUs = StartUs(Recording("2003-02-01", 0, 1));
    request.endUs = request.startUs + 86400'000000;
    request.dataRoot = folder_.Archive();
    request.codes = {"XX", "ABC", "", "BHZ"};
    const ProblemReport report = [](const std::string& what, const std::string& reason) {
        ADD_FAILURE() << what << ": " << reason;
    };

    platform::SetFileFaultHook([](platform::FileCall call, const char*, int) {
        return call == platform::FileCall::Write ? ENOSPC : 0;
    });
    try {
        ExtractWindow(database_, request, *FileOutput(target), report, report);
        ADD_FAILURE() << "the write did not fail";
    } catch (const OutputFailure& failure) {
        EXPECT_EQ(failure.what, target);
        EXPECT_EQ(failure.reason, "No space left on device");
    }
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"kept.mseed"});
    EXPECT_EQ(ReadFileBytes(target), "what was there");

    // In a child, with a connection of its own, SIGTERM arrives as the first bytes are written.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::SetFileFaultHook([](platform::FileCall call, const char*, int) {
            if (call == platform::FileCall::Write) raise(SIGTERM);
            return 0;
        });
        CDatabase own;
        own.OpenEx(Catalogue().ConnectString());
        const auto ignore = [](const std::string&, const std::string&) {};
        ExtractWindow(own, request, *FileOutput(target), ignore, ignore);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"kept.mseed"});
    EXPECT_EQ(ReadFileBytes(target), "what was there");
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(Extract);

}  // namespace
}  // namespace testsupport
