/*
 * Builds the span query's SQL from a selection with every value written in as a literal, runs it
 * on a statement that fetches up to kRowsPerFetch rows per call into column-wise buffers of one
 * heap RowBlock, and turns each fetched row into a SpanRow for the callback. A row's names are
 * views into that block, so they stay valid only until the next fetch refills it. WrittenOf packs
 * LDDATE's text into a YYYYMMDDhhmmss number, and WrittenInstant turns such a number back into an
 * instant. Every failure path goes through Fail, which fills the caller's error text.
 */
#include "catalogue/span_rows.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "catalogue/filelist_statements.h"
#include "catalogue/sql_text.h"
#include "platform/ctime.h"
#include "platform/odbc_handle.h"
#include "platform/statement_hook.h"

namespace {

// Rows read per fetch.
constexpr SQLULEN kRowsPerFetch = 256;

// Seconds of slack in the window's conditions, so that a row whose times round onto the edge
// is never left out; the rows it lets in take no part, as the reader clips to the window.
constexpr double kWindowSlack = 0.001;

// StepAPI=1: the SQLite driver steps through the result as it is fetched instead of reading it
// whole first (it does so only for a statement without parameters). UseDeclareFetch=1: the
// PostgreSQL driver reads through a cursor, Fetch rows at a time, instead of the whole result.
constexpr const char* kStreamingOptions = "StepAPI=1;UseDeclareFetch=1;Fetch=10000;";

// Room for LDDATE's text: "YYYY-MM-DD hh:mm:ss" with a fraction.
constexpr size_t kWrittenBytes = 48;

// Column-wise buffers for one block of rows.
struct RowBlock {
    // One array element per row of the block. The length arrays receive the driver's byte count or
    // SQL_NULL_DATA for each row. The two name arrays alone take 2 × 256 × 1024 bytes, which is
    // why ReadSpanRows allocates the block on the heap.
    std::array<std::array<char, kSpanRowNameBytes>, kRowsPerFetch> station, channel;
    std::array<double, kRowsPerFetch> sampleRate;
    std::array<SQLBIGINT, kRowsPerFetch> begin, end;
    std::array<std::array<char, kWrittenBytes>, kRowsPerFetch> written;
    std::array<SQLLEN, kRowsPerFetch> stationLength, channelLength, sampleRateLength, beginLength,
        endLength, writtenLength;
};

// "YYYY-MM-DD hh:mm:ss", and any fraction after it, as YYYYMMDDhhmmss; 0 for anything else.
int64_t WrittenOf(const std::array<char, kWrittenBytes>& buffer, SQLLEN length) {
    // A 'd' in kForm takes any digit and appends it to the value; every other character must match
    // exactly. Only the first 19 characters are examined, so a fraction or anything else after
    // them is ignored.
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    constexpr size_t kFormLength = sizeof kForm - 1;
    // SQL_NO_TOTAL is negative, so it also yields 0 here. Text cut to fit the buffer still parses,
    // since its first 19 characters are intact.
    if (length == SQL_NULL_DATA || length < static_cast<SQLLEN>(kFormLength)) return 0;
    int64_t value = 0;
    for (size_t i = 0; i < kFormLength; ++i) {
        const char c = buffer[i];
        if (kForm[i] != 'd') {
            if (c != kForm[i]) return 0;
            continue;
        }
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Sets *cut but never clears it, so the one flag of a SpanRow reports a cut in either name. A cut
// name is read up to the terminating zero that the driver writes at the buffer's end.
std::string_view NameOf(const std::array<char, kSpanRowNameBytes>& buffer, SQLLEN length,
                        bool* cut) {
    if (length == SQL_NULL_DATA) return {};
    // SQL_NO_TOTAL or a length beyond the buffer: the driver cut the text to fit.
    if (length < 0 || static_cast<size_t>(length) >= kSpanRowNameBytes) {
        *cut = true;
        return std::string_view(buffer.data());
    }
    return std::string_view(buffer.data(), static_cast<size_t>(length));
}

// A NULL SPS becomes NaN. Any comparison with NaN is false, so a caller's rate tests reject it.
double NumberOf(double value, SQLLEN length) {
    return length == SQL_NULL_DATA ? NAN : value;
}

// Always returns false, so a caller can return its result directly. A generic line stands in when
// the driver gives no diagnostic text.
bool Fail(SQLSMALLINT type, SQLHANDLE handle, std::string* error) {
    *error = platform::DiagnosticText(type, handle);
    if (error->empty()) *error = "the catalogue query failed\n";
    return false;
}

}  // namespace

// kSelectSpanRows takes the first second of year 1 and of year 10000 four times over, then the
// quoted creator.
std::string SpanRowsSql(const SpanRowSelection& selection) {
    const auto first = static_cast<long long>(kFirstSecondOfYear1);
    const auto last = static_cast<long long>(kFirstSecondOfYear10000);
    std::string sql = SqlFormat(kSelectSpanRows, first, last, first, last, first, last, first, last,
                                SqlQuote(selection.creator).c_str());
    // Each optional condition is appended only when its member is set, and the ORDER BY clause
    // always comes last. For example, windowStart 100, windowEnd 200 and tolerance 5 give rows
    // beginning before 200.001 and ending from 94.999.
    if (selection.station)
        sql += SqlFormat(kSpanRowsOfStation, SqlQuote(*selection.station).c_str());
    if (selection.channel)
        sql += SqlFormat(kSpanRowsOfChannel, SqlQuote(*selection.channel).c_str());
    if (selection.windowEnd)
        sql += SqlFormat(kSpanRowsBeginningBefore, *selection.windowEnd + kWindowSlack);
    if (selection.windowStart) {
        const double start = *selection.windowStart - kWindowSlack;
        // Without a tolerance, the condition measures half a period from each row's own SPS.
        if (selection.tolerance)
            sql += SqlFormat(kSpanRowsEndingFrom, start - *selection.tolerance);
        else
            sql += SqlFormat(kSpanRowsEndingHalfAPeriodBefore, start);
    }
    return sql + kSpanRowsOrder;
}

std::string StreamingConnectString(const std::string& connect) {
    std::string streaming = connect;
    // A ';' is added only to non-empty text that lacks one, so "DSN=a" becomes "DSN=a;StepAPI=1;…"
    // and "" gets the options alone.
    if (!streaming.empty() && streaming.back() != ';') streaming += ';';
    return streaming + kStreamingOptions;
}

bool ReadSpanRows(CDatabase* database, const SpanRowSelection& selection,
                  const std::function<bool(const SpanRow&)>& onRow, std::string* error) {
    platform::OdbcHandle statement =
        platform::OdbcHandle::Allocate(SQL_HANDLE_STMT, database->Handle());
    // No statement handle exists yet, so the diagnostics come from the connection handle.
    if (!statement) return Fail(SQL_HANDLE_DBC, database->Handle(), error);
    SQLHSTMT handle = statement.Get();

    auto block = std::make_unique<RowBlock>();
    // The driver writes the number of rows each fetch filled into this variable; the last block
    // may hold fewer than kRowsPerFetch.
    SQLULEN fetched = 0;
    if (!platform::Succeeded(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                            reinterpret_cast<SQLPOINTER>(kRowsPerFetch), 0)) ||
        !platform::Succeeded(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)))
        return Fail(SQL_HANDLE_STMT, handle, error);

    const std::string sql = SpanRowsSql(selection);
    if (!platform::Succeeded(platform::ExecDirect(handle, sql)))
        return Fail(SQL_HANDLE_STMT, handle, error);

    // Columns are bound after execution in the query's select order: STA, CH, SPS, begin, end,
    // LDDATE. Each binding gets a pointer to the first element, so one SQLFetch fills every row of
    // the block.
    const bool bound =
        platform::Succeeded(SQLBindCol(handle, 1, SQL_C_CHAR, block->station[0].data(),
                                       kSpanRowNameBytes, block->stationLength.data())) &&
        platform::Succeeded(SQLBindCol(handle, 2, SQL_C_CHAR, block->channel[0].data(),
                                       kSpanRowNameBytes, block->channelLength.data())) &&
        platform::Succeeded(SQLBindCol(handle, 3, SQL_C_DOUBLE, block->sampleRate.data(), 0,
                                       block->sampleRateLength.data())) &&
        platform::Succeeded(SQLBindCol(handle, 4, SQL_C_SBIGINT, block->begin.data(), 0,
                                       block->beginLength.data())) &&
        platform::Succeeded(
            SQLBindCol(handle, 5, SQL_C_SBIGINT, block->end.data(), 0, block->endLength.data())) &&
        platform::Succeeded(SQLBindCol(handle, 6, SQL_C_CHAR, block->written[0].data(),
                                       kWrittenBytes, block->writtenLength.data()));
    if (!bound) return Fail(SQL_HANDLE_STMT, handle, error);

    for (;;) {
        const SQLRETURN rc = SQLFetch(handle);
        // SQL_NO_DATA means the rows have ended, which counts as success.
        if (rc == SQL_NO_DATA) return true;
        if (!platform::Succeeded(rc)) return Fail(SQL_HANDLE_STMT, handle, error);
        for (SQLULEN i = 0; i < fetched; ++i) {
            // Value-initialising the row clears nameCut before both NameOf calls can set it.
            SpanRow row{};
            row.station = NameOf(block->station[i], block->stationLength[i], &row.nameCut);
            row.channel = NameOf(block->channel[i], block->channelLength[i], &row.nameCut);
            row.sampleRate = NumberOf(block->sampleRate[i], block->sampleRateLength[i]);
            // When either time is NULL, begin and end are still copied, but callers must check
            // timesKnown before using them.
            row.timesKnown =
                block->beginLength[i] != SQL_NULL_DATA && block->endLength[i] != SQL_NULL_DATA;
            row.begin = block->begin[i];
            row.end = block->end[i];
            row.written = WrittenOf(block->written[i], block->writtenLength[i]);
            // A false from the callback stops reading early and still reports success; the
            // statement is freed when its handle goes out of scope.
            if (!onRow(row)) return true;
        }
    }
}

std::optional<UtcMicros> WrittenInstant(int64_t written) {
    // Zero, the value for a missing or malformed LDDATE, gives no instant.
    if (written <= 0) return std::nullopt;
    const auto field = [&](int64_t divisor, int64_t modulus) {
        return static_cast<int>(written / divisor % modulus);
    };
    // Each field is taken by dividing and keeping a remainder: the divisor 10000000000 with
    // modulus 10000 yields the four-digit year, and 100000000 with 100 yields the month. CTime
    // reads the fields as local time, and its seconds since 1970 are scaled to microseconds.
    const CTime local(field(10000000000, 10000), field(100000000, 100), field(1000000, 100),
                      field(10000, 100), field(100, 100), field(1, 100));
    return local.GetTime() * kMicrosecondsPerSecond;
}
