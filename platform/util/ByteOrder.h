// Fields of stored and sent data, read and written byte by byte so that
// neither the host's byte order nor alignment matters: little-endian, and the
// big-endian (network order) fields of the network transport's frames.
// Callers check that the bytes are there before they read.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline uint16_t ReadLE16(const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline int16_t ReadLE16s(const void* at) { return static_cast<int16_t>(ReadLE16(at)); }
inline int32_t ReadLE32s(const void* at) { return static_cast<int32_t>(ReadLE32(at)); }

inline void WriteLE16(void* at, uint16_t value)
{
    auto* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLE32(void* at, uint32_t value)
{
    auto* p = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

inline void AppendLE16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void AppendLE32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline uint16_t ReadBE16(const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t ReadBE32(const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void WriteBE16(void* at, uint16_t value)
{
    auto* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value & 0xFF);
}

inline void WriteBE32(void* at, uint32_t value)
{
    auto* p = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((value >> (24 - 8 * i)) & 0xFF);
}

} // namespace platform
