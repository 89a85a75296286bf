/*
 * Decides the four SEED codes of catalogue stations and channels, and explains any code that does
 * not fit. StationCodes layers the configuration sources, and Map checks the result field by
 * field. StationsWithCode works StationCodes backwards: it generates candidate names and keeps
 * those that map to the requested code. Each CodeChoice carries its value with the key and section
 * it came from, and What and Rule turn these into the reason text.
 */
#include "seed/seed_code_map.h"

#include <algorithm>
#include <utility>

namespace {

const char* KindOf(SeedField field) {
    switch (field) {
        case SeedField::kNetwork:
            return "network";
        case SeedField::kStation:
            return "station";
        case SeedField::kLocation:
            return "location";
        case SeedField::kChannel:
            return "channel";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

}  // namespace

std::string CodeChoice::What(const std::string& nameWhat) const {
    // The caller's nameWhat says what the value was, e.g. "station name 'X.1'".
    if (key.empty()) return nameWhat + " '" + value + "'";
    return key + " '" + value + "' of [" + section + "]";
}

std::string CodeChoice::Rule() const {
    return std::string("not a miniSEED ") + KindOf(field) + " code (" + SeedFieldRule(field) + ")";
}

SeedCodeMap::SeedCodeMap(std::string defaultNetwork, std::vector<StationSection> sections)
    : defaultNetwork_(std::move(defaultNetwork)), sections_(std::move(sections)) {}

SeedCodeMap SeedCodeMap::Read(const std::string& primary, const std::string& fallback) {
    return SeedCodeMap(ReadDefaultNetwork(primary, fallback), ReadStationSections(primary));
}

StationCodeChoice SeedCodeMap::StationCodes(const std::string& station) const {
    StationCodeChoice choice;
    // Each code starts at its weakest source and is overwritten by stronger ones: XX, then NETWORK
    // of [DATA], then each non-empty key of the matched section.
    choice.network = {SeedField::kNetwork, kFallbackNetwork, "", ""};
    if (!defaultNetwork_.empty())
        choice.network = {SeedField::kNetwork, defaultNetwork_, "NETWORK", "DATA"};
    choice.station = {SeedField::kStation, station, "", ""};
    choice.location = {SeedField::kLocation, "", "", ""};
    const StationSection* section = MatchStationSection(sections_, station);
    if (section == nullptr) return choice;
    if (!section->network.empty())
        choice.network = {SeedField::kNetwork, section->network, "NETWORK", section->id};
    if (!section->location.empty())
        choice.location = {SeedField::kLocation, section->location, "LOCATION", section->id};
    if (!section->seedStation.empty())
        choice.station = {SeedField::kStation, section->seedStation, "SEEDSTATION", section->id};
    return choice;
}

CodeChoice SeedCodeMap::ChannelCode(const std::string& channel) {
    return {SeedField::kChannel, channel, "", ""};
}

ChannelCodes SeedCodeMap::Map(const std::string& station, const std::string& channel) const {
    const StationCodeChoice codes = StationCodes(station);
    const CodeChoice channelCode = ChannelCode(channel);
    ChannelCodes result;
    const auto problem = [](const CodeChoice& choice, const char* nameWhat) {
        return choice.What(nameWhat) + ": " + choice.Rule();
    };
    // Fields are checked in the order network, station, location, channel. Only the first that
    // fails is reported, and codes is set only when all four fit.
    if (!codes.network.Fits()) {
        result.reason = problem(codes.network, "network");
    } else if (!codes.station.Fits()) {
        result.reason = problem(codes.station, "station name");
        // The hint is added only when the station code is the catalogue name itself; a failing
        // SEEDSTATION is already named with its section.
        if (codes.station.key.empty()) result.reason += "; set SEEDSTATION in its station section";
    } else if (!codes.location.Fits()) {
        result.reason = problem(codes.location, "location");
    } else if (!channelCode.Fits()) {
        result.reason = problem(channelCode, "channel name");
    } else {
        result.codes = SeedCodes{codes.network.value, codes.station.value, codes.location.value,
                                 channelCode.value};
    }
    return result;
}

std::vector<std::string> SeedCodeMap::StationsWithCode(const std::string& code) const {
    // A station gets `code` either as its own name, or from the SEEDSTATION of the section it
    // finds, whose NAME it begins (MatchStationSection); so the names to try are `code` and the
    // beginnings of those sections' names, kept when the map gives them `code`.
    std::vector<std::string> names{code};
    for (const StationSection& section : sections_) {
        if (section.seedStation != code) continue;
        // Every prefix length from 0 to the full name is tried: NAME "ABC" adds "", "A", "AB" and
        // "ABC".
        for (size_t length = 0; length <= section.name.size(); ++length)
            names.push_back(section.name.substr(0, length));
    }
    // Several sections can yield the same prefixes, so repeats are removed before the StationCodes
    // filter runs on each name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // This drops code itself when its own section gives another SEEDSTATION. It also drops any
    // prefix that finds a different section.
    std::erase_if(
        names, [&](const std::string& name) { return StationCodes(name).station.value != code; });
    return names;
}
