#pragma once
// A catalogue test (once per driver) of the built programs in a folder of their own: a
// korvane.ini naming the catalogue, an empty archive and the given station sections,
// recordings filed by the built korvane, and korvane-archive run there.

#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/odbc_fixture.h"
#include "tests/support/program_runner.h"

namespace testsupport {

class ArchiveProgramTest : public CatalogueTest {
  protected:
    // `stations`: the station sections of korvane.ini (e.g. "[STA0]\nNAME=ABC\n").
    explicit ArchiveProgramTest(std::string stations) : stations_(std::move(stations)) {}

    void SetUp() override {
        CatalogueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_.Configure(Catalogue(), folder_.Archive(), stations_);
        std::filesystem::create_directory(folder_.Archive());
    }

    // Files `plan` for `station` with the built korvane.
    void File(const recwriter::RecordingPlan& plan, const std::string& station = "ABC") {
        folder_.Recording("rec.dat", plan);
        const ProgramResult result = folder_.Run({"rec.dat", station});
        ASSERT_EQ(result.exitCode, 0) << result.out;
    }

    KorvaneFolder folder_;

  private:
    std::string stations_;
};

}  // namespace testsupport
