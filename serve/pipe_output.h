#pragma once
// A response's pipe as the output extraction and reports write to: a write fails once the
// client has gone or the server is stopping.

#include <atomic>

#include "extract/extract_output.h"
#include "serve/byte_pipe.h"

class PipeOutput : public ExtractOutput {
  public:
    PipeOutput(BytePipe& pipe, const std::atomic<bool>& stop) : pipe_(pipe), stop_(stop) {}
    // Throws OutputFailure when nothing more is wanted.
    void Write(const char* data, size_t size) override {
        if (stop_.load() || !pipe_.Write(data, size))
            throw OutputFailure{"response", "the client went away or the server is stopping"};
    }
    void Commit() override {}

  private:
    BytePipe& pipe_;
    const std::atomic<bool>& stop_;
};
