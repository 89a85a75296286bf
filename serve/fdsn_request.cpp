/*
 * Parses the parameters of an FDSN request, from GET query arguments or a POST body, into an
 * FdsnRequest with its selections. One table gives each parameter's long and short name, the
 * services that accept it, its kind and its XML Schema type. Lookup, the check for repeats and the
 * list of accepted parameters all read that table. Selection kinds, codes and times, fill a
 * Selection; the rest set options of the request. Every bad value throws ParameterError through
 * Fail, with a message quoting the value. GET always gives one selection; POST takes option lines
 * before its first request line and one selection per request line.
 */
#include "serve/fdsn_request.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "serve/code_pattern.h"
#include "timecalc/utc_parse.h"

namespace {

// The services a parameter belongs to, as bits.
constexpr unsigned kData = 1, kQuery = 2, kExtent = 4;
constexpr unsigned kAll = kData | kQuery | kExtent;

enum class Kind {
    kNetwork,
    kStation,
    kLocation,
    kChannel,
    kStart,
    // IsSelectionKind relies on kNetwork through kEnd coming first; moving an enumerator across
    // kEnd would route it to the wrong setter.
    kEnd,  // a selection's
    kQuality,
    kNodata,
    kFormat,
    kMinimumLength,
    kLongestOnly,
    kMerge,
    kMergeGaps,
    kShow,
    kLimit,
    kOrderBy,
    kIncludeRestricted,
};

struct Parameter {
    const char* name;
    const char* shortName;  // "" when it has none
    unsigned services;
    Kind kind;
    const char* type;  // its XML Schema type, for the WADL
};

// Find searches in this order, and AcceptedParameters lists in it.
constexpr Parameter kParameters[] = {
    {"network", "net", kAll, Kind::kNetwork, "xsd:string"},
    {"station", "sta", kAll, Kind::kStation, "xsd:string"},
    {"location", "loc", kAll, Kind::kLocation, "xsd:string"},
    {"channel", "cha", kAll, Kind::kChannel, "xsd:string"},
    {"starttime", "start", kAll, Kind::kStart, "xsd:dateTime"},
    {"endtime", "end", kAll, Kind::kEnd, "xsd:dateTime"},
    {"quality", "", kAll, Kind::kQuality, "xsd:string"},
    {"minimumlength", "", kData, Kind::kMinimumLength, "xsd:double"},
    {"longestonly", "", kData, Kind::kLongestOnly, "xsd:boolean"},
    {"merge", "", kQuery | kExtent, Kind::kMerge, "xsd:string"},
    {"mergegaps", "", kQuery, Kind::kMergeGaps, "xsd:double"},
    {"show", "", kQuery, Kind::kShow, "xsd:string"},
    {"limit", "", kQuery | kExtent, Kind::kLimit, "xsd:int"},
    {"orderby", "", kQuery | kExtent, Kind::kOrderBy, "xsd:string"},
    {"includerestricted", "", kQuery | kExtent, Kind::kIncludeRestricted, "xsd:boolean"},
    {"format", "", kAll, Kind::kFormat, "xsd:string"},
    {"nodata", "", kAll, Kind::kNodata, "xsd:int"},
};

unsigned BitOf(FdsnService service) {
    switch (service) {
        case FdsnService::kDataselect:
            return kData;
        case FdsnService::kAvailabilityQuery:
            return kQuery;
        case FdsnService::kAvailabilityExtent:
            return kExtent;
    }
    // Reached only with a value outside the enumerators; 0 makes Find match nothing.
    return 0;
}

bool IsSelectionKind(Kind kind) {
    return kind <= Kind::kEnd;
}

const Parameter* Find(FdsnService service, std::string_view name) {
    for (const Parameter& parameter : kParameters) {
        if ((parameter.services & BitOf(service)) == 0) continue;
        // An empty short name is skipped, so an empty argument name never matches.
        if (name == parameter.name || (*parameter.shortName != '\0' && name == parameter.shortName))
            return &parameter;
    }
    return nullptr;
}

[[noreturn]] void Fail(std::string text) {
    throw ParameterError{std::move(text)};
}

std::string Quoted(std::string_view value) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "x" + string.
    std::string quoted = "'";
    quoted += value;
    quoted += '\'';
    return quoted;
}

std::vector<std::string> CodeList(SeedField field, const char* name, std::string_view value) {
    std::vector<std::string> codes;
    size_t from = 0;
    while (true) {
        const size_t comma = value.find(',', from);
        std::string code(
            value.substr(from, comma == std::string_view::npos ? comma : comma - from));
        for (char& c : code) {
            // Lower case becomes upper, which CodeMatches expects.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        // "--" becomes the empty code before the check.
        if (field == SeedField::kLocation && code == "--") code.clear();
        if (!IsCodePattern(field, code))
            Fail("bad " + std::string(name) + " code " + Quoted(value.substr(from, comma - from)) +
                 ": " + SeedFieldRule(field) + ", with ? and * as wildcards" +
                 (field == SeedField::kLocation ? " and -- for an empty one" : ""));
        codes.push_back(std::move(code));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return codes;
}

UtcMicros Time(const char* name, std::string_view value) {
    std::string error;
    const std::optional<int64_t> instant = ParseUtcTime(value, &error);
    // ParseUtcTime's own error text ends the message.
    if (!instant) Fail("bad " + std::string(name) + " " + Quoted(value) + ": " + error);
    return *instant;
}

double Seconds(const char* name, std::string_view value) {
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // Refuses empty text, trailing characters ("1.5s"), overflow through errno, infinity, NaN and
    // negative numbers.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0)
        Fail("bad " + std::string(name) + " " + Quoted(value) +
             ": not a number of seconds, 0 or more");
    return seconds;
}

bool Boolean(const char* name, std::string_view value) {
    if (value == "true") return true;
    if (value == "false") return false;
    // Fail never returns, so no return value follows.
    Fail("bad " + std::string(name) + " " + Quoted(value) + ": true or false");
}

std::string OneOf(const char* name, std::string_view value,
                  std::initializer_list<const char*> allowed) {
    std::string list;
    for (const char* one : allowed) {
        if (value == one) return one;
        // Builds the "a, b, c" list for the message while searching.
        list += list.empty() ? one : std::string(", ") + one;
    }
    Fail("bad " + std::string(name) + " " + Quoted(value) + ": one of " + list);
}

void SetOption(FdsnRequest& request, const Parameter& parameter, std::string_view value) {
    const char* name = parameter.name;
    switch (parameter.kind) {
        case Kind::kQuality:
            // Exactly one character, one of these six.
            if (value.size() != 1 ||
                std::string_view("DRQMB*").find(value[0]) == std::string_view::npos)
                Fail("bad quality " + Quoted(value) + ": one of D, R, Q, M, B, *");
            request.quality = value[0];
            return;
        case Kind::kNodata:
            // Only "204" and "404" pass OneOf, and "404" gives 404 while "204" gives 204.
            request.nodataStatus = OneOf(name, value, {"204", "404"}) == "404" ? 404 : 204;
            return;
        case Kind::kFormat:
            // Dataselect accepts only miniseed; the availability services accept the other four.
            request.format = request.service == FdsnService::kDataselect
                                 ? OneOf(name, value, {"miniseed"})
                                 : OneOf(name, value, {"text", "geocsv", "json", "request"});
            return;
        case Kind::kMinimumLength:
            request.minimumLength = Seconds(name, value);
            return;
        case Kind::kLongestOnly:
            request.longestOnly = Boolean(name, value);
            return;
        case Kind::kMerge: {
            size_t from = 0;
            while (true) {
                const size_t comma = value.find(',', from);
                // Each comma-separated piece must be one of the three; a repeated piece only sets
                // its flag again.
                const std::string one = OneOf(
                    name,
                    value.substr(from, comma == std::string_view::npos ? comma : comma - from),
                    {"samplerate", "quality", "overlap"});
                if (one == "samplerate") request.mergeSampleRate = true;
                if (one == "quality") request.mergeQuality = true;
                if (one == "overlap") request.mergeOverlap = true;
                // Leaving after the last piece is the loop's only exit other than Fail.
                if (comma == std::string_view::npos) return;
                from = comma + 1;
            }
        }
        case Kind::kMergeGaps:
            request.mergeGaps = Seconds(name, value);
            return;
        case Kind::kShow:
            request.showLatestUpdate = OneOf(name, value, {"latestupdate"}) == "latestupdate";
            return;
        case Kind::kLimit: {
            const std::string text(value);
            char* end = nullptr;
            errno = 0;
            const long long limit = std::strtoll(text.c_str(), &end, 10);
            // Decimal digits only, the whole text, no overflow and at least 1: "10x" and "0" fail.
            if (text.empty() || *end != '\0' || errno != 0 || limit < 1)
                Fail("bad limit " + Quoted(value) + ": a whole number, 1 or more");
            request.limit = limit;
            return;
        }
        case Kind::kOrderBy:
            // The timespancount orders are accepted for the extent service alone.
            request.orderBy =
                request.service == FdsnService::kAvailabilityExtent
                    ? OneOf(name, value,
                            {"nslc_time_quality_samplerate", "latestupdate", "latestupdate_desc",
                             "timespancount", "timespancount_desc"})
                    : OneOf(name, value,
                            {"nslc_time_quality_samplerate", "latestupdate", "latestupdate_desc"});
            return;
        case Kind::kIncludeRestricted:
            request.includeRestricted = Boolean(name, value);
            return;
        // Selection kinds never come here, since callers send them to SetSelection.
        default:
            return;
    }
}

void SetSelection(Selection& selection, const Parameter& parameter, std::string_view value) {
    switch (parameter.kind) {
        case Kind::kNetwork:
            selection.networks = CodeList(SeedField::kNetwork, "network", value);
            return;
        case Kind::kStation:
            selection.stations = CodeList(SeedField::kStation, "station", value);
            return;
        case Kind::kLocation:
            selection.locations = CodeList(SeedField::kLocation, "location", value);
            return;
        case Kind::kChannel:
            selection.channels = CodeList(SeedField::kChannel, "channel", value);
            return;
        case Kind::kStart:
            selection.start = Time(parameter.name, value);
            return;
        case Kind::kEnd:
            selection.end = Time(parameter.name, value);
            return;
        default:
            return;
    }
}

void CheckWindow(const Selection& selection) {
    // Equal times fail too; a window with a missing end or start passes.
    if (selection.start && selection.end && *selection.end <= *selection.start)
        Fail("endtime is not after starttime");
}

// Marks `parameter` as given; a parameter given twice (by either name) is an error.
void NoteGiven(std::set<const Parameter*>& given, const Parameter& parameter, std::string_view as) {
    // The set holds table entries, so "sta" and "station" count as the same parameter.
    if (!given.insert(&parameter).second) Fail("parameter " + Quoted(as) + " given more than once");
}

const Parameter& Known(FdsnService service, std::string_view name) {
    const Parameter* parameter = Find(service, name);
    if (parameter == nullptr) Fail("unknown parameter " + Quoted(name));
    return *parameter;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    // A line of blanks alone gives an empty view.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    // Carriage returns are stripped too, so CRLF lines read like LF lines.
    return text.substr(first, last - first + 1);
}

}  // namespace

FdsnRequest ParseQueryArguments(FdsnService service, const QueryArguments& arguments) {
    FdsnRequest request;
    request.service = service;
    Selection selection;
    std::set<const Parameter*> given;
    for (const auto& [name, value] : arguments) {
        const Parameter& parameter = Known(service, name);
        NoteGiven(given, parameter, name);
        // The caller's order is kept, so a later value fills the same Selection.
        if (IsSelectionKind(parameter.kind)) {
            SetSelection(selection, parameter, value);
        } else {
            SetOption(request, parameter, value);
        }
    }
    CheckWindow(selection);
    // Exactly one selection is pushed, even when no selection parameter was given.
    request.selections.push_back(std::move(selection));
    return request;
}

FdsnRequest ParsePostBody(FdsnService service, std::string_view body) {
    FdsnRequest request;
    request.service = service;
    std::set<const Parameter*> given;
    size_t from = 0;
    int lineNumber = 0;
    // "<=" reads a last line without a newline; a body ending in '\n' gives one more empty line,
    // which is skipped, and from then passes the end.
    while (from <= body.size()) {
        size_t newline = body.find('\n', from);
        if (newline == std::string_view::npos) newline = body.size();
        const std::string_view line = Trimmed(body.substr(from, newline - from));
        from = newline + 1;
        ++lineNumber;
        if (line.empty()) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const size_t equals = line.find('=');
        // An '=' line is an option only before the first request line; after that it is split into
        // fields like a request line.
        if (equals != std::string_view::npos && request.selections.empty()) {
            const std::string_view name = Trimmed(line.substr(0, equals));
            const Parameter* parameter = Find(service, name);
            if (parameter == nullptr) Fail(where + "unknown parameter " + Quoted(name));
            if (IsSelectionKind(parameter->kind))
                Fail(where + "parameter " + Quoted(name) +
                     " belongs in the request lines (NET STA LOC CHA START END)");
            // Errors are rethrown with the line number in front of their text.
            try {
                NoteGiven(given, *parameter, name);
                SetOption(request, *parameter, Trimmed(line.substr(equals + 1)));
            } catch (const ParameterError& error) {
                Fail(where + error.text);
            }
            continue;
        }
        std::vector<std::string_view> fields;
        size_t at = 0;
        while (at < line.size()) {
            // Runs of spaces and tabs form one separator.
            const size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string_view::npos) break;
            const size_t stop = std::min(line.find_first_of(" \t", start), line.size());
            fields.push_back(line.substr(start, stop - start));
            at = stop;
        }
        // A request line is exactly six fields.
        if (fields.size() != 6)
            Fail(where + "not a request line NET STA LOC CHA START END: " + Quoted(line));
        try {
            Selection selection;
            selection.networks = CodeList(SeedField::kNetwork, "network", fields[0]);
            selection.stations = CodeList(SeedField::kStation, "station", fields[1]);
            selection.locations = CodeList(SeedField::kLocation, "location", fields[2]);
            selection.channels = CodeList(SeedField::kChannel, "channel", fields[3]);
            // Both times are required here, unlike GET, where either may be left out.
            selection.start = Time("starttime", fields[4]);
            selection.end = Time("endtime", fields[5]);
            CheckWindow(selection);
            request.selections.push_back(std::move(selection));
        } catch (const ParameterError& error) {
            Fail(where + error.text);
        }
    }
    // A body of option lines alone is refused.
    if (request.selections.empty())
        Fail("the body holds no request line NET STA LOC CHA START END");
    return request;
}

std::vector<AcceptedParameter> AcceptedParameters(FdsnService service) {
    std::vector<AcceptedParameter> accepted;
    for (const Parameter& parameter : kParameters) {
        if ((parameter.services & BitOf(service)) == 0) continue;
        accepted.push_back({parameter.name, parameter.type});
        // The short name is listed as an entry of its own, with the same type.
        if (*parameter.shortName != '\0') accepted.push_back({parameter.shortName, parameter.type});
    }
    return accepted;
}
