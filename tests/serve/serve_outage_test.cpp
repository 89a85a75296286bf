// The PostgreSQL catalogue goes away under a running server, in the middle of a request and
// between requests: requests get 503 with the error body while it is away (never a connection
// that hangs, a 200 without data or one cut short), and once it is back the server connects
// anew and answers as before, without a restart.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "tests/serve/serve_process.h"
#include "tests/support/private_cluster.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

[[maybe_unused]] auto* const gCluster = ::testing::AddGlobalTestEnvironment(new PrivateCluster);

constexpr const char* kTarget = "/fdsnws/dataselect/1/query?sta=ABC&cha=BHZ";

// True when a TCP socket on the loopback whose local port is `port` holds bytes its owner has
// not read: a query (or a connection's start-up) that reached a frozen server.
bool BytesWaitUnreadAt(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':');
        const size_t queueColon = queues.find(':');
        if (colon == std::string::npos || queueColon == std::string::npos) continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
            std::stoul(queues.substr(queueColon + 1), nullptr, 16) > 0)
            return true;
    }
    return false;
}

bool WaitFor(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ExpectUnavailable(const HttpAnswer& answer) {
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_EQ(answer.body.rfind("Error 503: Service Unavailable\n\n", 0), 0u) << answer.body;
}

// An archive of one channel filed into a PostgreSQL catalogue of the private cluster, and a
// server over it that has answered once (its connection to the catalogue made and kept).
class ServeOutage : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        catalogue_ = TestCatalogue::Create(kPostgresDriver, &whyNot);
        ASSERT_TRUE(catalogue_) << whyNot;
        folder_.Configure(*catalogue_, folder_.Archive(), "[STA0]\nNAME=ABC\n");
        std::filesystem::create_directory(folder_.Archive());
        recwriter::RecordingPlan plan;
        plan.channels = {{"BHZ"}};
        plan.frames = 6000;
        folder_.Recording("rec.dat", plan);
        ASSERT_EQ(folder_.Run({"rec.dat", "ABC"}).exitCode, 0);
        server_ = std::make_unique<ServeProcess>(folder_.dir.Path(),
                                                 std::vector<std::string>{"--threads", "2"});
        before_ = Fetch(server_->Url(kTarget));
        ASSERT_EQ(before_.status, 200) << before_.body;
    }

    // While the catalogue is away: 503 with the error body, and the reason in the log; once it
    // is back, the same answer as before.
    void ExpectAwayThenBack() {
        for (int i = 0; i < 2; ++i) ExpectUnavailable(Fetch(server_->Url(kTarget)));
        EXPECT_NE(server_->Log().find("korvane-archive: serve: catalogue: "), std::string::npos)
            << server_->Log();
        ASSERT_TRUE(PrivateCluster::Run("resume"));
        const HttpAnswer back = Fetch(server_->Url(kTarget));
        EXPECT_EQ(back.status, 200) << back.body;
        EXPECT_TRUE(back.body == before_.body);
        EXPECT_EQ(server_->Terminate(), 0);
    }

    std::unique_ptr<TestCatalogue> catalogue_;
    KorvaneFolder folder_;
    std::unique_ptr<ServeProcess> server_;
    HttpAnswer before_;
};

TEST_F(ServeOutage, CatalogueStoppedMidRequestGives503ThenServiceAgain) {
    ASSERT_TRUE(PrivateCluster::Run("freeze"));
    std::future<HttpAnswer> waiting =
        std::async(std::launch::async, [this] { return Fetch(server_->Url(kTarget)); });
    // The request has reached the catalogue and waits for its answer.
    const int port = PrivateCluster::Port();
    ASSERT_TRUE(WaitFor([port] { return BytesWaitUnreadAt(port); }, 10));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    ASSERT_TRUE(PrivateCluster::Run("halt"));
    const HttpAnswer cut = waiting.get();
    ExpectUnavailable(cut);
    EXPECT_EQ(cut.curlExit, 0);
    ExpectAwayThenBack();
}

TEST_F(ServeOutage, CatalogueStoppedBetweenRequestsGives503ThenServiceAgain) {
    ASSERT_TRUE(PrivateCluster::Run("halt"));
    ExpectAwayThenBack();
}

}  // namespace
}  // namespace testsupport
