#include "config/station_sections.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "config/configuration.h"
#include "platform/profile.h"

namespace {

// Values of the station keys are read into buffers of this size, as the filing always did.
constexpr size_t kStationValueBuffer = 256;

// The highest n for which the file has a section named STA<n> (-1 when none). A section that
// is not there has an empty NAME, which only an empty station name matches, and that name
// matches STA0 already; so no section past this one can change the search's result, and a
// huge NSTA need not be walked to its end.
int64_t HighestStationSection(const std::string& primary) {
    int64_t highest = -1;
    for (const std::string& name : GetProfileSectionNames(primary)) {
        if (name.size() < 4 || strncasecmp(name.c_str(), "STA", 3) != 0) continue;
        std::string digits = name.substr(3);
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (digits.size() > 1 && digits[0] == '0') continue;  // "%d" never writes a leading zero
        highest = std::max<int64_t>(highest, std::stoll(digits));
    }
    return highest;
}

std::string StationValue(const std::string& section, const char* key, const std::string& primary) {
    return GetPrivateProfileString(section, key, "", kStationValueBuffer, primary);
}

}  // namespace

std::vector<StationSection> ReadStationSections(const std::string& primary) {
    int32_t nsta = ConfigInteger(GetPrivateProfileString("SYSTEM", "NSTA", "1", 256, primary));
    if (nsta == 0) nsta = 1;
    const int64_t last =
        std::min<int64_t>(nsta, std::max<int64_t>(HighestStationSection(primary), 0));
    std::vector<StationSection> sections;
    for (int64_t n = 0; n <= last; ++n) {
        StationSection section;
        section.id = "STA" + std::to_string(n);
        section.name = StationValue(section.id, "NAME", primary);
        section.maxFileTime = StationValue(section.id, "MAXFILETIME", primary);
        section.sizeMB = StationValue(section.id, "SIZEMB", primary);
        section.network = StationValue(section.id, "NETWORK", primary);
        section.location = StationValue(section.id, "LOCATION", primary);
        section.seedStation = StationValue(section.id, "SEEDSTATION", primary);
        sections.push_back(std::move(section));
    }
    return sections;
}

const StationSection* MatchStationSection(const std::vector<StationSection>& sections,
                                          const std::string& stationName) {
    for (const StationSection& section : sections) {
        if (section.name.compare(0, stationName.size(), stationName) == 0 &&
            section.name.size() >= stationName.size())
            return &section;
    }
    return nullptr;
}

std::string ReadDefaultNetwork(const std::string& primary, const std::string& fallback) {
    for (const std::string& file : {primary, fallback}) {
        std::string value =
            GetPrivateProfileString("DATA", "NETWORK", "", kStationValueBuffer, file);
        if (!value.empty()) return value;
    }
    return "";
}
