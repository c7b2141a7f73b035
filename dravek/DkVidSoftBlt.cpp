/*
 * Passes blits on to DirectDraw surfaces and restarts the display after a change of the blit
 * switches. Blt and BltFast end in a call on the destination surface, or in DDERR_INVALIDOBJECT
 * when it is null. SelectRoutines turns the switches into a table with one entry per route, which
 * IsSoftwareRoute reports. ReInitialize releases and starts DirectDraw through the display, whose
 * start selects the routes again.
 */
#include "DkVidSoftBlt.h"

#include "DkAssert.h"
#include "DkEngineScreen.h"
#include "DkVideo.h"
#include "Dravek.h"

#include <cstring>

CSoftwareBlitter::CSoftwareBlitter(CDisplay* pDisplay)
    : m_softSrcKeyBltFast(0),
      m_softBltFast(0),
      m_softSrcKeyBlt(0),
      m_softBlt(0),
      m_softMirrorBlt(0),
      m_srcRow(nullptr),
      m_destRow(nullptr),
      m_reInitialize(0),
      m_pDisplay(pDisplay)
{
    std::memset(&m_destDesc, 0, sizeof(m_destDesc));
    std::memset(&m_srcDesc, 0, sizeof(m_srcDesc));
    for (BYTE& route : m_softwareRoute)
        route = 0;
}

BOOL CSoftwareBlitter::IsSoftwareRoute(int nRoute) const
{
    if (nRoute < 0 || nRoute >= RouteCount)
        return FALSE;
    return m_softwareRoute[nRoute] != 0;
}

void CSoftwareBlitter::SelectRoutines()
{
    int depth = m_pDisplay != nullptr ? m_pDisplay->m_currentBitDepth : 0;
    // Cleared before the depth test, so a change away from 16 bits leaves no route marked from an
    // earlier selection.
    for (BYTE& route : m_softwareRoute)
        route = 0;
    // The software copies exist for 16-bit screens only.
    if (depth != 16)
        return;
    m_softwareRoute[RoutePlain] = m_softBlt ? 1 : 0;
    m_softwareRoute[RouteKeyed] = m_softSrcKeyBlt ? 1 : 0;
    m_softwareRoute[RouteFx] = m_softMirrorBlt ? 1 : 0;
    // Either switch is enough here: with m_softSrcKeyBlt = 1 and m_softMirrorBlt = 0, RouteKeyed
    // and RouteKeyedFx become 1 while RouteFx stays 0.
    m_softwareRoute[RouteKeyedFx] = (m_softMirrorBlt || m_softSrcKeyBlt) ? 1 : 0;
    m_softwareRoute[RouteFast] = m_softBltFast ? 1 : 0;
    m_softwareRoute[RouteKeyedFast] = m_softSrcKeyBltFast ? 1 : 0;
}

HRESULT CSoftwareBlitter::Blt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                              DWORD dwFlags, LPDDBLTFX pFx)
{
    // The software copies come with the drawing code; every route, software
    // or not, goes to DirectDraw for now.
    return DirectDrawBlt(pDest, pDestRect, pSrc, pSrcRect, dwFlags, pFx);
}

HRESULT CSoftwareBlitter::BltFast(LPDIRECTDRAWSURFACE pDest, DWORD x, DWORD y, LPDIRECTDRAWSURFACE pSrc,
                                  LPCRECT pSrcRect, DWORD dwFlags)
{
    RECT dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x), static_cast<LONG>(y)};
    // For x = 10, y = 20 and a source of {5, 5, 25, 15} the destination is {10, 20, 30, 30}.
    // Without a source rectangle it stays empty, which does no harm because only its left and top
    // are passed on.
    if (pSrcRect != nullptr) {
        dest.right = dest.left + (pSrcRect->right - pSrcRect->left);
        dest.bottom = dest.top + (pSrcRect->bottom - pSrcRect->top);
    }
    return DirectDrawBltFast(pDest, &dest, pSrc, pSrcRect, dwFlags);
}

HRESULT CSoftwareBlitter::DirectDrawBlt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                        LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx)
{
    if (pDest == nullptr)
        return DDERR_INVALIDOBJECT;
    return pDest->Blt(pDestRect, pSrc, pSrcRect, dwFlags, pFx);
}

HRESULT CSoftwareBlitter::DirectDrawBltFast(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                            LPCRECT pSrcRect, DWORD dwFlags)
{
    if (pDest == nullptr)
        return DDERR_INVALIDOBJECT;
    return pDest->BltFast(static_cast<DWORD>(pDestRect->left), static_cast<DWORD>(pDestRect->top), pSrc, pSrcRect,
                          dwFlags);
}

void CSoftwareBlitter::ReInitialize()
{
    CDravek* frame = g_pDravek;
    CDisplay* display = m_pDisplay;
    if (frame == nullptr || display == nullptr)
        return;

    CEngineScreen* screen = frame->GetCurrentScreen();
    if (screen != nullptr)
        screen->OnDeactivate();
    frame->m_inactive.store(1);

    // The current mode survives the release and is activated again by the
    // start.
    CDisplayMode* mode = display->GetCurrentDisplayMode();
    display->ReleaseDirectDraw();
    // ReleaseDirectDraw clears the current mode, and StartDirectDraw activates a mode and selects
    // routes only when one is set, so the mode has to be put back between the two calls.
    display->SetCurrentDisplayMode(mode);

    BOOL started = display->StartDirectDraw(frame->m_mainWindow.GetSafeHwnd(), frame->m_fullScreen);
    DK_ASSERT_MSG(started, "Software Blitter re-initialization failed.");

    frame->FlushInputState();
    screen = frame->GetCurrentScreen();
    if (screen != nullptr)
        screen->OnActivate();
    // StartDirectDraw clears the flag only when it activates a mode; clearing it here as well
    // keeps a failed start from being asked for again at once.
    m_reInitialize.store(0);
}
