#pragma once
// The rows of a window as the readers of the archive's samples (extract, the data service) read
// them, through kSelectWindowRows, and the rows of a channel that belong to no window, through
// kSelectRowsWithoutStart (catalogue/filelist_statements.h).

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

// Which rows of a channel.
struct ChannelRows {
    std::string creator;
    std::string station;
    std::string channel;
};

// Rows fetched one at a time, so that a long window holds one row at once.
class WindowRows {
  public:
    // The rows of `rows` whose span meets [fromSeconds, toSeconds), and those starting in it
    // without a length, in order of TBEGIN. Runs the query on `database` (open). Throws
    // CatalogueError when it cannot run.
    static WindowRows InWindow(CDatabase& database, const ChannelRows& rows, double fromSeconds,
                               double toSeconds);
    // The rows of `rows` whose TBEGIN is NULL or lies further than `boundSeconds` from 1970.
    static WindowRows WithoutStart(CDatabase& database, const ChannelRows& rows,
                                   double boundSeconds);

    WindowRows(WindowRows&&) = default;

    // Fills `row` with the next row and returns true; false after the last. Throws
    // CatalogueError when a fetch fails.
    bool Next(WindowRow* row);

  private:
    explicit WindowRows(platform::PreparedStatement statement) : statement_(std::move(statement)) {}

    platform::PreparedStatement statement_;
};
