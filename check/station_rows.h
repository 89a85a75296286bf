#pragma once
// What check reads of the catalogue: a station's rows in one query, the stations of a creator,
// and whether any row names a path.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A statement that failed: the driver's text.
struct CatalogueError {
    std::string text;
};

// The rows of `creator` for `station`, oldest first (kSelectStationRows). Throws CatalogueError.
std::vector<StationRow> ReadStationRows(CDatabase& database, const std::string& creator,
                                        const std::string& station);

// The stations that have rows of `creator`, sorted. Throws CatalogueError.
std::vector<std::string> ReadStationsOfCreator(CDatabase& database, const std::string& creator);

// True when a row of any creator and station has the catalogue path `cpath`. Throws
// CatalogueError.
bool AnyRowOfPath(CDatabase& database, const std::string& cpath);
