#pragma once
// Every channel of a creator's rows, or of some of its stations, with the span of those rows,
// through kSelectChannelExtents and its form for a list of stations
// (catalogue/filelist_statements.h).

#include <string>
#include <vector>

#include "catalogue/query_columns.h"
#include "platform/database.h"

struct ChannelExtent {
    std::string station;  // STA, exactly as stored
    std::string channel;  // CH
    double earliest = 0;  // the smallest TBEGIN, seconds since 1970
    double latest = 0;    // the largest TBEGIN + TQTY
};

// In order of station and channel. Throws CatalogueError when the catalogue fails.
std::vector<ChannelExtent> ReadChannelExtents(CDatabase& database, const std::string& creator);
// The channels of the stations named `stations` and those of rows without a station (NULL,
// read as ""), in the same order as the whole list gives them; nothing when `stations` is
// empty.
std::vector<ChannelExtent> ReadChannelExtents(CDatabase& database, const std::string& creator,
                                              const std::vector<std::string>& stations);

// The statement of ReadChannelExtents for `stationCount` stations (at least one).
std::string ChannelExtentsOfStationsSql(size_t stationCount);
