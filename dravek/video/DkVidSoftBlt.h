// The software blitter: the one gate through which the system blits and fills
// between DirectDraw surfaces. Five switches, kept in the settings file under
// [Program Options], choose for each kind of blit between DirectDraw and a
// routine of its own (16-bit screens only): a plain copy, a colour-keyed copy
// (both mirror when asked) and a colour fill.
//
// Each kind of blit has a stored route (a member-function pointer) chosen by
// SelectRoutines, so a blit costs one indirect call beyond the flag tests.
//
// Threads: the blits run on the main thread only (inside the draw step and the
// device start-up); the descriptions and row pointers are the scratch state of
// one software copy, so the blitter is not reentrant and has no lock. The
// re-initialise flag is also written by the options setters on the timer
// thread, so it is an atomic.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include <atomic>
#include <cstdint>

class CDisplay;
class CDisplayMode;

class CSoftwareBlitter {
public:
    // One route: (destination, destination rectangle, source, source
    // rectangle, flags, effects). The fast routes take the fast-blit flags and
    // a destination rectangle made from the position and the source size.
    using BltRoutine = HRESULT (CSoftwareBlitter::*)(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect,
                                                     LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect, DWORD dwFlags,
                                                     LPDDBLTFX pFx);

    // pDisplay: the display that embeds the blitter (its bit depth decides the
    // routes and its current mode restores lost surfaces); may be null for a
    // blitter on its own, which then keeps every route on DirectDraw.
    explicit CSoftwareBlitter(CDisplay* pDisplay = nullptr);

    // Blit through the route the flags select: with DDBLT_DDFX the keyed
    // effects route when DDBLT_KEYSRC is also set, else the effects route;
    // without it the keyed route for DDBLT_KEYSRC, else the plain route.
    HRESULT Blt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                DWORD dwFlags, LPDDBLTFX pFx);
    // Fast blit at (x, y): the destination rectangle is (x, y, x + source
    // width, y + source height); keyed route with DDBLTFAST_SRCCOLORKEY.
    HRESULT BltFast(LPDIRECTDRAWSURFACE pDest, DWORD x, DWORD y, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                    DWORD dwFlags);

    // Chooses the six routes for the display's current bit depth: at 16 bits
    // by the switches, at any other depth all DirectDraw's.
    void SelectRoutines();
    // Restarts the display so that surfaces and routes follow changed
    // switches; a failed restart is an assertion failure.
    void ReInitialize();

    // Route indexes.
    enum Route { RoutePlain, RouteKeyed, RouteFx, RouteKeyedFx, RouteFast, RouteKeyedFast, RouteCount };
    // True when the route is one of the software copies.
    BOOL IsSoftwareRoute(int nRoute) const;

    // Maps a DirectDraw result for the callers of a software copy: busy, lost,
    // still drawing, invalid object and invalid parameters pass unchanged,
    // E_OUTOFMEMORY becomes DDERR_EXCEPTION, anything else E_FAIL.
    static HRESULT MapError(HRESULT hr);

    // ---- The routines a route may hold ------------------------------------
    // DirectDraw's blit with all six arguments.
    HRESULT DirectDrawBlt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                          DWORD dwFlags, LPDDBLTFX pFx);
    // DirectDraw's fast blit at the destination rectangle's left and top.
    HRESULT DirectDrawBltFast(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                              LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx);
    // Plain software copy (a colour fill with DDBLT_COLORFILL); never
    // stretches: the source's size is copied at the destination's top-left.
    HRESULT SoftwareCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                         DWORD dwFlags, LPDDBLTFX pFx);
    // Keyed software copy: source pixels equal to the source's DDCKEY_SRCBLT
    // key leave the destination unchanged.
    HRESULT SoftwareKeyedCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                              LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx);
    // Software fill of the rectangle (null: the whole surface) with the
    // effects record's 16-bit fill colour.
    HRESULT SoftwareFill(LPDIRECTDRAWSURFACE pDest, LPCRECT pRect, LPDDBLTFX pFx);

    // ---- Row copies of 16-bit pixels (n pixels) -------------------------------
    // Reversed: dest[i] = src[n - 1 - i].
    static void CopyRowMirrored(uint16_t* pDest, const uint16_t* pSrc, int n);
    // Pixels equal to the key are skipped.
    static void CopyRowKeyed(uint16_t* pDest, const uint16_t* pSrc, int n, uint16_t key);
    // Reversed and keyed.
    static void CopyRowMirroredKeyed(uint16_t* pDest, const uint16_t* pSrc, int n, uint16_t key);
    static void FillRow(uint16_t* pDest, int n, uint16_t color);

    // ---- Members, in order ----------------------------------------------------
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

    // The six routes, by Route index.
    BltRoutine m_routes[RouteCount];

    CDisplay* m_pDisplay;

private:
    // Locks the destination (write) and source (read) rectangles into the two
    // descriptions, repeating on a busy surface and restoring lost ones; the
    // repeats end when the frame is shutting down. DD_OK or the mapped error
    // (the destination is unlocked again when the source fails).
    HRESULT LockForCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect);
    // One lock with the repeats above.
    HRESULT LockRepeating(LPDIRECTDRAWSURFACE pSurface, LPCRECT pRect, DDSURFACEDESC* pDesc, DWORD dwFlags);
    // One lock with the repeats above, of a 16-bit surface: DD_OK, the mapped
    // error, or E_FAIL (unlocked again) when the pixels are not 16-bit.
    HRESULT LockSixteenBit(LPDIRECTDRAWSURFACE pSurface, LPCRECT pRect, DDSURFACEDESC* pDesc, DWORD dwFlags);
    // Unlocks the destination, then the source, whatever the first answers.
    void UnlockForCopy(LPDIRECTDRAWSURFACE pDest, LPDIRECTDRAWSURFACE pSrc);
    // The shared body of the two copies.
    HRESULT Copy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                 DWORD dwFlags, LPDDBLTFX pFx, BOOL bKeyed);
    // The display mode that restores lost surfaces (the display's current
    // one), or null.
    CDisplayMode* RestoringMode() const;
};
