#pragma once
// FILELIST's rows as spans of time, read with one ordered query for any number of channels:
// each station, channel and rate after another, each in order of TBEGIN. The query is
// answered from the index FILELIST_CHANNEL_BEGIN and its rows are streamed, a block at a
// time, so that reading them costs memory for one block, not for every row.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/database.h"
#include "timecalc/utc_micros.h"

// Which rows to read.
struct SpanRowSelection {
    std::string creator;                 // CREATER of the rows
    std::optional<std::string> station;  // STA, or every station
    std::optional<std::string> channel;  // CH, or every channel
    // A window [windowStart, windowEnd), seconds since 1970: only rows that can take part in
    // a span reaching into it are read, those that start before its end and end no earlier
    // than `tolerance` before its start.
    std::optional<double> windowStart;
    std::optional<double> windowEnd;
    // Seconds; none stands for half a sample period of each row's own rate.
    std::optional<double> tolerance;
};

// One row. The names point into the reader's buffers and live until the callback returns.
// The times come as whole microseconds, rounded by the data source: exact, where the SQLite
// driver reads a double through text of 15 significant digits, which at 1e9 seconds keeps
// only ten microseconds (and integers cost it less to hand over).
struct SpanRow {
    std::string_view station;  // STA ("" for NULL)
    std::string_view channel;  // CH ("" for NULL)
    double sampleRate;         // SPS (NaN for NULL)
    // TBEGIN and TBEGIN + TQTY in microseconds since 1970; known only when both lie within
    // the years 1 to 9999 (neither NULL, nor infinite, nor NaN).
    bool timesKnown;
    UtcMicros begin;
    UtcMicros end;
    bool nameCut;  // STA or CH was longer than kSpanRowNameBytes - 1 and was cut
    // LDDATE, the local date and time of the row's last write, as the number YYYYMMDDhhmmss,
    // which orders as the times do; 0 when NULL or not of the form "YYYY-MM-DD hh:mm:ss".
    int64_t written;
};

// A `written` value of SpanRow as an instant (whole seconds, the local time zone's rules), or
// none for 0.
std::optional<UtcMicros> WrittenInstant(int64_t written);

// Room for one name in the reader's buffers, with its terminating zero.
inline constexpr size_t kSpanRowNameBytes = 1024;

// The query's SQL text for `selection`, its values written in as literals (a parameter would
// make the SQLite driver read every row before handing out the first).
std::string SpanRowsSql(const SpanRowSelection& selection);

// `connect` ("DSN=...;UID=...;PWD=...;") with the options under which the drivers hand out a
// query's rows as they come instead of reading them all first (SQLite's StepAPI, PostgreSQL's
// UseDeclareFetch). Each driver ignores the other's option.
std::string StreamingConnectString(const std::string& connect);

// Runs the query on `database` and calls `onRow` for each row in order, until the rows end or
// `onRow` returns false. Returns true when every row was read (or `onRow` stopped); false,
// with the driver's error text in *error, when the query or a fetch failed. Prints nothing.
bool ReadSpanRows(CDatabase* database, const SpanRowSelection& selection,
                  const std::function<bool(const SpanRow&)>& onRow, std::string* error);
