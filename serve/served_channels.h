#pragma once
// The channels a request names: the catalogue's channels that have SEED codes, matched against
// a selection's code patterns, in order of network, station, location and channel.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/channel_extents.h"
#include "extract/seed_codes.h"
#include "serve/fdsn_request.h"

struct ServedChannel {
    ChannelExtent catalogue;  // the catalogue's names and the extent of the rows
    SeedCodes codes;
};

// The SEED codes of a catalogue (station, channel); none, with the reason in *whyNot, for one
// that cannot be served.
using SeedCodesOf = std::function<std::optional<SeedCodes>(
    const std::string& station, const std::string& channel, std::string* whyNot)>;

// The channels of `extents` that have codes, in order of their codes.
std::vector<ServedChannel> ChannelsWithCodes(const std::vector<ChannelExtent>& extents,
                                             const SeedCodesOf& codesOf);

// The channels of `channels` (in order of their codes) whose codes match `selection`'s patterns
// and whose extent meets its window.
std::vector<ServedChannel> MatchingChannels(const std::vector<ServedChannel>& channels,
                                            const Selection& selection);

// The seconds of `selection`'s window within the extent of `channel`: what a request asks of
// the archive for it.
double ChannelSeconds(const ServedChannel& channel, const Selection& selection);
