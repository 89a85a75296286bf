// The FILELIST record's columns, against the fixed statements of the catalogue library.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/file_list.h"
#include "catalogue/filelist_statements.h"

namespace {

// The named statements select and insert the columns in the order the record reads and binds
// them.
TEST(FileListColumns, ExchangedInTheOrderOfTheStatements) {
    CFileList record(nullptr);
    CFieldExchange exchange;
    record.DoFieldExchange(&exchange);
    std::string columns;
    for (const CFieldExchange::Field& field : exchange.Fields())
        columns += (columns.empty() ? "" : ",") + std::string(field.column);
    EXPECT_EQ(columns, kFileListColumns);
}

}  // namespace
