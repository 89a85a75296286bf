#pragma once
// A response made on a thread of its own and read through a BytePipe by the connection that
// sends it. The connection waits for the first byte (or the end) before it chooses the status,
// so that no data, a catalogue that cannot be reached or a request that fails before any data
// still get a status of their own; a failure after the first byte can only cut the response.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serve/byte_pipe.h"

// How a response's making ended.
struct MakingOutcome {
    enum class Kind {
        kDone,             // every byte written (none at all: no data)
        kCatalogueFailed,  // the catalogue could not be reached or read
        kStationBusy,      // a run filing a station held it beyond the wait
        kFailed,           // anything else: data that could not be read, a packing failure
        kAbandoned,        // the reader went away (or the server stopped) first
    };
    Kind kind = Kind::kDone;
    std::string text;  // what failed
};

class ResponseStream {
  public:
    // Runs `make` on a thread of its own, writing into the pipe; the pipe is finished with the
    // outcome when it returns.
    using Maker = std::function<MakingOutcome(BytePipe& pipe)>;
    ResponseStream(size_t pipeCapacity, Maker make);
    ResponseStream(const ResponseStream&) = delete;
    ResponseStream& operator=(const ResponseStream&) = delete;
    // Closes the pipe (a maker still writing stops at its next write) and waits for the thread.
    ~ResponseStream();

    BytePipe& Pipe() { return pipe_; }
    // Valid once the pipe has been finished (WaitForData said kComplete or kFailed).
    const MakingOutcome& Outcome() const { return outcome_; }

  private:
    BytePipe pipe_;
    MakingOutcome outcome_;
    std::thread maker_;
};
