/*
 * Reads the span of each channel of one creator's FILELIST rows, for all its stations or for a
 * given list. Both public forms go through ReadExtents, which runs the query and turns each row's
 * four columns into a ChannelExtent. The list form first builds its statement text for the number
 * of stations it was given.
 */
#include "catalogue/channel_extents.h"

#include "catalogue/filelist_statements.h"

namespace {

std::vector<ChannelExtent> ReadExtents(CDatabase& database, const std::string& sql,
                                       const std::vector<platform::SqlParameter>& parameters) {
    platform::PreparedStatement statement = RunQuery(database, sql, parameters);
    std::vector<ChannelExtent> channels;
    while (FetchRow(statement.Get())) {
        ChannelExtent channel;
        channel.station = TextColumn(statement.Get(), 1);
        channel.channel = TextColumn(statement.Get(), 2);
        // MIN and MAX give NULL when every value in a group is NULL, and such a span end reads as
        // 0.
        channel.earliest = NumberColumn(statement.Get(), 3).value_or(0);
        channel.latest = NumberColumn(statement.Get(), 4).value_or(0);
        channels.push_back(std::move(channel));
    }
    return channels;
}

}  // namespace

std::vector<ChannelExtent> ReadChannelExtents(CDatabase& database, const std::string& creator) {
    return ReadExtents(database, kSelectChannelExtents, {creator});
}

std::vector<ChannelExtent> ReadChannelExtents(CDatabase& database, const std::string& creator,
                                              const std::vector<std::string>& stations) {
    // With no stations the IN list would be empty, so no query is run at all.
    if (stations.empty()) return {};
    // One CREATER for each half of the UNION ALL, then the stations in order; stations {A, B} bind
    // creator, creator, A, B.
    std::vector<platform::SqlParameter> parameters{creator, creator};
    parameters.insert(parameters.end(), stations.begin(), stations.end());
    return ReadExtents(database, ChannelExtentsOfStationsSql(stations.size()), parameters);
}

std::string ChannelExtentsOfStationsSql(size_t stationCount) {
    std::string sql = kChannelExtentsOfCreator + kChannelExtentsWithoutStation +
                      kChannelExtentsGroups + kChannelExtentsAndThen + kChannelExtentsOfCreator +
                      kChannelExtentsOfStations;
    // The first "?" is already in kChannelExtentsOfStations, so three stations give "IN (?, ?, ?".
    for (size_t n = 1; n < stationCount; ++n) sql += kChannelExtentsNextStation;
    return sql + ")" + kChannelExtentsGroups + kChannelExtentsOrder;
}
