// The writer's header of a segment: the segment library's header for the buffer's station,
// channel, rate and segment start.

#include <gtest/gtest.h>

#include <string>

#include "archive/archive_writer.h"
#include "catalogue/creator_name.h"
#include "segment/segment_layout.h"
#include "tests/support/segment_bytes.h"

namespace {

using testsupport::HeaderArea;
using testsupport::kFeb1st2003At071500_25;
using testsupport::kReferenceLines;

TEST(SegmentHeader, ReferenceHeaderByteForByte) {
    CArchiveWriter writer(nullptr, kCreatorName);
    const int station = writer.FindOrAddStation("ABC");
    const int channel = writer.FindOrAddChannel(station, "BHZ", 100);
    writer.m_stations[0]->m_channels[0]->m_segmentStart = kFeb1st2003At071500_25;

    char area[kSegmentHeaderSize];
    writer.BuildSegmentHeader(area, station, channel);
    EXPECT_EQ(std::string(area, sizeof area), HeaderArea(kReferenceLines));
}

}  // namespace
