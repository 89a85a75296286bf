// DoubleReadBack: what a double written into a row reads back as, on each catalogue driver.

#include "catalogue/double_read_back.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "archive/archive_writer.h"
#include "catalogue/creator_name.h"
#include "catalogue/segment_rows.h"
#include "tests/support/odbc_fixture.h"

namespace {

class DoubleReadBackTest : public testsupport::CatalogueTest {};

TEST_P(DoubleReadBackTest, PredictsTheDriversRead) {
    // Exact ones, more digits than fifteen, sums of rounded periods, and values where SQLite's
    // own rounding to fifteen digits differs from the C library's.
    const double values[] = {0.25,
                             1.0 / 3,
                             1044083700.0078125,
                             3434.9000000000415,
                             0.5000000000000005,
                             1234.000244140625,
                             12345678.901234567,
                             1e-7,
                             59.99999999999999};
    const DoubleReadBack readBack = DoubleReadBack::Of(&database_);
    CArchiveWriter writer(&database_, kCreatorName);
    int n = 0;
    for (double value : values) {
        SCOPED_TRACE(value);
        const std::string path = "p" + std::to_string(n++);
        writer.AddSegmentRecord(path.c_str(), "ABC", "BHZ", 1000, value, 100, 1, 3);
        const FoundSegment row = SelectFirstRowOfPath(&database_, path);
        ASSERT_TRUE(row);
        EXPECT_EQ(std::bit_cast<uint64_t>(readBack(value)),
                  std::bit_cast<uint64_t>(row.Row().m_TQTY))
            << readBack(value) << " predicted, " << row.Row().m_TQTY << " read";
    }
    // Only SQLite's driver changes a value on the way.
    EXPECT_EQ(readBack(1.0 / 3) != 1.0 / 3, GetParam() == testsupport::kSqliteDriver);
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(DoubleReadBackTest);

}  // namespace
