#pragma once
// The parameters of an FDSN dataselect or availability request, read from the arguments of a
// GET or from a POST body, and checked: an unknown parameter, a value that does not parse, a
// bad code or an END not after START is a ParameterError (answered with 400).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "timecalc/utc_micros.h"

enum class FdsnService {
    kDataselect,          // /fdsnws/dataselect/1/query
    kAvailabilityQuery,   // /fdsnws/availability/1/query
    kAvailabilityExtent,  // /fdsnws/availability/1/extent
};

// What is wrong with a request, in words for the error body.
struct ParameterError {
    std::string text;
};

// One selection: code patterns (upper case; "" is the empty location) and a window, open
// where a time is missing.
struct Selection {
    std::vector<std::string> networks{"*"};
    std::vector<std::string> stations{"*"};
    std::vector<std::string> locations{"*"};
    std::vector<std::string> channels{"*"};
    std::optional<UtcMicros> start;
    std::optional<UtcMicros> end;
};

struct FdsnRequest {
    FdsnService service = FdsnService::kDataselect;
    // GET: one; POST: one per request line, in the order of the lines.
    std::vector<Selection> selections;
    char quality = 'B';  // D, R, Q, M, B (best) or * (any)
    int nodataStatus = 204;
    std::string format;  // "miniseed"; or "text", "geocsv", "json", "request"
    // dataselect
    double minimumLength = 0;  // seconds
    bool longestOnly = false;
    // availability
    bool mergeSampleRate = false, mergeQuality = false, mergeOverlap = false;
    std::optional<double> mergeGaps;  // seconds
    bool showLatestUpdate = false;
    std::optional<long long> limit;
    std::string orderBy = "nslc_time_quality_samplerate";
    bool includeRestricted = true;
};

using QueryArguments = std::vector<std::pair<std::string, std::string>>;

// The request of a GET's arguments (names and values as decoded from the URL).
FdsnRequest ParseQueryArguments(FdsnService service, const QueryArguments& arguments);

// The request of a POST body: "name=value" lines, then "NET STA LOC CHA START END" lines.
// Blank lines are skipped. At least one request line is required.
FdsnRequest ParsePostBody(FdsnService service, std::string_view body);

// A parameter a service accepts: its name (long and short names each) and its XML Schema
// type ("xsd:dateTime", ...).
struct AcceptedParameter {
    std::string name;
    std::string type;
};

// The parameters `service` accepts, each long name before its short one (for the WADL).
std::vector<AcceptedParameter> AcceptedParameters(FdsnService service);
