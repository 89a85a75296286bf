#pragma once
// Rows of one channel whose spans overlap: found in one pass over a station's rows, channel by
// channel and oldest first, holding only the rows whose spans still reach the time passed.
// A later row is a second copy the repair may remove when its file is exactly as its row says
// and every one of its samples is held bit for bit, at the same time, by segments kept before
// it (themselves exactly as their rows say); any other overlap is reported only.

#include <optional>
#include <string>
#include <vector>

#include "catalogue/station_rows.h"
#include "check/path_judgement.h"
#include "check/root_boundary.h"
#include "check/sample_cover.h"

class OverlapSweep {
  public:
    OverlapSweep(const std::string& dataRoot, const std::string& station, RootBoundary& boundary)
        : dataRoot_(dataRoot), station_(station), boundary_(boundary) {}

    // A row, in the order of StationRowOrder::kByChannelTime.
    void Row(StationRow&& row);

    // The overlaps found: one verdict per later row, with the steps that remove its segment
    // where that is safe.
    std::vector<PathVerdict>& Verdicts() { return verdicts_; }

  private:
    struct Kept {
        StationRow row;
        double begin;
        double end;
        // Whether its file is exactly as its row says, so that it may hold another's samples,
        // and the segment it is then; looked at only when an overlap needs it.
        std::optional<bool> exact;
        HeldSegment segment;
    };

    // Looks at the file of `kept` once.
    bool Exact(Kept& kept);

    const std::string& dataRoot_;
    const std::string& station_;
    RootBoundary& boundary_;
    std::string channel_;
    std::vector<Kept> kept_;  // of the channel, reaching past the latest start passed
    std::vector<PathVerdict> verdicts_;
};
