#pragma once
// UTF-8 by one rule (RFC 3629: no overlong forms, no surrogates, nothing beyond U+10FFFF):
// encoding and decoding of code points, the length of a sequence, and cutting text where no
// character is split.

#include <cstddef>
#include <string>
#include <string_view>

// Stands for a byte or sequence that means no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `c` to `out`.
void AppendUtf8(std::string& out, char32_t c);

// `text` in UTF-8.
std::string ToUtf8(const std::u32string& text);

// The length of the valid UTF-8 sequence at text[pos] (1 to 4), or 0 when none starts there.
size_t Utf8SequenceAt(std::string_view text, size_t pos);

// True when the whole of `text` is valid UTF-8.
bool IsUtf8(std::string_view text);

// Reads one code point at `pos` and moves past it; a byte that starts no valid sequence is
// returned as U+FFFD and passed alone.
char32_t NextCodePoint(std::string_view s, size_t& pos);

// The longest prefix of `text` of at most `limit` bytes that does not end inside a multibyte
// sequence (it backs off over continuation bytes only, so that any text can be cut).
std::string_view CutAtCharacter(std::string_view text, size_t limit);
