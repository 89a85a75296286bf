#pragma once
// The extracted samples as continuous traces, packed into miniSEED records as they arrive.
//
// Samples arrive in runs: consecutive samples of one catalogue row, runs in order of time. A
// run continues the current trace when it has the trace's rate and its first sample lies one
// period after the last sample written, within half a period; otherwise the trace ends (its
// last record packed, partly filled) and the run begins a new one. Each record's start time is
// the time of its own first sample as its row gives it.
//
// Memory stays within one record's samples, one read's samples and the output batch, however
// long the traces.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "extract/extract_output.h"
#include "extract/miniseed_packer.h"
#include "segment/sample_clock.h"

class TraceWriter {
  public:
    // Packs with `packer` and writes the records to `output`; both must outlive the writer.
    TraceWriter(MiniseedPacker& packer, ExtractOutput& output);
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // The earliest time a sample of a row with `clock` may have to be kept: a sample less than
    // half a period (its row's) after the last sample written is dropped, so that rows that
    // overlap never give a time twice. The smallest time at all before the first sample.
    int64_t EarliestKept(const SampleClock& clock) const;

    // Begins a run with sample `first` of the row of `clock`, at or after EarliestKept(clock).
    void BeginRun(const SampleClock& clock, int64_t first);
    // Appends the run's next `count` samples. Throws PackingFailure or OutputFailure.
    void Append(const float* samples, size_t count);
    // Packs what is left of the last trace and writes out every record. Throws as Append.
    void Finish();

    int64_t Samples() const { return samples_; }
    int64_t Traces() const { return traces_; }
    int64_t Records() const { return records_; }
    int64_t Bytes() const { return bytes_; }

  private:
    // Samples of one row waiting in pending_ to be packed: `count` of them from `index` on.
    struct PendingRun {
        SampleClock clock;
        int64_t index;
        int64_t count;
    };

    // Packs full records from pending_ and writes out the output batch when it is full.
    void PackFullRecords();
    // Packs `count` samples from the front of pending_ into one record.
    void PackRecord(size_t count);
    // Packs the rest of the current trace into a last record; the trace ends.
    void EndTrace();
    void WriteOutBatch();

    MiniseedPacker& packer_;
    ExtractOutput& output_;
    std::vector<float> pending_;   // samples of the current trace not yet packed
    size_t pendingFront_ = 0;      // pending_[pendingFront_] is the next sample to pack
    std::deque<PendingRun> runs_;  // where the pending samples come from, in order
    double traceRate_ = 0;         // samples per second of the current trace
    bool traceOpen_ = false;
    bool anyWritten_ = false;
    int64_t lastTimeUs_ = 0;   // time of the last sample written, once anyWritten_
    std::vector<char> batch_;  // packed records not yet written out
    int64_t samples_ = 0;
    int64_t traces_ = 0;
    int64_t records_ = 0;  // records packed
    int64_t bytes_ = 0;    // bytes written out
};
