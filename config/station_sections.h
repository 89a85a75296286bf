#pragma once
// The station sections STA0 ... STA<NSTA> of the primary file, and which of them belongs to a
// station: the first, in number order, whose NAME begins with the station's name.

#include <string>
#include <vector>

// The keys of one station section, each as written (empty when missing). korvane's filing reads
// MAXFILETIME and SIZEMB; NETWORK, LOCATION and SEEDSTATION name the station's SEED codes for
// the reader and are ignored by the filing.
struct StationSection {
    std::string id;    // the section's name, "STA3"
    std::string name;  // NAME
    std::string maxFileTime;
    std::string sizeMB;
    std::string network;
    std::string location;
    std::string seedStation;
};

// The sections the station search examines, in its order: STA0 up to STA<NSTA> (NSTA 0 or not a
// number counts as 1, a negative NSTA examines none), at most up to the highest the file has; a
// section the file lacks in between has empty values.
std::vector<StationSection> ReadStationSections(const std::string& primary);

// The section of `sections` that belongs to `stationName`, or nullptr when none does.
const StationSection* MatchStationSection(const std::vector<StationSection>& sections,
                                          const std::string& stationName);

// NETWORK of section DATA: the primary file's, else the fallback file's; empty when neither
// gives one.
std::string ReadDefaultNetwork(const std::string& primary, const std::string& fallback);
