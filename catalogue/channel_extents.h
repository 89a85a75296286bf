#pragma once
// Every channel of a creator's rows, with the span of those rows, through
// kSelectChannelExtents (catalogue/filelist_statements.h).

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
