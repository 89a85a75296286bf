#pragma once
// Running a FILELIST query and reading its rows column by column; every failure is thrown as
// CatalogueError with the driver's text.

#include <optional>
#include <string>
#include <vector>

#include "platform/database.h"
#include "platform/prepared_statement.h"

// A statement that failed: the driver's text.
struct CatalogueError {
    std::string text;
};

// `sql` prepared on `database` and run with `parameters`.
platform::PreparedStatement RunQuery(CDatabase& database, const std::string& sql,
                                     const std::vector<platform::SqlParameter>& parameters);

// Fetches the next row of `statement`; false after the last.
bool FetchRow(SQLHSTMT statement);

// A column of the current row as a number; nothing for NULL.
std::optional<double> NumberColumn(SQLHSTMT statement, SQLUSMALLINT column);

// A column of the current row as text; NULL reads as "".
std::string TextColumn(SQLHSTMT statement, SQLUSMALLINT column);
