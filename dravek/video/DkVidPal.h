// Image state and palettes of the image renderers.
//
// Every image renderer (cell animations, mosaics, tile sets, bitmaps) carries
// a CImageState as its first member: the palette its 8-bit indices are drawn
// through, the tint, lighten and brighten colours, the tables of steady or
// pulsing effects (for the whole image or for each of the seven colour ranges
// of a range palette) and the fade mask.
//
// CColorPalette holds the colours: borrowed from a resource's colour table
// (type 0) or an owned 256-entry range palette (type 1: seven 12-shade
// colour ranges and their 21 pairwise mixtures). Before a draw the palette is
// realised: converted into 256 screen pixel values for the current display
// mode's pixel format, with the requested effects and the display's
// brightness and gamma corrections.
//
// Colours given to or returned by these classes are 0x00BBGGRR; palette
// entries are 4 bytes: blue, green, red, spare.
//
// Threads: the blend table's creation, last destruction and rebuild take the
// image-state lock (a process-wide mutex in DkVidPal.cpp that also guards the
// live-state count; the table pointer itself is atomic, so drawing code reads
// it without the lock); image states may be created and destroyed on any
// thread. The
// converted palettes and the table's contents are used by the drawing code on
// the main thread's draw step only, without a lock: one image is drawn at a
// time.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CBitmapImage;
class CDisplayMode;

// The 256 converted slots every image draws through (at 16 bits the low half
// of each slot is the pixel, the high half is not written), and the second
// one the blended tile routines convert their second tile into. Main thread
// only.
extern DWORD g_convertedPalette[256];
extern DWORD g_secondConvertedPalette[256];

// Class constants of the image classes.
constexpr int ImageRangeCount = 7;
constexpr int ImageShadowIndex = 1;
constexpr int ImageColorKeyIndex = 0;
constexpr int ImageBrightenUnit = 8;
constexpr int ImageBrightenShift = 3;
constexpr int ImageRangeShades = 12;
constexpr int ImageRangeFirstEntry = 4;     // range r: entries 4 + 12r .. 15 + 12r
constexpr int ImageMixtureFirstEntry = 88;  // 21 mixtures of 8 entries up to 255
constexpr int ImageMixtureSize = 8;
constexpr int ImageBlendTableSize = 64 * 64 * 32;

// The colour key (pure green) as 0x00BBGGRR.
constexpr COLORREF ImageColorKeyRGB = 0x0000FF00;

// Render flags read by realisation (the low bits belong to the cell renderer).
enum : DWORD {
    ImageFlagDisplayTint = 0x00010000,
    ImageFlagTint = 0x00020000,
    ImageFlagLighten = 0x00040000,
    ImageFlagGrey = 0x00080000,
    ImageFlagBrighten = 0x00200000,
    ImageFlagProtectKeyOnly = 0x00400000,
    ImageFlagNoEffect = 0x00800000
};

// The image state's run of fields from the tint colour to the fade mask: what
// CColorPalette::Realize reads as its effect block. An effect is active while
// its pointer is set; its 4-byte block (a 0x00BBGGRR colour) belongs to the
// renderer that sets it (allocated on first use, freed when cleared and by
// the renderer's destructor). Slot 0 is the whole-image effect of a borrowed
// palette; slots 0 to 6 are the effects of colour ranges 0 to 6 of a range
// palette. Period 1 means steady; p > 1 pulses over 2p ticks.
struct CImageEffects {
    COLORREF m_tintColor = 0xFFFFFF;
    COLORREF m_lightenColor = 0;
    COLORREF m_brightenColor = 0x080808;
    COLORREF* m_tintEffects[ImageRangeCount] = {};
    BYTE m_tintPeriods[ImageRangeCount] = {};
    COLORREF* m_lightenEffects[ImageRangeCount] = {};
    BYTE m_lightenPeriods[ImageRangeCount] = {};
    COLORREF* m_brightenEffects[ImageRangeCount] = {};
    BYTE m_brightenPeriods[ImageRangeCount] = {};
    // Bit n: while a lighten or brighten effect of slot n is active, the tint
    // of slot n fades out as that effect rises.
    BYTE m_fadeMask = 0;
};

// The per-channel multipliers, shifts and switches of the tint, lighten and
// brighten steps (index 0 red, 1 green, 2 blue), computed once per
// realisation (and by the bitmap renderer's true-colour effect routines).
struct CEffectFactors {
    bool m_tintOn = false;
    uint64_t m_tint[3] = {1, 1, 1};
    int m_tintShift = 0;
    uint64_t m_tintFull = 1;
    bool m_lightenOn = false;
    uint64_t m_lighten[3] = {255, 255, 255};
    int m_lightenShift = 8;
    bool m_brightenOn = false;
    uint32_t m_brighten[3] = {8, 8, 8};

    // Step 7 on one channel value (0..255) of channel c: tint, lighten,
    // brighten (each clamped to 255).
    uint32_t Apply(int c, uint32_t x) const;
};

class CColorPalette {
public:
    // Entry bytes.
    static constexpr int EntryBlue = 0, EntryGreen = 1, EntryRed = 2, EntrySpare = 3, EntrySize = 4;

    explicit CColorPalette(uint16_t nType = 0);
    virtual ~CColorPalette();

    CColorPalette(const CColorPalette&) = delete;
    CColorPalette& operator=(const CColorPalette&) = delete;

    // ---- Virtual operations, in slot order -----------------------------------
    // Slot 0: borrows the other palette's entries, count and type; not owned.
    virtual void ShareEntries(const CColorPalette& other);
    // Slot 1: stores entries, count and type; ownership is not changed.
    // Callers pass a resource's colour table with 256 and type 0, or null, 0,
    // 0 to detach.
    virtual void SetEntries(BYTE* pEntries, int32_t nCount, uint16_t nType);
    // Slot 2: entries 4 + 12r .. 15 + 12r from the bitmap's pixels at columns
    // 0..11 of the row; a type-0 palette is an assertion failure. False when
    // the bitmap's pixels cannot be read (the entries keep what they had).
    virtual BOOL SetRangeFromBitmap(int nRange, int nRow, CBitmapImage& bitmap);

    // ---- Non-virtual -----------------------------------------------------------
    // Type 0: entries null, count -1. Type 1: an owned 1024-byte block
    // (entry 0 the colour key, 1..3 black). Other types: assertion failure.
    void SetType(uint16_t nType);
    // Writes red, green and blue of rgb into entry nIndex; the previous entry
    // is given back. False for an index outside the entries.
    BOOL SetEntry(uint16_t nIndex, COLORREF rgb, DWORD* pPrevious = nullptr);
    // Writes a raw 4-byte entry (blue in the low byte) and returns it.
    DWORD SetEntryValue(uint16_t nIndex, DWORD value);
    // The raw 4-byte entry n (blue in the low byte); 0 outside the entries.
    DWORD GetEntryValue(uint16_t nIndex) const;
    // Entries 88..255 from the shades of entries 4..87; sets the
    // mixtures-valid flag. Needs a 256-entry block.
    void BuildBlendEntries();

    // Converts the palette into the 256 slots of pOut for the current display
    // mode (pMode null), or for pMode. pEffects is the image state's effect
    // block (may be null when no flag asks for it). False, with nothing
    // written, when there is no display mode to convert for.
    BOOL Realize(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects, CDisplayMode* pMode = nullptr);
    // The three realisation forms (Realize picks one).
    void RealizePlain(DWORD* pOut, CDisplayMode& mode);
    void RealizeWithEffects(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects, CDisplayMode& mode);
    void RealizeRanges(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects, CDisplayMode& mode);

    // The display mode realisation converts for: the current engine screen's,
    // else the display's current one; null without a frame.
    static CDisplayMode* GetCurrentDisplayMode();
    // The frame's tick counter (0 without a frame).
    static DWORD GetFrameTick();
    // Position 0..p of a pulse of period p at the phase (p >= 1).
    static uint32_t GetPulsePosition(DWORD dwPhase, uint32_t nPeriod);
    // One entry (bytes blue, green, red) converted plainly for the mode.
    static DWORD ConvertEntry(const BYTE* pEntry, const CDisplayMode& mode);
    static DWORD ConvertRGB(uint32_t r, uint32_t g, uint32_t b, const CDisplayMode& mode);
    // Steps 3 to 6 of effect realisation: the multipliers, shifts and
    // switches of the flags, the display mode's tint and corrections and the
    // slot-0 effects at the given phase.
    static void ComputeEffectFactors(DWORD dwFlags, const CImageEffects* pEffects, const CDisplayMode& mode,
                                     DWORD dwPhase, CEffectFactors& factors);

    // ---- Members, in order -------------------------------------------------------
    BYTE* m_pEntries;
    // 256 for a range palette; -1 for type 0 without entries.
    int32_t m_count;
    // White at construction; every effect realisation overwrites it with the
    // display mode's tint colour.
    COLORREF m_tintColor;
    // 0 borrowed entries, 1 owned 256-entry range palette.
    uint16_t m_type;
    // Range palettes: entries 88..255 hold the mixtures of entries 4..87.
    BYTE m_mixturesValid;
    // 1 when the entry block belongs to the palette.
    BYTE m_owned;
    // Freed by the destructor when set (operator delete[] of a BYTE block).
    BYTE* m_pAuxiliary;
    BYTE m_spare;
};

class CImageState {
public:
    CImageState();
    ~CImageState();

    CImageState(const CImageState&) = delete;
    CImageState& operator=(const CImageState&) = delete;

    COLORREF GetTintColor() const { return m_effects.m_tintColor; }
    void SetTintColor(COLORREF rgb) { m_effects.m_tintColor = rgb; }
    COLORREF GetLightenColor() const { return m_effects.m_lightenColor; }
    void SetLightenColor(COLORREF rgb) { m_effects.m_lightenColor = rgb; }
    COLORREF GetBrightenColor() const { return m_effects.m_brightenColor; }
    void SetBrightenColor(BYTE red, BYTE green, BYTE blue);
    // Signed deltas added to the lighten colour's channels, each kept within
    // 0..255.
    void AdjustLightenColor(int16_t dRed, int16_t dGreen, int16_t dBlue);

    // Makes the shared blend table when it is absent: 1, or 0 when it cannot
    // be allocated (it then stays absent). Byte k * 2048 + j * 32 + i holds
    // (k * 2i + j * (64 - 2i)) >> 6.
    static BOOL BuildBlendTable();
    // The blend table, or null while absent.
    static const BYTE* GetBlendTable();
    // The blend table, built first when absent; null when that fails.
    static const BYTE* EnsureBlendTable();
    // Number of live image states.
    static LONG GetInstanceCount();

    // ---- Members, in order ---------------------------------------------------
    // The display mode's FX surface the cell renderer draws through; -1 until
    // the first draw asks for it.
    int32_t m_scratchSurface;
    CColorPalette m_palette;
    // Tint, lighten and brighten colours, effect tables and fade mask.
    CImageEffects m_effects;
};
