#include "serve/code_pattern.h"

bool CodeMatches(std::string_view pattern, std::string_view code) {
    // Iterative glob: on a mismatch, go back to the last `*` and let it take one more.
    size_t p = 0, c = 0;
    size_t starAt = std::string_view::npos, codeAtStar = 0;
    while (c < code.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == code[c])) {
            ++p;
            ++c;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            codeAtStar = c;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            c = ++codeAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsLiteralCode(std::string_view pattern) {
    return pattern.find_first_of("?*") == std::string_view::npos;
}

bool IsCodePattern(SeedField field, std::string_view pattern) {
    bool star = false;
    std::string plain;
    for (char c : pattern) {
        if (c == '*') {
            star = true;
        } else if (c == '?') {
            plain += 'A';  // one character of the code
        } else {
            plain += c;
        }
    }
    if (!star) return FitsSeedField(field, plain);
    // Some run of characters in place of the star must give a code that fits.
    for (std::string filled = plain; filled.size() <= plain.size() + 5; filled += 'A') {
        if (FitsSeedField(field, filled)) return true;
    }
    return false;
}
