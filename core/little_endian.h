#pragma once

#include <bit>
#include <cstdint>

namespace ZELM {

// Fields of the binary scan files are little-endian whatever the host: they are assembled byte by byte
// (compilers turn these into plain loads and stores on little-endian machines), never by casting a struct.

inline std::uint32_t loadUInt32LE(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::int32_t loadInt32LE(const unsigned char* p) {
    return static_cast<std::int32_t>(loadUInt32LE(p));
}

inline float loadFloat32LE(const unsigned char* p) {
    return std::bit_cast<float>(loadUInt32LE(p));
}

inline void storeUInt32LE(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void storeInt32LE(unsigned char* p, std::int32_t v) {
    storeUInt32LE(p, static_cast<std::uint32_t>(v));
}

inline void storeFloat32LE(unsigned char* p, float v) {
    storeUInt32LE(p, std::bit_cast<std::uint32_t>(v));
}

} // namespace ZELM
