// korvane-archive check on archives that the built korvane filed and that a test then damaged:
// the exact findings, the repair, the check again, and every sample that was on disk and
// catalogued before the damage extracted as before. Run on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "catalogue/creator_name.h"
#include "segment/segment_path.h"
#include "station/station_lock.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using recwriter::RecordingPlan;

// 2003-02-01 07:15:00 in microseconds since 1970.
constexpr int64_t kStartUs = (12084 * 86400LL + 7 * 3600 + 15 * 60) * 1000000;

// Channels BHZ and BHN at 100 samples per second from 2003-02-01 07:15:00 + `offset` seconds.
RecordingPlan Recording(double offset, double seconds, uint64_t seed) {
    RecordingPlan plan;
    plan.channels = {{"BHZ"}, {"BHN"}};
    plan.bits = 32;
    plan.sampleInterval = 0.01;
    plan.timeOfDay = 7 * 3600 + 15 * 60 + offset;
    plan.frames = std::llround(seconds * 100);
    plan.waveform = {1.5e9, 0.7, 3e8, seed};
    return plan;
}

// Samples of a channel by their time in microseconds, each as its bits.
using Samples = std::map<int64_t, uint32_t>;

// Samples of `channel` that a damage took off the disk: [from, to) in microseconds.
struct Loss {
    std::string channel;
    int64_t fromUs;
    int64_t toUs;
};

int64_t At(double seconds) {
    return kStartUs + std::llround(seconds * 1e6);
}

// The segment files of the archive filed below: per channel 071500 (30 s and 20 s appended to
// it), 071550 and 071640 (50 s each).
std::string Segment(const char* time, const char* channel) {
    return std::string("ABC\\07\\01022003-") + time + "-" + channel + ".ABC";
}

class Check : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_.Configure(Catalogue(), folder_.Archive(), "[STA0]\nNAME=ABC\nMAXFILETIME=1\n");
        fs::create_directory(folder_.Archive());
        fs::create_directory(folder_.dir.File("out"));
    }

    void File(const RecordingPlan& plan, const std::string& station = "ABC") {
        folder_.Recording("rec.dat", plan);
        const ProgramResult result = folder_.Run({"rec.dat", station});
        ASSERT_EQ(result.exitCode, 0) << result.out;
    }

    // Files three runs: 30 s, 20 s appended to its segment, then 100 s. `afterFirst` gets the
    // state after the first run (a backup of the catalogue taken then).
    void FileArchive(reliability::ArchiveState* afterFirst = nullptr) {
        File(Recording(0, 30, 1));
        if (afterFirst != nullptr) *afterFirst = Capture();
        File(Recording(30, 20, 2));
        File(Recording(50, 100, 3));
        ASSERT_EQ(Catalogue().Rows().size(), 6u);
    }

    reliability::ArchiveState Capture() {
        return reliability::Capture(folder_.Archive(), Catalogue());
    }
    void Restore(const reliability::ArchiveState& state) {
        reliability::Restore(state, folder_.Archive(), Catalogue());
    }

    ProgramResult Archive(std::vector<std::string> args) const {
        return folder_.RunArchive(std::move(args));
    }

    // The finding lines of a check's output (its summary and repair lines left out).
    static std::vector<std::string> Findings(const std::string& out) {
        std::vector<std::string> findings;
        for (const std::string& line : Lines(out)) {
            if (!line.starts_with("summary\t") && !line.starts_with("repair\t"))
                findings.push_back(line);
        }
        return findings;
    }

    // Every sample of each of `channels`, as korvane-archive extract gives them, decoded by
    // libmseed.
    std::map<std::string, Samples> Extracted(const std::vector<std::string>& channels = {"BHZ",
                                                                                         "BHN"}) {
        std::map<std::string, Samples> all;
        for (const std::string& channel : channels) {
            const std::string file = folder_.dir.File("out/" + channel + ".mseed");
            fs::remove(file);
            const ProgramResult result =
                Archive({"extract", "ABC", channel, "2003-02-01", "2003-02-02", "-o", file});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            Samples& samples = all[channel];
            for (const DecodedTrace& trace : DecodeWithLibmseed(file)) {
                for (size_t i = 0; i < trace.samples.size(); ++i) {
                    const int64_t t =
                        trace.startUs + std::llround(static_cast<double>(i) * 1e6 / trace.rate);
                    samples[t] = std::bit_cast<uint32_t>(trace.samples[i]);
                }
            }
        }
        return all;
    }

    std::string DiskPath(std::string cpath) const {
        std::replace(cpath.begin(), cpath.end(), '\\', '/');
        return folder_.Archive() + "/" + cpath;
    }

    KorvaneFolder folder_;
};

// Every sample of `before` of the channels of `after` that no loss names is in `after`, with
// the same value.
void ExpectSurvivors(const std::map<std::string, Samples>& before,
                     const std::map<std::string, Samples>& after, const std::vector<Loss>& losses) {
    for (const auto& [channel, now] : after) {
        const Samples& samples = before.at(channel);
        size_t wrong = 0, kept = 0;
        for (const auto& [t, bits] : samples) {
            const bool lost = std::any_of(losses.begin(), losses.end(), [&](const Loss& loss) {
                return loss.channel == channel && t >= loss.fromUs && t < loss.toUs;
            });
            if (lost) continue;
            auto found = now.find(t);
            if (found == now.end() || found->second != bits) ++wrong;
            ++kept;
        }
        EXPECT_EQ(wrong, 0u) << channel << ": of " << kept
                             << " samples that should extract as before";
    }
}

TEST_P(Check, DamagedArchivesAreFoundRepairedAndCheckedAgain) {
    reliability::ArchiveState backup;
    FileArchive(&backup);
    const reliability::ArchiveState filed = Capture();
    const std::map<std::string, Samples> before = Extracted();
    ASSERT_EQ(before.at("BHZ").size(), 15000u);

    const ProgramResult clean = Archive({"check"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(Lines(clean.out),
              std::vector<std::string>{"summary\tABC\t6 rows, 6 segment files, 0 other files; "
                                       "missing 0, short 0, long 0, ragged 0, header 0, orphan 0, "
                                       "duplicate 0, outside 0, overlap 0; repaired 0, left 0"});

    const std::string outside = folder_.dir.Write("outside.ABC", std::string(600, 'o'));
    // What a filing run killed while replacing a segment leaves beside it.
    const std::string leftover = ReplacementNameOf("01022003-071500-BHZ.ABC");
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> findings;
        int repairStatus;
        std::vector<std::string> left;  // findings the repair leaves
        std::vector<Loss> losses;
        std::function<void()> verify = [] {};
    };
    auto cut = [&](const std::string& cpath, uintmax_t size) {
        fs::resize_file(DiskPath(cpath), size);
    };
    auto append = [&](const std::string& cpath, const std::string& bytes) {
        std::ofstream(DiskPath(cpath), std::ios::binary | std::ios::app) << bytes;
    };
    const std::string y = Segment("071550", "BHZ"), w = Segment("071640", "BHZ");
    const std::string xn = Segment("071500", "BHN"), yn = Segment("071550", "BHN");
    const std::string x = Segment("071500", "BHZ"), wn = Segment("071640", "BHN");
    const Case cases[] = {
        {"delete",
         [&] { fs::remove(DiskPath(y)); },
         {"missing\t" + y + "\tno such file"},
         1,
         {},
         {{"BHZ", At(50), At(100)}}},
        {"cut within a sample",
         [&] { cut(w, 512 + 4 * 1000 + 2); },
         {"short\t" + w + "\t4514 bytes, the row claims 20512 (5000 samples)",
          "ragged\t" + w + "\t4514 bytes: 2 bytes after the last whole sample"},
         1,
         {},
         {{"BHZ", At(110), At(150)}}},
        {"cut to a whole sample",
         [&] { cut(xn, 512 + 4 * 2500); },
         {"short\t" + xn + "\t10512 bytes, the row claims 20512 (5000 samples)"},
         1,
         {},
         {{"BHN", At(25), At(50)}}},
        {"cut to nothing but the header and a byte",
         [&] { cut(wn, 513); },
         {"short\t" + wn + "\t513 bytes, the row claims 20512 (5000 samples)",
          "ragged\t" + wn + "\t513 bytes: 1 byte after the last whole sample"},
         1,
         {},
         {{"BHN", At(100), At(150)}}},
        {"extend",
         [&] { append(w, std::string(4 * 100 + 3, '\0')); },
         {"long\t" + w + "\t20915 bytes, the row claims 20512 (5000 samples)",
          "ragged\t" + w + "\t20915 bytes: 3 bytes after the last whole sample"},
         1,
         {},
         {}},
        {"overwrite a header",
         [&] {
             std::string bytes = ReadFileBytes(DiskPath(yn));
             bytes.replace(bytes.find("Start date=01"), 13, "Start date=02");
             std::ofstream(DiskPath(yn), std::ios::binary) << bytes;
         },
         {"header\t" + yn + "\tstart 2003-02-02 07:15:50 (row 2003-02-01 07:15:50)"},
         4,
         {"header\t" + yn + "\tstart 2003-02-02 07:15:50 (row 2003-02-01 07:15:50)"},
         {}},
        {"copy a row",
         [&] {
             for (const CatalogueRow& row : Catalogue().Rows())
                 if (row.cpath == x) Catalogue().Insert(row);
         },
         {"duplicate\t" + x + "\t2 rows"},
         1,
         {},
         {}},
        {"add stray files",
         [&] {
             folder_.dir.Write("archive/ABC/07/notes.txt", "hello");
             folder_.dir.Write("archive/ABC/07/" + leftover, std::string(600, 't'));
             fs::create_directory(folder_.Archive() + "/ABC/09");
             folder_.dir.Write("archive/ABC/09/01022003-090000-BHZ.ABC", std::string(600, 'x'));
         },
         {"orphan\tABC\\09\\01022003-090000-BHZ.ABC\t600 bytes, 22 samples, no row",
          "header\tABC\\09\\01022003-090000-BHZ.ABC\tcannot be read: no NUL ends the header text "
          "within 512 bytes"},
         4,
         {"orphan\tABC\\09\\01022003-090000-BHZ.ABC\t600 bytes, 22 samples, no row",
          "header\tABC\\09\\01022003-090000-BHZ.ABC\tcannot be read: no NUL ends the header text "
          "within 512 bytes"},
         {},
         [&] {
             EXPECT_EQ(ReadFileBytes(folder_.dir.File("archive/ABC/07/notes.txt")), "hello");
             EXPECT_EQ(ReadFileBytes(folder_.dir.File("archive/ABC/07/" + leftover)),
                       std::string(600, 't'));
             EXPECT_EQ(ReadFileBytes(folder_.dir.File("archive/ABC/09/01022003-090000-BHZ.ABC")),
                       std::string(600, 'x'));
         }},
        {"restore an old catalogue",
         [&] {
             reliability::ArchiveState old = Capture();
             old.rows = backup.rows;
             Restore(old);
         },
         {"long\t" + xn + "\t20512 bytes, the row claims 12512 (3000 samples)",
          "long\t" + x + "\t20512 bytes, the row claims 12512 (3000 samples)",
          "orphan\t" + yn + "\t20512 bytes, 5000 samples, no row",
          "orphan\t" + y + "\t20512 bytes, 5000 samples, no row",
          "orphan\t" + wn + "\t20512 bytes, 5000 samples, no row",
          "orphan\t" + w + "\t20512 bytes, 5000 samples, no row"},
         1,
         {},
         {}},
        {"a row of a file outside the data root",
         [&] {
             CatalogueRow row = Catalogue().Rows().front();
             row.cpath = "..\\outside.ABC";
             row.ch = "BHE";  // not extracted: extract would name it as unreadable
             Catalogue().Insert(row);
         },
         {"outside\t..\\outside.ABC\tclimbs out of the data root"},
         4,
         {"outside\t..\\outside.ABC\tclimbs out of the data root"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore(filed);
        c.damage();
        const ProgramResult repaired = Archive({"check", "--repair"});
        EXPECT_EQ(repaired.exitCode, c.repairStatus) << repaired.out << repaired.err;
        EXPECT_EQ(Findings(repaired.out), c.findings);
        const ProgramResult again = Archive({"check"});
        EXPECT_EQ(again.exitCode, c.left.empty() ? 0 : 4) << again.out;
        EXPECT_EQ(Findings(again.out), c.left);
        // The channels the findings name are extracted again.
        std::vector<std::string> channels;
        for (const char* channel : {"BHZ", "BHN"}) {
            if (std::any_of(c.findings.begin(), c.findings.end(), [&](const std::string& line) {
                    return line.find(std::string("-") + channel + ".ABC") != std::string::npos;
                }))
                channels.push_back(channel);
        }
        ExpectSurvivors(before, Extracted(channels), c.losses);
        EXPECT_EQ(ReadFileBytes(outside), std::string(600, 'o'));
        c.verify();
    }
}

TEST_P(Check, StatusesAndTheStationsChecked) {
    File(Recording(0, 100, 1));
    const std::string summary =
        "summary\tABC\t4 rows, 4 segment files, 0 other files; missing 0, "
        "short 0, long 0, ragged 0, header 0, orphan 0, duplicate 0, "
        "outside 0, overlap 0; repaired 0, left 0";

    // Usage errors: 16, nothing checked.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--bogus"},
                                                 {"check", "--ini", "no-such.ini"},
                                                 {"check", "--data-root"}}) {
        const ProgramResult usage = Archive(args);
        EXPECT_EQ(usage.exitCode, 16) << args[1];
        EXPECT_EQ(usage.out, "");
        EXPECT_TRUE(usage.err.starts_with("korvane-archive: usage: ")) << usage.err;
    }
    // Operational errors: 8.
    const ProgramResult noRoot = Archive({"check", "--data-root", folder_.dir.File("none")});
    EXPECT_EQ(noRoot.exitCode, 8);
    EXPECT_EQ(noRoot.err, "korvane-archive: data root '" + folder_.dir.File("none") +
                              "': No such file or directory\n");
    const ProgramResult noStation = Archive({"check", "NOPE"});
    EXPECT_EQ(noStation.exitCode, 8);
    EXPECT_EQ(noStation.out, "");
    EXPECT_EQ(noStation.err, "korvane-archive: station NOPE: no rows of " +
                                 std::string(kCreatorName) + " and no directory '" +
                                 folder_.Archive() + "/NOPE'\n");
    folder_.dir.Write("bad.ini", "[DATABASE]\nODBC=NoSuchSource\nUSER=u\nPASSWORD=secret\n");
    const ProgramResult noCatalogue = Archive({"check", "--ini", "bad.ini"});
    EXPECT_EQ(noCatalogue.exitCode, 8);
    EXPECT_TRUE(
        noCatalogue.err.starts_with("korvane-archive: catalogue DSN=NoSuchSource;UID=u;PWD=***;: "))
        << noCatalogue.err;
    EXPECT_EQ(noCatalogue.err.find("secret"), std::string::npos);

    // Without STATION: the stations with rows, and the directories that hold segment files
    // (hidden ones left out); an empty station directory is none. Rows of another creator are
    // no station's, and their files no orphans.
    fs::create_directories(folder_.Archive() + "/XYZ/07");
    fs::create_directories(folder_.Archive() + "/.snapshot/07");
    folder_.dir.Write("archive/.snapshot/07/01022003-071500-BHZ..snapshot", "x");
    ProgramResult all = Archive({"check"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(Lines(all.out), std::vector<std::string>{summary});
    const ProgramResult named = Archive({"check", "XYZ"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(Lines(named.out),
              std::vector<std::string>{"summary\tXYZ\t0 rows, 0 segment files, 0 other files; "
                                       "missing 0, short 0, long 0, ragged 0, header 0, orphan 0, "
                                       "duplicate 0, outside 0, overlap 0; repaired 0, left 0"});
    const ProgramResult otherCreator = Archive({"check", "ABC", "--creator", "Other"});
    EXPECT_EQ(otherCreator.exitCode, 0) << otherCreator.out;
    EXPECT_TRUE(otherCreator.out.starts_with("summary\tABC\t0 rows, 4 segment files, "))
        << otherCreator.out;

    // Found and left as they are without --repair: 4. Found, some repaired and some left: 1 + 4.
    const reliability::ArchiveState filed = Capture();
    fs::remove(DiskPath(Segment("071500", "BHZ")));
    std::string bytes = ReadFileBytes(DiskPath(Segment("071550", "BHZ")));
    bytes[1] = 'X';
    std::ofstream(DiskPath(Segment("071550", "BHZ")), std::ios::binary) << bytes;
    const reliability::ArchiveState damaged = Capture();
    const ProgramResult found = Archive({"check", "ABC"});
    EXPECT_EQ(found.exitCode, 4);
    EXPECT_EQ(Findings(found.out),
              (std::vector<std::string>{"missing\t" + Segment("071500", "BHZ") + "\tno such file",
                                        "header\t" + Segment("071550", "BHZ") +
                                            "\tcannot be read: line 1 ([KRO5.x]): found "
                                            "\"[XRO5.x]\""}));
    EXPECT_EQ(reliability::Difference(damaged, Capture()), "");
    EXPECT_EQ(Archive({"check", "ABC", "--repair"}).exitCode, 5);

    // A station whose directory has gone as a whole (an unmounted disk looks the same): its
    // rows are found missing, and kept by the repair.
    Restore(filed);
    fs::rename(folder_.Archive() + "/ABC", folder_.dir.File("moved"));
    const ProgramResult gone = Archive({"check", "ABC", "--repair"});
    EXPECT_EQ(gone.exitCode, 4) << gone.out;
    EXPECT_EQ(Findings(gone.out).size(), 4u);
    EXPECT_NE(gone.err.find("korvane-archive: station ABC: no directory"), std::string::npos)
        << gone.err;
    EXPECT_EQ(Catalogue().Rows().size(), 4u);
    fs::rename(folder_.dir.File("moved"), folder_.Archive() + "/ABC");
    EXPECT_EQ(Archive({"check", "ABC"}).out, summary + "\n");
}

// Every path below `dir` (symbolic links as links) with a digest of its bytes or its link's
// target.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().string();
        tree[path] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                     : entry.is_regular_file()
                         ? std::to_string(std::hash<std::string>()(ReadFileBytes(path)))
                         : "dir";
    }
    return tree;
}

// A check looks without changing anything, takes as stations only the directories with rows or
// segment files, and never writes, cuts or rows what a symbolic link leads to outside the data
// root: a station's directory, an hour directory, a file.
TEST_P(Check, NothingOutsideTheDataRootIsTouchedAndALookChangesNothing) {
    File(Recording(0, 60, 1));
    RecordingPlan other = Recording(0, 60, 2);
    other.station = "LNK";
    File(other, "LNK");
    const std::string root = folder_.Archive();
    const std::string elsewhere = folder_.dir.File("elsewhere");
    fs::create_directories(elsewhere + "/h09");
    // LNK's directory moved out and linked back in, without the lock file korvane left there;
    // one of its files longer than its row, which a repair would cut.
    fs::rename(root + "/LNK", elsewhere + "/LNK");
    fs::remove(elsewhere + "/LNK/.korvane.lock");
    fs::create_directory_symlink(elsewhere + "/LNK", root + "/LNK");
    std::ofstream(elsewhere + "/LNK/07/01022003-071500-BHZ.LNK", std::ios::binary | std::ios::app)
        << std::string(7, '\0');
    // A row of ABC in an hour directory that is a link out, and one whose file is a link out.
    const std::string bhz = ReadFileBytes(DiskPath(Segment("071500", "BHZ")));
    folder_.dir.Write("elsewhere/h09/01022003-071500-BHZ.ABC", bhz + "xyz");
    fs::create_directory_symlink(elsewhere + "/h09", root + "/ABC/09");
    folder_.dir.Write("elsewhere/file.ABC", bhz + "xyz");
    fs::create_symlink(elsewhere + "/file.ABC", root + "/ABC/07/01022003-071600-BHZ.ABC");
    const std::string viaHour = "ABC\\09\\01022003-071500-BHZ.ABC";
    const std::string viaFile = Segment("071600", "BHZ");
    for (const CatalogueRow& row : Catalogue().Rows()) {
        if (row.cpath != Segment("071500", "BHZ")) continue;
        double later = 0;
        for (const std::string& cpath : {viaHour, viaFile}) {
            CatalogueRow copy = row;
            copy.cpath = cpath;
            copy.tbegin += later += 3600;  // no overlap with the segments there
            Catalogue().Insert(copy);
        }
    }
    // What a data root of "/" holds, and notes: no stations.
    for (const char* dir : {"notes", "etc", "usr/bin", "root/07"})
        fs::create_directories(root + "/" + dir);
    folder_.dir.Write("archive/notes/todo.txt", "x");
    folder_.dir.Write("archive/usr/bin/ls", "x");
    folder_.dir.Write("archive/root/07/data.bin", "x");
    fs::remove(root + "/ABC/.korvane.lock");  // as if no korvane run had filed ABC yet

    const std::map<std::string, std::string> before = Tree(folder_.dir.Path());
    const reliability::ArchiveState rows = Capture();
    const std::string via = "\treached through a symbolic link leaving the data root";
    const std::vector<std::string> findings = {
        "outside\t" + viaFile + "\ta symbolic link leaving the data root",
        "outside\t" + viaHour + via,
        "outside\tLNK\tthe station's directory is a symbolic link leaving the data root: not "
        "walked",
        "outside\tLNK\\07\\01022003-071500-BHN.LNK" + via,
        "outside\tLNK\\07\\01022003-071500-BHZ.LNK" + via,
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check"}, {"check", "--repair"}, {"check", "--repair", "LNK"}}) {
        SCOPED_TRACE(args.back());
        const ProgramResult result = Archive(args);
        EXPECT_EQ(result.exitCode, 4) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> expected = findings;
        if (args.back() == "LNK") expected.erase(expected.begin(), expected.begin() + 2);
        EXPECT_EQ(Findings(result.out), expected);
        std::vector<std::string> stations;
        for (const std::string& line : Lines(result.out))
            if (line.starts_with("summary\t")) stations.push_back(line.substr(8, 3));
        const std::vector<std::string> checked = args.back() == "LNK"
                                                     ? std::vector<std::string>{"LNK"}
                                                     : std::vector<std::string>{"ABC", "LNK"};
        EXPECT_EQ(stations, checked);
        std::map<std::string, std::string> now = Tree(folder_.dir.Path());
        // A repair of ABC takes its lock, and creates its lock file as korvane does.
        if (args.size() == 2) {
            EXPECT_EQ(now.erase(root + "/ABC/.korvane.lock"), 1u);
            fs::remove(root + "/ABC/.korvane.lock");
        }
        EXPECT_EQ(now, before);
        EXPECT_EQ(reliability::Difference(rows, Capture()), "");
    }
}

// A recording that korvane appended to a segment, filed again on its own, lies a second time in
// segments of their own over the same time: a repair removes such a copy where every sample of
// it is held the same at its time, and reports any other overlap only.
TEST_P(Check, OverlapsAreFoundAndSecondCopiesRemoved) {
    FileArchive();
    const std::map<std::string, Samples> before = Extracted();
    const reliability::ArchiveState filed = Capture();
    const std::string copy = Segment("071530", "BHZ"), copyN = Segment("071530", "BHN");
    const std::string kept = Segment("071500", "BHZ"), keptN = Segment("071500", "BHN");
    const std::string span = "[2003-02-01T07:15:30.000000Z, 2003-02-01T07:15:50.000000Z) overlaps ";
    const std::string keptSpan = " [2003-02-01T07:15:00.000000Z, 2003-02-01T07:15:50.000000Z)";
    const struct {
        uint64_t seed;  // of the recording filed again: 2 is the one appended before
        int status;
        const char* tail;
    } cases[] = {
        {2, 1, "; each of its samples held the same there"},
        {5, 4, "; not each of its samples held the same by the segments before it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Restore(filed);
        File(Recording(30, 20, c.seed));
        ASSERT_EQ(Catalogue().Rows().size(), 8u);
        const std::vector<std::string> findings = {
            "overlap\t" + copyN + "\t" + span + keptN + keptSpan + c.tail,
            "overlap\t" + copy + "\t" + span + kept + keptSpan + c.tail,
        };
        const ProgramResult look = Archive({"check"});
        EXPECT_EQ(look.exitCode, 4) << look.out << look.err;
        EXPECT_EQ(Findings(look.out), findings);
        const ProgramResult repair = Archive({"check", "--repair"});
        EXPECT_EQ(repair.exitCode, c.status) << repair.out << repair.err;
        EXPECT_EQ(Findings(repair.out), findings);
        const bool removed = c.status == 1;
        EXPECT_EQ(fs::exists(DiskPath(copy)), !removed);
        EXPECT_EQ(Catalogue().Rows().size(), removed ? 6u : 8u);
        const ProgramResult again = Archive({"check"});
        EXPECT_EQ(again.exitCode, removed ? 0 : 4) << again.out;
        if (removed) {
            EXPECT_TRUE(Lines(repair.out).back().ends_with("overlap 2; repaired 2, left 0"))
                << repair.out;
            EXPECT_EQ(Extracted(), before);
        }
    }
}

// On PostgreSQL, a repair gathers the planner's statistics of FILELIST when the server has none
// (a table filled and not analyzed since), so that its statements by path are not planned
// blind; a plain check changes nothing, statistics included.
TEST_P(Check, ARepairOnPostgresqlGathersMissingStatistics) {
    if (GetParam() != "postgres") GTEST_SKIP() << "PostgreSQL's planner only";
    File(Recording(0, 60, 1));
    const std::string analyzed =
        "SELECT count(last_analyze) FROM pg_stat_user_tables WHERE relid = 'filelist'::regclass";
    ASSERT_EQ(Catalogue().Query(analyzed), (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(Archive({"check"}).exitCode, 0);
    EXPECT_EQ(Catalogue().Query(analyzed), (std::vector<std::vector<std::string>>{{"0"}}));
    const ProgramResult repair = Archive({"check", "--repair"});
    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_EQ(repair.err, "");
    EXPECT_EQ(Catalogue().Query(analyzed), (std::vector<std::vector<std::string>>{{"1"}}));
}

// A repair and a filing run of the same station, both waiting for the lock this test holds,
// then let go at once: whichever goes first, the other waits for it, and both end as if they
// had run one after the other.
TEST_P(Check, ARepairAndAFilingRunOfOneStationAtOnce) {
    reliability::ArchiveState backup;
    FileArchive(&backup);
    const std::map<std::string, Samples> before = Extracted();
    reliability::ArchiveState damaged = Capture();
    damaged.rows = backup.rows;  // a catalogue restored from before the last two runs
    Restore(damaged);
    folder_.Recording("next.dat", Recording(150, 60, 4));

    platform::UniqueFd lock = LockStationDirectory(folder_.Archive(), "ABC", [] {});
    ASSERT_TRUE(lock.Valid());
    reliability::BackgroundRun repair(folder_.dir.Path(), {"check", "--repair"},
                                      folder_.dir.File("repair.out"), "korvane-archive");
    ASSERT_TRUE(repair.Prints("station ABC: waiting for the run that holds its lock"))
        << repair.Output();
    reliability::BackgroundRun filing(folder_.dir.Path(), {"next.dat", "ABC"},
                                      folder_.dir.File("filing.out"));
    ASSERT_TRUE(filing.Prints("Waiting for station ABC, locked by another run..."))
        << filing.Output();
    lock.Close();
    EXPECT_EQ(repair.Wait(), 1) << repair.Output();
    EXPECT_EQ(filing.Wait(), 0) << filing.Output();

    const ProgramResult after = Archive({"check"});
    EXPECT_EQ(after.exitCode, 0) << after.out;
    std::map<std::string, Samples> now = Extracted();
    ExpectSurvivors(before, now, {});
    EXPECT_EQ(now.at("BHZ").size(), before.at("BHZ").size() + 6000) << "the filing run's samples";
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(Check);

}  // namespace
}  // namespace testsupport
