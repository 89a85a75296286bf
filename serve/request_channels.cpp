/*
 * Chooses the channels a request can cover. ChannelsWithCodes keeps the extents that
 * ServedChannels admits with codes and sorts them by network, station, location and channel code.
 * MatchingChannels filters that list by a Selection's code patterns and window, keeping its order,
 * and ChannelSeconds measures one channel's overlap. Selection times are microseconds, while
 * catalogue extents are seconds, so they are converted before comparing.
 */
#include "serve/request_channels.h"

#include <algorithm>
#include <tuple>

#include "seed/served_channels.h"
#include "serve/code_pattern.h"

namespace {

// True when any pattern matches; an empty pattern list matches nothing.
bool AnyMatches(const std::vector<std::string>& patterns, const std::string& code) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return CodeMatches(pattern, code); });
}

// For example, 1'500'000 µs gives 1.5 s.
double Seconds(UtcMicros instant) {
    return static_cast<double>(instant) / static_cast<double>(kMicrosecondsPerSecond);
}

// The window of `selection` within the extent of `channel`, in seconds; empty when they do not
// meet.
std::pair<double, double> Overlap(const RequestChannel& channel, const Selection& selection) {
    // A missing start or end leaves that side at the channel's own earliest or latest.
    const double from = selection.start
                            ? std::max(Seconds(*selection.start), channel.catalogue.earliest)
                            : channel.catalogue.earliest;
    const double to = selection.end ? std::min(Seconds(*selection.end), channel.catalogue.latest)
                                    : channel.catalogue.latest;
    return {from, to};
}

}  // namespace

std::vector<RequestChannel> ChannelsWithCodes(const std::vector<ChannelExtent>& extents,
                                              const SeedCodeMap& map) {
    ServedChannels served(&map);
    std::vector<RequestChannel> channels;
    for (const ChannelExtent& extent : extents) {
        // An extent for which ServedChannels gives no codes is left out.
        const ChannelCodes& codes = served.Admit(extent.station, extent.channel);
        if (codes.codes) channels.push_back({extent, *codes.codes});
    }
    // std::sort is not stable, so channels with identical codes may come out in any order.
    std::sort(
        channels.begin(), channels.end(), [](const RequestChannel& a, const RequestChannel& b) {
            return std::tie(a.codes.network, a.codes.station, a.codes.location, a.codes.channel) <
                   std::tie(b.codes.network, b.codes.station, b.codes.location, b.codes.channel);
        });
    return channels;
}

std::vector<RequestChannel> MatchingChannels(const std::vector<RequestChannel>& channels,
                                             const Selection& selection) {
    std::vector<RequestChannel> matching;
    for (const RequestChannel& channel : channels) {
        if (!AnyMatches(selection.networks, channel.codes.network) ||
            !AnyMatches(selection.stations, channel.codes.station) ||
            !AnyMatches(selection.locations, channel.codes.location) ||
            !AnyMatches(selection.channels, channel.codes.channel))
            continue;
        const auto [from, to] = Overlap(channel, selection);
        // The end must be strictly after the start, so a window that only touches an extent at one
        // instant does not match.
        if (to > from) matching.push_back(channel);
    }
    return matching;
}

// For an extent from 0 s to 100 s and a selection starting at 40 s with no end, this gives 60.
double ChannelSeconds(const RequestChannel& channel, const Selection& selection) {
    const auto [from, to] = Overlap(channel, selection);
    return to > from ? to - from : 0;
}
