#include "extract/trace_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Packed records are written out in pieces of about this size.
constexpr size_t kBatchBytes = 1 << 20;

}  // namespace

TraceWriter::TraceWriter(MiniseedPacker& packer, ExtractOutput& output)
    : packer_(packer), output_(output) {
    // Room for a full batch and one more record, so that packing never allocates.
    batch_.reserve(kBatchBytes + static_cast<size_t>(kMaxRecordLength));
}

int64_t TraceWriter::EarliestKept(const SampleClock& clock) const {
    if (!anyWritten_) return std::numeric_limits<int64_t>::min();
    // A sample at t is kept when t - last >= half a period; times are whole microseconds.
    return lastTimeUs_ + static_cast<int64_t>(std::ceil(clock.PeriodUs() / 2));
}

void TraceWriter::BeginRun(const SampleClock& clock, int64_t first) {
    const double period = clock.PeriodUs();
    const bool continues =
        traceOpen_ && clock.Rate() == traceRate_ &&
        std::fabs(static_cast<double>(clock.TimeOf(first) - lastTimeUs_) - period) <= period / 2;
    if (!continues) {
        EndTrace();
        traceOpen_ = true;
        traceRate_ = clock.Rate();
        ++traces_;
    }
    runs_.push_back({clock, first, 0});
}

void TraceWriter::Append(const float* samples, size_t count) {
    if (count == 0) return;
    pending_.insert(pending_.end(), samples, samples + count);
    PendingRun& run = runs_.back();
    run.count += static_cast<int64_t>(count);
    lastTimeUs_ = run.clock.TimeOf(run.index + run.count - 1);
    anyWritten_ = true;
    samples_ += static_cast<int64_t>(count);
    PackFullRecords();
}

void TraceWriter::Finish() {
    EndTrace();
    WriteOutBatch();
}

void TraceWriter::PackFullRecords() {
    const auto perRecord = static_cast<size_t>(packer_.SamplesPerRecord());
    while (pending_.size() - pendingFront_ >= perRecord) PackRecord(perRecord);
    // Keep what is left (less than a record) at the front, for the next samples to follow.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(pendingFront_));
    pendingFront_ = 0;
}

void TraceWriter::PackRecord(size_t count) {
    // A run whose samples are all packed gives no time: the record starts in a later one.
    while (runs_.front().count == 0 && runs_.size() > 1) runs_.pop_front();
    PendingRun& front = runs_.front();
    packer_.PackRecord(front.clock.TimeOf(front.index), traceRate_, pending_.data() + pendingFront_,
                       static_cast<int>(count), &batch_);
    ++records_;
    pendingFront_ += count;
    // The packed samples leave the runs they came from; the last run stays, for more to come.
    for (auto left = static_cast<int64_t>(count); left > 0;) {
        PendingRun& run = runs_.front();
        const int64_t taken = std::min(left, run.count);
        run.index += taken;
        run.count -= taken;
        left -= taken;
        if (run.count == 0 && runs_.size() > 1) runs_.pop_front();
    }
    if (batch_.size() >= kBatchBytes) WriteOutBatch();
}

void TraceWriter::EndTrace() {
    if (!traceOpen_) return;
    if (pending_.size() > pendingFront_) PackRecord(pending_.size() - pendingFront_);
    pending_.clear();
    pendingFront_ = 0;
    runs_.clear();
    traceOpen_ = false;
}

void TraceWriter::WriteOutBatch() {
    if (batch_.empty()) return;
    output_.Write(batch_.data(), batch_.size());
    bytes_ += static_cast<int64_t>(batch_.size());
    batch_.clear();
}
