#include "check/sample_cover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/file_io.h"
#include "segment/segment_layout.h"

namespace {

// Samples compared per read.
constexpr int64_t kBlockSamples = 65536;

// The segment's file, open for reading, or an empty owner when it is no longer the one judged.
platform::UniqueFd OpenJudged(const HeldSegment& segment) {
    platform::UniqueFd fd(platform::OpenFile(segment.diskPath.c_str(),
                                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != segment.file.device || status.st_ino != segment.file.inode ||
        status.st_size != segment.file.size)
        return platform::UniqueFd();
    return fd;
}

// Reads `count` samples from sample `first` on.
bool ReadSamples(const platform::UniqueFd& fd, const HeldSegment& segment, int64_t first,
                 int64_t count, std::string* bytes) {
    bytes->resize(static_cast<size_t>(count * kSegmentSampleBytes));
    const off_t offset = kSegmentDataOffset + first * kSegmentSampleBytes;
    return platform::SeekFile(fd.Get(), offset, SEEK_SET, segment.diskPath.c_str()) == offset &&
           platform::ReadFull(fd.Get(), bytes->data(), bytes->size()) ==
               static_cast<ssize_t>(bytes->size());
}

// The samples [first, first + count) of `segment` against those of `other` from `otherFirst`.
bool SameSamples(const HeldSegment& segment, int64_t first, const HeldSegment& other,
                 int64_t otherFirst, int64_t count) {
    const platform::UniqueFd mine = OpenJudged(segment);
    const platform::UniqueFd theirs = OpenJudged(other);
    if (!mine.Valid() || !theirs.Valid()) return false;
    std::string a, b;
    for (int64_t done = 0; done < count; done += kBlockSamples) {
        const int64_t n = std::min(kBlockSamples, count - done);
        if (!ReadSamples(mine, segment, first + done, n, &a) ||
            !ReadSamples(theirs, other, otherFirst + done, n, &b) || a != b)
            return false;
    }
    return true;
}

}  // namespace

bool HeldBitForBit(const HeldSegment& segment, const std::vector<const HeldSegment*>& cover) {
    // The stretches of the segment's samples that the others hold, [first, last).
    std::vector<std::pair<int64_t, int64_t>> held;
    for (const HeldSegment* other : cover) {
        if (other->sps != segment.sps) continue;
        // The other's sample that lies at the time of the segment's first one.
        const double shift = (segment.tbegin - other->tbegin) * segment.sps;
        const double k = std::round(shift);
        if (std::fabs(segment.tbegin - (other->tbegin + k / segment.sps)) > 1e-6) continue;
        const auto offset = static_cast<int64_t>(k);
        const int64_t first = std::max<int64_t>(0, -offset);
        const int64_t last = std::min(segment.samples, other->samples - offset);
        if (first >= last) continue;
        if (!SameSamples(segment, first, *other, first + offset, last - first)) return false;
        held.emplace_back(first, last);
    }
    std::sort(held.begin(), held.end());
    int64_t reached = 0;
    for (const auto& [first, last] : held) {
        if (first > reached) return false;
        reached = std::max(reached, last);
    }
    return reached >= segment.samples;
}
