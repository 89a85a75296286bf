#pragma once
// The SEED codes of the archive's stations and channels, as the configuration gives them:
// network NETWORK of the station's section, else NETWORK of [DATA], else XX; location LOCATION
// of the section, else empty; station SEEDSTATION of the section, else the catalogue's station
// name; channel the catalogue's channel name. A code is used only as it stands (nothing is ever
// cut); a station or channel whose codes do not fit has none, and the map says why.

#include <optional>
#include <string>
#include <vector>

#include "config/station_sections.h"
#include "seed/seed_codes.h"

// The network code of a station without one of its own or of [DATA].
inline constexpr const char* kFallbackNetwork = "XX";

// One code and where it comes from.
struct CodeChoice {
    SeedField field = SeedField::kNetwork;
    std::string value;
    // The configuration key and section it comes from ("SEEDSTATION", "STA2"); both empty when
    // it is the catalogue's name, a value given otherwise or the built-in default.
    std::string key;
    std::string section;

    bool Fits() const { return FitsSeedField(field, value); }
    // The code and where it comes from: "SEEDSTATION 'X.1' of [STA2]", or without a key
    // "<nameWhat> 'X.1'".
    std::string What(const std::string& nameWhat) const;
    // What is wrong with it: "not a miniSEED station code (1 to 5 characters of A-Z and 0-9)".
    std::string Rule() const;
};

// The codes of a catalogue station (all but the channel).
struct StationCodeChoice {
    CodeChoice network;
    CodeChoice station;
    CodeChoice location;
};

// The codes of a catalogue channel, or why it has none.
struct ChannelCodes {
    std::optional<SeedCodes> codes;  // none: the channel cannot be served
    std::string reason;              // why not, in words; empty when it has codes
};

class SeedCodeMap {
  public:
    // `defaultNetwork`: NETWORK of [DATA] (empty when none); `sections`: the station sections
    // as the station search examines them.
    SeedCodeMap(std::string defaultNetwork, std::vector<StationSection> sections);
    // The map of the configuration files, read once.
    static SeedCodeMap Read(const std::string& primary, const std::string& fallback);

    StationCodeChoice StationCodes(const std::string& station) const;
    static CodeChoice ChannelCode(const std::string& channel);
    // The four codes of a catalogue station and channel, or the first reason they do not fit.
    ChannelCodes Map(const std::string& station, const std::string& channel) const;
    // Every catalogue station name that StationCodes gives the station code `code`, sorted
    // and without repeats: `code` itself unless its section gives another, and each beginning
    // of a section's NAME that finds that section when its SEEDSTATION is `code`. A reader that
    // asks the catalogue for these stations alone sees every channel that can carry the code.
    std::vector<std::string> StationsWithCode(const std::string& code) const;

  private:
    std::string defaultNetwork_;
    std::vector<StationSection> sections_;
};
