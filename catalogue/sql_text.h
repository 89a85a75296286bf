#pragma once
// SQL text built by formatting, numbers in the "C" locale.

#include <string>

// Formats by printf rules with the "C" locale's decimal point, whatever the process's
// locale, and without any length limit.
[[gnu::format(printf, 1, 2)]] std::string SqlFormat(const char* format, ...);

// The number that `value` written with "%f" into SQL text stands for: `value` rounded to six
// decimals, as the data source reads such a literal. Bound in its place as a parameter, it
// selects what the literal would.
double SqlFixedPointValue(double value);
