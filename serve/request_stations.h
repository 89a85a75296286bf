#pragma once
// The catalogue stations a request can name, found without reading the catalogue: when every
// station pattern of every selection is a code as it stands (no `*` or `?`), the names the SEED
// code map can give those codes (SeedCodeMap::StationsWithCode); else, or when one of those
// names is not UTF-8 or they are too many, every station.

#include <optional>
#include <string>
#include <vector>

#include "seed/seed_code_map.h"
#include "serve/fdsn_request.h"

// More names than this are asked for as every station: one read of the whole list costs no
// more than so many ranges, and the statement stays well within the data sources' parameters.
inline constexpr size_t kMostStationsAskedFor = 500;

// The catalogue station names whose channels can match `request`, sorted and without repeats;
// none: every station.
std::optional<std::vector<std::string>> RequestStations(const FdsnRequest& request,
                                                        const SeedCodeMap& map);
