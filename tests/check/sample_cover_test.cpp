// Whether the samples of a segment are all held, bit for bit and at their times, by others: on
// real files, since the test reads them.

#include "check/sample_cover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

class SampleCover : public ::testing::Test {
  protected:
    // A segment file of samples `values` (each written as its 4 bytes) from `tbegin` at `sps`.
    HeldSegment Segment(const std::string& name, double tbegin, const std::vector<float>& values,
                        double sps = 100) {
        std::string bytes(512, 'h');
        for (float value : values) bytes.append(reinterpret_cast<const char*>(&value), 4);
        HeldSegment segment{
            dir_.Write(name, bytes), tbegin, sps, static_cast<int64_t>(values.size()), {}};
        struct stat status {};
        EXPECT_EQ(stat(segment.diskPath.c_str(), &status), 0);
        segment.file = {status.st_dev, status.st_ino, status.st_size};
        return segment;
    }

    TempDir dir_;
};

TEST_F(SampleCover, EverySampleMustBeHeldTheSameAtItsTime) {
    const double t = 1044083700.25;  // 2003-02-01 07:15:00.25
    const HeldSegment kept = Segment("kept", t, {1, 2, 3, 4, 5, 6});
    const HeldSegment next = Segment("next", t + 0.06, {7, 8, 9});
    struct Case {
        const char* what;
        HeldSegment copy;
        std::vector<const HeldSegment*> cover;
        bool held;
    };
    const Case cases[] = {
        {"inside one", Segment("a", t + 0.02, {3, 4, 5}), {&kept}, true},
        {"across two", Segment("b", t + 0.04, {5, 6, 7, 8}), {&kept, &next}, true},
        {"one sample differs", Segment("c", t + 0.02, {3, 4, 0}), {&kept}, false},
        {"beyond the others", Segment("d", t + 0.07, {8, 9, 10}), {&kept, &next}, false},
        {"a gap between them", Segment("e", t + 0.04, {5, 6, 7}), {&kept}, false},
        {"a microsecond and more off their times",
         Segment("f", t + 0.020002, {3, 4}),
         {&kept},
         false},
        {"another rate", Segment("g", t + 0.02, {3, 4}, 50), {&kept}, false},
        {"nothing to hold it", Segment("h", t, {1}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HeldBitForBit(c.copy, c.cover), c.held);
    }

    // A file that changed since it was judged holds nothing.
    HeldSegment changed = Segment("i", t + 0.02, {3, 4, 5});
    changed.file.size += 4;
    EXPECT_FALSE(HeldBitForBit(changed, {&kept}));
}

}  // namespace
