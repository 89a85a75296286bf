/*
 * Converts between code points and UTF-8. AppendUtf8 writes one code point as one to four bytes,
 * and ToUtf8 applies it to a whole string. NextCodePoint reads one code point at a position the
 * caller holds and advances it, so calling it until pos reaches the end walks the whole string.
 */
#include "recorder/utf8.h"

#include <cstdint>

void AppendUtf8(std::string& out, char32_t c) {
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // Two bytes cover U+0080 to U+07FF: U+00E9 gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string ToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

// pos must be below s.size() on entry.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A continuation byte (0x80 to 0xBF) met as a lead byte is consumed alone.
    if (lead >= 0x80 && extra == 0) return kReplacementCharacter;
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // A missing or wrong continuation byte is not consumed, so the next call starts at it.
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            return kReplacementCharacter;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementCharacter;
    return static_cast<char32_t>(c);
}
