/*
 * Reads and repairs a station's rows for the check. One query, built by StationRowsSql with its
 * values as literals, is executed directly, and its columns are read by position into StationRow,
 * where NULL becomes an empty optional. The repair changes run prepared, parameterised statements
 * through Change, which counts a statement that matched no row as success.
 * ReplaceStationRowsOfPath chains a delete and an insert inside one transaction, so that either
 * both land or neither does.
 */
#include "catalogue/station_rows.h"

#include <algorithm>
#include <cmath>

#include "catalogue/data_source_kind.h"
#include "catalogue/filelist_statements.h"
#include "catalogue/query_columns.h"
#include "catalogue/sql_text.h"
#include "platform/ctime.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"
#include "platform/statement_hook.h"
#include "platform/transaction.h"
#include "segment/segment_layout.h"

namespace {

// An integer column; a value that is no 32-bit integer reads as none.
std::optional<int32_t> Integer(SQLHSTMT statement, SQLUSMALLINT column) {
    const std::optional<double> value = NumberColumn(statement, column);
    // The range test is negated so that NaN also fails it, and trunc rejects fractions: 3.5 and
    // 3e10 both read as none.
    if (!value || !(*value >= INT32_MIN && *value <= INT32_MAX) || std::trunc(*value) != *value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// A number read as its whole part and the rest, in two columns.
std::optional<double> SplitNumber(SQLHSTMT statement, SQLUSMALLINT column) {
    const std::optional<double> whole = NumberColumn(statement, column);
    // The rest lies in the next column, so TBEGIN takes columns 6 and 7 and TQTY takes 8 and 9. If
    // either half is NULL, the number is none.
    const std::optional<double> rest = NumberColumn(statement, column + 1);
    if (!whole || !rest) return std::nullopt;
    return *whole + *rest;
}

}  // namespace

std::string StationRowsSql(const std::string& creator, const std::string& station,
                           StationRowOrder order, bool postgres) {
    // Only the path order for PostgreSQL fills kStationRowsByPath's slot with
    // kPathByteOrderPostgres; every other source gets an empty string there.
    const std::string orderBy =
        order == StationRowOrder::kByPath
            ? SqlFormat(kStationRowsByPath, postgres ? kPathByteOrderPostgres : "")
            : std::string(kStationRowsByChannelTime);
    return SqlFormat(kSelectStationRowsOrdered, SqlQuote(creator).c_str(),
                     SqlQuote(station).c_str(), orderBy.c_str());
}

void ReadStationRows(CDatabase& database, const std::string& creator, const std::string& station,
                     StationRowOrder order, const std::function<void(StationRow&&)>& onRow) {
    const std::string sql = StationRowsSql(creator, station, order, IsPostgreSql(database));
    platform::OdbcHandle statement =
        platform::OdbcHandle::Allocate(SQL_HANDLE_STMT, database.Handle());
    // Allocation failed, so the diagnostics are read from the connection handle.
    if (!statement)
        throw CatalogueError{platform::DiagnosticText(SQL_HANDLE_DBC, database.Handle())};
    const SQLHSTMT handle = statement.Get();
    if (!platform::Succeeded(platform::ExecDirect(handle, sql)))
        throw CatalogueError{platform::DiagnosticText(SQL_HANDLE_STMT, handle)};
    while (FetchRow(handle)) {
        StationRow row;
        // The column positions must match the select list of kSelectStationRowsOrdered: 1 path, 2
        // channel, 3 SPS, 4 gain, 5 datatype, 6–9 the split times, 10 foff.
        row.cpath = TextColumn(handle, 1);
        row.channel = TextColumn(handle, 2);
        row.sps = NumberColumn(handle, 3);
        row.gain = Integer(handle, 4);
        row.datatype = Integer(handle, 5);
        row.tbegin = SplitNumber(handle, 6);
        row.tqty = SplitNumber(handle, 8);
        row.foff = Integer(handle, 10);
        onRow(std::move(row));
    }
}

std::vector<std::string> ReadStationsOfCreator(CDatabase& database, const std::string& creator) {
    platform::PreparedStatement statement = RunQuery(database, kSelectStationsOfCreator, {creator});
    std::vector<std::string> stations;
    while (FetchRow(statement.Get())) stations.push_back(TextColumn(statement.Get(), 1));
    // Sorting happens here rather than in the query, so the order is std::string's byte order on
    // every data source.
    std::sort(stations.begin(), stations.end());
    return stations;
}

bool AnyRowOfPath(CDatabase& database, const std::string& cpath) {
    platform::PreparedStatement statement = RunQuery(database, kSelectRowsOfPath, {cpath});
    // Only the first fetch is made: one row is enough, and the rest are never read.
    return FetchRow(statement.Get());
}

namespace {

// Runs the change `sql` with `parameters`; false with the driver's text in *error.
bool Change(CDatabase& database, const std::string& sql,
            const std::vector<platform::SqlParameter>& parameters, std::string* error) {
    // Prepare receives the error pointer, and a failed prepare returns false with nothing
    // executed.
    platform::PreparedStatement statement = database.Prepare(sql, error);
    if (!statement) return false;
    const SQLRETURN rc = statement.Execute(parameters);
    // A change that matched no row ran all the same.
    if (platform::Succeeded(rc) || rc == SQL_NO_DATA) return true;
    *error = platform::DiagnosticText(SQL_HANDLE_STMT, statement.Get());
    return false;
}

SQL_TIMESTAMP_STRUCT Now() {
    // Reads the clock on each call, giving LDDATE as the local time of that change.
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
    // The parameters follow kUpdateStationRowsLength's placeholders: first the new TQTY and
    // LDDATE, then creator, station and path to select the rows.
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
    // The && chain short-circuits, so a failed delete skips the insert and the commit runs only
    // after both succeed; *error then holds the text of the first failure.
    if (!transaction.Started(error)) return false;
    // Whatever fails before the commit is rolled back when the transaction goes.
    return DeleteStationRowsOfPath(database, values.creator, values.sta, values.cpath, error) &&
           AddStationRow(database, values, error) && transaction.Commit(error);
}
