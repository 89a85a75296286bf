#pragma once
// The FILELIST statement of extraction, and the rows it gives. (The filing program's statements
// are written where they run; this one is kept here, as a named text, so that the schema test
// explains exactly what the program prepares.)

#include <optional>
#include <string>

#include "platform/database.h"
#include "platform/prepared_statement.h"

// The rows of one creator's channel of one station whose span [TBEGIN, TBEGIN + TQTY) meets
// [?, ?), earliest first. Parameters: CREATER, STA, CH, the window's start and its end, in
// seconds since 1970. Served by an index, no table scan: both data sources choose
// filelist_station_begin (equality on creator and station, a range on TBEGIN, the rows in the
// query's order), testing channel and end on the rows it gives; filelist_channel_end (equality
// on creator, station and channel, a range on the end) would serve too.
//
// TBEGIN comes as its nearest whole second and the rest: the SQLite driver reads a double
// through text of 15 significant digits, which at 1e9 seconds keeps only ten microseconds,
// while a whole second and a fraction of at most a half each pass whole.
inline constexpr const char* kWindowRowsQuery =
    "SELECT CPATH, ROUND(TBEGIN), TBEGIN - ROUND(TBEGIN), TQTY, SPS, FOFF FROM FILELIST "
    "WHERE CREATER = ? AND STA = ? AND CH = ? AND TBEGIN + TQTY > ? AND TBEGIN < ? "
    "ORDER BY TBEGIN, CPATH";

// One row as the query gives it; a column that is NULL has no value.
struct WindowRow {
    std::string cpath;  // segment path below the data root, "\"-separated (NULL reads as "")
    std::optional<double> tbeginSecond;    // TBEGIN rounded to whole seconds since 1970
    std::optional<double> tbeginFraction;  // TBEGIN less that second, -0.5 to 0.5
    std::optional<double> tqty;            // seconds the row claims
    std::optional<double> sps;             // samples per second
    std::optional<double> foff;            // byte offset of the first sample in the file
};

// A catalogue failure: the driver's text (password removed by the caller when shown).
struct CatalogueFailure {
    std::string text;
};

// The rows of one window, fetched one at a time, so that a long window holds one row at once.
class WindowRows {
  public:
    // Runs the query on `database` (open). Throws CatalogueFailure when it cannot run.
    WindowRows(CDatabase& database, const std::string& creator, const std::string& station,
               const std::string& channel, double fromSeconds, double toSeconds);
    WindowRows(const WindowRows&) = delete;
    WindowRows& operator=(const WindowRows&) = delete;

    // Fills `row` with the next row and returns true; false after the last. Throws
    // CatalogueFailure when a fetch fails.
    bool Next(WindowRow* row);

  private:
    platform::PreparedStatement statement_;
};
