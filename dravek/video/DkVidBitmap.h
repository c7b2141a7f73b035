// The bitmap renderer CBitmapImage: draws a bitmap resource (type 1, a
// Windows device-independent bitmap parsed by CBmpResource) of 8 bits per
// pixel with a palette, or of 24 bits per pixel, onto a display surface at 16,
// 24 or 32 bits per pixel, clipped to a rectangle, optionally with colour
// effects; and answers questions about the bitmap (size, bit count, the
// colour or palette index of a pixel) for bitmaps that serve as maps and for
// colour-range strips.
//
// Bitmaps are stored bottom row first, and the pixel routines write them so:
// they start at the bottom row of the destination rectangle and work upwards,
// one source row per destination row, left to right within a row.
//
// Colour key: the display mode's green mask (pure green in the screen
// format). The keyed routines leave such pixels unchanged.
//
// Threads: main thread only (the draw step). The shared converted palette is
// the image state's process-wide table, used without a lock: one image is
// drawn at a time.
#pragma once

#include "mfc/Afx.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidPal.h"

#include <cstdint>

class CDisplayMode;

class CBitmapImage {
public:
    enum : uint16_t { ResourceType = 1 };
    enum { DefaultBitCount = 8 };

    // Image state constructed, no resource, bit count 8 or the given one; a
    // name is bound (resource type 1, a background load is requested at once).
    CBitmapImage();
    explicit CBitmapImage(int16_t nBitCount);
    explicit CBitmapImage(const CResourceName& name);
    CBitmapImage(const CResourceName& name, int16_t nBitCount);
    // Releases the resource reference (cancels a held request and hands the
    // object back to the resource manager), then destroys the image state.
    virtual ~CBitmapImage();

    CBitmapImage(const CBitmapImage&) = delete;
    CBitmapImage& operator=(const CBitmapImage&) = delete;

    // ---- Virtual operations, in slot order: the pixel routines for a 16-bit
    // display. Every pixel routine takes the first byte of the locked
    // rectangle, its pitch in bytes, the first source byte, the columns and
    // rows to write, the bytes to skip after each source row and the render
    // flags; it answers 1 when it drew (0 when it could not).
    // Slot 0: 8-bit bitmap, every pixel written through the converted palette.
    virtual BOOL Render8To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                             DWORD dwFlags);
    // Slot 1: 24-bit bitmap, no effects, every pixel written.
    virtual BOOL Render24To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                              DWORD dwFlags);
    // Slot 2: 24-bit bitmap with the colour effects of the flags; no pixel is
    // keyed.
    virtual BOOL Render24To16Effects(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                     int nSkip, DWORD dwFlags);

    // ---- The other pixel routines -------------------------------------------
    // Keyed forms a derived class puts into slots 0 and 1: a pixel whose
    // 16-bit colour equals the colour key is left unchanged.
    BOOL RenderKeyed8To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                          DWORD dwFlags);
    BOOL RenderKeyed24To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                           DWORD dwFlags);
    // 8-bit bitmaps at 24 and 32 bits: every pixel written (the entry's low
    // three bytes, or the whole entry).
    BOOL RenderPalettized24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                            DWORD dwFlags);
    BOOL RenderPalettized32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                            DWORD dwFlags);
    // 24-bit bitmaps at 24 and 32 bits without effects: pure green (red 0,
    // green 255, blue 0) is left unchanged.
    BOOL RenderTrueColor24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                           DWORD dwFlags);
    BOOL RenderTrueColor32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                           DWORD dwFlags);
    // 24-bit bitmaps at 24 and 32 bits with effects; no pixel is keyed.
    BOOL RenderEffects24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                         DWORD dwFlags);
    BOOL RenderEffects32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                         DWORD dwFlags);

    // ---- Resource reference -------------------------------------------------
    // Binds the name: a different name drops the held object (cancelling its
    // request); an empty or unknown name leaves no resource and an empty
    // name; a known one is kept, requested for a background load, named.
    void SetResRef(const CResourceName& name);
    const CResourceName& GetResRef() const { return m_resource.m_name; }
    // Stores the object as it comes; name and requested flag stay unchanged.
    void SetResource(CBmpResource* pResource);
    CBmpResource* GetResource() const { return m_resource.GetResourceObject(); }
    // The resource's own demand (null without a resource or when it fails;
    // a failed demand must still be released) and release.
    void* DemandResource();
    void ReleaseResource();

    // ---- Queries --------------------------------------------------------------
    void SetBitCount(int16_t nBitCount) { m_bitCount = nBitCount; }
    // The bitmap's bits per pixel; -1 without a resource or when the demand
    // fails. bDemanded: the caller holds a demand (here and below).
    int GetBitCount(BOOL bDemanded);
    // No resource bound is an assertion failure; false when the demand fails.
    BOOL GetSize(int32_t& nWidth, int32_t& nHeight, BOOL bDemanded);
    // CBmpResource::GetPixelColor: a palette entry (4 and 8 bits) or the
    // three bytes blue, green, red in the low three bytes (24 bits). No
    // resource bound is an assertion failure; false when the demand fails or
    // the pixel has no colour (outside the bitmap).
    BOOL GetPixelColor(DWORD& dwColor, int32_t x, int32_t y, BOOL bDemanded);
    BOOL GetPixelColor(DWORD& dwColor, const POINT& pt, BOOL bDemanded);
    // A bit count member other than 4 or 8 is an assertion failure; false
    // without a resource or when the demand fails.
    BOOL GetPixelIndex(BYTE& nIndex, int32_t x, int32_t y, BOOL bDemanded);
    BOOL GetPixelIndex(BYTE& nIndex, const POINT& pt, BOOL bDemanded);
    // As above, the index itself, or 0 on failure.
    BYTE GetPixelIndex(int32_t x, int32_t y, BOOL bDemanded);
    BYTE GetPixelIndex(const POINT& pt, BOOL bDemanded);

    // ---- Drawing ----------------------------------------------------------------
    // Draws the bitmap with its top-left corner at (x, y) straight into
    // surface n of the current display mode, clipped to rClip; flags from
    // 0x10000 up are the palette-conversion effects. Answers the pixel
    // routine's result; 0 with nothing drawn without a resource, with an
    // empty clip or clipped rectangle, a bit count other than 8 or 24, a
    // failed lock or a display depth other than 16, 24 or 32. A demand taken
    // by the call is always released.
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags, BOOL bDemanded);
    // The same through the image state's scratch surface (the display mode's
    // FX surface): at most the scratch surface's size is decoded (the left
    // columns, the bottom rows) at its top-left corner and fast-blitted to
    // (x, y) on surface n, clipped to rClip. A bit count other than 8 or 24
    // is an assertion failure.
    BOOL RenderThroughScratchSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags,
                                     BOOL bDemanded);

    // ---- Factor operations of the effect routines (for the current display
    // mode; the pulse phase is the frame's tick plus this object's address).
    // Tint multipliers and shift (the fade of a rising lighten or brighten
    // effect included); with neither 0x20000 nor 0x10000 and no tint effect
    // the multipliers are 1 with shift 0. True when the tint step is on.
    BOOL ComputeTintFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD& dwShift, DWORD dwFlags);
    // Lighten factors and shift; true when the lighten step is on.
    BOOL ComputeLightenFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD& dwShift, DWORD dwFlags);
    // Brighten multipliers (8 means 1.0); true when the brighten step is on.
    BOOL ComputeBrightenFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD dwFlags);

    // The pulse phase of the effects: the frame's tick plus this object's
    // numeric address.
    DWORD GetEffectPhase() const;

    // ---- Members, in order ------------------------------------------------------
    CImageState m_imageState;
    CBmpResourceHolder m_resource;
    // 8 unless the constructor is given another value; refreshed from the
    // bitmap at every render.
    int16_t m_bitCount;
    // Not used by the renderer.
    CString m_text;

private:
    // Releases the resource reference (the destructor's step).
    void ReleaseResRef();
    // The effect factors of the flags for the current display mode, false
    // without one.
    BOOL ComputeFactors(DWORD dwFlags, CEffectFactors& factors);
    // Hands the bitmap's palette to the image state's palette and realises it
    // into the shared converted palette; false when it cannot.
    BOOL RealizeBitmapPalette(DWORD dwFlags);
};
