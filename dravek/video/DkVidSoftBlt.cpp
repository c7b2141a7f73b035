/*
 * Copies and fills rectangles of 16-bit DirectDraw surfaces on the processor, or hands the call to
 * DirectDraw. A call to Blt or BltFast picks a route from its flags, and the table filled by
 * SelectRoutines says which routine serves that route. The software routines check rectangles,
 * lock the surfaces, move pixels row by row and unlock again. The lock descriptions and row
 * pointers are members shared by these steps, so one object can run only one software copy or fill
 * at a time. ReInitialize restarts DirectDraw around the current display mode.
 */
#include "video/DkVidSoftBlt.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include <cstring>
#include <vector>

namespace {

// Lock repeats on a busy or lost surface end when the frame is shutting down,
// and after this many tries in any case.
constexpr int kMaxLockRepeats = 1000;

constexpr DWORD kLockWriteFlags = DDLOCK_WAIT | DDLOCK_WRITEONLY; // 0x21
constexpr DWORD kLockReadFlags = DDLOCK_WAIT | DDLOCK_READONLY;   // 0x11

BOOL FrameShuttingDown()
{
    // Without a frame object this answers FALSE, so lock repeats then end only by success, by
    // another error or at the try limit.
    return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0;
}

// The given rectangle, or the whole surface when none is given; false when
// the surface cannot describe itself.
BOOL RectOrWholeSurface(LPDIRECTDRAWSURFACE pSurface, LPCRECT pRect, RECT& r)
{
    // A given rectangle is passed on unchecked, even when empty or inverted; Copy and SoftwareFill
    // test the size themselves.
    if (pRect != nullptr) {
        r = *pRect;
        return TRUE;
    }
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // DirectDraw reads dwSize to recognise the structure and refuses the call when it is not set.
    desc.dwSize = sizeof(desc);
    if (pSurface->GetSurfaceDesc(&desc) != DD_OK)
        return FALSE;
    r = RECT{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
    return TRUE;
}

// A locked surface of 16-bit pixels (its memory must be there).
bool IsSixteenBit(const DDSURFACEDESC& desc)
{
    // The description is meaningful only after a successful Lock, so call this between Lock and
    // Unlock.
    DK_ASSERT(desc.lpSurface != nullptr);
    return desc.ddpfPixelFormat.dwRGBBitCount == 16;
}

// memcpy writes two pixels as one word without breaking the aliasing rules that a cast to
// uint32_t* would.
inline void Store32(uint16_t* p, uint32_t v) { std::memcpy(p, &v, sizeof(v)); }

// Pair(0x1234, 0xABCD) gives 0xABCD1234, which lies in memory as 34 12 CD AB: first pixel first.
inline uint32_t Pair(uint16_t first, uint16_t second)
{
    // Little-endian: the first pixel is the low half of the word.
    return static_cast<uint32_t>(first) | (static_cast<uint32_t>(second) << 16);
}

// A row of two or more pixels must start on a pixel boundary.
void CheckRowAddress(const uint16_t* pDest, int n)
{
    // The head step of WriteRow moves the destination by one whole pixel, so it can reach a word
    // boundary only from an even address.
    if (n >= 2)
        DK_ASSERT_MSG((reinterpret_cast<uintptr_t>(pDest) & 1u) == 0, "Error performing software Blt");
}

// Writes the pair at p (two pixels) as the key test says: both, one or none.
inline void PutKeyedPair(uint16_t* p, uint16_t a, uint16_t b, uint16_t key)
{
    // With key 5, the pair (5, 9) writes just p[1] and (5, 5) writes nothing. The destination is
    // never read, which suits memory locked write-only.
    if (a != key && b != key)
        Store32(p, Pair(a, b));
    else if (a != key)
        p[0] = a;
    else if (b != key)
        p[1] = b;
}

// Writes v at p unless Keyed and v is the key.
template <bool Keyed>
inline void PutOne(uint16_t* p, uint16_t v, uint16_t key)
{
    // Keyed is a template constant, so the unkeyed form drops the comparison and ignores the key
    // argument.
    if (!Keyed || v != key)
        *p = v;
}

// The shared body of the row copies and the fill: the source pixels are read
// from s on, Step (1, -1 or 0) apart; when Keyed, pixels equal to the key
// leave the destination unchanged. One pixel first when the destination
// starts between two 32-bit words, then pixel pairs as words, then a trailing
// single pixel.
template <bool Keyed, int Step>
inline void WriteRow(uint16_t* pDest, const uint16_t* s, int n, uint16_t key)
{
    int i = 0;
    // Bit 1 of the address tells whether the row starts in the second half of a 32-bit word. For n
    // = 4 from such an address, pixel 0 goes alone, pixels 1 and 2 as a pair, and pixel 3 as the
    // trailing single.
    if (n > 0 && (reinterpret_cast<uintptr_t>(pDest) & 2u) != 0) {
        PutOne<Keyed>(pDest, *s, key);
        s += Step;
        i = 1;
    }
    // The condition i + 1 < n keeps a pair from crossing the row's end. The source moves two steps
    // per pair: with Step -1 it walks backwards, with Step 0 it stays on the same pixel.
    for (; i + 1 < n; i += 2, s += 2 * Step) {
        if constexpr (Keyed)
            PutKeyedPair(pDest + i, s[0], s[Step], key);
        else
            Store32(pDest + i, Pair(s[0], s[Step]));
    }
    // At most one pixel is left here; for n = 0 none of the three stages writes.
    if (i < n)
        PutOne<Keyed>(pDest + i, *s, key);
}

} // namespace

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
    // The descriptions start zeroed; LockRepeating clears them again before each try.
    std::memset(&m_destDesc, 0, sizeof(m_destDesc));
    std::memset(&m_srcDesc, 0, sizeof(m_srcDesc));
    // Every route starts on DirectDraw; the selection runs before any drawing.
    for (int i = 0; i < RouteCount; ++i)
        m_routes[i] = &CSoftwareBlitter::DirectDrawBlt;
    // The two fast routes receive DDBLTFAST flags, whose values differ from the DDBLT flags, so
    // they must go to BltFast and not to Blt.
    m_routes[RouteFast] = &CSoftwareBlitter::DirectDrawBltFast;
    m_routes[RouteKeyedFast] = &CSoftwareBlitter::DirectDrawBltFast;
}

BOOL CSoftwareBlitter::IsSoftwareRoute(int nRoute) const
{
    // An index outside the table answers FALSE instead of reading past it.
    if (nRoute < 0 || nRoute >= RouteCount)
        return FALSE;
    return m_routes[nRoute] == &CSoftwareBlitter::SoftwareCopy ||
           m_routes[nRoute] == &CSoftwareBlitter::SoftwareKeyedCopy;
}

// The table is a snapshot of the switches and the screen depth: a change to either takes effect
// only when this runs again.
void CSoftwareBlitter::SelectRoutines()
{
    // Without a display the depth counts as 0, which leaves all six routes on DirectDraw.
    const int depth = m_pDisplay != nullptr ? m_pDisplay->m_currentBitDepth : 0;
    const BltRoutine blt = &CSoftwareBlitter::DirectDrawBlt;
    const BltRoutine fast = &CSoftwareBlitter::DirectDrawBltFast;
    const BltRoutine copy = &CSoftwareBlitter::SoftwareCopy;
    const BltRoutine keyed = &CSoftwareBlitter::SoftwareKeyedCopy;
    // The software copies exist for 16-bit screens only.
    const bool soft = depth == 16;
    m_routes[RoutePlain] = soft && m_softBlt ? copy : blt;
    m_routes[RouteKeyed] = soft && m_softSrcKeyBlt ? keyed : blt;
    m_routes[RouteFx] = soft && m_softMirrorBlt ? copy : blt;
    // Either switch is enough here, because SoftwareKeyedCopy handles the key and the mirroring in
    // the same pass. With only m_softMirrorBlt set, a keyed mirrored copy runs in software while a
    // plain keyed one stays on DirectDraw.
    m_routes[RouteKeyedFx] = soft && (m_softMirrorBlt || m_softSrcKeyBlt) ? keyed : blt;
    m_routes[RouteFast] = soft && m_softBltFast ? copy : fast;
    m_routes[RouteKeyedFast] = soft && m_softSrcKeyBltFast ? keyed : fast;
}

HRESULT CSoftwareBlitter::Blt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPCRECT pSrcRect,
                              DWORD dwFlags, LPDDBLTFX pFx)
{
    int route;
    // DDBLT_DDFX and DDBLT_KEYSRC select among four routes. A colour fill without either takes
    // RoutePlain, and SoftwareCopy tells it from a copy.
    if (dwFlags & DDBLT_DDFX)
        route = (dwFlags & DDBLT_KEYSRC) ? RouteKeyedFx : RouteFx;
    else
        route = (dwFlags & DDBLT_KEYSRC) ? RouteKeyed : RoutePlain;
    return (this->*m_routes[route])(pDest, pDestRect, pSrc, pSrcRect, dwFlags, pFx);
}

HRESULT CSoftwareBlitter::BltFast(LPDIRECTDRAWSURFACE pDest, DWORD x, DWORD y, LPDIRECTDRAWSURFACE pSrc,
                                  LPCRECT pSrcRect, DWORD dwFlags)
{
    if (pDest == nullptr || pSrc == nullptr)
        return DDERR_INVALIDOBJECT;
    // The source size is needed because BltFast gets just a destination corner, while the routines
    // take a rectangle. DirectDrawBltFast uses only its left and top again.
    RECT source;
    if (!RectOrWholeSurface(pSrc, pSrcRect, source))
        return DDERR_INVALIDOBJECT;
    RECT dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (source.right - source.left),
              static_cast<LONG>(y) + (source.bottom - source.top)};
    const int route = (dwFlags & DDBLTFAST_SRCCOLORKEY) ? RouteKeyedFast : RouteFast;
    // The DDBLTFAST flags have no bits in common with DDBLT_COLORFILL or DDBLT_DDFX, so a software
    // routine reads this call as a plain copy and the null effects pointer is not used.
    return (this->*m_routes[route])(pDest, &dest, pSrc, pSrcRect, dwFlags, nullptr);
}

// Narrows the errors of the software routines to a short list; others become E_FAIL, for instance
// DDERR_INVALIDRECT. The DirectDraw routes return their results unmapped.
HRESULT CSoftwareBlitter::MapError(HRESULT hr)
{
    switch (hr) {
    case DD_OK:
    case DDERR_SURFACEBUSY:
    case DDERR_SURFACELOST:
    case DDERR_WASSTILLDRAWING:
    case DDERR_INVALIDOBJECT:
    case DDERR_INVALIDPARAMS:
        return hr;
    case E_OUTOFMEMORY:
        return DDERR_EXCEPTION;
    default:
        return E_FAIL;
    }
}

HRESULT CSoftwareBlitter::DirectDrawBlt(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                        LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx)
{
    if (pDest == nullptr)
        return DDERR_INVALIDOBJECT;
    // pSrc may be null here, since a colour fill has no source.
    return pDest->Blt(pDestRect, pSrc, pSrcRect, dwFlags, pFx);
}

HRESULT CSoftwareBlitter::DirectDrawBltFast(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                            LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX)
{
    if (pDest == nullptr || pDestRect == nullptr)
        return DDERR_INVALIDOBJECT;
    return pDest->BltFast(static_cast<DWORD>(pDestRect->left), static_cast<DWORD>(pDestRect->top), pSrc, pSrcRect,
                          dwFlags);
}

HRESULT CSoftwareBlitter::SoftwareCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                       LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx)
{
    // This test must come before Copy, which refuses the null source that a fill may carry.
    if (dwFlags & DDBLT_COLORFILL)
        return SoftwareFill(pDest, pDestRect, pFx);
    return Copy(pDest, pDestRect, pSrc, pSrcRect, dwFlags, pFx, FALSE);
}

HRESULT CSoftwareBlitter::SoftwareKeyedCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                            LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx)
{
    return Copy(pDest, pDestRect, pSrc, pSrcRect, dwFlags, pFx, TRUE);
}

CDisplayMode* CSoftwareBlitter::RestoringMode() const
{
    // The blitter's own display goes first; the frame's display is used only when none was given.
    if (m_pDisplay != nullptr)
        return m_pDisplay->GetCurrentDisplayMode();
    if (g_pDravek != nullptr)
        return g_pDravek->m_display.GetCurrentDisplayMode();
    return nullptr;
}

HRESULT CSoftwareBlitter::LockRepeating(LPDIRECTDRAWSURFACE pSurface, LPCRECT pRect, DDSURFACEDESC* pDesc,
                                        DWORD dwFlags)
{
    // Retries while the surface is busy or lost and returns the last result. Success and other
    // errors end the loop at once, so the caller holds a lock exactly when the result is DD_OK.
    HRESULT hr = DDERR_SURFACEBUSY;
    for (int i = 0; i < kMaxLockRepeats; ++i) {
        // The description is reset for each try, so nothing from a failed Lock carries over.
        std::memset(pDesc, 0, sizeof(*pDesc));
        pDesc->dwSize = sizeof(*pDesc);
        hr = pSurface->Lock(pRect, pDesc, dwFlags, nullptr);
        // A lost surface cannot be locked until it is restored, so the mode's surfaces are
        // restored before the next try.
        if (hr == DDERR_SURFACELOST) {
            CDisplayMode* mode = RestoringMode();
            if (mode != nullptr)
                mode->RestoreSurfaces();
        } else if (hr != DDERR_SURFACEBUSY) {
            break;
        }
        // Tested after a failed try, so one attempt is made even during shutdown.
        if (FrameShuttingDown())
            break;
    }
    return hr;
}

HRESULT CSoftwareBlitter::LockSixteenBit(LPDIRECTDRAWSURFACE pSurface, LPCRECT pRect, DDSURFACEDESC* pDesc,
                                         DWORD dwFlags)
{
    const HRESULT hr = LockRepeating(pSurface, pRect, pDesc, dwFlags);
    if (hr != DD_OK)
        return MapError(hr);
    // The pixel format is known from the lock's description, so a surface of another depth is
    // unlocked again here. On any failure the caller has nothing to release.
    if (!IsSixteenBit(*pDesc)) {
        pSurface->Unlock(pDesc->lpSurface);
        return E_FAIL;
    }
    return DD_OK;
}

HRESULT CSoftwareBlitter::LockForCopy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                                      LPCRECT pSrcRect)
{
    // The destination is locked first; if the source then fails, that lock is released, so both
    // are held or neither is.
    HRESULT hr = LockRepeating(pDest, pDestRect, &m_destDesc, kLockWriteFlags);
    if (hr != DD_OK)
        return MapError(hr);
    hr = LockRepeating(pSrc, pSrcRect, &m_srcDesc, kLockReadFlags);
    if (hr != DD_OK) {
        pDest->Unlock(m_destDesc.lpSurface);
        return MapError(hr);
    }
    // Lock returns the address of the rectangle's top-left pixel, so no x or y offset is added to
    // the row pointers.
    m_srcRow = static_cast<uint8_t*>(m_srcDesc.lpSurface);
    m_destRow = static_cast<uint8_t*>(m_destDesc.lpSurface);
    return DD_OK;
}

void CSoftwareBlitter::UnlockForCopy(LPDIRECTDRAWSURFACE pDest, LPDIRECTDRAWSURFACE pSrc)
{
    // Unlock gets the addresses that Lock returned, which is why the copy loop advances m_destRow
    // and m_srcRow and leaves the descriptions alone.
    pDest->Unlock(m_destDesc.lpSurface);
    pSrc->Unlock(m_srcDesc.lpSurface);
}

HRESULT CSoftwareBlitter::Copy(LPDIRECTDRAWSURFACE pDest, LPCRECT pDestRect, LPDIRECTDRAWSURFACE pSrc,
                               LPCRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx, BOOL bKeyed)
{
    if (pDest == nullptr || pSrc == nullptr)
        return DDERR_INVALIDOBJECT;
    // The rectangles are checked rather than trusted: an empty or inverted
    // source is refused, and the surfaces' locks refuse rectangles that leave
    // them.
    RECT source;
    if (!RectOrWholeSurface(pSrc, pSrcRect, source))
        return DDERR_INVALIDOBJECT;
    const LONG w = source.right - source.left;
    const LONG h = source.bottom - source.top;
    if (w <= 0 || h <= 0)
        return DDERR_INVALIDPARAMS;
    // Checked before anything is locked, because the effects are read through pFx while the locks
    // are held.
    if ((dwFlags & DDBLT_DDFX) && pFx == nullptr)
        return DDERR_INVALIDPARAMS;
    // Copies are never stretched: the source's size at the destination's
    // top-left.
    const LONG left = pDestRect != nullptr ? pDestRect->left : 0;
    const LONG top = pDestRect != nullptr ? pDestRect->top : 0;
    // A 32 by 16 source sent to a rectangle at (100, 50) covers {100, 50, 132, 66}, whatever right
    // and bottom the caller gave.
    const RECT dest{left, top, left + w, top + h};

    uint16_t key = 0;
    if (bKeyed) {
        DDCOLORKEY ck{};
        // The key is read before the locks, so a surface without a source key can return here with
        // nothing to undo.
        const HRESULT hr = pSrc->GetColorKey(DDCKEY_SRCBLT, &ck);
        if (hr != DD_OK)
            return MapError(hr);
        // One 16-bit value is compared: a pixel is skipped when it equals the low value of the
        // key.
        key = static_cast<uint16_t>(ck.dwColorSpaceLowValue);
    }

    // A copy within one surface cannot hold two locks at once: the source
    // rows are read into a buffer first (which also makes overlapping
    // rectangles safe).
    std::vector<uint16_t> sameSurfaceRows;
    LONG srcPitch = 0;
    if (pDest == pSrc) {
        HRESULT hr = LockSixteenBit(pSrc, &source, &m_srcDesc, kLockReadFlags);
        if (hr != DD_OK)
            return hr;
        // Rows are packed without the surface's padding: with w = 3, row 2 starts at element 6.
        // The buffer is declared outside this branch because m_srcRow points into it until the
        // last row is copied.
        sameSurfaceRows.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        const uint8_t* row = static_cast<const uint8_t*>(m_srcDesc.lpSurface);
        for (LONG y = 0; y < h; ++y, row += m_srcDesc.lPitch)
            std::memcpy(&sameSurfaceRows[static_cast<size_t>(y * w)], row, static_cast<size_t>(w) * 2);
        // The read lock must go before the write lock is asked for on the same surface.
        pSrc->Unlock(m_srcDesc.lpSurface);
        hr = LockSixteenBit(pDest, &dest, &m_destDesc, kLockWriteFlags);
        if (hr != DD_OK)
            return hr;
        m_srcRow = reinterpret_cast<uint8_t*>(sameSurfaceRows.data());
        m_destRow = static_cast<uint8_t*>(m_destDesc.lpSurface);
        // The pitch in bytes of the packed buffer, two bytes per pixel, in place of the surface's
        // own pitch.
        srcPitch = w * 2;
    } else {
        const HRESULT hr = LockForCopy(pDest, &dest, pSrc, &source);
        if (hr != DD_OK)
            return hr;
        // LockForCopy does not look at the depth, so both formats are tested here and both locks
        // released on a mismatch.
        if (!IsSixteenBit(m_srcDesc) || !IsSixteenBit(m_destDesc)) {
            UnlockForCopy(pDest, pSrc);
            return E_FAIL;
        }
        srcPitch = m_srcDesc.lPitch;
    }

    const DWORD fx = (dwFlags & DDBLT_DDFX) ? pFx->dwDDFX : 0;
    const bool mirrorLeftRight = (fx & DDBLTFX_MIRRORLEFTRIGHT) != 0;
    LONG srcStep = srcPitch;
    // With h = 3 and a pitch of 1280, reading starts 2560 bytes down and steps by -1280, giving
    // rows 2, 1, 0. The destination still runs downwards.
    if (fx & DDBLTFX_MIRRORUPDOWN) {
        // From the last source row upwards.
        m_srcRow += static_cast<ptrdiff_t>(h - 1) * srcPitch;
        srcStep = -srcPitch;
    }
    for (LONG y = 0; y < h; ++y) {
        uint16_t* d = reinterpret_cast<uint16_t*>(m_destRow);
        const uint16_t* s = reinterpret_cast<const uint16_t*>(m_srcRow);
        if (bKeyed) {
            if (mirrorLeftRight)
                CopyRowMirroredKeyed(d, s, w, key);
            else
                CopyRowKeyed(d, s, w, key);
        } else if (mirrorLeftRight) {
            CopyRowMirrored(d, s, w);
        } else {
            // Source and destination are different memory here, because a copy within one surface
            // reads from the buffer, so memcpy is allowed.
            std::memcpy(d, s, static_cast<size_t>(w) * 2);
        }
        m_destRow += m_destDesc.lPitch;
        m_srcRow += srcStep;
    }

    // A copy within one surface holds only the destination lock by now.
    if (pDest == pSrc)
        pDest->Unlock(m_destDesc.lpSurface);
    else
        UnlockForCopy(pDest, pSrc);
    // The row pointers are cleared because the memory behind them is gone after the unlock or when
    // the buffer is freed.
    m_srcRow = nullptr;
    m_destRow = nullptr;
    return DD_OK;
}

HRESULT CSoftwareBlitter::SoftwareFill(LPDIRECTDRAWSURFACE pDest, LPCRECT pRect, LPDDBLTFX pFx)
{
    if (pDest == nullptr)
        return DDERR_INVALIDOBJECT;
    if (pFx == nullptr)
        return DDERR_INVALIDPARAMS;
    RECT r;
    if (!RectOrWholeSurface(pDest, pRect, r))
        return DDERR_INVALIDOBJECT;
    const LONG w = r.right - r.left;
    const LONG h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return DDERR_INVALIDPARAMS;
    // The rectangle is resolved first, so the lock covers exactly the w by h pixels that the loop
    // writes.
    const HRESULT hr = LockSixteenBit(pDest, &r, &m_destDesc, kLockWriteFlags);
    if (hr != DD_OK)
        return hr;
    // Only the low 16 bits of the fill colour count, one pixel of the screen's format.
    const uint16_t color = static_cast<uint16_t>(pFx->dwFillColor);
    m_destRow = static_cast<uint8_t*>(m_destDesc.lpSurface);
    for (LONG y = 0; y < h; ++y, m_destRow += m_destDesc.lPitch)
        FillRow(reinterpret_cast<uint16_t*>(m_destRow), w, color);
    m_destRow = nullptr;
    pDest->Unlock(m_destDesc.lpSurface);
    return DD_OK;
}

// ---- Row copies -----------------------------------------------------------------

void CSoftwareBlitter::CopyRowMirrored(uint16_t* pDest, const uint16_t* pSrc, int n)
{
    CheckRowAddress(pDest, n);
    // Starts at the source's last pixel and reads backwards: pixels 1 2 3 4 are written as 4 3 2
    // 1.
    WriteRow<false, -1>(pDest, pSrc + n - 1, n, 0);
}

void CSoftwareBlitter::CopyRowKeyed(uint16_t* pDest, const uint16_t* pSrc, int n, uint16_t key)
{
    CheckRowAddress(pDest, n);
    WriteRow<true, 1>(pDest, pSrc, n, key);
}

void CSoftwareBlitter::CopyRowMirroredKeyed(uint16_t* pDest, const uint16_t* pSrc, int n, uint16_t key)
{
    CheckRowAddress(pDest, n);
    // The key is tested on the pixel that is read, so skipped pixels land at mirrored places in
    // the destination.
    WriteRow<true, -1>(pDest, pSrc + n - 1, n, key);
}

void CSoftwareBlitter::FillRow(uint16_t* pDest, int n, uint16_t color)
{
    // Step 0 makes WriteRow read the one colour again for each pixel, so the address of the
    // parameter serves as the source.
    WriteRow<false, 0>(pDest, &color, n, 0);
}

// ---- Re-initialisation ----------------------------------------------------------

void CSoftwareBlitter::ReInitialize()
{
    CDravek* frame = g_pDravek;
    CDisplay* display = m_pDisplay;
    // Leaves before m_reInitialize is cleared, so the request stays set.
    if (frame == nullptr || display == nullptr)
        return;

    CEngineScreen* screen = frame->GetCurrentScreen();
    // The screen is deactivated while its surfaces still exist, before DirectDraw is released.
    if (screen != nullptr)
        screen->OnDeactivate();
    frame->m_inactive.store(1);

    // The current mode survives the release and is activated again by the
    // start, whose surfaces follow the new switches.
    CDisplayMode* mode = display->GetCurrentDisplayMode();
    display->ReleaseDirectDraw();
    // Must come before StartDirectDraw, which works from the current mode.
    display->SetCurrentDisplayMode(mode);

    BOOL started = display->StartDirectDraw(frame->m_mainWindow.GetSafeHwnd(), frame->m_fullScreen);
    DK_ASSERT_MSG(started, "Software Blitter re-initialization failed.");

    frame->FlushInputState();
    // The screen is fetched again after the restart, so OnActivate goes to the one that is current
    // now.
    screen = frame->GetCurrentScreen();
    if (screen != nullptr)
        screen->OnActivate();
    // Cleared last, so the flag stays set for as long as the restart is running.
    m_reInitialize.store(0);
}
