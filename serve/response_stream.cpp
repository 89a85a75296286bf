/*
 * Runs the maker on a thread of its own, keeps how it ended in outcome_ and then finishes the pipe
 * with it; the destructor joins that thread only after closing the pipe.
 */
#include "serve/response_stream.h"

ResponseStream::ResponseStream(size_t pipeCapacity, Maker make) : pipe_(pipeCapacity) {
    maker_ = std::thread([this, make = std::move(make)] {
        MakingOutcome outcome;
        try {
            outcome = make(pipe_);
        } catch (const std::exception& failure) {
            outcome = {MakingOutcome::Kind::kFailed, failure.what()};
        }
        // Written before Finish, which the reader waits for.
        outcome_ = outcome;
        // kDone finishes with an empty text; any other kind finishes with its own text, or
        // "failed" when that is empty.
        pipe_.Finish(outcome.kind == MakingOutcome::Kind::kDone
                         ? ""
                         : (outcome.text.empty() ? "failed" : outcome.text));
    });
}

ResponseStream::~ResponseStream() {
    pipe_.Close();
    if (maker_.joinable()) maker_.join();
}
