// Helpers shared by the mosaic and tile-set renderers: rows of palette
// indices written through the converted palette, and a surface call repeated
// while its surface is lost or busy.
#pragma once

#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include <cstdint>
#include <cstring>

namespace vidrows {

// n indices as 16-bit pixels: an odd first pixel alone, then two pixels per
// 32-bit store.
inline void ConvertRow16(BYTE* pRow, const BYTE* pIndices, int n)
{
    uint16_t* pOut = reinterpret_cast<uint16_t*>(pRow);
    int i = 0;
    if ((reinterpret_cast<uintptr_t>(pOut) & 2) != 0 && n > 0) {
        pOut[0] = static_cast<uint16_t>(g_convertedPalette[pIndices[0]]);
        i = 1;
    }
    for (; i + 1 < n; i += 2) {
        const uint32_t pair = (g_convertedPalette[pIndices[i]] & 0xFFFF) | (g_convertedPalette[pIndices[i + 1]] << 16);
        std::memcpy(pOut + i, &pair, sizeof(pair));
    }
    if (i < n)
        pOut[i] = static_cast<uint16_t>(g_convertedPalette[pIndices[i]]);
}

// n indices (at least one) as 24-bit pixels: a 32-bit store whose fourth byte
// the next pixel overwrites; the last pixel as three bytes, so that nothing is
// written past the row.
inline void ConvertRow24(BYTE* pOut, const BYTE* pIndices, int n)
{
    for (int i = 0; i < n - 1; ++i, pOut += 3) {
        const uint32_t value = g_convertedPalette[pIndices[i]];
        std::memcpy(pOut, &value, sizeof(value));
    }
    const DWORD last = g_convertedPalette[pIndices[n - 1]];
    pOut[0] = static_cast<BYTE>(last);
    pOut[1] = static_cast<BYTE>(last >> 8);
    pOut[2] = static_cast<BYTE>(last >> 16);
}

// n indices as 32-bit pixels; eight indices are read with one load (the
// first of them in the lowest byte: memory is little-endian here).
inline void ConvertRow32(BYTE* pRow, const BYTE* pIndices, int n)
{
    DWORD* pOut = reinterpret_cast<DWORD*>(pRow);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, pIndices + i, sizeof(eight));
        for (int k = 0; k < 8; ++k)
            pOut[i + k] = g_convertedPalette[(eight >> (8 * k)) & 0xFF];
    }
    for (; i < n; ++i)
        pOut[i] = g_convertedPalette[pIndices[i]];
}

// A block converter: nRows rows of nColumns indices (sourcePitch apart) into
// rows nPitch bytes apart.
using ConvertBlockFn = void (*)(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns,
                                int nRows);

// nRows rows of nColumns indices (sourcePitch apart) as 32-bit pixels in rows
// nPitch bytes apart, through g_convertedPalette: with the processor's byte
// permutes 64 pixels a step where it has them (AVX-512 VBMI), else
// ConvertBlock32Portable. Nothing is written outside the rows' pixels.
void ConvertBlock32(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows);
// The same, one pixel at a time (ConvertRow32 on each row).
void ConvertBlock32Portable(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns,
                            int nRows);
// True when ConvertBlock32 uses the byte permutes on this processor.
bool HasWideConvert32();

// Calls call() until it answers other than surface lost or still drawing, the
// frame shuts down or the repeats run out; every answer goes to the mode's
// lost-surface check. The last answer.
template <class Call>
HRESULT RepeatSurfaceCall(CDisplayMode& mode, Call&& call)
{
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        hr = call();
        mode.CheckSurfaceLost(hr);
        if ((hr != DDERR_SURFACELOST && hr != DDERR_WASSTILLDRAWING) || CDisplayMode::IsFrameShuttingDown())
            break;
    }
    return hr;
}

// nRows rows of nColumns indices (sourcePitch apart) converted by convertRow
// (dest, indices, count) into rows nPitch bytes apart; nothing for no columns.
template <class ConvertRow>
inline void ConvertRows(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows,
                        ConvertRow convertRow)
{
    if (nColumns <= 0)
        return;
    for (int row = 0; row < nRows; ++row, pRow += nPitch, pIndices += sourcePitch)
        convertRow(pRow, pIndices, nColumns);
}

// ConvertBlockFn forms of the 16- and 24-bit row converters.
inline void ConvertBlock16(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows)
{
    ConvertRows(pRow, nPitch, pIndices, sourcePitch, nColumns, nRows, ConvertRow16);
}

inline void ConvertBlock24(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows)
{
    ConvertRows(pRow, nPitch, pIndices, sourcePitch, nColumns, nRows, ConvertRow24);
}

} // namespace vidrows
