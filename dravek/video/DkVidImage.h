// The cell-animation renderer CCellImage: draws one frame of a cell-animation
// resource (type 1000) with its centre point at a given position, onto a
// display surface (clipped, masked by polygons, mirrored, translucent, with
// palette effects) or into locked surface memory. It keeps the current
// sequence and frame and steps through the frames with wrapping or clamping.
// The cell font, the range and luminance cells and the game's pointer derive
// from it and override virtual operations in the slot order below.
//
// Frame data read by the renderer (little-endian, located by CBamResource):
// frame entries of 12 bytes (width u16, height u16, centre x s16, centre y
// s16, data offset u32 with bit 31 set for plain pixels), sequence entries of
// 4 bytes (frame count s16, first lookup index u16), a lookup table of u16
// frame numbers, and a 1024-byte palette. Every index taken from the data is
// checked against the resource before use: a lookup index, frame number or
// data offset outside the resource makes the preparation and the draw fail
// with 0.
//
// Threads: a cell image is used by one thread at a time (the main thread's
// draw step); the pointer's cell is drawn under its display mode's m_lock.
// The shared converted palette and the blend table are main-thread only.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidPal.h"

#include <cstdint>

class CBamResource;
class CDisplay;
class CDisplayMode;
class CScreenPolygon;

// The cell-animation resource (type 1000) a cell image holds by name.
struct CCellResourceHolder {
    // Holds the cell animation of the name by the holders' one binding rule
    // (BindResourceByName): the same name changes nothing; another one cancels
    // the old object's request when this holder placed it and hands the old
    // object back; an empty or unknown name leaves the holder empty; a found
    // object is requested when request is set.
    void SetResRef(const CResourceName& name, BOOL request);
    // Gives up the background load this holder asked for, if it asked: the
    // object and the name stay held, so binding the same name again changes
    // nothing, and a second call finds no request to cancel.
    void Release();

    BOOL m_requested = FALSE;
    CBamResource* m_pResource = nullptr;
    CResourceName m_name;
};

// Render flags of the cell renderer (the bits from 0x10000 up are the palette
// effect flags and pass through to the palette realisation).
enum : DWORD {
    CellFlagTranslucent = 0x02,
    CellFlagTranslucentShadow = 0x04,
    CellFlagLighten = 0x08,
    CellFlagMirrorX = 0x10,
    CellFlagMirrorY = 0x20,
};

class CCellImage {
public:
    // The five blit callbacks, chosen once at construction from the
    // processor's MMX bit.
    using LockedTranslucentRoutine = BOOL (CCellImage::*)(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel);
    using LockedLightenRoutine = BOOL (CCellImage::*)(void* pMemory, LONG nPitch, DWORD dwFlags);
    using BufferTranslucentRoutine = BOOL (CCellImage::*)(void* pBuffer, LONG nPitch, const RECT& rSource,
                                                         int nLevel);
    using BufferLightenRoutine = BOOL (CCellImage::*)(void* pBuffer, LONG nPitch, const RECT& rSource);
    using BufferTranslucentAtRoutine = BOOL (CCellImage::*)(void* pBuffer, LONG nPitch, POINT ptAt,
                                                           const RECT& rClip, int nLevel);

    // Colour ranges of the image state's effect tables.
    enum { RangeCount = 7, ShadowIndex = 1, ColorKeyIndex = 0 };
    // Width of the main display mode's scratch (FX) surface: the 24- and
    // 32-bit translucent buffer routines take wider frames by source rectangle.
    enum { ScratchSurfaceSide = 160 };

    CCellImage();
    // Holds the resource of the name (type 1000) and requests its load; an
    // unknown name leaves the image without a resource and the name empty.
    explicit CCellImage(const CResourceName& name);
    virtual ~CCellImage();

    CCellImage(const CCellImage&) = delete;
    CCellImage& operator=(const CCellImage&) = delete;

    // ---- Virtual operations, in slot order (59 slots) -----------------------
    // Slot 0: kind 0 tint, 1 lighten, 2 brighten of colour range nRange
    // (below 7); allocates the effect block when absent and stores the colour
    // and period. Other kinds and ranges are assertion failures.
    virtual void SetRangeEffect(int nKind, int nRange, COLORREF rgb, uint8_t nPeriod);
    // Slot 1: the same for range slot 0 (the whole image).
    virtual void SetEffect(int nKind, COLORREF rgb, uint8_t nPeriod);
    // Slot 2: frees the three effect blocks of the range (periods unchanged).
    virtual void ClearRangeEffect(int nRange);
    // Slot 3: frees the three slot-0 effect blocks, periods 0.
    virtual void ClearEffects();
    // Slot 4: frees all 21 effect blocks.
    virtual void ClearAllRangeEffects();
    // Slot 5: centre point of the selected frame (normalised without writing
    // back); 0, 0 and 0 without a resource, on a failed demand or when the
    // frame lies outside the resource.
    virtual BOOL GetFrameCenter(POINT& ptCenter, BOOL bKeepDemand);
    // Slot 6.
    virtual int16_t GetFrame();
    // Slot 7: width and height of the selected frame; like slot 5.
    virtual BOOL GetFrameSize(SIZE& size, BOOL bKeepDemand);
    // Slot 8.
    virtual uint16_t GetSequence();
    // Slot 9: slot 10 for the current sequence.
    virtual int GetFrameCount();
    // Slot 10: the sequence's frame count (low 8 bits); 0 for a sequence not
    // below the sequence count or a failed demand.
    virtual int GetSequenceLength(uint16_t nSequence);
    // Slot 11: sequence -1 is the current one; frame -1 the current sequence
    // and frame. Sequence and frame must lie inside the resource (assertion);
    // no wrapping.
    virtual BOOL GetFrameCenterAt(int nSequence, int nFrame, POINT& ptCenter, BOOL bKeepDemand);
    // Slot 12: the same for width and height.
    virtual BOOL GetFrameSizeAt(int nSequence, int nFrame, SIZE& size, BOOL bKeepDemand);
    // Slot 13: the resource's sequence count (0 on a failed demand).
    virtual int GetSequenceCount();
    // Slot 14: frame + 1 equals the current sequence's frame count.
    virtual BOOL IsLastFrame(BOOL bKeepDemand);
    // Slot 15.
    virtual BOOL PrevFrame();
    // Slot 16.
    virtual BOOL SetFrame(int16_t nFrame);
    // Slot 17: copies rect's size from the save surface's origin to rect's
    // top-left on the target surface (a waiting fast blit).
    virtual BOOL RestoreBackground(LPDIRECTDRAWSURFACE pSaveSurface, LPDIRECTDRAWSURFACE pTargetSurface,
                                   const RECT& rect);
    // Slot 18: unless the palette is custom, points the palette at the
    // resource's colour table (the resource must be held, assertion); then
    // realises it into the shared converted palette with the flags and the
    // image state's effects.
    virtual void PreparePalette(DWORD dwFlags);
    // Slot 19.
    virtual BOOL SetSequence(uint16_t nSequence);
    // Slot 20.
    virtual void SetLooping(BOOL bOn);
    // Slot 21: shares the given palette's entries; custom palette 1.
    virtual void SetPalette(const CColorPalette& palette);
    // Slot 22: non-null entries are set with the count and type, custom
    // palette 1; null detaches the palette, custom palette 0.
    virtual void SetPaletteEntries(BYTE* pEntries, int nCount, int nType);
    // Slot 23: replaces the held resource object, nothing else.
    virtual void SetResourceObject(CBamResource* pResource);
    // Slot 24.
    virtual void SetDrawShadow(uint8_t bOn);
    // Slots 25 to 27: the image state's fade mask.
    virtual void SetFadeBit(int nBit);
    virtual void ClearFadeMask();
    virtual void ClearFadeBit(int nBit);
    // Slot 28.
    virtual BOOL IsLooping();
    // Slot 29.
    virtual BOOL NextFrame();
    // Slot 30: the part of the current frame inside rClip (frame
    // coordinates), its top-left at the buffer's origin; x and y unused.
    virtual BOOL RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                                DWORD dwFlags, int nLevel);
    // Slot 31: the frame with its centre at x, y, clipped (slot 38/44/50).
    virtual BOOL RenderClipped(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                               DWORD dwFlags);
    // Slot 32: the main surface draw of the frame with its centre at x, y on
    // surface n of the current display mode, clipped, masked by polygons.
    virtual BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                                 int nPolygons, DWORD dwFlags, int nLevel);
    // Slot 33: unclipped, the centre at x, y, into locked surface memory
    // (pMemory is the memory's origin); then releases one demand.
    virtual BOOL RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel);
    // Slot 34: the centre at x, y, clipped; flag 2 draws translucent.
    virtual BOOL RenderToBufferAt(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                                  DWORD dwFlags, int nLevel);
    // Slot 35: prepares the frame and leaves it prepared for the next draw;
    // the frame's rectangle with its centre at x, y (with bExtend reaching at
    // least 16 pixels right of and below x, y), clipped to rClip, copied from
    // the source surface to the save surface's origin and given back.
    virtual BOOL SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x, int y,
                                const RECT& rClip, RECT& rectSaved, BOOL bExtend);
    // Slot 36: the pointer's second part (its text box); the base draws
    // nothing and answers 1.
    virtual BOOL RenderExtra(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                             int nPolygons, DWORD dwFlags, int nLevel);
    // Slot 37: the second part's rectangle; the base's is empty (all 0).
    virtual void GetExtraRect(RECT& rect);

    // Slots 38 to 43: the 16-bit blit routines. A locked-memory destination
    // points at the pixel of the frame's top-left; a buffer destination at
    // the buffer's top-left, ptAt giving the frame's top-left in it. All
    // answer 1 when drawn (or nothing to draw), 0 on failure (including frame
    // data that does not lie inside the resource).
    virtual BOOL DrawClipped16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL Draw16(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawBottomClipped16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL DrawShadowed16(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawLighten16(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawTranslucent16(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel);
    // Slots 44 to 49: the 24-bit counterparts, in the same order.
    virtual BOOL DrawClipped24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL Draw24(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawBottomClipped24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL DrawShadowed24(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawLighten24(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawTranslucent24(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel);
    // Slots 50 to 55: the 32-bit counterparts, in the same order.
    virtual BOOL DrawClipped32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL Draw32(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawBottomClipped32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD dwFlags);
    virtual BOOL DrawShadowed32(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawLighten32(void* pMemory, LONG nPitch, DWORD dwFlags);
    virtual BOOL DrawTranslucent32(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel);
    // Slot 56: copies the destination's pixels under the frame rectangle
    // (clipped) into the scratch surface.
    virtual BOOL CopyBackgroundToScratch(int nSourceSurface, const RECT& rFrame, const RECT& rClip, DWORD dwFlags);
    // Slot 57: copies the frame from the scratch surface to surface n at
    // (x, y) within the clip, colour-keyed, mirrored by the flags.
    virtual BOOL BlitScratchToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags);
    // Slot 58: selects and caches the frame entry (normalising and writing
    // back sequence and frame); 0 without a resource, on a failed demand or
    // when the frame lies outside the resource (the demand it took is then
    // released).
    virtual BOOL PrepareFrame(BOOL bKeepDemand);

    // ---- The 16-bit routines behind the callbacks ---------------------------
    BOOL DrawTranslucent16Mmx(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel);
    BOOL DrawLighten16Mmx(void* pMemory, LONG nPitch, DWORD dwFlags);
    // Buffer routines at the buffer's origin: rSource in frame coordinates.
    BOOL BufferDraw16(void* pBuffer, LONG nPitch, const RECT& rSource);
    BOOL BufferTranslucent16(void* pBuffer, LONG nPitch, const RECT& rSource, int nLevel);
    BOOL BufferTranslucent16Mmx(void* pBuffer, LONG nPitch, const RECT& rSource, int nLevel);
    BOOL BufferLighten16(void* pBuffer, LONG nPitch, const RECT& rSource);
    BOOL BufferLighten16Mmx(void* pBuffer, LONG nPitch, const RECT& rSource);
    // Buffer routines at a point, clipped to rClip (buffer coordinates).
    BOOL BufferTranslucentAt16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, int nLevel);
    BOOL BufferTranslucentAt16Mmx(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, int nLevel);

    // ---- The 24- and 32-bit buffer routines -----------------------------------
    BOOL BufferDraw24(void* pBuffer, LONG nPitch, const RECT& rSource);
    BOOL BufferDraw32(void* pBuffer, LONG nPitch, const RECT& rSource);
    // Width up to ScratchSurfaceSide: ptAt and rRect are a point and a clip
    // in buffer coordinates; wider: ptAt unused, rRect a source rectangle.
    BOOL BufferTranslucent24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rRect, DWORD dwFlags, int nLevel);
    BOOL BufferTranslucent32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rRect, DWORD dwFlags, int nLevel);

    // ---- Helpers for the blit routines ---------------------------------------
    // The cached frame's description, every field checked against the
    // resource: false without a cached frame or resource, or when the frame's
    // data does not lie inside the resource (nothing may be drawn then).
    // nDataSize is how many bytes a decoder may read from pData.
    struct FrameInfo {
        uint32_t nWidth;
        uint32_t nHeight;
        int32_t nCenterX;
        int32_t nCenterY;
        BOOL bCompressed;       // run-length coded
        uint8_t nCompressedColor; // the index that introduces a transparent run
        const BYTE* pData;
        uint32_t nDataSize;
    };
    BOOL GetCachedFrameInfo(FrameInfo& info) const;
    // What the routines that realise the palette themselves do first:
    // PreparePalette(dwFlags), then with draw shadow 0 converted slot 1 becomes
    // the display mode's green mask (the colour key).
    void RealizePaletteForDraw(DWORD dwFlags);
    // The display mode whose pixel format the routines draw in (the current
    // one of the display), null when there is none.
    CDisplayMode* GetDisplayMode() const;
    // The display's bit depth (16, 24 or 32).
    int GetBitDepth() const;

    // ---- Frame selection -------------------------------------------------------
    // The frame index within a sequence of n frames that index f shows.
    static int NormalizeFrame(int nFrame, int nCount, BOOL bLooping);
    // The frame entry that sequence s (sequence 0 when not below the count)
    // and frame index f select, with the normalised values; null when the
    // resource is not parsed or the lookup index, frame number or entry lies
    // outside the resource. The caller holds a demand.
    const BYTE* SelectFrameEntry(uint16_t nSequence, int16_t nFrame, uint16_t* pSequenceOut,
                                 int16_t* pFrameOut) const;

    // ---- Non-virtual ---------------------------------------------------------
    // Sets the resource by name (type 1000) through the holder's SetResRef
    // with a request: a different name cancels the held resource's request
    // and hands it back; an empty or unknown name leaves none.
    void SetResource(const CResourceName& name);
    const CResourceName& GetResourceName() const { return m_resource.m_name; }
    CBamResource* GetResourceObject() const { return m_resource.m_pResource; }
    // The display whose blitter and modes the image uses (the frame's, or the
    // one set for tests).
    CDisplay* GetDisplay() const;
    // Whether "Translucent Shadows" of "Program Options" is on (1 without a
    // frame).
    static BOOL TranslucentShadowsOn();
    // The game sets the setting from its options.
    static void SetTranslucentShadows(BOOL bOn);

    // ---- Members, in order ---------------------------------------------------
    CImageState m_imageState;
    CCellResourceHolder m_resource;
    int16_t m_frame;
    uint16_t m_sequence;
    BOOL m_looping;
    BOOL m_customPalette;
    // Cached by PrepareFrame for the next draw; every draw clears it.
    const uint8_t* m_pFrameEntry;
    uint8_t m_drawShadow;
    LockedTranslucentRoutine m_pfnDrawTranslucent;        // callback 1
    LockedLightenRoutine m_pfnDrawLighten;                // callback 2
    BufferTranslucentRoutine m_pfnBufferTranslucent;      // callback 3
    BufferLightenRoutine m_pfnBufferLighten;              // callback 4
    BufferTranslucentAtRoutine m_pfnBufferTranslucentAt;  // callback 5

    // The display used when not the frame's (tests).
    CDisplay* m_pDisplay;

private:
    void ChooseCallbacks();
    void ReleaseResource();
    BOOL DemandResource(BOOL bKeepDemand);
    void ReleaseDemand(BOOL bKeepDemand);
    BOOL ReadFrameEntryAt(int nSequence, int nFrame, BOOL bKeepDemand, int32_t out[4]);
    BOOL ReadSelectedEntry(BOOL bKeepDemand, int32_t out[4]);
};

// Every image class is found through this header.
#include "video/DkVidMosaic.h"
#include "video/DkVidTileSet.h"
#include "video/DkVidBitmap.h"
