/*
 * Reads a segment file's samples by index. Open keeps the path, the data offset and the count of
 * whole samples. Read seeks only when asked for a sample other than the one where the last read
 * stopped.
 */
#include "extract/segment_samples.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "segment/sample_codec.h"

namespace {

constexpr int64_t kSampleBytes = kSegmentSampleBytes;

}  // namespace

bool SegmentSamples::Open(const std::string& path, int64_t dataOffset, std::string* error) {
    path_ = path;
    dataOffset_ = dataOffset;
    // -1 makes the first Read seek.
    position_ = -1;
    file_ = platform::UniqueFd(platform::OpenFile(path.c_str(), O_RDONLY | O_NONBLOCK));
    struct stat status {};
    if (!file_.Valid() || fstat(file_.Get(), &status) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = "not a regular file";
        return false;
    }
    // A 1030-byte file with offset 20 holds (1030 - 20) / 4 = 252 samples. A trailing partial
    // sample does not count, and an offset at or past the end gives 0.
    held_ = status.st_size > dataOffset ? (status.st_size - dataOffset) / kSampleBytes : 0;
    return true;
}

bool SegmentSamples::Read(int64_t first, size_t count, float* samples, std::string* error) {
    if (first != position_) {
        const off_t at = static_cast<off_t>(dataOffset_ + first * kSampleBytes);
        if (platform::SeekFile(file_.Get(), at, SEEK_SET, path_.c_str()) != at) {
            *error = std::strerror(errno);
            // After a failure the file offset is not known, so the next Read seeks again.
            position_ = -1;
            return false;
        }
    }
    const size_t bytes = EncodedSampleBytes(count);
    const ssize_t got = platform::ReadFull(file_.Get(), StoredSampleArea(samples), bytes);
    if (got < 0) {
        *error = std::strerror(errno);
        position_ = -1;
        return false;
    }
    if (static_cast<size_t>(got) != bytes) {
        *error = "the file became shorter while it was read";
        position_ = -1;
        return false;
    }
    position_ = first + static_cast<int64_t>(count);
    return true;
}
