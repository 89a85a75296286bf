#include "extract/extract_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "extract/miniseed_packer.h"
#include "extract/sample_clock.h"
#include "extract/segment_samples.h"
#include "extract/trace_writer.h"
#include "extract/window_query.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"
#include "timecalc/utc_parse.h"

namespace {

// Samples read from a file at once.
constexpr int64_t kReadSamples = 1 << 16;

// The catalogue is asked for rows a second wider than the window on either side: the query
// finds every row that can hold a sample of the window, whatever the rounding of its times,
// and each sample is then tested exactly. Rows that give none are never opened.
constexpr double kQueryMarginSeconds = 1;

// A row's values checked for reading, or the reason they cannot be.
struct RowShape {
    double second = 0, fraction = 0, sps = 0;  // TBEGIN split, and SPS
    int64_t claimed = 0;                       // samples the row claims
    int64_t dataOffset = 0;
};

const char* CheckRow(const WindowRow& row, RowShape* shape) {
    if (!row.tbeginSecond || !row.tbeginFraction || !row.sps ||
        !SampleClock::Valid(*row.tbeginSecond, *row.tbeginFraction, *row.sps))
        return "its catalogue row gives no valid start time and sample rate";
    if (!row.tqty || ClaimedSampleCount(*row.tqty, *row.sps) < 0)
        return "its catalogue row gives no valid duration";
    if (!row.foff || !(*row.foff >= 0 && *row.foff <= 0x1p40) || std::floor(*row.foff) != *row.foff)
        return "its catalogue row gives no valid data offset";
    *shape = {*row.tbeginSecond, *row.tbeginFraction, *row.sps,
              ClaimedSampleCount(*row.tqty, *row.sps), static_cast<int64_t>(*row.foff)};
    return nullptr;
}

}  // namespace

ExtractSummary ExtractWindow(CDatabase& database, const ExtractRequest& request,
                             ExtractOutput& output, const ProblemReport& report) {
    const double second = kMicrosecondsPerSecond;
    WindowRows rows(database, request.creator, request.station, request.channel,
                    static_cast<double>(request.startUs) / second - kQueryMarginSeconds,
                    static_cast<double>(request.endUs) / second + kQueryMarginSeconds);
    MiniseedPacker packer(request.codes, request.recordLength);
    TraceWriter traces(packer, output);
    ExtractSummary summary;
    std::vector<float> buffer;

    WindowRow row;
    while (rows.Next(&row)) {
        const std::string path = DiskPathOf(request.dataRoot, row.cpath);
        RowShape shape;
        if (const char* invalid = CheckRow(row, &shape)) {
            report(path, invalid);
            ++summary.unreadable;
            continue;
        }
        const SampleClock clock(shape.second, shape.fraction, shape.sps);
        const int64_t from = std::max(request.startUs, traces.EarliestKept(clock));
        const int64_t first = clock.FirstAtOrAfter(from, shape.claimed);
        int64_t end = clock.FirstAtOrAfter(request.endUs, shape.claimed);
        if (first >= end) continue;  // nothing of this row is wanted

        if (!IsInsideDataRoot(row.cpath)) {
            report(path, "its catalogue path leads out of the data root; not read");
            ++summary.unreadable;
            continue;
        }
        SegmentSamples file;
        std::string error;
        if (!file.Open(path, shape.dataOffset, &error)) {
            report(path, error);
            ++summary.unreadable;
            continue;
        }
        if (file.Held() < end) {
            // A short file gives what it holds; a longer one only what its row claims.
            report(path, "holds " + std::to_string(file.Held()) + " of the " +
                             std::to_string(shape.claimed) + " samples its catalogue row claims");
            ++summary.unreadable;
            end = file.Held();
            if (first >= end) continue;
        }

        for (int64_t at = first; at < end;) {
            const auto count = static_cast<size_t>(std::min(end - at, kReadSamples));
            buffer.resize(count);
            if (!file.Read(at, count, buffer.data(), &error)) {
                report(path, error);
                ++summary.unreadable;
                break;
            }
            if (at == first) traces.BeginRun(clock, first);
            traces.Append(buffer.data(), count);
            at += static_cast<int64_t>(count);
        }
    }
    traces.Finish();
    output.Commit();
    summary.samples = traces.Samples();
    summary.traces = traces.Traces();
    return summary;
}
