#pragma once
// The rows of a window as extraction reads them, through kSelectWindowRows
// (catalogue/filelist_statements.h).

#include <optional>
#include <string>

#include "catalogue/query_columns.h"
#include "platform/database.h"
#include "platform/prepared_statement.h"

// One row as the query gives it; a column that is NULL has no value.
struct WindowRow {
    std::string cpath;  // segment path below the data root, "\"-separated (NULL reads as "")
    std::optional<double> tbeginSecond;    // TBEGIN rounded to whole seconds since 1970
    std::optional<double> tbeginFraction;  // TBEGIN less that second, -0.5 to 0.5
    std::optional<double> tqty;            // seconds the row claims
    std::optional<double> sps;             // samples per second
    std::optional<double> foff;            // byte offset of the first sample in the file
};

// The rows of one window, fetched one at a time, so that a long window holds one row at once.
class WindowRows {
  public:
    // Runs the query on `database` (open). Throws CatalogueError when it cannot run.
    WindowRows(CDatabase& database, const std::string& creator, const std::string& station,
               const std::string& channel, double fromSeconds, double toSeconds);
    WindowRows(const WindowRows&) = delete;
    WindowRows& operator=(const WindowRows&) = delete;

    // Fills `row` with the next row and returns true; false after the last. Throws
    // CatalogueError when a fetch fails.
    bool Next(WindowRow* row);

  private:
    platform::PreparedStatement statement_;
};
