#pragma once
// The catalogue channels a reader serves under SEED codes, and which catalogue channel a set of
// codes stands for. Two catalogue channels must never share codes (a client could not tell
// their data apart): of channels whose codes coincide, the one admitted first keeps them and the
// others are not served. Channels are admitted in the catalogue's order of station and channel
// name, so the choice is the same for every reader of the same catalogue that admits all of its
// channels first; one that admits only those of a request sees only the coincidences among them.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "seed/seed_code_map.h"

// A channel as the catalogue names it (STA, CH).
struct CatalogueChannel {
    std::string station;
    std::string channel;

    friend auto operator<=>(const CatalogueChannel&, const CatalogueChannel&) = default;
};

struct ServedChannel {
    CatalogueChannel name;
    ChannelCodes codes;  // codes.codes empty: not served, codes.reason says why
};

class ServedChannels {
  public:
    // Maps with `map`, which must outlive this.
    explicit ServedChannels(const SeedCodeMap* map) : map_(map) {}

    // The codes of a catalogue channel, decided when it is first admitted and kept: asking
    // again gives the same answer.
    const ChannelCodes& Admit(const std::string& station, const std::string& channel);

    // Every channel admitted, in the order of admission.
    const std::vector<ServedChannel>& Channels() const { return channels_; }

    // The served catalogue channel that carries `codes`, if any.
    std::optional<CatalogueChannel> Find(const SeedCodes& codes) const;

  private:
    using CodeKey = std::tuple<std::string, std::string, std::string, std::string>;
    static CodeKey KeyOf(const SeedCodes& codes);

    const SeedCodeMap* map_;
    std::vector<ServedChannel> channels_;
    std::map<CatalogueChannel, size_t> byName_;
    std::map<CodeKey, size_t> byCodes_;
};
