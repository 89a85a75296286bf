#include "catalogue/channel_extents.h"

#include "catalogue/filelist_statements.h"

std::vector<ChannelExtent> ReadChannelExtents(CDatabase& database, const std::string& creator) {
    platform::PreparedStatement statement = RunQuery(database, kSelectChannelExtents, {creator});
    std::vector<ChannelExtent> channels;
    while (FetchRow(statement.Get())) {
        ChannelExtent channel;
        channel.station = TextColumn(statement.Get(), 1);
        channel.channel = TextColumn(statement.Get(), 2);
        channel.earliest = NumberColumn(statement.Get(), 3).value_or(0);
        channel.latest = NumberColumn(statement.Get(), 4).value_or(0);
        channels.push_back(std::move(channel));
    }
    return channels;
}
