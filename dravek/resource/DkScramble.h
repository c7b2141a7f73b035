// Scrambling of text resources (compiled scripts, IDS lists, 2DA tables).
//
// A scrambled text begins with the two marker bytes; the rest is the text
// with byte j combined by exclusive or with key byte j modulo 64. The marker
// and the key are constants of the data format, not a secret: the game data
// and the test fixtures are prepared with the same values. They sit in one
// table: the marker in bytes 0 and 1, two unused bytes, then the 64-byte key.
// No shared state.
#pragma once

#include <cstdint>

namespace scramble {

enum : uint32_t { MarkerSize = 2, KeySize = 64, KeyOffset = 4, TableSize = KeyOffset + KeySize };

// The format's constant table: marker 0xFF 0xFF (never the start of
// readable text), two unused bytes, the key. Defined here, so that writers of
// the format (the test fixtures) use the very same bytes without linking the
// engine.
inline constexpr uint8_t kTable[TableSize] = {
    0xFF, 0xFF, 0x00, 0x00,
    0x5A, 0x9C, 0x31, 0xE7, 0x0B, 0x68, 0xD4, 0x22, 0x8F, 0x46, 0xB1, 0x73, 0x1D, 0xC9, 0x05, 0x7E,
    0xA3, 0x3C, 0x96, 0x50, 0xEA, 0x27, 0x81, 0x6B, 0xF4, 0x19, 0xCD, 0x42, 0x38, 0xB6, 0x0F, 0x9A,
    0x64, 0xD1, 0x2E, 0x87, 0x53, 0xFC, 0x1A, 0xA8, 0x76, 0x0D, 0xC2, 0x4F, 0x99, 0x35, 0xE0, 0x6E,
    0x12, 0xBB, 0x47, 0xD8, 0x2A, 0x93, 0x7C, 0x06, 0xE5, 0x58, 0xAF, 0x14, 0xC7, 0x3B, 0x80, 0x69,
};

inline const uint8_t* Marker() { return kTable; }
inline const uint8_t* Key() { return kTable + KeyOffset; }

} // namespace scramble

// Unscrambles in place: when the buffer begins with the marker, drops it,
// combines the rest with the key and lowers length by 2; returns 1. Returns
// 0, leaving buffer and length alone, for a length below 2 or without the
// marker.
int UnscrambleText(uint8_t* pBuffer, uint32_t& nLength);

// Scrambles in place (the buffer has room for two more bytes): combines the
// text with the key, moves it two bytes on, writes the marker and raises
// length by 2; returns 1. Returns 0 for a buffer that already begins with the
// marker.
int ScrambleText(uint8_t* pBuffer, uint32_t& nLength);
