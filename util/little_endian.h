/*
 * Assembles unsigned integers byte by byte, least significant first, so the result depends on
 * neither host byte order nor alignment; floats and doubles reuse those bit patterns through
 * std::bit_cast.
 */
#pragma once
// Numbers stored least significant byte first, read from bytes of any alignment.

#include <bit>
#include <cstdint>

inline uint16_t LoadLittleEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLittleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LoadLittleEndian64(const uint8_t* p) {
    return uint64_t{LoadLittleEndian32(p)} | (uint64_t{LoadLittleEndian32(p + 4)} << 32);
}
inline float LoadLittleEndianFloat(const uint8_t* p) {
    return std::bit_cast<float>(LoadLittleEndian32(p));
}
inline double LoadLittleEndianDouble(const uint8_t* p) {
    return std::bit_cast<double>(LoadLittleEndian64(p));
}
