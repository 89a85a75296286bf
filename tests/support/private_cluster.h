#pragma once
// A PostgreSQL cluster of a test program's own (scripts/pg-test-cluster in a temporary
// folder), which the program may halt and resume without disturbing the other tests. Register
// it before the first test:
//
//   [[maybe_unused]] auto* const gCluster =
//       ::testing::AddGlobalTestEnvironment(new testsupport::PrivateCluster);

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "tests/support/odbc_fixture.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// Started before the first test, and named in KORVANE_PG_DIR before the test catalogue reads it.
class PrivateCluster : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        if (!Run("start")) GTEST_FAIL() << "the private PostgreSQL cluster did not start";
        setenv("KORVANE_PG_DIR", Dir().c_str(), 1);
    }
    void TearDown() override {
        Run("stop");
        dir_.reset();
    }

    static std::string Dir() { return dir_->File("pg"); }
    // The port the cluster's server listens on (127.0.0.1).
    static int Port() {
        return std::atoi(ReadKeyValueFile(Dir() + "/env")["KORVANE_PG_PORT"].c_str());
    }
    // Runs the cluster script with `action` (start, stop, freeze, halt, resume); true when it
    // succeeded.
    static bool Run(const char* action) {
        const std::string command = std::string(KORVANE_SOURCE_DIR) + "/scripts/pg-test-cluster " +
                                    action + " '" + Dir() + "' >/dev/null 2>&1";
        return system(command.c_str()) == 0;
    }

  private:
    static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace testsupport
