/*
 * Reads and writes FILELIST rows for the archive writer and the check. Part of it works through
 * CFileList record sets and part through prepared statements. The record-set functions find a row
 * by path or by channel and end time, keep it as a FoundSegment, or write it. They report each
 * RowContribution before and after the write, so a station's total can be adjusted. The statement
 * functions delete a path's rows, sum a station's stored size and list its oldest rows. They
 * report failure through false, nothing or a flag instead of throwing.
 */
#include "catalogue/segment_rows.h"

#include "catalogue/filelist_statements.h"
#include "platform/ctime.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"
#include "segment/segment_layout.h"

namespace {

// Gives every field of the row its value; LDDATE becomes the time of this write.
void SetSegmentFields(CFileList& record, const SegmentRowValues& values) {
    record.m_STA = values.sta;
    record.m_SPS = values.sps;
    record.m_GAIN = values.gain;
    record.m_CPATH = values.cpath;
    record.m_DATATYPE = values.datatype;
    record.m_CH = values.ch;
    record.m_CREATER = values.creator;
    record.m_LDDATE = CTime::GetCurrentTime();
    record.m_TBEGIN = values.tbegin;
    record.m_TQTY = values.tqty;
    // FOFF is always set to the data offset; GAIN and DATATYPE are taken from the values as given.
    record.m_FOFF = kSegmentDataOffset;
}

// What the record's current row adds to its station's total.
RowContribution ContributionOf(const CFileList& record) {
    // Creator and station choose which total is affected; SPS and TQTY give how much the row adds
    // to it.
    return {record.m_CREATER, record.m_STA, record.m_SPS, record.m_TQTY};
}

// Reads a 32-bit integer column of the current row (0 for NULL).
bool ReadInteger(SQLHSTMT statement, SQLUSMALLINT column, int32_t* value) {
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
    if (!platform::Succeeded(SQLGetData(statement, column, SQL_C_SLONG, &number, 0, &indicator)))
        return false;
    *value = indicator == SQL_NULL_DATA ? 0 : number;
    return true;
}

}  // namespace

FoundSegment SelectFirstSegmentEndingFrom(CDatabase* database, const std::string& creator,
                                          const std::string& sta, const std::string& ch,
                                          double from) {
    auto record = std::make_unique<CFileList>(database);
    // Bound in the statement's order: CREATER, STA, CH, then the end time.
    record->m_filterParams = {creator, sta, ch, from};
    record->Open(kSelectSegmentsEndingFrom);
    // If no row ends at or after `from`, the result is an empty FoundSegment. Otherwise the record
    // stays open on the row that ends first.
    if (record->IsEOF()) return FoundSegment();
    return FoundSegment(std::move(record));
}

FoundSegment SelectFirstRowOfPath(CDatabase* database, const std::string& cpath) {
    auto record = std::make_unique<CFileList>(database);
    record->m_filterParams = {cpath};
    record->Open(kSelectRowsOfPath);
    if (record->IsEOF()) return FoundSegment();
    return FoundSegment(std::move(record));
}

RowContribution ReinsertRow(FoundSegment& found) {
    CFileList& record = found.Record();
    // The fields hold the row as it was read: the data source's own values, except that a
    // driver may round a double on the way (SQLite's gives 15 significant digits).
    record.AddNew();
    record.Update();
    const RowContribution after = ContributionOf(record);
    record.Close();
    return after;
}

FoundSegment WrittenRow(CDatabase* database, const SegmentRowValues& values) {
    auto record = std::make_unique<CFileList>(database);
    SetSegmentFields(*record, values);
    // No query opens this record; its fields become its current row, so RewriteFoundRow can Edit
    // it like a row that was read.
    record->AdoptFieldsAsCurrentRow();
    return FoundSegment(std::move(record));
}

RowChange RewriteFoundRow(FoundSegment& found, const SegmentRowValues& values) {
    CFileList& record = found.Record();
    // `before` must be taken before SetSegmentFields overwrites the fields. The record stays open
    // for later rewrites.
    const RowContribution before = ContributionOf(record);
    record.Edit();
    SetSegmentFields(record, values);
    record.Update();
    return {before, ContributionOf(record)};
}

RowChange WriteRowOfPath(CDatabase* database, const SegmentRowValues& values) {
    CFileList record(database);
    record.m_filterParams = {values.cpath};
    record.Open(kSelectRowsOfPath);
    RowChange change;
    // An existing row is edited in place; otherwise a new one is added and change.before stays as
    // it was constructed.
    if (!record.IsEOF()) {
        change.before = ContributionOf(record);
        record.Edit();
    } else {
        record.AddNew();
    }
    SetSegmentFields(record, values);
    record.Update();
    change.after = ContributionOf(record);
    record.Close();
    return change;
}

RowChange ReplaceRowOfPath(CDatabase* database, const SegmentRowValues& values) {
    CFileList record(database);
    record.m_filterParams = {values.cpath};
    record.Open(kSelectRowsOfPath);
    RowChange change;
    if (!record.IsEOF()) {
        change.before = ContributionOf(record);
        // The old row is deleted and a fresh one inserted instead of edited. The delete, like the
        // update, touches the row only while the path names exactly one row.
        record.Delete();
    }
    record.AddNew();
    SetSegmentFields(record, values);
    record.Update();
    change.after = ContributionOf(record);
    record.Close();
    return change;
}

bool DeleteRowsOfPath(CDatabase* database, const std::string& cpath) {
    platform::PreparedStatement statement = database->Prepare(kDeleteRowsOfPath);
    if (!statement) return false;
    // Unlike kDeleteOnlyRowOfPath, this removes every row of the path, duplicates included.
    SQLRETURN rc = statement.Execute({cpath});
    // A delete that matched no row reports SQL_NO_DATA: the path has no row, as wanted.
    return platform::Succeeded(rc) || rc == SQL_NO_DATA;
}

std::optional<double> SelectStationSum(CDatabase* database, const std::string& creator,
                                       const std::string& sta) {
    platform::PreparedStatement statement = database->Prepare(kSelectStationSum);
    if (!statement) return std::nullopt;
    SQLRETURN rc = statement.Execute({creator, sta});
    if (!platform::Succeeded(rc)) return std::nullopt;
    double sum = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    if (!platform::Succeeded(SQLBindCol(statement.Get(), 1, SQL_C_DOUBLE, &sum, 0, &indicator)))
        return std::nullopt;
    // The sum always gives exactly one row; any return other than SQL_SUCCESS counts as failure.
    if (SQLFetch(statement.Get()) != SQL_SUCCESS) return std::nullopt;
    // The sum of no rows is NULL, and drivers differ in what they leave in the value then.
    return indicator == SQL_NULL_DATA ? 0.0 : sum;
}

std::vector<OldSegment> SelectOldestSegments(CDatabase* database, const std::string& creator,
                                             const std::string& sta, size_t limit, bool* failed) {
    std::vector<OldSegment> rows;
    *failed = true;
    platform::PreparedStatement statement = database->Prepare(kSelectOldestSegments);
    if (!statement) return rows;
    SQLRETURN rc = statement.Execute({creator, sta});
    if (!platform::Succeeded(rc)) return rows;
    // At most `limit` rows are read, oldest first by TBEGIN. With a limit of 0 no row is fetched,
    // and the call still succeeds.
    while (rows.size() < limit) {
        rc = SQLFetch(statement.Get());
        if (rc == SQL_NO_DATA) break;
        if (!platform::Succeeded(rc)) return rows;
        OldSegment row;
        // isNull is shared by every column read and never checked, so a NULL column does not stop
        // the read.
        bool isNull = false;
        // The path is read whole: a cut path would name another file and another row.
        if (!platform::Succeeded(platform::GetTextData(statement.Get(), 1, &row.cpath, &isNull)) ||
            !platform::Succeeded(platform::GetDoubleData(statement.Get(), 2, &row.sps, &isNull)) ||
            !platform::Succeeded(platform::GetDoubleData(statement.Get(), 3, &row.tqty, &isNull)) ||
            !platform::Succeeded(platform::GetTextData(statement.Get(), 4, &row.ch, &isNull)) ||
            !platform::Succeeded(
                platform::GetDoubleData(statement.Get(), 5, &row.tbegin, &isNull)) ||
            !ReadInteger(statement.Get(), 6, &row.gain) ||
            !ReadInteger(statement.Get(), 7, &row.datatype))
            return rows;
        rows.push_back(std::move(row));
    }
    *failed = false;
    return rows;
}
