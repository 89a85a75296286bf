/*
 * Helpers for the reliability tests: snapshot the data root and the catalogue as an ArchiveState,
 * put such a state back, compare two states and check each row's claim against its file, and run a
 * conversion in a forked child or the built program in the background. A test usually calls
 * Restore, lets a child run change the archive, then calls Capture and judges the result with
 * Difference, Shortfall or BrokenClaims. FilingScenario bundles a folder with its ini, a recording
 * and a starting state of one earlier file and row.
 */
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "catalogue/creator_name.h"
#include "driver/process_objects.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "segment/segment_layout.h"
#include "tests/support/korvane_ini.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/recording_writer.h"

namespace reliability {

namespace fs = std::filesystem;
using testsupport::CatalogueRow;

// Keys each regular file by its path relative to `root`, with '/' separators as the platform gives
// them; a missing root yields no files but still every catalogue row.
ArchiveState Capture(const std::string& root, testsupport::TestCatalogue& catalogue) {
    ArchiveState state;
    if (fs::exists(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            state.files[fs::relative(entry.path(), root).string()] =
                testsupport::ReadFileBytes(entry.path().string());
        }
    }
    state.rows = catalogue.Rows();
    // Load times differ from run to run, so they are blanked; two captures of the same archive
    // then compare equal.
    for (CatalogueRow& row : state.rows) row.lddate.clear();
    return state;
}

void Restore(const ArchiveState& state, const std::string& root,
             testsupport::TestCatalogue& catalogue) {
    // Starting from an empty root makes any file absent from `state` disappear, not only the
    // changed ones.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [path, bytes] : state.files) {
        fs::path full = fs::path(root) / path;
        fs::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out << bytes;
        // A failed write throws, so no case starts from a half-restored archive.
        if (!out.flush()) throw std::runtime_error("cannot write " + full.string());
    }
    // All rows are replaced; each gets one fixed load time because Capture blanked them.
    catalogue.Execute("DELETE FROM FILELIST");
    for (CatalogueRow row : state.rows) {
        row.lddate = "2003-01-01 00:00:00";
        catalogue.Insert(row);
    }
}

// Returns "" when both states match; otherwise one line per differing file over the union of both
// path sets, then one per row. A row counts as present if any equal row exists, so differing
// duplicate counts are not reported.
std::string Difference(const ArchiveState& expected, const ArchiveState& actual) {
    std::ostringstream out;
    std::set<std::string> paths;
    for (const auto& [path, bytes] : expected.files) paths.insert(path);
    for (const auto& [path, bytes] : actual.files) paths.insert(path);
    for (const std::string& path : paths) {
        auto want = expected.files.find(path);
        auto got = actual.files.find(path);
        if (want == expected.files.end()) {
            out << "file " << path << " should not exist\n";
        } else if (got == actual.files.end()) {
            out << "file " << path << " is missing\n";
        } else if (want->second != got->second) {
            // For example, 100 bytes expected and 100 found with other content gives "has 100
            // bytes, not the 100 expected (content differs)".
            out << "file " << path << " has " << got->second.size() << " bytes, not the "
                << want->second.size() << " expected"
                << (got->second.size() == want->second.size() ? " (content differs)" : "") << "\n";
        }
    }
    for (const CatalogueRow& row : expected.rows) {
        if (std::find(actual.rows.begin(), actual.rows.end(), row) == actual.rows.end())
            out << "row missing: " << ::testing::PrintToString(row) << "\n";
    }
    for (const CatalogueRow& row : actual.rows) {
        if (std::find(expected.rows.begin(), expected.rows.end(), row) == expected.rows.end())
            out << "row unexpected: " << ::testing::PrintToString(row) << "\n";
    }
    return out.str();
}

// Reports only what `expected` has and `actual` lacks or holds differently: files and rows absent
// from `expected` are dropped from a copy first. For example, expected {a} against actual {a, b}
// gives "".
std::string Shortfall(const ArchiveState& expected, const ArchiveState& actual) {
    ArchiveState within = actual;
    for (auto file = within.files.begin(); file != within.files.end();) {
        file = expected.files.count(file->first) == 0 ? within.files.erase(file) : std::next(file);
    }
    std::erase_if(within.rows, [&](const CatalogueRow& row) {
        return std::find(expected.rows.begin(), expected.rows.end(), row) == expected.rows.end();
    });
    return Difference(expected, within);
}

// The size a row claims comes from its tqty and sps through the segment layout's own rule.
int64_t ClaimedBytes(const CatalogueRow& row) {
    return ClaimedSegmentLength(row.tqty, row.sps);
}

// For each row of `state`: its file must exist, must be at least as long as the row claims, and,
// if `reference` has that path, its claimed prefix must equal the reference's. Bytes past the
// claim are never compared, and passing the same state twice leaves only the first two checks in
// effect.
std::vector<std::string> BrokenClaims(const ArchiveState& state, const ArchiveState& reference) {
    std::vector<std::string> broken;
    for (const CatalogueRow& row : state.rows) {
        std::string path = row.cpath;
        // Rows store "ABC\00\x" while captured keys are "ABC/00/x".
        std::replace(path.begin(), path.end(), '\\', '/');
        const int64_t claimed = ClaimedBytes(row);
        auto file = state.files.find(path);
        if (file == state.files.end()) {
            broken.push_back("row of missing file " + path);
            continue;
        }
        const std::string& bytes = file->second;
        if (static_cast<int64_t>(bytes.size()) < claimed) {
            broken.push_back("row of " + path + " claims " + std::to_string(claimed) +
                             " bytes, the file has " + std::to_string(bytes.size()));
            continue;
        }
        auto known = reference.files.find(path);
        if (known != reference.files.end() &&
            bytes.compare(0, static_cast<size_t>(claimed), known->second, 0,
                          static_cast<size_t>(claimed)) != 0) {
            broken.push_back("the " + std::to_string(claimed) + " bytes of " + path +
                             " that its row claims differ from an undisturbed run's");
        }
    }
    return broken;
}

// Removes from `state` each file that `end` lacks, that no row of `state` names and, when `start`
// is given, that exists in `start` with the same bytes; returns how many went.
int DropRowlessFiles(const ArchiveState& end, ArchiveState* state, const ArchiveState* start) {
    int dropped = 0;
    for (auto file = state->files.begin(); file != state->files.end();) {
        std::string cpath = file->first;
        std::replace(cpath.begin(), cpath.end(), '/', '\\');
        const bool hasRow =
            std::any_of(state->rows.begin(), state->rows.end(),
                        [&](const CatalogueRow& row) { return row.cpath == cpath; });
        bool asStarted = true;
        if (start != nullptr) {
            auto before = start->files.find(file->first);
            asStarted = before != start->files.end() && before->second == file->second;
        }
        if (end.files.count(file->first) == 0 && !hasRow && asStarted) {
            file = state->files.erase(file);
            ++dropped;
        } else {
            ++file;
        }
    }
    return dropped;
}

// Loops over short writes and retries on EINTR; any other error returns -1 with the rest
// unwritten, and 0 means all of `text` went out.
int WriteToChildOutput(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t put = write(fd, p, left);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    return 0;
}

// The child gets the pipe's write end; the parent reads until end of file, which comes only once
// every write end is closed, then reaps the child.
ChildRun RunFunctionInChild(const std::string& folder, const std::function<int(int out)>& body,
                            void (*prepare)(), void (*finish)()) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    fflush(nullptr);  // nothing buffered in this process may be written twice
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(pipeFds[0]);
        // 126 marks a child that never reached the body.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // A config path that does not exist and no PGPASSWORD keep the child from picking up
        // settings of the test's environment.
        setenv("KRO_INI", "/nonexistent/kro.ini", 1);
        unsetenv("PGPASSWORD");
        if (prepare != nullptr) prepare();
        const int status = body(pipeFds[1]);
        if (finish != nullptr) finish();
        // What the process's exit would do, without this test process's exit handlers.
        _exit(status & 0xFF);
    }
    // Without closing the parent's copy of the write end, the read loop below would never see end
    // of file.
    close(pipeFds[1]);
    ChildRun run;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) {
            run.out.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    const testsupport::ChildEnd end = testsupport::WaitForChild(child);
    run.exitCode = end.exitCode;
    run.signal = end.signal;
    return run;
}

// Runs RunConversion with argv[0] "korvane" and the given args in the forked child.
ChildRun RunInChild(const std::string& folder, const std::vector<std::string>& args,
                    void (*prepare)(), void (*finish)()) {
    return RunFunctionInChild(
        folder,
        [&](int out) {
            // Written with WriteToChildOutput rather than platform::WriteFull, which passes the
            // fault hook: the run's messages must not count among the file calls a test fails
            // or kills at.
            SetConsoleSink(
                [out](std::string_view message) { return WriteToChildOutput(out, message); });
            // argv needs mutable char pointers, so the args are copied into strings this lambda
            // owns.
            std::vector<std::string> owned = args;
            std::vector<char*> argv{const_cast<char*>("korvane")};
            for (std::string& arg : owned) argv.push_back(arg.data());
            argv.push_back(nullptr);
            const int status = RunConversion(static_cast<int>(argv.size() - 1), argv.data());
            // `finish` runs inside the body, before the channel table is cleared and the catalogue
            // closed, not after the body returns.
            if (finish != nullptr) finish();
            gChannelTable.Clear();
            CatalogueDatabase.Close();
            return status;
        },
        prepare);
}

// Starts the built program with stdout and stderr both sent to `output`, truncated first, and
// returns without waiting; 126 and 127 are the child's exits when it cannot open, chdir or exec.
BackgroundRun::BackgroundRun(const std::string& folder, const std::vector<std::string>& args,
                             const std::string& output, const std::string& programName)
    : output_(output) {
    const std::string program = testsupport::BuiltProgram(programName);
    std::vector<std::string> owned = args;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        setenv("KRO_INI", "/nonexistent/kro.ini", 1);
        unsetenv("PGPASSWORD");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

// A program still running is killed and reaped; Wait sets pid_ to -1, so a run already waited for
// is left alone.
BackgroundRun::~BackgroundRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

std::string BackgroundRun::Output() const {
    return testsupport::ReadFileBytes(output_);
}

// Re-reads the whole output file every 5 ms and gives up after 20 seconds.
bool BackgroundRun::Prints(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Only the exit code is returned; a run ended by a signal shows whatever WaitForChild reports in
// exitCode.
int BackgroundRun::Wait() {
    const testsupport::ChildEnd end = testsupport::WaitForChild(pid_);
    pid_ = -1;
    return end.exitCode;
}

// True only where the compiler defines __SANITIZE_ADDRESS__.
bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// The ini files station ABC with MAXFILETIME=3 and SIZEMB=1; the recording is 25000 frames of that
// station on day 2.
FilingScenario::FilingScenario(const testsupport::TestCatalogue& catalogue)
    : root_(folder_.File("archive")) {
    folder_.Write("korvane.ini",
                  testsupport::KorvaneIniText(catalogue, root_,
                                              "[STA0]\nNAME=ABC\nMAXFILETIME=3\nSIZEMB=1\n"));
    recwriter::RecordingPlan plan;
    plan.station = "ABC";
    plan.day = 2;
    plan.frames = 25000;
    const std::string error = recwriter::WriteRecording(folder_.File("rec.dat"), plan);
    if (!error.empty()) throw std::runtime_error(error);

    // 2003-02-01 00:00:00, 2350 s at 100 samples per second.
    before_.files["ABC/00/01022003-000000-BHZ.ABC"] =
        std::string(512, 'H') + std::string(2350 * 100 * 4, '\x01');
    // 12084 days of 86400 s give 1044057600 s, the file's start.
    before_.rows.push_back({"ABC", 100, 1, "ABC\\00\\01022003-000000-BHZ.ABC", 3, "BHZ",
                            kCreatorName, "", 12084 * 86400.0, 2350, 512});
}

// Runs "rec.dat ABC" in the scenario folder; it does not restore Before(), so callers call Restore
// first.
ChildRun FilingScenario::Convert(void (*prepare)(), void (*finish)()) const {
    return RunInChild(folder_.Path(), {"rec.dat", "ABC"}, prepare, finish);
}

}  // namespace reliability
