// Feeds arbitrary requests to the parser of the FDSN parameters, as a GET's arguments and as a
// POST's body, and checks what must hold for any input: a request is either refused with a
// reason or gives at least one selection, every window ending after its start, every code a
// pattern of its field, and a POST's every line with both times.
//
// Input: byte 0 picks the service (its value mod 3) and the method (bit 2: POST); the rest is
// the body, or "name=value" pairs separated by '&' for a GET.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "serve/code_pattern.h"
#include "serve/fdsn_request.h"

namespace {

QueryArguments SplitArguments(std::string_view text) {
    QueryArguments arguments;
    size_t from = 0;
    while (from <= text.size()) {
        size_t amp = text.find('&', from);
        if (amp == std::string_view::npos) amp = text.size();
        const std::string_view pair = text.substr(from, amp - from);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            arguments.emplace_back(std::string(pair), "");
        } else {
            arguments.emplace_back(std::string(pair.substr(0, equals)),
                                   std::string(pair.substr(equals + 1)));
        }
        from = amp + 1;
    }
    return arguments;
}

void CheckCodes(SeedField field, const std::vector<std::string>& codes) {
    if (codes.empty()) __builtin_trap();
    for (const std::string& code : codes) {
        if (!IsCodePattern(field, code)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto service = static_cast<FdsnService>(data[0] % 3);
    const bool post = (data[0] & 4) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FdsnRequest request;
    try {
        request = post ? ParsePostBody(service, text)
                       : ParseQueryArguments(service, SplitArguments(text));
    } catch (const ParameterError& error) {
        if (error.text.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (request.selections.empty() || request.service != service) __builtin_trap();
    for (const Selection& selection : request.selections) {
        if (selection.start && selection.end && *selection.end <= *selection.start)
            __builtin_trap();
        if (post && !(selection.start && selection.end)) __builtin_trap();
        CheckCodes(SeedField::kNetwork, selection.networks);
        CheckCodes(SeedField::kStation, selection.stations);
        CheckCodes(SeedField::kLocation, selection.locations);
        CheckCodes(SeedField::kChannel, selection.channels);
    }
    if (request.nodataStatus != 204 && request.nodataStatus != 404) __builtin_trap();
    return 0;
}
