#include "extract/extract_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalogue/readable_row.h"
#include "catalogue/window_rows.h"
#include "extract/miniseed_packer.h"
#include "extract/segment_samples.h"
#include "extract/trace_writer.h"
#include "segment/sample_clock.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"
#include "station/station_reading.h"
#include "timecalc/utc_parse.h"
#include "util/format_text.h"

namespace {

// Samples read from a file at once.
constexpr int64_t kReadSamples = 1 << 16;

// The catalogue is asked for rows a second wider than the window on either side: the query
// finds every row that can hold a sample of the window, whatever the rounding of its times,
// and each sample is then tested exactly. Rows that give none are never opened.
constexpr double kQueryMarginSeconds = 1;

}  // namespace

ExtractSummary ExtractWindow(CDatabase& database, const ExtractRequest& request,
                             ExtractOutput& output, const ProblemReport& report,
                             const WaitNotice& waiting) {
    const double second = kMicrosecondsPerSecond;
    const ChannelRows channelRows{request.creator, request.station, request.channel};
    // The station as it is before a run or after it: its lock is held shared from here on.
    StationReading station(request.dataRoot, request.station, request.lockPatience, [&] {
        waiting("station " + request.station,
                FormatText("a run is filing it; waiting for its end (at most %g s)",
                           static_cast<double>(request.lockPatience.count()) / 1000));
    });
    MiniseedPacker packer(request.codes, request.recordLength);
    TraceWriter traces(packer, output);
    ExtractSummary summary;
    std::vector<float> buffer;
    std::string reason;
    WindowRow row;

    // Rows of the channel that no window holds: named, never read. Their TBEGIN lies beyond
    // what a readable row may have, so that the rule names each.
    WindowRows unplaced =
        WindowRows::WithoutStart(database, channelRows, SampleClock::kLatestStart + 1);
    while (unplaced.Next(&row)) {
        ReadableRowOf(row, &reason);
        report(DiskPathOf(request.dataRoot, row.cpath), reason);
        ++summary.unreadable;
    }

    // Without the lock (no lock file), samples are passed on only while there is still no lock
    // file: a run makes it before it changes anything, so that what was read until then is the
    // station before the run. Once one appears, or a file does not match its row, the run's
    // lock is taken and the rows are read again: what was written stays, the rest comes from
    // the station after the run (samples are never written twice: TraceWriter::EarliestKept).
    for (bool readAgain = true; readAgain;) {
        readAgain = false;
        WindowRows rows = WindowRows::InWindow(
            database, channelRows,
            static_cast<double>(request.startUs) / second - kQueryMarginSeconds,
            static_cast<double>(request.endUs) / second + kQueryMarginSeconds);
        while (!readAgain && rows.Next(&row)) {
            const std::string path = DiskPathOf(request.dataRoot, row.cpath);
            const std::optional<ReadableRow> readable = ReadableRowOf(row, &reason);
            if (!readable) {
                report(path, reason);
                ++summary.unreadable;
                continue;
            }
            const SampleClock& clock = readable->clock;
            const int64_t claimed = readable->claimed;
            const int64_t from = std::max(request.startUs, traces.EarliestKept(clock));
            const int64_t first = clock.FirstAtOrAfter(from, claimed);
            int64_t end = clock.FirstAtOrAfter(request.endUs, claimed);
            if (first >= end) continue;  // nothing of this row is wanted

            if (!IsInsideDataRoot(row.cpath)) {
                report(path, "its catalogue path leads out of the data root; not read");
                ++summary.unreadable;
                continue;
            }
            // A file that does not match: named, unless a run began and the rows are read again.
            auto mismatch = [&](const std::string& why) {
                readAgain = station.LockIfARunBegan();
                if (readAgain) return;
                report(path, why);
                ++summary.unreadable;
            };
            SegmentSamples file;
            std::string error;
            if (!file.Open(path, kSegmentDataOffset, &error)) {
                mismatch(error);
                continue;
            }
            if (file.Held() < end) {
                // A short file gives what it holds; a longer one only what its row claims.
                mismatch("holds " + std::to_string(file.Held()) + " of the " +
                         std::to_string(claimed) + " samples its catalogue row claims");
                if (readAgain) break;
                end = file.Held();
                if (first >= end) continue;
            }

            for (int64_t at = first; at < end;) {
                const auto count = static_cast<size_t>(std::min(end - at, kReadSamples));
                buffer.resize(count);
                if (!file.Read(at, count, buffer.data(), &error)) {
                    mismatch(error);
                    break;
                }
                readAgain = station.LockIfARunBegan();
                if (readAgain) break;
                if (at == first) traces.BeginRun(clock, first);
                traces.Append(buffer.data(), count);
                at += static_cast<int64_t>(count);
            }
        }
    }
    traces.Finish();
    output.Commit();
    summary.samples = traces.Samples();
    summary.traces = traces.Traces();
    summary.records = traces.Records();
    summary.bytes = traces.Bytes();
    return summary;
}
