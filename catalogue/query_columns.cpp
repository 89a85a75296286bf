/*
 * Turns every failure of an ODBC statement call into a CatalogueError that carries the driver's
 * diagnostic text. RunQuery prepares and executes a statement and returns it for FetchRow to step
 * through. NumberColumn and TextColumn read columns of the current row, so they belong only after
 * a FetchRow that returned true.
 */
#include "catalogue/query_columns.h"

#include "platform/odbc_handle.h"
#include "platform/recordset.h"

namespace {

[[noreturn]] void ThrowStatementFailure(SQLHSTMT statement) {
    throw CatalogueError{platform::DiagnosticText(SQL_HANDLE_STMT, statement)};
}

}  // namespace

platform::PreparedStatement RunQuery(CDatabase& database, const std::string& sql,
                                     const std::vector<platform::SqlParameter>& parameters) {
    std::string error;
    platform::PreparedStatement statement = database.Prepare(sql, &error);
    // A failed prepare leaves no statement handle to ask for diagnostics, so the text reported by
    // the prepare is thrown instead.
    if (!statement) throw CatalogueError{error};
    if (!platform::Succeeded(statement.Execute(parameters))) ThrowStatementFailure(statement.Get());
    return statement;
}

bool FetchRow(SQLHSTMT statement) {
    const SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) return false;
    if (!platform::Succeeded(rc)) ThrowStatementFailure(statement);
    return true;
}

std::optional<double> NumberColumn(SQLHSTMT statement, SQLUSMALLINT column) {
    double value = 0;
    bool isNull = false;
    if (!platform::Succeeded(platform::GetDoubleData(statement, column, &value, &isNull)))
        ThrowStatementFailure(statement);
    if (isNull) return std::nullopt;
    return value;
}

std::string TextColumn(SQLHSTMT statement, SQLUSMALLINT column) {
    std::string value;
    bool isNull = false;
    if (!platform::Succeeded(platform::GetTextData(statement, column, &value, &isNull)))
        ThrowStatementFailure(statement);
    // isNull is never checked here, so a NULL column and empty text read alike.
    return value;
}
