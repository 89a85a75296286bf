#include "serve/request_stations.h"

#include <set>

#include "serve/code_pattern.h"
#include "util/utf8.h"

std::optional<std::vector<std::string>> RequestStations(const FdsnRequest& request,
                                                        const SeedCodeMap& map) {
    std::set<std::string> codes;
    for (const Selection& selection : request.selections) {
        for (const std::string& pattern : selection.stations) {
            if (!IsLiteralCode(pattern)) return std::nullopt;
            codes.insert(pattern);
        }
    }
    std::set<std::string> names;
    for (const std::string& code : codes) {
        for (std::string& name : map.StationsWithCode(code)) {
            // A beginning of a section's name may end inside a character: no such name can be
            // in a UTF-8 catalogue, which would refuse it as a value to compare with, while
            // another catalogue may hold it. The whole list is exact for both.
            if (!IsUtf8(name)) return std::nullopt;
            names.insert(std::move(name));
        }
        if (names.size() > kMostStationsAskedFor) return std::nullopt;
    }
    return std::vector<std::string>(names.begin(), names.end());
}
