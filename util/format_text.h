#pragma once
// printf into a std::string of whatever length the values need. Numbers take the process's
// LC_NUMERIC, which korvane keeps at "C", so that a rate is written with a dot.

#include <stdarg.h>

#include <string>

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* format, ...);

// The same with the values of a va_list, which it leaves unread (the caller ends it).
[[gnu::format(printf, 1, 0)]] std::string FormatTextV(const char* format, va_list args);
