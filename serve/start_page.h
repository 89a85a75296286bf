#pragma once
// The start page of the server: every channel served with its codes, extent and coverage, the
// availability picture (the server's /availability.svg, availability's own drawing), the
// channels that cannot be served and why, and a form that builds dataselect and availability
// URLs. Plain HTML with a small inline script; no file from elsewhere.

#include <cstdint>
#include <string>
#include <vector>

#include "seed/seed_codes.h"
#include "seed/served_channels.h"

struct StartPageChannel {
    SeedCodes codes;
    std::string earliest, latest;  // UTC text
    int64_t earliestUs = 0;
    std::string coverage;  // percent, "86.66"
};

struct StartPageFacts {
    std::vector<StartPageChannel> channels;  // in order of their codes
    std::vector<ServedChannel> unserved;     // the catalogue's channels without codes, and why
    std::string baseUrl;                     // without a trailing "/"
    // The form's first window (a minute of the first channel's data).
    std::string formStart, formEnd;
};

std::string StartPageHtml(const StartPageFacts& facts);
