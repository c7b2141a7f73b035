/*
 * Codes and decodes a text in the caller's buffer. The two functions undo each other, since the
 * same key pass run twice restores each byte, and the marker tells which state a buffer is in.
 */
#include "resource/DkScramble.h"

#include <cstring>

int UnscrambleText(uint8_t* pBuffer, uint32_t& nLength)
{
    if (pBuffer == nullptr || nLength < scramble::MarkerSize)
        return 0;
    if (std::memcmp(pBuffer, scramble::Marker(), scramble::MarkerSize) != 0)
        return 0;
    nLength -= scramble::MarkerSize;
    // Closing the gap first puts text byte 0 at index 0, where the key count starts.
    std::memmove(pBuffer, pBuffer + scramble::MarkerSize, nLength);
    const uint8_t* key = scramble::Key();
    for (uint32_t j = 0; j < nLength; ++j)
        pBuffer[j] ^= key[j % scramble::KeySize];
    return 1;
}

int ScrambleText(uint8_t* pBuffer, uint32_t& nLength)
{
    if (pBuffer == nullptr)
        return 0;
    if (nLength >= scramble::MarkerSize && std::memcmp(pBuffer, scramble::Marker(), scramble::MarkerSize) == 0)
        return 0;
    const uint8_t* key = scramble::Key();
    for (uint32_t j = 0; j < nLength; ++j)
        pBuffer[j] ^= key[j % scramble::KeySize];
    std::memmove(pBuffer + scramble::MarkerSize, pBuffer, nLength);
    std::memcpy(pBuffer, scramble::Marker(), scramble::MarkerSize);
    nLength += scramble::MarkerSize;
    return 1;
}
