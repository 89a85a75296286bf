/*
 * Passes bytes from one thread to another through a fixed-size ring guarded by one mutex and one
 * condition variable. Write blocks while the ring is full and stops once Close has been called;
 * WaitForData blocks until bytes are waiting or Finish has been called, and Read then drains
 * without waiting. Both sides wait on the same condition variable, so every change notifies all
 * waiters.
 */
#include "serve/byte_pipe.h"

#include <algorithm>
#include <cstring>

BytePipe::BytePipe(size_t capacity) : ring_(capacity) {}

bool BytePipe::Write(const char* data, size_t size) {
    std::unique_lock lock(mutex_);
    while (size > 0) {
        changed_.wait(lock, [&] { return closed_ || held_ < ring_.size(); });
        if (closed_) return false;
        // The first free slot, wrapped: with 8 slots, head_ 6 and held_ 3, tail is 1.
        const size_t tail = (head_ + held_) % ring_.size();
        // Bounded by the free room and by the ring's end, so one memcpy never wraps; the rest goes
        // in the next turn. With 8 slots, head_ 2, held_ 3 and 10 bytes to write, tail is 5 and
        // piece is min(10, 5, 3) = 3.
        const size_t piece = std::min({size, ring_.size() - held_, ring_.size() - tail});
        std::memcpy(ring_.data() + tail, data, piece);
        held_ += piece;
        written_ += piece;
        data += piece;
        size -= piece;
        changed_.notify_all();
    }
    // The lock is held here, so closed_ can only have changed during a wait.
    return !closed_;
}

void BytePipe::Finish(std::string failure) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    failure_ = std::move(failure);
    changed_.notify_all();
}

BytePipe::State BytePipe::WaitForData() {
    std::unique_lock lock(mutex_);
    // Waiting bytes come before the finish, so everything written before Finish is read before
    // kComplete or kFailed.
    changed_.wait(lock, [&] { return held_ > 0 || finished_; });
    if (held_ > 0) return State::kData;
    return failure_.empty() ? State::kComplete : State::kFailed;
}

size_t BytePipe::Read(char* data, size_t size) {
    std::lock_guard lock(mutex_);
    size_t done = 0;
    while (done < size && held_ > 0) {
        const size_t piece = std::min({size - done, held_, ring_.size() - head_});
        std::memcpy(data + done, ring_.data() + head_, piece);
        head_ = (head_ + piece) % ring_.size();
        held_ -= piece;
        done += piece;
    }
    // Wakes a Write waiting for room.
    changed_.notify_all();
    return done;
}

void BytePipe::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::string BytePipe::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

size_t BytePipe::BytesWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}
