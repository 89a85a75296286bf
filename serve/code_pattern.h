#pragma once
// Code patterns of the FDSN services: a SEED code with `?` for one character and `*` for any
// run of them (also none); `--` stands for the empty location code.

#include <string>
#include <string_view>

#include "seed/seed_codes.h"

// True when `code` matches `pattern` (both upper case).
bool CodeMatches(std::string_view pattern, std::string_view code);

// True when `pattern` is a code as it stands, without `?` or `*`: it matches that code alone.
bool IsLiteralCode(std::string_view pattern);

// True when `pattern` can match codes of `field`: A-Z, 0-9, `?` and `*` only, and no longer
// than the field without a `*`. The empty location is written "--" and read as "".
bool IsCodePattern(SeedField field, std::string_view pattern);
