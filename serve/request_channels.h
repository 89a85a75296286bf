#pragma once
// The channels a request names: the catalogue's channels served under SEED codes (one map,
// seed/served_channels.h), matched against a selection's code patterns, in order of network,
// station, location and channel.

#include <string>
#include <vector>

#include "catalogue/channel_extents.h"
#include "seed/seed_code_map.h"
#include "seed/seed_codes.h"
#include "serve/fdsn_request.h"

struct RequestChannel {
    ChannelExtent catalogue;  // the catalogue's names and the extent of the rows
    SeedCodes codes;
};

// The channels of `extents` (every channel of the catalogue, or of every station a request can
// name, in its order of station and channel) that `map` gives codes, in order of their codes.
std::vector<RequestChannel> ChannelsWithCodes(const std::vector<ChannelExtent>& extents,
                                              const SeedCodeMap& map);

// The channels of `channels` (in order of their codes) whose codes match `selection`'s patterns
// and whose extent meets its window.
std::vector<RequestChannel> MatchingChannels(const std::vector<RequestChannel>& channels,
                                             const Selection& selection);

// The seconds of `selection`'s window within the extent of `channel`: what a request asks of
// the archive for it.
double ChannelSeconds(const RequestChannel& channel, const Selection& selection);
