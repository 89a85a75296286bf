#pragma once
// A std::streambuf that hands its bytes, a block at a time, to an ExtractOutput (standard
// output, or a file that appears only when complete), so that a report can be written with
// `<<` as it streams and its output's failure is kept to be reported.

#include <optional>
#include <streambuf>
#include <vector>

#include "extract/extract_output.h"

class OutputStreamBuffer : public std::streambuf {
  public:
    // Writes to `output`, which must outlive the buffer.
    explicit OutputStreamBuffer(ExtractOutput* output);
    OutputStreamBuffer(const OutputStreamBuffer&) = delete;
    OutputStreamBuffer& operator=(const OutputStreamBuffer&) = delete;

    // The first failure of the output; the stream's writes fail from then on.
    const std::optional<OutputFailure>& Failure() const { return failure_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Hands the buffered bytes on; false once the output has failed.
    bool Drain();

    ExtractOutput* output_;
    std::vector<char> buffer_;
    std::optional<OutputFailure> failure_;
};
