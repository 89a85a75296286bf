#pragma once
// The four SEED codes that name a time series, and what each may hold.

#include <string>
#include <string_view>

// The network, station, location and channel codes written into every record.
struct SeedCodes {
    std::string network;
    std::string station;
    std::string location;
    std::string channel;
};

enum class SeedField { kNetwork, kStation, kLocation, kChannel };

// True when `code` fits the field as it is: only A-Z and 0-9, network 1 to 2 characters,
// station 1 to 5, location 0 to 2, channel exactly 3. (libmseed would cut a longer code
// without a word; nothing here is ever cut.)
bool FitsSeedField(SeedField field, std::string_view code);

// The rule of the field in words, e.g. "1 to 5 characters of A-Z and 0-9".
std::string SeedFieldRule(SeedField field);
