/*
 * Each SEED field has one allowed length range. Both the check and the wording of the rule read
 * it, so the two cannot disagree.
 */
#include "seed/seed_codes.h"

#include <algorithm>

namespace {

struct FieldLengths {
    size_t least;
    size_t most;
};

FieldLengths LengthsOf(SeedField field) {
    switch (field) {
        case SeedField::kNetwork:
            return {1, 2};
        case SeedField::kStation:
            return {1, 5};
        case SeedField::kLocation:
            // Least 0: an empty location code fits.
            return {0, 2};
        case SeedField::kChannel:
            return {3, 3};
    }
    return {0, 0};
}

bool IsCodeCharacter(char c) {
    // Only upper-case letters count, so a lower-case code fails.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool FitsSeedField(SeedField field, std::string_view code) {
    const FieldLengths lengths = LengthsOf(field);
    return code.size() >= lengths.least && code.size() <= lengths.most &&
           std::all_of(code.begin(), code.end(), IsCodeCharacter);
}

std::string SeedFieldRule(SeedField field) {
    const FieldLengths lengths = LengthsOf(field);
    const std::string count =
        lengths.least == lengths.most
            ? std::to_string(lengths.most)
            : std::to_string(lengths.least) + " to " + std::to_string(lengths.most);
    return count + " characters of A-Z and 0-9";
}
