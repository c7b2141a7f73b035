// The cell font: text drawn with a cell-animation resource (type 1000) in
// which every character is one sequence. Character code c (an unsigned byte)
// is drawn with frame 0 of sequence c - 1; the frame's centre y lies on the
// baseline, its centre x is the horizontal offset from the pen, and the pen
// advances by the frame's width. The font can recolour its glyphs with a
// 256-entry gradient between two colours, measures strings and line height,
// and draws one run of characters left to right into locked memory or onto a
// display surface. Wrapping and alignment belong to the callers.
//
// Threads: a font is used by one thread at a time (drawing runs on the main
// thread in the draw step); it keeps no shared state of its own beyond the
// image's.
#pragma once

#include "video/DkVidImage.h"

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CCellFont : public CCellImage {
public:
    // No resource (callers attach the font through the image's resource
    // holder); first colour black, second colour white; no gradient yet.
    CCellFont();
    ~CCellFont() override;

    // Sum of the widths of the string's glyphs (frame 0 of sequence c - 1 for
    // each character c); -1 without a resource (an assertion failure) or when
    // a sequence cannot be selected.
    int32_t GetStringWidth(const CString& sText, BOOL bKeepDemand);
    // Height of the glyph of character code 1 (frame 0 of sequence 0); -1
    // without a resource (an assertion failure).
    int32_t GetLineHeight(BOOL bKeepDemand);
    // Height of the glyph of character code 2 (frame 0 of sequence 1); -1
    // without a resource (an assertion failure).
    int32_t GetBaseline(BOOL bKeepDemand);

    // Builds the gradient from the second colour (index 0 side) to the first
    // (index 255) and makes it the image's own palette; nothing happens when
    // neither colour differs from the stored ones. Colours are 0x00BBGGRR.
    void SetColors(COLORREF rgbFirst, COLORREF rgbSecond);

    // Draws the string on surface nSurface of the current display mode with
    // the pen starting at x and the baseline at y, clipped to rClip (each
    // glyph through RenderToSurface, flags 0, level -1). 0 when a sequence
    // cannot be selected, else 1.
    BOOL DrawTextToSurface(const CString& sText, int x, int y, const RECT& rClip, int nSurface);

    // Draws the string into locked memory (pitch in bytes) with the pen at x
    // and the baseline at y, clipped to rClip, with the render flags and
    // translucency level given. Unless bKeepDemand is set the resource is
    // demanded for the call and released after it. 0 when the demand fails
    // or a sequence cannot be selected, else 1.
    BOOL DrawText(const CString& sText, void* pMemory, LONG nPitch, int x, int y, const RECT& rClip,
                  DWORD dwFlags, int nLevel, BOOL bKeepDemand);

    // ---- Members after the base, in order ---------------------------------
    // Gradient entries: blue, green, red and a spare byte each. Entry 0 is
    // never written by SetColors; it stays 0.
    uint8_t m_gradient[256][4];
    COLORREF m_rgbFirst;   // colour of gradient index 255
    COLORREF m_rgbSecond;  // colour toward which gradient index 0 runs
};
