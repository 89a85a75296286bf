#include "catalogue/station_rows.h"

#include <algorithm>
#include <cmath>

#include "catalogue/filelist_statements.h"
#include "platform/ctime.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"
#include "platform/transaction.h"
#include "segment/segment_layout.h"

namespace {

[[noreturn]] void ThrowStatementFailure(SQLHSTMT statement) {
    throw CatalogueError{platform::DiagnosticText(SQL_HANDLE_STMT, statement)};
}

// `sql` run with `parameters`; throws CatalogueError when it cannot run.
platform::PreparedStatement Run(CDatabase& database, const std::string& sql,
                                const std::vector<platform::SqlParameter>& parameters) {
    std::string error;
    platform::PreparedStatement statement = database.Prepare(sql, &error);
    if (!statement) throw CatalogueError{error};
    if (!platform::Succeeded(statement.Execute(parameters))) ThrowStatementFailure(statement.Get());
    return statement;
}

// Fetches the next row; false after the last.
bool Fetch(SQLHSTMT statement) {
    const SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) return false;
    if (!platform::Succeeded(rc)) ThrowStatementFailure(statement);
    return true;
}

std::optional<double> Number(SQLHSTMT statement, SQLUSMALLINT column) {
    double value = 0;
    bool isNull = false;
    if (!platform::Succeeded(platform::GetDoubleData(statement, column, &value, &isNull)))
        ThrowStatementFailure(statement);
    if (isNull) return std::nullopt;
    return value;
}

// An integer column; a value that is no 32-bit integer reads as none.
std::optional<int32_t> Integer(SQLHSTMT statement, SQLUSMALLINT column) {
    const std::optional<double> value = Number(statement, column);
    if (!value || !(*value >= INT32_MIN && *value <= INT32_MAX) || std::trunc(*value) != *value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// A number read as its whole part and the rest, in two columns.
std::optional<double> SplitNumber(SQLHSTMT statement, SQLUSMALLINT column) {
    const std::optional<double> whole = Number(statement, column);
    const std::optional<double> rest = Number(statement, column + 1);
    if (!whole || !rest) return std::nullopt;
    return *whole + *rest;
}

std::string Text(SQLHSTMT statement, SQLUSMALLINT column) {
    std::string value;
    bool isNull = false;
    if (!platform::Succeeded(platform::GetTextData(statement, column, &value, &isNull)))
        ThrowStatementFailure(statement);
    return value;
}

}  // namespace

std::vector<StationRow> ReadStationRows(CDatabase& database, const std::string& creator,
                                        const std::string& station) {
    platform::PreparedStatement statement = Run(database, kSelectStationRows, {creator, station});
    const SQLHSTMT handle = statement.Get();
    std::vector<StationRow> rows;
    while (Fetch(handle)) {
        StationRow row;
        row.cpath = Text(handle, 1);
        row.channel = Text(handle, 2);
        row.sps = Number(handle, 3);
        row.gain = Integer(handle, 4);
        row.datatype = Integer(handle, 5);
        row.tbegin = SplitNumber(handle, 6);
        row.tqty = SplitNumber(handle, 8);
        row.foff = Integer(handle, 10);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ReadStationsOfCreator(CDatabase& database, const std::string& creator) {
    platform::PreparedStatement statement = Run(database, kSelectStationsOfCreator, {creator});
    std::vector<std::string> stations;
    while (Fetch(statement.Get())) stations.push_back(Text(statement.Get(), 1));
    std::sort(stations.begin(), stations.end());
    return stations;
}

bool AnyRowOfPath(CDatabase& database, const std::string& cpath) {
    platform::PreparedStatement statement = Run(database, kSelectRowsOfPath, {cpath});
    return Fetch(statement.Get());
}

namespace {

// Runs the change `sql` with `parameters`; false with the driver's text in *error.
bool Change(CDatabase& database, const std::string& sql,
            const std::vector<platform::SqlParameter>& parameters, std::string* error) {
    platform::PreparedStatement statement = database.Prepare(sql, error);
    if (!statement) return false;
    const SQLRETURN rc = statement.Execute(parameters);
    // A change that matched no row ran all the same.
    if (platform::Succeeded(rc) || rc == SQL_NO_DATA) return true;
    *error = platform::DiagnosticText(SQL_HANDLE_STMT, statement.Get());
    return false;
}

SQL_TIMESTAMP_STRUCT Now() {
    return platform::LocalTimestampOf(CTime::GetCurrentTime());
}

}  // namespace

bool DeleteStationRowsOfPath(CDatabase& database, const std::string& creator,
                             const std::string& station, const std::string& cpath,
                             std::string* error) {
    return Change(database, kDeleteStationRowsOfPath, {creator, station, cpath}, error);
}

bool SetStationRowsLength(CDatabase& database, const std::string& creator,
                          const std::string& station, const std::string& cpath, double tqty,
                          std::string* error) {
    return Change(database, kUpdateStationRowsLength, {tqty, Now(), creator, station, cpath},
                  error);
}

bool AddStationRow(CDatabase& database, const SegmentRowValues& values, std::string* error) {
    // In the order of kFileListColumns.
    return Change(database, kInsertRow,
                  {values.sta, values.sps, values.gain, values.cpath, values.datatype, values.ch,
                   values.creator, Now(), values.tbegin, values.tqty, int32_t{kSegmentDataOffset}},
                  error);
}

bool ReplaceStationRowsOfPath(CDatabase& database, const SegmentRowValues& values,
                              std::string* error) {
    platform::Transaction transaction(database.Handle());
    if (!transaction.Started(error)) return false;
    // Whatever fails before the commit is rolled back when the transaction goes.
    return DeleteStationRowsOfPath(database, values.creator, values.sta, values.cpath, error) &&
           AddStationRow(database, values, error) && transaction.Commit(error);
}
