// The software blitter: the one gate through which the system blits and fills
// between DirectDraw surfaces. Five switches, kept in the settings file under
// [Program Options], choose for each kind of blit between DirectDraw and a
// routine of its own (16-bit screens only).
//
// For now every route is DirectDraw's: SelectRoutines records which routes the
// switches ask for in software, and the software copies follow with the
// drawing code. Threads: main thread only (inside the draw step and the
// device start-up); the re-initialise flag is also written by the options
// setters on the timer thread, so it is an atomic.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include <atomic>
#include <cstdint>

class CDisplay;

class CSoftwareBlitter {
public:
    // pDisplay: the display that embeds the blitter (its bit depth decides the
    // routes); may be null for a blitter on its own, which then keeps every
    // route on DirectDraw.
    explicit CSoftwareBlitter(CDisplay* pDisplay = nullptr);

    // Blit through the route the flags select (effects with or without the
    // source key, source key, plain).
    HRESULT Blt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                DWORD dwFlags, LPDDBLTFX pFx);
    // Fast blit at (x, y): the destination rectangle is (x, y, x + source
    // width, y + source height); keyed route with DDBLTFAST_SRCCOLORKEY.
    HRESULT BltFast(LPDIRECTDRAWSURFACE pDest, DWORD x, DWORD y, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                    DWORD dwFlags);

    // Chooses the six routes for the display's current bit depth.
    void SelectRoutines();
    // Restarts the display so that surfaces and routes follow changed
    // switches; a failed restart is an assertion failure.
    void ReInitialize();

    // Route indexes.
    enum Route { RoutePlain, RouteKeyed, RouteFx, RouteKeyedFx, RouteFast, RouteKeyedFast, RouteCount };
    // True when the route was selected in software at the last selection.
    BOOL IsSoftwareRoute(int nRoute) const;

    // The five switches, each 0 or 1.
    BYTE m_softSrcKeyBltFast;
    BYTE m_softBltFast;
    BYTE m_softSrcKeyBlt;
    BYTE m_softBlt;
    BYTE m_softMirrorBlt;

    // Scratch state of one software copy.
    DDSURFACEDESC m_destDesc;
    DDSURFACEDESC m_srcDesc;
    uint8_t* m_srcRow;
    uint8_t* m_destRow;

    // The frame restarts the display at the next draw step when set.
    std::atomic<BYTE> m_reInitialize;

    CDisplay* m_pDisplay;

    // Per route: 1 when software was chosen, 0 for DirectDraw.
    BYTE m_softwareRoute[RouteCount];

private:
    HRESULT DirectDrawBlt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                          DWORD dwFlags, LPDDBLTFX pFx);
    HRESULT DirectDrawBltFast(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                              LPCRECT pSrcRect, DWORD dwFlags);
};
