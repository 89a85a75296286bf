/*
 * Encodes code points as UTF-8, and validates and decodes UTF-8 through Utf8SequenceAt alone,
 * which IsUtf8 and NextCodePoint build on, so both follow the same rules. CutAtCharacter looks
 * only at byte classes and validates nothing.
 */
#include "util/utf8.h"

#include <cstdint>

void AppendUtf8(std::string& out, char32_t c) {
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // For example, U+00E9 gives 0xC3 then 0xA9.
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

size_t Utf8SequenceAt(std::string_view text, size_t pos) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return 1;
    size_t length;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above fall through to the final branch and are rejected;
    // for the others the second-byte range is narrowed only for E0, ED, F0 and F4.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Length is checked against the text before any continuation byte is read, so a sequence cut
    // off at the end gives 0.
    if (pos + length > text.size() || byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(pos + k) < 0x80 || byte(pos + k) > 0xBF) return 0;
    }
    return length;
}

bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const size_t length = Utf8SequenceAt(s, pos);
    if (length == 0) {
        // An invalid byte moves pos on by one only, so decoding picks up again at the next byte.
        ++pos;
        return kReplacementCharacter;
    }
    const auto lead = static_cast<unsigned char>(s[pos]);
    // The mask 0x7F >> length keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4; for C3 A9 this
    // is (0x03 << 6) | 0x29 = 0xE9.
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    pos += length;
    return static_cast<char32_t>(c);
}

std::string_view CutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}
