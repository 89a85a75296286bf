#pragma once
// Reading the samples of one segment file: little-endian 32-bit floats from the row's data
// offset on, sample i at byte FOFF + 4 i.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"

class SegmentSamples {
  public:
    // Opens the file at `path` whose samples start at byte `dataOffset`. Returns false with
    // the reason in *error when it cannot be opened or is not a regular file. Opened without
    // blocking, so that a FIFO in the archive cannot hang the run.
    bool Open(const std::string& path, int64_t dataOffset, std::string* error);

    // Whole samples the file holds after the data offset (as it was when opened).
    int64_t Held() const { return held_; }

    // Reads samples [first, first + count) into `samples`. Returns false with the reason when
    // the file fails or no longer holds them all.
    bool Read(int64_t first, size_t count, float* samples, std::string* error);

  private:
    platform::UniqueFd file_;
    std::string path_;
    int64_t dataOffset_ = 0;
    int64_t held_ = 0;
    int64_t position_ = -1;  // the sample the file's offset stands before; -1 not known
};
