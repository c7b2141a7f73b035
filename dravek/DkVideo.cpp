/*
 * Runs the DirectDraw device and the display modes that draw through it. CDisplay creates the
 * device and the mode objects and points to one current mode; the main and indexed modes own
 * arrays of surfaces, which they create, present, restore and release. StartDirectDraw activates
 * the current mode, and the main mode then settles the bit depth, creates its surfaces and takes
 * over the pixel format that RGBToPixel needs. ReleaseDirectDraw undoes this and clears the
 * current mode, so a restart has to set the mode again before it starts the device.
 */
#include "DkVideo.h"

#include "DkAssert.h"
#include "DkEngineScreen.h"
#include "Dravek.h"

#include <cstring>

namespace {

// Repeats a surface operation while the surface is lost (after restoring the
// mode's surfaces) or still drawing, and the frame is not shutting down.
bool ShouldRepeat(CDisplayMode* mode, HRESULT hr)
{
    if (hr != DDERR_SURFACELOST && hr != DDERR_WASSTILLDRAWING)
        return false;
    // Shutdown ends the repeats even for a result that would otherwise be tried again, and no
    // restore is attempted.
    if (g_pDravek != nullptr && g_pDravek->m_shuttingDown.load())
        return false;
    // A lost surface refuses further operations until it is restored, so the restore has to come
    // before the repeat.
    if (hr == DDERR_SURFACELOST)
        mode->RestoreSurfaces();
    return true;
}

// At most this many repeats of one surface operation; a surface that stays
// lost or busy longer gives up instead of hanging the draw step.
constexpr int kMaxRepeats = 1000;

DWORD LowestBit(DWORD mask)
{
    // Without this test a mask of 0 would shift for ever, since no set bit ever arrives. For
    // 0x07E0 the loop shifts five times and gives 5.
    if (mask == 0)
        return 0;
    DWORD n = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

DWORD BitCount(DWORD mask)
{
    DWORD n = 0;
    // Adds up the set bits wherever they are, so 0x07E0 gives 6.
    while (mask != 0) {
        n += mask & 1u;
        mask >>= 1;
    }
    return n;
}

BOOL FrameIsFullScreen()
{
    return g_pDravek != nullptr ? g_pDravek->m_fullScreen : FALSE;
}

BOOL FrameIsShuttingDown()
{
    return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0;
}

void ReleaseSurface(LPDIRECTDRAWSURFACE& surface)
{
    // Takes the pointer by reference and clears it, so releasing the same entry twice does nothing
    // the second time.
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

} // namespace

// ---- CDisplayMode ---------------------------------------------------------------------

CDisplayMode::CDisplayMode()
    : m_screenshotNumber(0),
      m_pointerNumber(0),
      m_pointerRenderFlags(0),
      m_pointerBackgroundSaved(1),
      m_secondPartBackgroundSaved(1),
      m_lowVideoMemory(FALSE),
      m_redMask(0),
      m_greenMask(0),
      m_blueMask(0),
      m_pointerEffect(-1),
      m_statusWord(0),
      m_pPointerCell(nullptr),
      m_pointerNotDirectly(0),
      m_screenshotRequested(0),
      m_frameRateTick(GetTickCount()),
      m_frameRate(0),
      m_frameCount(0),
      m_surfaceCount(0),
      m_surfaces(nullptr),
      m_tintColor(0xFFFFFF),
      m_brightnessCorrection(0),
      m_gammaCorrection(0),
      m_redPosition(0),
      m_greenPosition(0),
      m_bluePosition(0),
      m_redBits(0),
      m_greenBits(0),
      m_blueBits(0),
      m_redLoss(0),
      m_greenLoss(0),
      m_blueLoss(0),
      m_is555(FALSE),
      m_is565(FALSE),
      m_isStandardOrder(FALSE),
      m_pointerEnabled(FALSE),
      m_pointerInside(TRUE),
      m_pointerRect{0, 0, 0, 0},
      m_secondPartRect{0, 0, 0, 0},
      m_pDisplay(nullptr)
{
}

CDisplayMode::~CDisplayMode() = default;

CDisplay* CDisplayMode::GetDisplay() const
{
    // CDisplay::GetDisplayMode sets m_pDisplay on the modes it creates; other modes fall back to
    // the frame's display, or to null without a frame.
    if (m_pDisplay != nullptr)
        return m_pDisplay;
    return g_pDravek != nullptr ? &g_pDravek->m_display : nullptr;
}

// These defaults let a mode without surfaces pass through the same calls as the others: there is
// nothing to create, present or release, and most of the steps simply report success.
BOOL CDisplayMode::Activate(CDisplayMode*, HWND, BOOL) { return TRUE; }
BOOL CDisplayMode::SetClipper(LPDIRECTDRAWCLIPPER) { return FALSE; }
BOOL CDisplayMode::CreateSurfaces(BOOL) { return TRUE; }
BOOL CDisplayMode::Deactivate(CDisplayMode*) { return TRUE; }
void CDisplayMode::ReleaseSurfaces() {}
BOOL CDisplayMode::Present() { return TRUE; }
DWORD CDisplayMode::GetStatusWord() { return m_statusWord; }
CCellImage* CDisplayMode::GetPointerCell() { return m_pPointerCell; }
// A COLORREF holds red in its lowest byte, then green, then blue, so this value is pure green.
COLORREF CDisplayMode::GetColorKeyRGB() { return 0x0000FF00; }
// Differs from the kinds 0, 1 and 2, so a main or indexed mode that hands over to a mode of this
// kind releases its surfaces.
int CDisplayMode::GetModeKind() { return 255; }
void CDisplayMode::RestoreSurfaces() {}
void CDisplayMode::SetPixelFormat(const DDPIXELFORMAT&) {}
int CDisplayMode::GetPointerNumber() { return m_pointerNumber; }

void CDisplayMode::GetScreenSize(DWORD& width, DWORD& height)
{
    width = ScreenWidth;
    height = ScreenHeight;
}

BOOL CDisplayMode::SetPointerCell(CCellImage* pCell, BOOL bNotDirectly, int nNumber)
{
    // The number, the cell and the flag change under one lock, so code that holds the same lock
    // never sees a new cell with an old number.
    CSingleLock lock(&m_lock, TRUE);
    m_pointerNumber = nNumber;
    m_pPointerCell = pCell;
    m_pointerNotDirectly = bNotDirectly ? 1 : 0;
    return TRUE;
}

void CDisplayMode::SetPointerEffect(int nEffect)
{
    CSingleLock lock(&m_lock, TRUE);
    m_pointerEffect = nEffect;
}

LPDIRECTDRAWSURFACE CDisplayMode::GetSurface(int nSurface) const
{
    // A mode without surfaces, a number out of range and an entry that was not created all give
    // null, so callers need a single test.
    if (m_surfaces == nullptr || nSurface < 0 || static_cast<DWORD>(nSurface) >= m_surfaceCount)
        return nullptr;
    return m_surfaces[nSurface];
}

DWORD CDisplayMode::RGBToPixel(COLORREF color) const
{
    DWORD red = color & 0xFF;
    DWORD green = (color >> 8) & 0xFF;
    DWORD blue = (color >> 16) & 0xFF;
    CDisplay* display = GetDisplay();
    // Without a display the colour is packed for 16 bits.
    int depth = display != nullptr ? display->m_currentBitDepth : 16;
    if (depth <= 16) {
        // Each channel drops its surplus low bits and moves to its place. In a 5-6-5 format with
        // losses 3, 2, 3 and positions 11, 5, 0, red 255, green 128 and blue 0 become 0xF800 |
        // 0x0400 = 0xFC00.
        DWORD pixel = ((red >> m_redLoss) << m_redPosition) | ((green >> m_greenLoss) << m_greenPosition) |
                      ((blue >> m_blueLoss) << m_bluePosition);
        return pixel & 0xFFFF;
    }
    // Above 16 bits each channel keeps its 8 bits and is only moved; at positions 16, 8 and 0 the
    // same colour gives 0xFF8000.
    return (red << m_redPosition) | (green << m_greenPosition) | (blue << m_bluePosition);
}

BOOL CDisplayMode::LockSurface(int nSurface, DDSURFACEDESC* pDesc, LPCRECT pRect)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr || pDesc == nullptr)
        return FALSE;
    // Starts as busy so that the loop runs at least once. DDLOCK_WAIT covers a blit still in
    // progress, while the loop covers busy and lost surfaces.
    HRESULT hr = DDERR_SURFACEBUSY;
    for (int i = 0; i < kMaxRepeats && (hr == DDERR_SURFACEBUSY || hr == DDERR_SURFACELOST); ++i) {
        // DirectDraw checks dwSize to recognise the structure and rejects the call if it is wrong.
        pDesc->dwSize = sizeof(DDSURFACEDESC);
        hr = surface->Lock(pRect, pDesc, DDLOCK_WAIT, nullptr);
        if (hr == DDERR_SURFACELOST)
            RestoreSurfaces();
    }
    // Running out of repeats ends here too. After TRUE the surface stays locked until the caller
    // pairs it with UnlockSurface.
    if (hr != DD_OK)
        return FALSE;
    CDisplay* display = GetDisplay();
    int depth = display != nullptr ? display->m_currentBitDepth : 16;
    if (depth == 16 || depth == 32)
        DK_ASSERT((reinterpret_cast<uintptr_t>(pDesc->lpSurface) & 1u) == 0);
    return TRUE;
}

BOOL CDisplayMode::UnlockSurface(int nSurface, LPVOID pSurfaceMemory)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr)
        return FALSE;
    return surface->Unlock(pSurfaceMemory) == DD_OK;
}

BOOL CDisplayMode::CheckSurfaceLost(HRESULT hr)
{
    // FALSE means that the surface was lost and a restore was attempted, not that the restore
    // worked.
    if (hr == DDERR_SURFACELOST) {
        RestoreSurfaces();
        return FALSE;
    }
    return TRUE;
}

void CDisplayMode::DrawText(int nSurface, const CString& sText, int x, int y, COLORREF color)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr)
        return;
    HDC dc = nullptr;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < kMaxRepeats && (hr == DDERR_SURFACELOST || hr == DDERR_WASSTILLDRAWING); ++i) {
        hr = surface->GetDC(&dc);
        if (hr == DDERR_SURFACELOST)
            CheckSurfaceLost(hr);
    }
    if (hr != DD_OK || dc == nullptr)
        return;
    // Leaves the pixels between the letters as they are instead of painting a box behind the text.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TextOutA(dc, x, y, sText, sText.GetLength());
    // Set back so that the release loop runs at least once. The surface stays locked while its
    // device context is out, so the context has to be returned before anything else can draw
    // there.
    hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < kMaxRepeats && (hr == DDERR_SURFACELOST || hr == DDERR_WASSTILLDRAWING); ++i) {
        hr = surface->ReleaseDC(dc);
        if (hr == DDERR_SURFACELOST)
            CheckSurfaceLost(hr);
    }
}

BOOL CDisplayMode::FillSurface(int nSurface, COLORREF color)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr)
        return FALSE;
    CDisplay* display = GetDisplay();
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    // A colour fill writes this value unchanged, so it must already be in the surface's own pixel
    // format.
    fx.dwFillColor = RGBToPixel(color);
    for (int i = 0; i < kMaxRepeats; ++i) {
        // A fill has no source, and the null destination rectangle stands for the whole surface.
        HRESULT hr = display != nullptr
                         ? display->m_softwareBlitter.Blt(surface, nullptr, nullptr, nullptr,
                                                          DDBLT_COLORFILL | DDBLT_WAIT, &fx)
                         : surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (!ShouldRepeat(this, hr))
            break;
    }
    return TRUE;
}

// ---- CMainDisplayMode --------------------------------------------------------------------

CMainDisplayMode::CMainDisplayMode() : m_surfacesFullScreen(FALSE), m_hWnd(nullptr)
{
    m_surfaceCount = SurfaceCountMain;
    m_surfaces = new LPDIRECTDRAWSURFACE[SurfaceCountMain];
    // Releasing, restoring and presenting all skip null entries, so they can run before any
    // surface exists or after creation stopped halfway.
    for (int i = 0; i < SurfaceCountMain; ++i)
        m_surfaces[i] = nullptr;
}

CMainDisplayMode::~CMainDisplayMode()
{
    // The last deactivation released the surfaces; release what is left.
    ReleaseSurfaces();
    // The base destructor does not free the array, so each class that allocates one frees it. The
    // surfaces have to be released first, as their pointers are stored in it.
    delete[] m_surfaces;
    m_surfaces = nullptr;
    m_surfaceCount = 0;
}

COLORREF CMainDisplayMode::GetColorKeyRGB() { return 0x0000FF00; }
int CMainDisplayMode::GetModeKind() { return 0; }

BOOL CMainDisplayMode::Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen)
{
    // Deactivate makes the same test, so a change between two modes of kind 0 keeps the surfaces
    // on one side and does not create them again on the other.
    if (pPrevious != nullptr && pPrevious->GetModeKind() == 0)
        return TRUE;
    CDisplay* display = GetDisplay();
    if (display == nullptr)
        return FALSE;
    m_hWnd = hWnd;

    if (bFullScreen) {
        int configured = g_pDravek != nullptr ? g_pDravek->ReadBitsPerPixel() : 16;
        // SetBitDepth turns a configured value other than 16, 24 or 32 into 16. It is not stored
        // here because the setting is where it came from.
        display->SetBitDepth(configured, FALSE);
        // Relies on StartDirectDraw having listed the device's modes before it activates this one;
        // otherwise no depth counts as available.
        if (display->IsBitDepthAvailable(display->m_currentBitDepth)) {
            if (display->m_pDirectDraw != nullptr)
                display->m_pDirectDraw->SetDisplayMode(ScreenWidth, ScreenHeight, display->m_currentBitDepth);
        } else if (display->IsBitDepthAvailable(16)) {
            // The fallback is stored, so the next full-screen start asks for 16 bits directly.
            display->SetBitDepth(16, TRUE);
            if (display->m_pDirectDraw != nullptr)
                display->m_pDirectDraw->SetDisplayMode(WindowClientWidth, WindowClientHeight, 16);
        } else {
            ReportAssertionFailure(__LINE__, __FILE__, "No valid video modes supported.");
        }
    } else {
        // A window shares the desktop's screen and takes its depth, which must not overwrite the
        // depth stored for full screen.
        display->SetBitDepth(GetDesktopBitDepth(), FALSE);
        if (hWnd != nullptr) {
            // A captioned window whose client area is 640 x 480, not top-most,
            // kept inside the work area.
            DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
            style = (style & ~WS_POPUP) | WS_CAPTION | WS_MINIMIZEBOX;
            SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(style));
            DWORD exStyle = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE));
            RECT rect{0, 0, WindowClientWidth, WindowClientHeight};
            AdjustWindowRectEx(&rect, style, FALSE, exStyle);
            // AdjustWindowRectEx grows the rectangle outwards, so left and top turn negative and
            // the outer size is a difference. With 3 pixel borders and a 19 pixel caption, {-3,
            // -22, 643, 483} gives 646 x 505.
            SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_NOMOVE);
            RECT window{};
            RECT work{};
            if (GetWindowRect(hWnd, &window) && SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
                // Moves the window only when its left or top edge lies before the work area: at
                // -20, 10 with a work area from 0, 0 it goes to 0, 10.
                LONG x = window.left < work.left ? work.left : window.left;
                LONG y = window.top < work.top ? work.top : window.top;
                if (x != window.left || y != window.top)
                    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }
        }
    }

    CreateSurfaces(bFullScreen);
    // The clipper is attached to the primary, so this has to follow CreateSurfaces. SetClipper
    // asserts that the primary exists and that the frame is not full screen.
    if (!bFullScreen && display->m_pClipper != nullptr && GetSurface(SurfacePrimary) != nullptr)
        SetClipper(display->m_pClipper);
    display->SetCurrentDisplayMode(this);
    return TRUE;
}

BOOL CMainDisplayMode::SetClipper(LPDIRECTDRAWCLIPPER pClipper)
{
    LPDIRECTDRAWSURFACE primary = GetSurface(SurfacePrimary);
    DK_ASSERT(primary != nullptr && !FrameIsFullScreen());
    HRESULT hr = primary->SetClipper(pClipper);
    DK_ASSERT(hr == DD_OK);
    return TRUE;
}

BOOL CMainDisplayMode::CreateSurfaces(BOOL bFullScreen)
{
    CDisplay* display = GetDisplay();
    if (display == nullptr || display->m_pDirectDraw == nullptr)
        return FALSE;
    LPDIRECTDRAW dd = display->m_pDirectDraw;
    m_lowVideoMemory = FALSE;
    // Presenting, restoring and releasing depend on how these surfaces were made, so the choice is
    // kept here instead of being read from the frame each time.
    m_surfacesFullScreen = bFullScreen;

    // Primary, with one attached back buffer when full screen.
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (bFullScreen) {
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // A complex flipping surface is created together with its back buffer, so this one call
        // makes both.
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        desc.dwBackBufferCount = 1;
    } else {
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    }
    HRESULT hr = dd->CreateSurface(&desc, &m_surfaces[SurfacePrimary], nullptr);
    if (hr != DD_OK) {
        // Notes that full screen did not fit into video memory, even if the second attempt
        // succeeds.
        if (bFullScreen && hr == DDERR_OUTOFVIDEOMEMORY)
            m_lowVideoMemory = TRUE;
        // The second attempt leaves the kind of memory to DirectDraw; the rest of the description
        // stays the same.
        desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
        hr = dd->CreateSurface(&desc, &m_surfaces[SurfacePrimary], nullptr);
        if (hr != DD_OK) {
            m_surfaces[SurfacePrimary] = nullptr;
            return FALSE;
        }
    }

    // Back buffer: the attached one full screen, an off-screen 640 x 480
    // surface in a window.
    if (bFullScreen) {
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        if (m_surfaces[SurfacePrimary]->GetAttachedSurface(&caps, &m_surfaces[SurfaceBack]) != DD_OK) {
            m_surfaces[SurfaceBack] = nullptr;
            return FALSE;
        }
    } else {
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = WindowClientWidth;
        desc.dwHeight = WindowClientHeight;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        if (dd->CreateSurface(&desc, &m_surfaces[SurfaceBack], nullptr) != DD_OK) {
            // Video memory is only preferred for the window's back buffer; without the flag
            // DirectDraw may place it in system memory.
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
            if (dd->CreateSurface(&desc, &m_surfaces[SurfaceBack], nullptr) != DD_OK) {
                m_surfaces[SurfaceBack] = nullptr;
                return FALSE;
            }
        }
    }

    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(format);
    if (m_surfaces[SurfaceBack]->GetPixelFormat(&format) != DD_OK)
        return FALSE;
    // Until this has run, the positions and losses are 0 and RGBToPixel cannot pack a colour
    // correctly.
    SetPixelFormat(format);
    // The pointer, effect, fog, tool and tile surfaces come with the drawing
    // code; their entries stay null.
    return TRUE;
}

BOOL CMainDisplayMode::Deactivate(CDisplayMode* pNext)
{
    if (pNext != nullptr && pNext->GetModeKind() == 0)
        return TRUE;
    // Detaches the clipper while the primary still exists. The clipper itself belongs to CDisplay,
    // which releases it separately.
    if (!m_surfacesFullScreen && GetSurface(SurfacePrimary) != nullptr) {
        GetSurface(SurfacePrimary)->SetClipper(nullptr);
    }
    ReleaseSurfaces();
    return TRUE;
}

void CMainDisplayMode::ReleaseSurfaces()
{
    if (m_surfaces == nullptr)
        return;
    // Full screen the back buffer belongs to the primary.
    LPDIRECTDRAWSURFACE primary = m_surfaces[SurfacePrimary];
    ReleaseSurface(m_surfaces[SurfacePrimary]);
    // ReleaseSurface has already cleared the entry, so the local copy of the primary serves only
    // to tell whether there was one; it must not be used as a surface any more.
    if (!m_surfacesFullScreen || primary == nullptr)
        ReleaseSurface(m_surfaces[SurfaceBack]);
    else
        m_surfaces[SurfaceBack] = nullptr;
    // Entries that were cleared above are null and are skipped, so nothing is released twice.
    for (int i = SurfacePrimary + 1; i < SurfaceCountMain; ++i)
        ReleaseSurface(m_surfaces[i]);
}

BOOL CMainDisplayMode::Present()
{
    LPDIRECTDRAWSURFACE primary = GetSurface(SurfacePrimary);
    LPDIRECTDRAWSURFACE back = GetSurface(SurfaceBack);
    // Having no surfaces is not an error here: there is nothing to show, and the draw step goes
    // on.
    if (primary == nullptr || back == nullptr)
        return TRUE;
    CDisplay* display = GetDisplay();
    if (m_surfacesFullScreen) {
        for (int i = 0; i < kMaxRepeats; ++i) {
            HRESULT hr = primary->Flip(nullptr, DDFLIP_WAIT);
            if (!ShouldRepeat(this, hr))
                break;
        }
    } else {
        RECT source{0, 0, WindowClientWidth, WindowClientHeight};
        // In a window the primary is the whole desktop, so the picture has to be aimed at the
        // client rectangle. Blt stretches when that rectangle differs in size from the source.
        RECT target = g_pDravek != nullptr ? g_pDravek->m_clientRect : source;
        for (int i = 0; i < kMaxRepeats; ++i) {
            HRESULT hr = display != nullptr
                             ? display->m_softwareBlitter.Blt(primary, &target, back, &source, DDBLT_WAIT, nullptr)
                             : primary->Blt(&target, back, &source, DDBLT_WAIT, nullptr);
            if (!ShouldRepeat(this, hr))
                break;
        }
    }
    return TRUE;
}

void CMainDisplayMode::RestoreSurfaces()
{
    if (FrameIsShuttingDown())
        return;
    // Restoring gives the surface its memory back but not its former picture, which has to be
    // drawn again.
    if (GetSurface(SurfacePrimary) != nullptr)
        GetSurface(SurfacePrimary)->Restore();
    // Full screen the back buffer was created with the primary and is restored along with it; in a
    // window it is a surface of its own.
    if (!m_surfacesFullScreen && GetSurface(SurfaceBack) != nullptr)
        GetSurface(SurfaceBack)->Restore();
}

void CMainDisplayMode::SetPixelFormat(const DDPIXELFORMAT& format)
{
    m_redMask = format.dwRBitMask;
    m_greenMask = format.dwGBitMask;
    m_blueMask = format.dwBBitMask;
    // Cleared first, so a format that matches neither layout does not keep the flags of an earlier
    // one.
    m_is555 = FALSE;
    m_is565 = FALSE;
    m_isStandardOrder = FALSE;
    m_redPosition = LowestBit(m_redMask);
    m_greenPosition = LowestBit(m_greenMask);
    m_bluePosition = LowestBit(m_blueMask);
    switch (format.dwRGBBitCount) {
    case 16:
        m_redBits = BitCount(m_redMask);
        m_greenBits = BitCount(m_greenMask);
        m_blueBits = BitCount(m_blueMask);
        // The loss is the number of low bits an 8-bit channel has to drop. Masks 0xF800, 0x07E0
        // and 0x001F give 5, 6 and 5 bits, hence losses of 3, 2 and 3.
        m_redLoss = 8 - m_redBits;
        m_greenLoss = 8 - m_greenBits;
        m_blueLoss = 8 - m_blueBits;
        break;
    case 24:
    case 32:
        // Both depths carry 8 bits per channel, so only the positions depend on the masks.
        m_redBits = m_greenBits = m_blueBits = 8;
        m_redLoss = m_greenLoss = m_blueLoss = 0;
        break;
    default:
        DK_ASSERT_MSG(FALSE, "Unsupported pixel format");
        return;
    }
    // Standard order means blue at bit 0, green above it and red on top. A 32-bit format can pass
    // this test too, but with 8 bits per channel it is neither 5-6-5 nor 5-5-5.
    if (m_bluePosition == 0 && m_greenMask < m_redMask && m_blueMask < m_greenMask) {
        m_isStandardOrder = TRUE;
        if (m_redBits == 5 && m_blueBits == 5) {
            m_is565 = m_greenBits == 6;
            m_is555 = m_greenBits == 5;
        }
    }
}

// ---- CIndexedDisplayMode, CIndexedDisplayModeAlt, CEmptyDisplayMode -----------------------------

CIndexedDisplayMode::CIndexedDisplayMode()
{
    // Entry 0 is the back buffer and entry 1 the primary that gets flipped.
    m_surfaceCount = 2;
    m_surfaces = new LPDIRECTDRAWSURFACE[2];
    m_surfaces[0] = nullptr;
    m_surfaces[1] = nullptr;
}

CIndexedDisplayMode::~CIndexedDisplayMode()
{
    ReleaseSurfaces();
    delete[] m_surfaces;
    m_surfaces = nullptr;
    m_surfaceCount = 0;
}

COLORREF CIndexedDisplayMode::GetColorKeyRGB() { return 0x0000FF00; }
int CIndexedDisplayMode::GetModeKind() { return 1; }
int CIndexedDisplayModeAlt::GetModeKind() { return 2; }

BOOL CIndexedDisplayMode::Activate(CDisplayMode* pPrevious, HWND, BOOL)
{
    // GetModeKind is virtual, so this shared code compares with 1 here and with 2 in
    // CIndexedDisplayModeAlt. A change between the two kinds is therefore a full activation.
    if (pPrevious != nullptr && pPrevious->GetModeKind() == GetModeKind())
        return TRUE;
    CDisplay* display = GetDisplay();
    if (display != nullptr && display->m_pDirectDraw != nullptr)
        display->m_pDirectDraw->SetDisplayMode(WindowClientWidth, WindowClientHeight, 8);
    // The indexed modes run full screen whatever the caller passes.
    CreateSurfaces(TRUE);
    if (display != nullptr)
        display->SetCurrentDisplayMode(this);
    return TRUE;
}

BOOL CIndexedDisplayModeAlt::Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen)
{
    return CIndexedDisplayMode::Activate(pPrevious, hWnd, bFullScreen);
}

BOOL CIndexedDisplayMode::CreateSurfaces(BOOL)
{
    CDisplay* display = GetDisplay();
    if (display == nullptr || display->m_pDirectDraw == nullptr)
        return FALSE;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // No kind of memory is demanded, so there is no second attempt as in the main mode.
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    if (display->m_pDirectDraw->CreateSurface(&desc, &m_surfaces[1], nullptr) != DD_OK) {
        m_surfaces[1] = nullptr;
        return FALSE;
    }
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    if (m_surfaces[1]->GetAttachedSurface(&caps, &m_surfaces[0]) != DD_OK) {
        m_surfaces[0] = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CIndexedDisplayMode::Deactivate(CDisplayMode* pNext)
{
    // Mode 2 also keeps its surfaces only towards a mode of kind 1.
    if (pNext != nullptr && pNext->GetModeKind() == 1)
        return TRUE;
    ReleaseSurfaces();
    return TRUE;
}

void CIndexedDisplayMode::ReleaseSurfaces()
{
    if (m_surfaces == nullptr)
        return;
    // The back buffer is attached to the primary and goes with it.
    m_surfaces[0] = nullptr;
    ReleaseSurface(m_surfaces[1]);
}

BOOL CIndexedDisplayMode::Present()
{
    LPDIRECTDRAWSURFACE primary = GetSurface(1);
    if (primary == nullptr)
        return TRUE;
    for (int i = 0; i < kMaxRepeats; ++i) {
        // Flips without DDFLIP_WAIT, so a pending flip comes back as still drawing and is repeated
        // by the loop.
        HRESULT hr = primary->Flip(nullptr, 0);
        if (!ShouldRepeat(this, hr))
            break;
    }
    // After the flip the back buffer holds an older frame, so it is filled with pixel value 0
    // before the next one is drawn.
    FillSurface(0, 0);
    return TRUE;
}

void CIndexedDisplayMode::RestoreSurfaces()
{
    if (FrameIsShuttingDown())
        return;
    if (GetSurface(0) != nullptr)
        GetSurface(0)->Restore();
    if (GetSurface(1) != nullptr)
        GetSurface(1)->Restore();
}

// Does not call SetCurrentDisplayMode as the other modes do, so activating this mode leaves the
// display's current mode unchanged.
BOOL CEmptyDisplayMode::Activate(CDisplayMode*, HWND, BOOL) { return TRUE; }
BOOL CEmptyDisplayMode::Deactivate(CDisplayMode*) { return TRUE; }

// ---- CDisplay ---------------------------------------------------------------------------------------

CDisplay::CDisplay()
    : m_currentBitDepth(16),
      m_requestedBitDepth(16),
      m_16BitAvailable(0),
      m_24BitAvailable(0),
      m_32BitAvailable(0),
      m_softwareBlitter(this),
      m_pDirectDraw(nullptr),
      m_pClipper(nullptr),
      m_displayModes{nullptr, nullptr, nullptr, nullptr},
      m_pCurrentMode(nullptr),
      m_exclusive(0),
      m_startedFullScreen(0),
      m_hWnd(nullptr)
{
}

CDisplay::~CDisplay()
{
    // The modes go first because their destructors release surfaces that were created by the
    // DirectDraw object released below.
    DeleteDisplayModes();
    if (m_pClipper != nullptr) {
        m_pClipper->Release();
        m_pClipper = nullptr;
    }
    if (m_pDirectDraw != nullptr) {
        m_pDirectDraw->Release();
        m_pDirectDraw = nullptr;
    }
}

void CDisplay::DeleteDisplayModes()
{
    // Only points to one of the modes deleted below, so it is cleared before it could refer to a
    // deleted object.
    m_pCurrentMode = nullptr;
    for (CDisplayMode*& mode : m_displayModes) {
        delete mode;
        mode = nullptr;
    }
}

CDisplayMode* CDisplay::GetDisplayMode(int nMode)
{
    if (nMode < 0 || nMode >= DisplayModeCount)
        return nullptr;
    // A mode is created when it is first asked for and then kept, so later calls give the same
    // object until DeleteDisplayModes.
    if (m_displayModes[nMode] == nullptr) {
        CDisplayMode* mode = nullptr;
        switch (nMode) {
        case 0:
            mode = new CMainDisplayMode();
            break;
        case 1:
            mode = new CIndexedDisplayMode();
            break;
        case 2:
            mode = new CIndexedDisplayModeAlt();
            break;
        default:
            mode = new CEmptyDisplayMode();
            break;
        }
        // Ties the mode to this display, so its surfaces come from this device even when the frame
        // has another display.
        mode->m_pDisplay = this;
        m_displayModes[nMode] = mode;
    }
    return m_displayModes[nMode];
}

HRESULT CDisplay::EnumModeCallback(LPDDSURFACEDESC pDesc, LPVOID pContext)
{
    CDisplay* display = static_cast<CDisplay*>(pContext);
    // DDENUMRET_OK asks DirectDraw to go on with the next mode.
    if (display == nullptr || pDesc == nullptr)
        return DDENUMRET_OK;
    // Depths count only at exactly the screen size: a device that offers 32 bits at other sizes
    // alone leaves m_32BitAvailable at 0.
    if (pDesc->dwWidth == ScreenWidth && pDesc->dwHeight == ScreenHeight) {
        switch (pDesc->ddpfPixelFormat.dwRGBBitCount) {
        case 16:
            display->m_16BitAvailable = 1;
            break;
        case 24:
            display->m_24BitAvailable = 1;
            break;
        case 32:
            display->m_32BitAvailable = 1;
            break;
        default:
            break;
        }
    }
    return DDENUMRET_OK;
}

BOOL CDisplay::StartDirectDraw(HWND hWnd, BOOL bFullScreen)
{
    if (hWnd == nullptr)
        return FALSE;
    LPDIRECTDRAW dd = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK || dd == nullptr)
        return FALSE;
    // Stored before the mode is activated, because the modes set the resolution and create
    // surfaces through this member.
    m_pDirectDraw = dd;
    m_hWnd = hWnd;

    DDSURFACEDESC filter;
    std::memset(&filter, 0, sizeof(filter));
    filter.dwSize = sizeof(filter);
    filter.dwHeight = ScreenHeight;
    filter.dwWidth = ScreenWidth;

    if (bFullScreen) {
        HRESULT hr = dd->SetCooperativeLevel(hWnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        if (hr != DD_OK) {
            // These results are explained to the user in a message box; other failures are
            // reported as assertion failures. Both ways the start ends with FALSE.
            if (hr == DDERR_EXCLUSIVEMODEALREADYSET || hr == DDERR_HWNDALREADYSET || hr == DDERR_HWNDSUBCLASSED ||
                hr == DDERR_INVALIDOBJECT || hr == DDERR_INVALIDPARAMS || hr == DDERR_OUTOFMEMORY) {
                CString text = g_pDravek != nullptr ? g_pDravek->GetExclusiveModeText() : CString();
                CString caption = g_pDravek != nullptr ? g_pDravek->m_productName : CString();
                MessageBoxA(hWnd, text, caption, MB_OK);
            } else {
                ReportAssertionFailure(__LINE__, __FILE__, nullptr);
            }
            // The half-started object is not kept.
            m_pDirectDraw->Release();
            m_pDirectDraw = nullptr;
            return FALSE;
        }
        m_exclusive = 1;
        m_startedFullScreen = 1;
        // Has to precede the activation below, where the main mode checks which depths are
        // available.
        dd->EnumDisplayModes(0, &filter, this, &CDisplay::EnumModeCallback);
    } else {
        HRESULT hr = dd->SetCooperativeLevel(hWnd, DDSCL_NORMAL);
        DK_ASSERT(hr == DD_OK);
        m_exclusive = 0;
        m_startedFullScreen = 0;
        dd->EnumDisplayModes(0, &filter, this, &CDisplay::EnumModeCallback);
        // In a window the clipper keeps blits to the primary off other windows that cover it; full
        // screen needs none.
        hr = dd->CreateClipper(0, &m_pClipper, nullptr);
        DK_ASSERT(hr == DD_OK && m_pClipper != nullptr);
        if (m_pClipper->SetHWnd(0, hWnd) != DD_OK) {
            m_pClipper->Release();
            m_pClipper = nullptr;
            DK_ASSERT(FALSE);
        }
    }

    if (m_pCurrentMode != nullptr) {
        // The previous mode is given as null on purpose: passing a mode of the same kind would
        // make Activate return early without creating surfaces.
        m_pCurrentMode->Activate(nullptr, hWnd, bFullScreen);
        // Follows the activation because that is where the bit depth is settled, and the routes
        // depend on it.
        m_softwareBlitter.SelectRoutines();
        m_softwareBlitter.m_reInitialize.store(0);
    }
    return TRUE;
}

void CDisplay::ReleaseDirectDraw()
{
    if (m_pCurrentMode != nullptr) {
        // With null as the next mode the surfaces are released in any case, before the device that
        // made them goes away.
        m_pCurrentMode->Deactivate(nullptr);
        m_pCurrentMode = nullptr;
    }
    if (m_pClipper != nullptr) {
        m_pClipper->Release();
        m_pClipper = nullptr;
    }
    if (m_pDirectDraw != nullptr) {
        // The desktop's resolution has to be put back while the DirectDraw object still exists.
        if (FrameIsFullScreen())
            m_pDirectDraw->RestoreDisplayMode();
        m_pDirectDraw->Release();
        m_pDirectDraw = nullptr;
    }
}

void CDisplay::SetExclusive(BOOL bExclusive)
{
    // A display started in a window never takes exclusive mode here.
    if (!m_startedFullScreen || m_pDirectDraw == nullptr)
        return;
    // m_exclusive holds the present state, so repeated calls with the same wish do not reach
    // DirectDraw.
    if (!bExclusive && m_exclusive) {
        HRESULT hr = m_pDirectDraw->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL);
        DK_ASSERT(hr == DD_OK);
        m_exclusive = 0;
    } else if (bExclusive && !m_exclusive) {
        HRESULT hr = m_pDirectDraw->SetCooperativeLevel(m_hWnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        DK_ASSERT(hr == DD_OK);
        m_exclusive = 1;
    }
}

BOOL CDisplay::IsBitDepthAvailable(int nDepth) const
{
    switch (nDepth) {
    case 16:
        return m_16BitAvailable != 0;
    case 24:
        return m_24BitAvailable != 0;
    case 32:
        return m_32BitAvailable != 0;
    default:
        return FALSE;
    }
}

int CDisplay::RequestBitDepth(int nDepth)
{
    DK_ASSERT(nDepth == 16 || nDepth == 24 || nDepth == 32);
    if (nDepth == m_currentBitDepth)
        return 1;
    DK_ASSERT(IsBitDepthAvailable(nDepth));
    // Only notes the wish; the screen keeps its depth until ApplyBitDepthChange restarts the
    // device.
    m_requestedBitDepth = static_cast<uint16_t>(nDepth);
    return 1;
}

void CDisplay::SetBitDepth(int nDepth, BOOL bStore)
{
    if (nDepth != 16 && nDepth != 24 && nDepth != 32)
        nDepth = 16;
    m_currentBitDepth = static_cast<uint16_t>(nDepth);
    // Both values are set together, so no request remains pending after a depth was set.
    m_requestedBitDepth = static_cast<uint16_t>(nDepth);
    if (bStore && g_pDravek != nullptr)
        g_pDravek->WriteBitsPerPixel(nDepth);
}

void CDisplay::ApplyBitDepthChange()
{
    CDravek* frame = g_pDravek;
    if (frame == nullptr) {
        m_requestedBitDepth = m_currentBitDepth;
        return;
    }
    if (!frame->m_fullScreen) {
        // The window keeps the desktop's depth; the stored depth is used the
        // next time the program runs full screen.
        frame->WriteBitsPerPixel(m_requestedBitDepth);
        // Drops the request, as the depth in use does not change in a window.
        m_requestedBitDepth = m_currentBitDepth;
        return;
    }

    frame->m_recreating.store(1);
    CEngineScreen* screen = frame->GetCurrentScreen();
    if (screen != nullptr)
        screen->OnDeactivate();
    frame->m_inactive.store(1);

    // Kept aside because ReleaseDirectDraw clears the member, and the start below activates only a
    // mode that is set.
    CDisplayMode* mode = m_pCurrentMode;
    ReleaseDirectDraw();
    // Storing the depth is essential: the main mode's Activate reads it back with
    // ReadBitsPerPixel, so without TRUE the restart would come up in the old depth. It must
    // therefore happen before StartDirectDraw.
    SetBitDepth(m_requestedBitDepth, TRUE);
    m_pCurrentMode = mode;

    if (StartDirectDraw(frame->m_mainWindow.GetSafeHwnd(), frame->m_fullScreen)) {
        frame->FlushInputState();
        // Cleared before the screen is activated, and only after a successful start.
        frame->m_recreating.store(0);
        screen = frame->GetCurrentScreen();
        if (screen != nullptr)
            screen->OnActivate();
    } else {
        // Without a device nothing can be drawn, so a failed restart ends the program.
        frame->ShutDown(-1, nullptr, nullptr);
    }
}
