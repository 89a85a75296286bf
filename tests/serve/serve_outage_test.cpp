// The PostgreSQL catalogue goes away under a running server: requests get 503 with the error
// body while it is away (never a connection that hangs or a 200 without data), and once it is
// back the server connects anew and answers as before, without a restart.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/serve/serve_process.h"
#include "tests/support/private_cluster.h"
#include "tests/support/program_runner.h"

namespace testsupport {
namespace {

[[maybe_unused]] auto* const gCluster = ::testing::AddGlobalTestEnvironment(new PrivateCluster);

TEST(ServeOutage, CatalogueAwayGives503ThenServiceAgain) {
    std::string whyNot;
    const std::unique_ptr<TestCatalogue> catalogue =
        TestCatalogue::Create(kPostgresDriver, &whyNot);
    ASSERT_TRUE(catalogue) << whyNot;
    KorvaneFolder folder;
    folder.Configure(*catalogue, folder.Archive(), "[STA0]\nNAME=ABC\n");
    std::filesystem::create_directory(folder.Archive());
    recwriter::RecordingPlan plan;
    plan.channels = {{"BHZ"}};
    plan.frames = 6000;
    folder.Recording("rec.dat", plan);
    ASSERT_EQ(folder.Run({"rec.dat", "ABC"}).exitCode, 0);

    ServeProcess server(folder.dir.Path(), {"--threads", "2"});
    const std::string target = "/fdsnws/dataselect/1/query?sta=ABC&cha=BHZ";
    const HttpAnswer before = Fetch(server.Url(target));
    ASSERT_EQ(before.status, 200) << before.body;

    ASSERT_TRUE(PrivateCluster::Run("halt"));
    for (int i = 0; i < 2; ++i) {
        const HttpAnswer away = Fetch(server.Url(target));
        EXPECT_EQ(away.status, 503) << away.body;
        EXPECT_EQ(away.body.rfind("Error 503: Service Unavailable\n\n", 0), 0u) << away.body;
    }
    EXPECT_NE(server.Log().find("korvane-archive: serve: catalogue: "), std::string::npos)
        << server.Log();

    ASSERT_TRUE(PrivateCluster::Run("resume"));
    const HttpAnswer back = Fetch(server.Url(target));
    EXPECT_EQ(back.status, 200) << back.body;
    EXPECT_TRUE(back.body == before.body);
    EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace testsupport
