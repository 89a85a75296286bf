/*
 * Admit maps each catalogue channel once through the SeedCodeMap and stores the outcome in
 * channels_. It indexes the entry by name in byName_ and, when the channel is served, by codes in
 * byCodes_, which is what Find searches.
 */
#include "seed/served_channels.h"

ServedChannels::CodeKey ServedChannels::KeyOf(const SeedCodes& codes) {
    return {codes.network, codes.station, codes.location, codes.channel};
}

const ChannelCodes& ServedChannels::Admit(const std::string& station, const std::string& channel) {
    CatalogueChannel name{station, channel};
    if (const auto known = byName_.find(name); known != byName_.end())
        return channels_[known->second].codes;

    ChannelCodes codes = map_->Map(station, channel);
    if (codes.codes) {
        // emplace keeps an existing entry. So the channel admitted first keeps the codes, and this
        // one loses them with a reason.
        const auto [holder, added] = byCodes_.emplace(KeyOf(*codes.codes), channels_.size());
        if (!added) {
            const CatalogueChannel& first = channels_[holder->second].name;
            const SeedCodes& taken = *codes.codes;
            codes.reason = "codes " + taken.network + "." + taken.station + "." + taken.location +
                           "." + taken.channel + " already name station '" + first.station +
                           "' channel '" + first.channel + "'";
            codes.codes.reset();
        }
    }
    // channels_.size() before push_back is the new entry's index. A refused channel is indexed by
    // name only, so Find never returns it.
    byName_.emplace(name, channels_.size());
    channels_.push_back(ServedChannel{std::move(name), std::move(codes)});
    return channels_.back().codes;
}

std::optional<CatalogueChannel> ServedChannels::Find(const SeedCodes& codes) const {
    const auto found = byCodes_.find(KeyOf(codes));
    if (found == byCodes_.end()) return std::nullopt;
    return channels_[found->second].name;
}
