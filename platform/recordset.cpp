/*
 * CRecordset is built here on the connection's prepared statements, together with the column
 * readers it uses. Fields() reruns the subclass's DoFieldExchange on each call, giving column
 * names with pointers into the record's members. Open builds or takes a SELECT, binds
 * m_filterParams, reads only the first row into those members and keeps its identity text. Edit
 * snapshots the values. Update then writes only the columns that differ from the snapshot, or,
 * after AddNew, inserts every field. Delete removes by identity. Every change goes through
 * ExecuteSingleRowChange, which requires a row count of exactly one. The flags open_, eof_,
 * deleted_ and mode_ decide which calls are allowed, and Close resets them.
 */
#include "platform/recordset.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/odbc_handle.h"
#include "platform/statement_hook.h"

namespace platform {

SQLRETURN GetTextData(SQLHSTMT statement, SQLUSMALLINT column, std::string* value, bool* isNull) {
    value->clear();
    *isNull = false;
    char chunk[256];
    for (;;) {
        SQLLEN length = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, chunk, sizeof chunk, &length);
        if (rc == SQL_NO_DATA) return SQL_SUCCESS;  // the previous chunk was the last
        if (!Succeeded(rc)) return rc;
        if (length == SQL_NULL_DATA) {
            *isNull = true;
            return SQL_SUCCESS;
        }
        // A chunk that does not hold the rest of the value is full but for its terminator.
        bool whole = length != SQL_NO_TOTAL && length < static_cast<SQLLEN>(sizeof chunk);
        // The length reported is what remained before this call: for a 600-byte value, 600 and 345
        // each append 255 bytes, and then 90 (less than 256) appends 90 and stops.
        value->append(chunk, whole ? static_cast<size_t>(length) : sizeof chunk - 1);
        if (whole) return SQL_SUCCESS;
    }
}

SQLRETURN GetDoubleData(SQLHSTMT statement, SQLUSMALLINT column, double* value, bool* isNull) {
    SQLLEN indicator = 0;
    // The buffer length is ignored for a fixed-size type such as SQL_C_DOUBLE.
    SQLRETURN rc = SQLGetData(statement, column, SQL_C_DOUBLE, value, 0, &indicator);
    if (!Succeeded(rc)) return rc;
    *isNull = indicator == SQL_NULL_DATA;
    if (*isNull) *value = 0;
    return SQL_SUCCESS;
}

SQL_TIMESTAMP_STRUCT LocalTimestampOf(const CTime& time) {
    struct tm local = time.GetLocalTm();
    SQL_TIMESTAMP_STRUCT stamp{};
    // tm_year counts from 1900 and tm_mon from 0, hence the shifts. The fraction stays zero from
    // the value-initialisation.
    stamp.year = static_cast<SQLSMALLINT>(local.tm_year + 1900);
    stamp.month = static_cast<SQLUSMALLINT>(local.tm_mon + 1);
    stamp.day = static_cast<SQLUSMALLINT>(local.tm_mday);
    stamp.hour = static_cast<SQLUSMALLINT>(local.tm_hour);
    stamp.minute = static_cast<SQLUSMALLINT>(local.tm_min);
    stamp.second = static_cast<SQLUSMALLINT>(local.tm_sec);
    return stamp;
}

}  // namespace platform

namespace {

using Field = CFieldExchange::Field;
using Kind = CFieldExchange::Kind;

[[noreturn]] void ThrowStatementError(SQLHSTMT statement) {
    // The diagnostic text is read before any other call on the statement could discard its
    // records.
    throw CDBException(platform::DiagnosticText(SQL_HANDLE_STMT, statement));
}

platform::PreparedStatement PrepareStatement(CDatabase* database, const std::string& sql) {
    // A null or closed database throws with an empty text before anything is prepared.
    if (database == nullptr || !database->IsOpen()) throw CDBException();
    std::string error;
    platform::PreparedStatement statement = database->Prepare(sql, &error);
    // The error text can be empty, as Prepare leaves it when the connection is not open.
    if (!statement) throw CDBException(std::move(error));
    return statement;
}

// Reads one column of the fetched row into its field.
void ReadField(SQLHSTMT statement, SQLUSMALLINT column, const Field& field) {
    bool isNull = false;
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (field.kind) {
        case Kind::Text:
            rc = platform::GetTextData(statement, column, static_cast<std::string*>(field.value),
                                       &isNull);
            break;
        case Kind::Double:
            rc = platform::GetDoubleData(statement, column, static_cast<double*>(field.value),
                                         &isNull);
            break;
        case Kind::Long: {
            SQLINTEGER number = 0;
            rc = SQLGetData(statement, column, SQL_C_SLONG, &number, 0, &indicator);
            *static_cast<int32_t*>(field.value) = indicator == SQL_NULL_DATA ? 0 : number;
            break;
        }
        case Kind::Date: {
            SQL_TIMESTAMP_STRUCT stamp{};
            rc = SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp,
                            &indicator);
            // The column holds local wall-clock time in whole seconds.
            *static_cast<CTime*>(field.value) = indicator == SQL_NULL_DATA
                                                    ? CTime()
                                                    : CTime(stamp.year, stamp.month, stamp.day,
                                                            stamp.hour, stamp.minute, stamp.second);
            break;
        }
    }
    // Any read failure throws with the driver's text. Fields read before it keep their new values.
    if (!platform::Succeeded(rc)) ThrowStatementError(statement);
}

// A field's value as a statement parameter.
platform::SqlParameter ParameterOf(const Field& field) {
    switch (field.kind) {
        case Kind::Text:
            return *static_cast<std::string*>(field.value);
        case Kind::Double:
            return *static_cast<double*>(field.value);
        case Kind::Long:
            return *static_cast<int32_t*>(field.value);
        case Kind::Date:
            return platform::LocalTimestampOf(*static_cast<CTime*>(field.value));
    }
    return {};
}

using FieldValue = std::variant<std::string, double, int32_t, CTime>;

FieldValue ValueOf(const Field& field) {
    switch (field.kind) {
        case Kind::Text:
            return *static_cast<std::string*>(field.value);
        case Kind::Double:
            return *static_cast<double*>(field.value);
        case Kind::Long:
            return *static_cast<int32_t*>(field.value);
        case Kind::Date:
            return *static_cast<CTime*>(field.value);
    }
    return {};
}

// Equal values, doubles compared bit for bit (as a field's buffer would be).
bool SameValue(const FieldValue& a, const FieldValue& b) {
    if (a.index() != b.index()) return false;
    // Comparing bits makes 0.0 and -0.0 differ and lets an unchanged NaN equal itself, so that
    // field does not count as changed.
    if (const double* x = std::get_if<double>(&a))
        return std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(std::get<double>(b));
    return a == b;
}

std::string ColumnList(const std::vector<Field>& fields, const char* suffix) {
    // For columns A and B with suffix "=?" the list is "A=?,B=?".
    std::string list;
    for (const Field& field : fields) {
        if (!list.empty()) list += ',';
        list += field.column;
        list += suffix;
    }
    return list;
}

}  // namespace

std::vector<Field> CRecordset::Fields() {
    // A fresh exchange is built on each call, so the pointers and their order follow
    // DoFieldExchange as it runs now.
    CFieldExchange exchange;
    DoFieldExchange(&exchange);
    return exchange.Fields();
}

void CRecordset::Open(const std::string& sql) {
    // Closing first drops the old identity and any pending Edit or AddNew.
    Close();
    std::vector<Field> fields = Fields();
    auto identity = std::find_if(fields.begin(), fields.end(), [this](const Field& field) {
        // The identity column must be declared as a Text field. Otherwise Open throws with an
        // empty text before running anything.
        return field.kind == Kind::Text && std::string(field.column) == GetRowIdentityColumn();
    });
    if (identity == fields.end()) throw CDBException();

    std::string selection = sql;
    if (selection.empty()) {
        // With fields A,B, table T, filter "X=?" and sort "A", the text is "SELECT A,B FROM T
        // WHERE X=? ORDER BY A".
        selection = "SELECT " + ColumnList(fields, "") + " FROM " + GetDefaultSQL();
        if (!m_strFilter.empty()) selection += " WHERE " + m_strFilter;
        if (!m_strSort.empty()) selection += " ORDER BY " + m_strSort;
    }

    platform::PreparedStatement statement = PrepareStatement(m_pDatabase, selection);
    // m_filterParams is bound also when the caller passed its own SQL.
    SQLRETURN rc = statement.Execute(m_filterParams);
    if (!platform::Succeeded(rc)) ThrowStatementError(statement.Get());
    rc = SQLFetch(statement.Get());
    // SQL_NO_DATA means an empty result, not an error.
    if (rc != SQL_NO_DATA && !platform::Succeeded(rc)) ThrowStatementError(statement.Get());
    eof_ = rc == SQL_NO_DATA;
    if (!eof_) {
        for (size_t i = 0; i < fields.size(); ++i)
            ReadField(statement.Get(), static_cast<SQLUSMALLINT>(i + 1), fields[i]);
        currentIdentity_ = *static_cast<std::string*>(identity->value);
    }
    // Only the first row is ever used: the cursor ends here rather than hold the table.
    open_ = true;
    deleted_ = false;
    mode_ = Mode::None;
}

void CRecordset::RequireCurrentRow() const {
    // After Delete, deleted_ refuses Edit and Delete until Open or AdoptFieldsAsCurrentRow clears
    // it.
    if (!open_ || eof_ || deleted_) throw CDBException();
}

void CRecordset::Edit() {
    RequireCurrentRow();
    editedFrom_.clear();
    // Update compares each field against this snapshot.
    for (const Field& field : Fields()) editedFrom_.push_back(ValueOf(field));
    mode_ = Mode::Edit;
}

void CRecordset::AddNew() {
    // AddNew needs an open record set but no current row, so it also works when IsEOF() is true.
    if (!open_) throw CDBException();
    mode_ = Mode::AddNew;
}

void CRecordset::Delete() {
    RequireCurrentRow();
    // The pending mode is dropped before the delete runs, whether or not the delete succeeds.
    mode_ = Mode::None;
    ExecuteSingleRowChange(GetDeleteSQL(), {}, &currentIdentity_);
    // deleted_ is set only after the delete succeeds; if it throws, the row stays current.
    deleted_ = true;
}

void CRecordset::Update() {
    if (!open_ || mode_ == Mode::None) throw CDBException();
    Mode mode = mode_;
    // Clearing the mode first means a failed Update needs a new Edit or AddNew before retrying.
    mode_ = Mode::None;
    std::vector<Field> fields = Fields();
    if (mode == Mode::AddNew) {
        // An insert leaves the current row and its identity unchanged.
        ExecuteSingleRowChange(GetInsertSQL(), fields, nullptr);
        return;
    }
    RequireCurrentRow();
    // Only the changed fields are written: a value that was read back rounded (a double from
    // SQLite) must not replace the exact one stored.
    std::vector<Field> changed;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A field beyond the snapshot's count counts as changed.
        if (i >= editedFrom_.size() || !SameValue(ValueOf(fields[i]), editedFrom_[i]))
            changed.push_back(fields[i]);
    }
    // With nothing changed, no statement runs and nothing is thrown.
    if (changed.empty()) return;
    // The changed values are bound first, in field order, and the current identity is bound twice
    // after them.
    ExecuteSingleRowChange(GetUpdateSQL(ColumnList(changed, "=?")), changed, &currentIdentity_);
    // The edited row stays current, under its new identity.
    for (const Field& field : fields) {
        if (std::string(field.column) == GetRowIdentityColumn())
            currentIdentity_ = *static_cast<std::string*>(field.value);
    }
}

void CRecordset::ExecuteSingleRowChange(const std::string& sql, const std::vector<Field>& params,
                                        const std::string* identity) {
    std::vector<platform::SqlParameter> values;
    // The extra two slots are for the identity bound twice.
    values.reserve(params.size() + 2);
    for (const Field& field : params) values.push_back(ParameterOf(field));
    if (identity != nullptr) {
        // The statement itself insists on exactly one row with the identity, so that, run on
        // its own in autocommit, it changes one row or none: no transaction of several
        // statements, and no round trip to commit one, is needed to undo a wrong count.
        values.emplace_back(*identity);
        values.emplace_back(*identity);
    }

    platform::PreparedStatement statement = PrepareStatement(m_pDatabase, sql);
    SQLRETURN rc = statement.Execute(values);
    // After a searched update or delete, SQL_NO_DATA from execute means no row matched. rows then
    // stays 0 and the check below throws.
    if (rc != SQL_NO_DATA && !platform::Succeeded(rc)) ThrowStatementError(statement.Get());
    SQLLEN rows = 0;  // SQL_NO_DATA: the statement matched no row
    if (rc != SQL_NO_DATA && !platform::Succeeded(SQLRowCount(statement.Get(), &rows)))
        ThrowStatementError(statement.Get());
    // Zero rows and several rows both throw with an empty text.
    if (rows != 1) throw CDBException();
}

void CRecordset::AdoptFieldsAsCurrentRow() {
    // The fields are taken as they stand. editedFrom_ is filled only by a later Edit.
    Close();
    for (const Field& field : Fields()) {
        // If no Text field carries the identity column, currentIdentity_ stays empty after Close.
        if (field.kind == Kind::Text && std::string(field.column) == GetRowIdentityColumn())
            currentIdentity_ = *static_cast<std::string*>(field.value);
    }
    open_ = true;
    eof_ = false;
}

void CRecordset::Close() {
    // Only members are reset and no driver call is made, which is why Close cannot throw.
    // editedFrom_ is left as is, since Edit rebuilds it.
    open_ = false;
    eof_ = true;
    deleted_ = false;
    mode_ = Mode::None;
    currentIdentity_.clear();
}
