#include "extract/window_query.h"

#include "catalogue/filelist_statements.h"

#include "platform/odbc_handle.h"
#include "platform/recordset.h"

namespace {

[[noreturn]] void ThrowStatementFailure(SQLHSTMT statement) {
    throw CatalogueFailure{platform::DiagnosticText(SQL_HANDLE_STMT, statement)};
}

// Reads a number column of the current row; nothing for NULL.
std::optional<double> NumberColumn(SQLHSTMT statement, SQLUSMALLINT column) {
    double value = 0;
    bool isNull = false;
    if (!platform::Succeeded(platform::GetDoubleData(statement, column, &value, &isNull)))
        ThrowStatementFailure(statement);
    if (isNull) return std::nullopt;
    return value;
}

}  // namespace

WindowRows::WindowRows(CDatabase& database, const std::string& creator, const std::string& station,
                       const std::string& channel, double fromSeconds, double toSeconds) {
    std::string error;
    statement_ = database.Prepare(kSelectWindowRows, &error);
    if (!statement_) throw CatalogueFailure{error};
    const SQLRETURN rc = statement_.Execute({creator, station, channel, fromSeconds, toSeconds});
    if (!platform::Succeeded(rc)) ThrowStatementFailure(statement_.Get());
}

bool WindowRows::Next(WindowRow* row) {
    const SQLHSTMT statement = statement_.Get();
    const SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) return false;
    if (!platform::Succeeded(rc)) ThrowStatementFailure(statement);
    bool isNull = false;
    if (!platform::Succeeded(platform::GetTextData(statement, 1, &row->cpath, &isNull)))
        ThrowStatementFailure(statement);
    row->tbeginSecond = NumberColumn(statement, 2);
    row->tbeginFraction = NumberColumn(statement, 3);
    row->tqty = NumberColumn(statement, 4);
    row->sps = NumberColumn(statement, 5);
    row->foff = NumberColumn(statement, 6);
    return true;
}
