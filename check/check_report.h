#pragma once
// How a check reports, one line each on its output:
//
//   <kind>\t<path>\t<detail>      a finding ("missing", "short", ...; see finding.h)
//   repair\t<path>\t<action>      an action of the repair, once done
//   summary\t<station>\t<rows> rows, <files> segment files, <n> other files; missing <n>, ...,
//       outside <n>; repaired <n>, left <n>
//
// The path is the catalogue path ("\"-separated, below the data root), for an orphan the path
// its row gets. Control bytes in paths and names are shown as \xNN. Problems (a catalogue or
// a directory that fails, a repair step that fails) go to the problem sink.

#include <array>
#include <functional>
#include <string>

#include "check/finding.h"

// What a check saw and did in one station.
struct StationTally {
    size_t rows = 0;
    size_t files = 0;       // segment files: those of its rows and those that no row names
    size_t otherFiles = 0;  // files in its hour directories that are no segment files of it
    std::array<size_t, kFindingKinds.size()> kinds{};
    size_t repaired = 0;
    size_t left = 0;
};

class CheckReport {
  public:
    using LineSink = std::function<void(const std::string& line)>;
    using ProblemSink = std::function<void(const std::string& what, const std::string& reason)>;

    CheckReport(LineSink lines, ProblemSink problems)
        : lines_(std::move(lines)), problems_(std::move(problems)) {}

    void Finding(const std::string& cpath, const ::Finding& finding) const;
    void Action(const std::string& cpath, const std::string& action) const;
    void Summary(const std::string& station, const StationTally& tally) const;
    void Problem(const std::string& what, const std::string& reason) const {
        problems_(what, reason);
    }

  private:
    LineSink lines_;
    ProblemSink problems_;
};
