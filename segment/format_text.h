#pragma once
// printf into a std::string of whatever length the values need. Numbers take the process's
// LC_NUMERIC, which korvane keeps at "C", so that a rate is written with a dot.

#include <stdio.h>

#include <string>

template <typename... Args>
std::string FormatText(const char* format, Args... args) {
    const int length = snprintf(nullptr, 0, format, args...);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}
