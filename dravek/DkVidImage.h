// The cell-animation renderer CCellImage, as far as the display modes need it
// today: the pointer drawing (save and put back the background under the
// pointer, draw the pointer frame and its second part, the number beside it)
// and the fog images (draw frames into locked surface memory). The renderer
// proper (frame selection, palettes, effects, the blit routines) fills this
// class in later; the operations below keep the names and the relative order
// of their virtual slots, and the ones that need the cell-animation resource
// answer as the renderer does without a resource (nothing drawn, 0).
//
// Threads: a cell image is used by one thread at a time; the pointer's cell is
// drawn under its display mode's lock.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "DkDataTypes.h"

#include <cstdint>

class CBamResource;
class CDisplay;
class CScreenPolygon;

// The cell-animation resource a cell image holds.
struct CCellResourceHolder {
    BOOL m_requested = FALSE;
    CBamResource* m_pResource = nullptr;
    CResourceName m_name;
};

class CCellImage {
public:
    CCellImage();
    // Holds the resource of the name (type 1000) once the resource manager
    // can hand out resource objects; for now the name alone.
    explicit CCellImage(const CResourceName& name);
    virtual ~CCellImage();

    CCellImage(const CCellImage&) = delete;
    CCellImage& operator=(const CCellImage&) = delete;

    // ---- Virtual operations, in slot order (the ones in use so far) --------
    // Slot 5: the centre point of the selected frame; 0, 0 and 0 without a
    // resource.
    virtual BOOL GetFrameCenter(POINT& ptCenter, BOOL bKeepDemand);
    // Slot 6.
    virtual int16_t GetFrame();
    // Slot 7: width and height of the selected frame; 0 x 0 and 0 without a
    // resource.
    virtual BOOL GetFrameSize(SIZE& size, BOOL bKeepDemand);
    // Slot 8.
    virtual uint16_t GetSequence();
    // Slot 16.
    virtual BOOL SetFrame(int16_t nFrame);
    // Slot 17: copies rect's size from the save surface's origin to rect's
    // top-left on the target surface (a waiting fast blit).
    virtual BOOL RestoreBackground(LPDIRECTDRAWSURFACE pSaveSurface, LPDIRECTDRAWSURFACE pTargetSurface,
                                   const RECT& rect);
    // Slot 19.
    virtual BOOL SetSequence(uint16_t nSequence);
    // Slot 23: replaces the held resource object, nothing else.
    virtual void SetResourceObject(CBamResource* pResource);
    // Slot 31: draws with the centre at x, y into locked memory, clipped.
    virtual BOOL RenderClipped(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip, BOOL bKeepDemand,
                               DWORD dwFlags);
    // Slot 32: the main surface draw of the frame with its centre at x, y on
    // surface n of the current display mode, clipped, masked by polygons.
    virtual BOOL RenderToSurface(int nSurface, int x, int y, const RECT& clip, CScreenPolygon* pPolygons,
                                 int nPolygons, DWORD dwFlags, int nLevel);
    // Slot 35: the frame's rectangle with its centre at x, y (with bExtend
    // reaching at least 16 pixels right of and below x, y), clipped to clip,
    // copied from the source surface to the save surface's origin; the
    // rectangle is given back.
    virtual BOOL SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x, int y,
                                const RECT& clip, RECT& rectSaved, BOOL bExtend);
    // Slot 36: the pointer's second part (its text box); the base draws
    // nothing and answers 1.
    virtual BOOL RenderExtra(int nSurface, int x, int y, const RECT& clip, CScreenPolygon* pPolygons,
                             int nPolygons, DWORD dwFlags, int nLevel);
    // Slot 37: the second part's rectangle; the base's is empty (all 0).
    virtual void GetExtraRect(RECT& rect);

    // ---- Non-virtual ---------------------------------------------------------
    const CResourceName& GetResourceName() const { return m_resource.m_name; }
    CBamResource* GetResourceObject() const { return m_resource.m_pResource; }
    // The display whose blitter the background copies use (the frame's, or
    // the one set for tests).
    CDisplay* GetDisplay() const;

    // ---- Members, in order ---------------------------------------------------
    CCellResourceHolder m_resource;
    int16_t m_frame;
    uint16_t m_sequence;
    BOOL m_looping;
    BOOL m_customPalette;
    const uint8_t* m_pFrameEntry;
    uint8_t m_drawShadow;

    // The display used when not the frame's (tests).
    CDisplay* m_pDisplay;
};
