// The game's own image classes built on the engine's cell renderer:
//  - CRangePalette: an owned 256-entry palette whose top block holds colour
//    ranges (set per animation) and their pairwise mixtures;
//  - CRangeCell: a cell drawn through an attached range palette;
//  - LuminanceCell: a cell whose pixels are blended over the background with
//    an opacity taken from the brightness of their palette colour (glows);
//  - CLuminanceFont: text from a cell-animation font through a LuminanceCell;
//  - CRangeLuminanceCell: a range cell blended like a luminance cell, with
//    opacities taken from its range palette.
//
// Threads: all of these are used by the main thread's draw step only, one
// image at a time (as the engine's renderers are); they hold no lock. The
// shared converted palette and blend table they use belong to the engine's
// palette code.
#pragma once

#include "video/DkVidImage.h"
#include "video/DkVidPal.h"

#include <cstdint>

class CBitmapImage;

// How an animation lays out its colour ranges. Filled by the animation
// classes in memory; the fields keep their fixed widths.
struct CRangePaletteDescriptor {
    int32_t m_rangeSize = 0;     // entries per range
    int32_t m_unused = 0;        // not read by the layout
    int32_t m_mixtureSize = 0;   // entries per mixture
    // One byte per range: bit 3 present, bits 4-6 the slot (7 = absent).
    uint8_t m_ranges[7] = {0, 0, 0, 0, 0, 0, 0};
};

class CRangePalette : public CColorPalette {
public:
    enum { MaxRanges = 7, MaxReserved = 252, EntryCount = 256 };

    CRangePalette();
    ~CRangePalette() override;

    // Every member 0, range starts -1, palette type 1.
    void Reset();
    // Lays the ranges out by slot; returns the reserved count. A layout over
    // 252 entries, a present range whose slot is at or beyond the range count,
    // a negative size or a mixture wider than a range is refused: the palette
    // is reset and has no ranges. A layout over 252 returns its reserved
    // count; the other refusals return -1.
    int32_t Layout(const CRangePaletteDescriptor& descriptor);
    // Lays the ranges out in order (colour byte 255: absent), range size the
    // bitmap's width; returns the reserved count.
    int32_t LayoutFromBitmap(const uint8_t* pColors, CBitmapImage* pBitmap, int32_t nMixtureSize);
    // Fills range nRange from one row of a gradient bitmap.
    // Nothing (FALSE) without ranges, for a range of 7 or more or an absent
    // one, or when the bitmap cannot be read.
    BOOL SetRangeFromBitmap(int nRange, int nRow, CBitmapImage& bitmap) override;
    // Copies range-size entries into range nRange.
    void SetRangeEntries(int nRange, const uint32_t* pEntries);
    // Copies base colours below the range base.
    void SetEntries(BYTE* pEntries, int32_t nCount, uint16_t nType) override;
    // Base colours from another palette's entry block and count; the bytes
    // copied.
    int32_t CopyBaseEntries(const CColorPalette& other);
    void BuildMixtures();
    void MixRanges(const BYTE* pRangeA, const BYTE* pRangeB, BYTE* pOut);
    void PushToCellPalette(CColorPalette& cellPalette);

    BOOL AreMixturesBuilt() const;
    BOOL HasRanges() const { return m_rangeCount > 0; }

    // ---- Members after the base, in order -------------------------------------
    int32_t m_reservedCount;
    int32_t m_rangeBase;
    int32_t m_mixtureBase;
    int32_t m_rangeSize;
    int32_t m_mixtureSize;
    int32_t m_mixturesEnabled;
    int32_t m_rangeCount;
    int32_t m_pairCount;
    int32_t m_mixtureOffset;
    int32_t m_pushCount;
    int32_t m_rangeStart[MaxRanges];

private:
    int32_t FinishLayout();
    BYTE* Entry(int32_t n);
};

class CRangeCell : public CCellImage {
public:
    CRangeCell();
    // The flag is accepted for the callers' sake; the resource is bound as
    // the base class's constructor binds it.
    CRangeCell(const CResourceName& name, BOOL bFlag = TRUE);
    ~CRangeCell() override;

    // ---- Overrides, in slot order ------------------------------------------
    void PreparePalette(DWORD dwFlags) override;
    // A range palette is attached (see the overload below); another kind of
    // palette is shared as the base class does (and no range palette stays
    // attached).
    void SetPalette(const CColorPalette& palette) override;
    BOOL RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip, BOOL bKeepDemand,
                        DWORD dwFlags, int nLevel) override;
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& clip, CScreenPolygon* pPolygons, int nPolygons,
                         DWORD dwFlags, int nLevel) override;
    BOOL RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel) override;

    // Attaches a range palette (borrowed), pushes its entries into the cell's
    // palette, turns the custom palette on and asks for a refresh.
    void SetPalette(CRangePalette& palette);
    CRangePalette* GetRangePalette() const { return m_pRangePalette; }

    // ---- Members after the base, in order -------------------------------------
    CRangePalette* m_pRangePalette; // borrowed, never deleted here
    BOOL m_bRefresh;
};

class LuminanceCell : public CCellImage {
public:
    typedef BOOL (LuminanceCell::*LockedRoutine)(BYTE* pMemory, LONG nPitch, DWORD dwFlags);
    typedef BOOL (LuminanceCell::*BufferRoutine)(BYTE* pBuffer, LONG nPitch, const RECT& clip);

    LuminanceCell();
    LuminanceCell(const CResourceName& name, BOOL bFlag = TRUE);
    ~LuminanceCell() override;

    // ---- Overrides, in slot order ------------------------------------------
    BOOL RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip, BOOL bKeepDemand,
                        DWORD dwFlags, int nLevel) override;
    BOOL RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel) override;
    // ---- New slot ----------------------------------------------------------
    // Builds the opacity table from the resource's palette (demanding it
    // unless bDemanded); both bounds given replace the measured ones.
    virtual void BuildOpacityTable(BOOL bDemanded, const int32_t* pBrightest = nullptr,
                                   const int32_t* pDarkest = nullptr);

    // The drawing routines: unclipped into locked memory at the frame's
    // top-left, and clipped (clip in frame coordinates) into a buffer.
    BOOL DrawLocked16(BYTE* pMemory, LONG nPitch, DWORD dwFlags);
    BOOL DrawLocked16Mmx(BYTE* pMemory, LONG nPitch, DWORD dwFlags);
    BOOL DrawLocked24(BYTE* pMemory, LONG nPitch, DWORD dwFlags);
    BOOL DrawLocked32(BYTE* pMemory, LONG nPitch, DWORD dwFlags);
    BOOL DrawBuffer16(BYTE* pBuffer, LONG nPitch, const RECT& clip);
    BOOL DrawBuffer16Mmx(BYTE* pBuffer, LONG nPitch, const RECT& clip);
    BOOL DrawBuffer24(BYTE* pBuffer, LONG nPitch, const RECT& clip);
    BOOL DrawBuffer32(BYTE* pBuffer, LONG nPitch, const RECT& clip);

    // Picks the 16-bit routines by the processor's MMX bit.
    void ChooseBlitters();
    void ChooseBlitters(BOOL bMmx);

    // ---- Members after the base, in order -------------------------------------
    uint8_t m_opacity[256];
    int32_t m_brightest;
    int32_t m_darkest;
    LockedRoutine m_pfnDrawLocked16;
    BufferRoutine m_pfnDrawBuffer16;

private:
    BOOL DrawLocked(BYTE* pMemory, LONG nPitch, DWORD dwFlags, int nDepth, BOOL bGroups);
    BOOL DrawBuffer(BYTE* pBuffer, LONG nPitch, const RECT& clip, int nDepth, BOOL bGroups);
};

// Text from a cell-animation font drawn through a luminance cell (the
// sequence of a character is its code minus 1).
class CLuminanceFont : public LuminanceCell {
public:
    CLuminanceFont();
    CLuminanceFont(const CResourceName& name, BOOL bFlag = TRUE);
    ~CLuminanceFont() override;

    // Stores both colours when either differs and rebuilds entries 1..255
    // between them.
    void SetColors(COLORREF first, COLORREF second);
    // Sum of the characters' frame widths; -1 when a character has no
    // sequence or the font has no resource.
    int32_t GetStringWidth(const char* pText);
    int32_t GetLineHeight();
    int32_t GetBaseline();
    BOOL HasGlyphs(const char* pText);
    // Draws each character whose box meets the clip rectangle (buffer
    // coordinates), advancing x by its width; 0 when the demand fails.
    BOOL DrawText(const char* pText, BYTE* pBuffer, LONG nPitch, int32_t x, int32_t yBaseline,
                  const RECT& clip, DWORD dwFlags);

    // ---- Members after the base, in order -------------------------------------
    BYTE m_paletteBlock[256 * 4]; // entries of blue, green, red, spare
    COLORREF m_firstColor;
    COLORREF m_secondColor;
};

class CRangeLuminanceCell : public CRangeCell {
public:
    CRangeLuminanceCell();
    CRangeLuminanceCell(const CResourceName& name, BOOL bFlag = TRUE);
    ~CRangeLuminanceCell() override;

    // ---- Overrides, in slot order ------------------------------------------
    void PreparePalette(DWORD dwFlags) override;
    BOOL RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip, BOOL bKeepDemand,
                        DWORD dwFlags, int nLevel) override;
    BOOL RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel) override;
    // ---- New slot ----------------------------------------------------------
    // Opacities from the attached range palette; nothing without one.
    virtual void BuildOpacityTable(int nUnused = 0);

    // Unclipped at the frame's top-left; clipped with the frame's top-left at
    // (fx, fy) and the clip in buffer coordinates.
    BOOL DrawLocked(BYTE* pMemory, LONG nPitch, int nDepth);
    BOOL DrawClipped(BYTE* pBuffer, LONG nPitch, int fx, int fy, const RECT& clip, int nDepth);

    // ---- Members after the base, in order -------------------------------------
    int32_t m_opacity[256];
};
