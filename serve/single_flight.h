#pragma once
// One build at a time of a result that many requests may ask for at once: a request that
// arrives while a build runs waits for that build and shares its result instead of starting
// another. Nothing is kept once the build is over, so the next request builds anew and no
// two servers ever answer from what one of them happened to keep.

#include <functional>
#include <future>
#include <mutex>
#include <optional>

template <typename Result>
class SingleFlight {
  public:
    // The result of the build running now, or of `build` run here when none is.
    Result Get(const std::function<Result()>& build) {
        std::unique_lock lock(mutex_);
        if (running_) {
            std::shared_future<Result> joined = *running_;
            ++joined_;
            lock.unlock();
            return joined.get();
        }
        std::promise<Result> promise;
        running_ = promise.get_future().share();
        lock.unlock();
        // Whatever the build does, the flight ends here and its waiters are let go.
        try {
            Result result = build();
            promise.set_value(result);
            End();
            return result;
        } catch (...) {
            promise.set_exception(std::current_exception());
            End();
            throw;
        }
    }

    // How many requests joined a build instead of starting one.
    size_t Joined() {
        std::lock_guard lock(mutex_);
        return joined_;
    }

  private:
    void End() {
        std::lock_guard lock(mutex_);
        running_.reset();
    }

    std::mutex mutex_;
    size_t joined_ = 0;
    std::optional<std::shared_future<Result>> running_;
};
