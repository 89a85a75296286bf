#pragma once
// The bytes of one response, handed from the thread that makes them to the connection's
// thread that sends them, through a bounded buffer: the maker waits while it is full, so a
// response is never assembled in memory, and learns at once when the client has gone.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class BytePipe {
  public:
    explicit BytePipe(size_t capacity);

    // --- the maker's side ---
    // Appends `size` bytes, waiting for room. False when the reader has gone (nothing more is
    // wanted).
    bool Write(const char* data, size_t size);
    // The last byte was written: `failure` empty for a complete response, else why it ends
    // early.
    void Finish(std::string failure = "");

    // --- the sender's side ---
    enum class State { kData, kComplete, kFailed };
    // Waits until there are bytes to read or the maker has finished.
    State WaitForData();
    // Moves up to `size` waiting bytes into `data` (after WaitForData said kData).
    size_t Read(char* data, size_t size);
    // The reader has gone: the maker's next Write fails.
    void Close();

    // What Finish was told (after it).
    std::string Failure() const;
    size_t BytesWritten() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> ring_;
    size_t head_ = 0;  // index of the first waiting byte
    size_t held_ = 0;  // bytes waiting
    size_t written_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    std::string failure_;
};
