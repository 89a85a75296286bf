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

#include "station/station_lock.h"
#include "segment/segment_path.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using recwriter::RecordingSpec;

// 2003-02-01 07:15:00 in microseconds since 1970.
constexpr int64_t kStartUs = (12084 * 86400LL + 7 * 3600 + 15 * 60) * 1000000;

// Channels BHZ and BHN at 100 samples per second from 2003-02-01 07:15:00 + `offset` seconds.
RecordingSpec Recording(double offset, double seconds, uint64_t seed) {
    RecordingSpec spec;
    spec.channels = {{"BHZ"}, {"BHN"}};
    spec.bits = 32;
    spec.sampleInterval = 0.01;
    spec.timeOfDay = 7 * 3600 + 15 * 60 + offset;
    spec.frames = std::llround(seconds * 100);
    spec.waveform = {1.5e9, 0.7, 3e8, seed};
    return spec;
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

    void File(const RecordingSpec& spec, const std::string& station = "ABC") {
        folder_.Recording("rec.dat", spec);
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
        return RunProgram({BuiltProgram("korvane-archive"),
                           std::move(args),
                           folder_.dir.Path(),
                           {{"KRO_INI", folder_.dir.File("kro.ini")}}});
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
                                       "duplicate 0, outside 0; repaired 0, left 0"});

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
        "outside 0; repaired 0, left 0";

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
    EXPECT_EQ(noStation.err,
              "korvane-archive: station NOPE: no rows of Korvane_c and no directory '" +
                  folder_.Archive() + "/NOPE'\n");
    folder_.dir.Write("bad.ini", "[DATABASE]\nODBC=NoSuchSource\nUSER=u\nPASSWORD=secret\n");
    const ProgramResult noCatalogue = Archive({"check", "--ini", "bad.ini"});
    EXPECT_EQ(noCatalogue.exitCode, 8);
    EXPECT_TRUE(
        noCatalogue.err.starts_with("korvane-archive: catalogue DSN=NoSuchSource;UID=u;PWD=***;: "))
        << noCatalogue.err;
    EXPECT_EQ(noCatalogue.err.find("secret"), std::string::npos);

    // Without STATION: the stations with rows, and the directories that are none of theirs
    // (hidden ones left out); rows of another creator are no station's, and their files no
    // orphans.
    fs::create_directories(folder_.Archive() + "/XYZ/07");
    fs::create_directories(folder_.Archive() + "/.snapshot/07");
    ProgramResult all = Archive({"check"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(Lines(all.out),
              (std::vector<std::string>{summary,
                                        "summary\tXYZ\t0 rows, 0 segment files, 0 other files; "
                                        "missing 0, short 0, long 0, ragged 0, header 0, orphan 0, "
                                        "duplicate 0, outside 0; repaired 0, left 0"}));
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
