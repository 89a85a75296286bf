// Loads of the start page that come together share one build, and nothing outlives it.

#include "serve/single_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until `done` holds (at most 10 s).
template <typename Condition>
bool Eventually(Condition done) {
    // Polls every 10 ms for at most 1000 rounds and then checks `done` once more, so a condition
    // that turns true during the last sleep still counts.
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

// The first asker's build blocks on `released`. Waiting for `builds == 1` ensures that build is
// under way before the second asker calls Get, and waiting for `Joined() == 1` ensures the second
// asker has joined it before the release.
TEST(SingleFlight, AskersDuringABuildShareItAndTheNextBuildsAnew) {
    SingleFlight<std::string> flight;
    std::atomic<int> builds{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto slowBuild = [&] {
        ++builds;
        released.wait();
        return std::string("page 1");
    };
    auto first = std::async(std::launch::async, [&] { return flight.Get(slowBuild); });
    ASSERT_TRUE(Eventually([&] { return builds == 1; }));
    auto second = std::async(std::launch::async, [&] { return flight.Get(slowBuild); });
    ASSERT_TRUE(Eventually([&] { return flight.Joined() == 1; }));
    // Releasing lets the one build return. Both askers are expected to get its "page 1", and
    // `builds` is expected to stay 1.
    release.set_value();
    EXPECT_EQ(first.get(), "page 1");
    EXPECT_EQ(second.get(), "page 1");
    EXPECT_EQ(builds, 1);

    // Over: the next asker builds, and sees what is there now.
    EXPECT_EQ(flight.Get([&] {
        // The earlier build has finished, so this lambda is expected to run, which takes `builds`
        // to 2.
        ++builds;
        return std::string("page 2");
    }),
              "page 2");
    EXPECT_EQ(builds, 2);
}

TEST(SingleFlight, AFailedBuildFailsItsAskersAndEnds) {
    SingleFlight<int> flight;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    auto failing = [&]() -> int {
        started = true;
        released.wait();
        // The test expects this exception to reach the builder and the joined asker alike.
        throw std::runtime_error("catalogue gone");
    };
    auto first = std::async(std::launch::async, [&] { return flight.Get(failing); });
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    auto second = std::async(std::launch::async, [&] { return flight.Get(failing); });
    ASSERT_TRUE(Eventually([&] { return flight.Joined() == 1; }));
    release.set_value();
    EXPECT_THROW(first.get(), std::runtime_error);
    EXPECT_THROW(second.get(), std::runtime_error);
    // The failure is expected not to be kept: a later Get runs its own function and returns 7.
    EXPECT_EQ(flight.Get([] { return 7; }), 7);
}

}  // namespace
