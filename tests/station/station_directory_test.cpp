// Which directories below a data root are stations, and the lock taken only where it exists:
// neither creates anything, and neither goes through a symbolic link that leaves the root.

#include "station/station_directory.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <set>
#include <string>

#include "station/station_lock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Every path below `dir`, for a before-and-after comparison.
std::set<std::string> Tree(const std::string& dir) {
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        tree.insert(entry.path().string());
    return tree;
}

class StationDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root + "/ABC/07");
        tmp.Write("root/ABC/07/01022003-071500-BHZ.ABC", "x");
        fs::create_directories(root + "/notes/07");
        tmp.Write("root/notes/07/readme.txt", "x");
        fs::create_directories(root + "/XYZ/25");
        tmp.Write("root/XYZ/25/01022003-251500-BHZ.XYZ", "x");
        fs::create_directories(root + "/WRONG/07");
        tmp.Write("root/WRONG/07/01022003-071500-BHZ.ABC", "x");  // another station's name
        fs::create_directories(root + "/HOUR/08");
        tmp.Write("root/HOUR/08/01022003-071500-BHZ.HOUR", "x");  // in the wrong hour
        fs::create_directories(tmp.File("elsewhere/OUT/07"));
        tmp.Write("elsewhere/OUT/07/01022003-071500-BHZ.OUT", "x");
        fs::create_directory_symlink(tmp.File("elsewhere/OUT"), root + "/OUT");
        fs::create_directory_symlink("ABC", root + "/INSIDE");
        fs::create_directories(root + "/LNKHOUR");
        fs::create_directory_symlink(root + "/ABC/07", root + "/LNKHOUR/07");
    }

    TempDir tmp;
    const std::string root = tmp.File("root");
};

TEST_F(StationDirectoryTest, OnlyDirectoriesWithSegmentFilesInHourDirectoriesAreStations) {
    const std::set<std::string> before = Tree(tmp.Path());
    const struct {
        const char* name;
        bool station;
    } cases[] = {
        {"ABC", true},  {"notes", false},  {"XYZ", false},     {"WRONG", false},   {"HOUR", false},
        {"OUT", false}, {"INSIDE", false}, {"LNKHOUR", false}, {"missing", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsStationDirectory(root, c.name), c.station) << c.name;
    EXPECT_EQ(Tree(tmp.Path()), before);
}

TEST_F(StationDirectoryTest, ALinkIsFollowedOnlyInsideTheDataRoot) {
    EXPECT_TRUE(OpenStationDirectory(root, "ABC").Valid());
    EXPECT_TRUE(OpenStationDirectory(root, "INSIDE").Valid());
    EXPECT_FALSE(OpenStationDirectory(root, "OUT").Valid());
    EXPECT_EQ(errno, EXDEV);
    EXPECT_FALSE(OpenStationDirectory(root, "missing").Valid());
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(StationDirectoryTest, AnExistingLockIsTakenAndNoneIsCreated) {
    std::set<std::string> before = Tree(tmp.Path());
    auto never = [] { ADD_FAILURE() << "waited"; };
    EXPECT_FALSE(LockExistingStationDirectory(root, "ABC", LOCK_SH, never).Valid());
    EXPECT_EQ(errno, ENOENT);
    tmp.Write("elsewhere/OUT/.korvane.lock", "");
    EXPECT_FALSE(LockExistingStationDirectory(root, "OUT", LOCK_EX, never).Valid());
    EXPECT_EQ(errno, EXDEV);
    before.insert(tmp.File("elsewhere/OUT/.korvane.lock"));
    EXPECT_EQ(Tree(tmp.Path()), before);

    // A writer's lock makes a shared one wait; two shared ones (through a link inside the
    // root too) do not wait for each other; an exclusive one waits for them.
    platform::UniqueFd writer = LockStationDirectory(root, "ABC", never);
    ASSERT_TRUE(writer.Valid());
    int waits = 0;
    platform::UniqueFd reader = LockExistingStationDirectory(root, "ABC", LOCK_SH, [&] {
        ++waits;
        writer.Close();
    });
    EXPECT_TRUE(reader.Valid());
    platform::UniqueFd second = LockExistingStationDirectory(root, "INSIDE", LOCK_SH, never);
    EXPECT_TRUE(second.Valid());
    EXPECT_TRUE(LockExistingStationDirectory(root, "ABC", LOCK_EX, [&] {
                    ++waits;
                    reader.Close();
                    second.Close();
                }).Valid());
    EXPECT_EQ(waits, 2);
}

}  // namespace
