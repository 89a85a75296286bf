#pragma once
// A station's rows as korvane-archive check reads and repairs them: all of them in one
// streamed query, the stations of a creator, whether any row names a path, and the changes of a
// repair, each with the statements of catalogue/filelist_statements.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/query_columns.h"
#include "catalogue/segment_row_values.h"
#include "platform/database.h"

// One row of a station as the check reads it; a column that is NULL has no value. TBEGIN and
// TQTY are exact (read as a whole number and the rest).
struct StationRow {
    std::string cpath;  // NULL reads as ""
    std::string channel;
    std::optional<double> sps;
    std::optional<int32_t> gain;
    std::optional<int32_t> datatype;
    std::optional<double> tbegin;
    std::optional<double> tqty;
    std::optional<int32_t> foff;

    friend bool operator==(const StationRow&, const StationRow&) = default;
};

enum class StationRowOrder {
    kByPath,         // in the byte order of their paths, the rows of one path oldest first
    kByChannelTime,  // channel by channel, each oldest first
};

// The query of ReadStationRows, for a PostgreSQL data source when `postgres`.
std::string StationRowsSql(const std::string& creator, const std::string& station,
                           StationRowOrder order, bool postgres);

// Calls `onRow` with each row of `creator` for `station` in `order`, as they come from the data
// source (the connection should stream, see StreamingConnectString). Throws CatalogueError;
// nothing else may run on the connection until it returns.
void ReadStationRows(CDatabase& database, const std::string& creator, const std::string& station,
                     StationRowOrder order, const std::function<void(StationRow&&)>& onRow);

// The stations that have rows of `creator`, sorted. Throws CatalogueError.
std::vector<std::string> ReadStationsOfCreator(CDatabase& database, const std::string& creator);

// True when a row of any creator and station has the catalogue path `cpath`. Throws
// CatalogueError.
bool AnyRowOfPath(CDatabase& database, const std::string& cpath);

// The changes of a repair. Each returns false with the driver's text in *error when it fails;
// a change that finds no row to change has nothing to do and succeeds.

// Deletes every row of `creator` and `station` with the path `cpath`.
bool DeleteStationRowsOfPath(CDatabase& database, const std::string& creator,
                             const std::string& station, const std::string& cpath,
                             std::string* error);
// Sets TQTY of the rows of `creator` and `station` with the path `cpath` (and LDDATE to now).
bool SetStationRowsLength(CDatabase& database, const std::string& creator,
                          const std::string& station, const std::string& cpath, double tqty,
                          std::string* error);
// Adds the row `values`.
bool AddStationRow(CDatabase& database, const SegmentRowValues& values, std::string* error);
// Replaces every row of values.creator and values.sta with the path values.cpath by the one
// row `values`, in one transaction: all of it happens, or none.
bool ReplaceStationRowsOfPath(CDatabase& database, const SegmentRowValues& values,
                              std::string* error);
