/*
 * Formats printf-style text in two passes: it measures the output length first, then writes into a
 * string of exactly that size.
 */
#include "util/format_text.h"

#include <stdio.h>

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

std::string FormatTextV(const char* format, va_list args) {
    va_list measure;
    // Each vsnprintf pass reads its own copy, which leaves the caller's list unread; a negative or
    // zero length gives an empty string.
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_list write;
    va_copy(write, args);
    vsnprintf(text.data(), text.size(), format, write);
    va_end(write);
    text.pop_back();
    return text;
}
