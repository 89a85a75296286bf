#pragma once
// UTF-8 encoding and decoding of code points.

#include <cstddef>
#include <string>
#include <string_view>

// Stands for a byte or sequence that means no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `c` to `out`.
void AppendUtf8(std::string& out, char32_t c);

// `text` in UTF-8.
std::string ToUtf8(const std::u32string& text);

// Reads one code point of valid UTF-8 at `pos` and moves past it; a malformed byte is
// returned as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& pos);
