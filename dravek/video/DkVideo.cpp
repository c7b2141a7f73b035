// The display-mode base, the indexed and empty modes and the display.
// The main mode is in DkVideoMain.cpp; the primitives' bodies are in
// DkVideoPrim.cpp (16 bits) and DkVideo24.cpp (24 and 32 bits).
#include "video/DkVideo.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVidImage.h"
#include "frame/Dravek.h"

#include <cstring>
#include <new>

// Implements the behaviour shared by the display modes, the page-flipping and empty modes, and the
// display that owns them. CDisplay creates the DirectDraw object, makes modes on request and
// activates the current one, which builds its surfaces, takes drawing into surface 0 and presents
// it. The drawing calls here find their target through GetSurface, convert colours with the layout
// stored by ReadPixelFormat, and repeat a bounded number of times when a surface is lost. Start-up
// sets the cooperative level before a mode is activated; teardown lets go of surfaces before the
// clipper and the DirectDraw object. A depth change is first recorded, then applied by rebuilding
// the device.
DWORD g_convertedColorCache[256];

namespace {

// Position of the lowest set bit, which is how far a channel sits from bit 0. For the green mask
// 0x07E0 the loop shifts five times and returns 5.
DWORD LowestBit(DWORD mask)
{
    // A zero mask has no set bit to stop the loop below, so it is answered here.
    if (mask == 0)
        return 0;
    DWORD n = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Counts the set bits, which gives a channel's width: 0x07E0 gives 6 and 0x001F gives 5.
DWORD BitCount(DWORD mask)
{
    DWORD n = 0;
    while (mask != 0) {
        n += mask & 1u;
        mask >>= 1;
    }
    return n;
}

// v shifted right by a signed amount (left when negative); 0 when the shift
// leaves 32 bits.
DWORD ShiftRight(DWORD v, int shift)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those amounts are answered
    // without a shift. Within range, ShiftRight(0xF800, 11) is 31 and ShiftRight(31, -11) is
    // 0xF800 again.
    if (shift >= 32 || shift <= -32)
        return 0;
    return shift >= 0 ? v >> shift : v << -shift;
}

// Takes the pointer by reference and clears it, so releasing the same table entry twice does
// nothing the second time.
void ReleaseSurface(LPDIRECTDRAWSURFACE& surface)
{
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
      m_packedFormat{},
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

// The base frees neither the surface table nor the pointer cell. A derived mode that allocates
// m_surfaces must release it in its own destructor, because a virtual call made from here would no
// longer reach the derived ReleaseSurfaces.
CDisplayMode::~CDisplayMode() = default;

// A mode made by CDisplay::GetDisplayMode has m_pDisplay set; one constructed directly falls back
// to the frame's display, and to null when there is no frame. Callers therefore test the result.
CDisplay* CDisplayMode::GetDisplay() const
{
    if (m_pDisplay != nullptr)
        return m_pDisplay;
    return g_pDravek != nullptr ? &g_pDravek->m_display : nullptr;
}

// The depth comes from the display and not from this mode's own masks, so RGBToPixel and
// LockSurface follow CDisplay::SetBitDepth at once, even before a new pixel format has been read.
int CDisplayMode::GetBitDepth() const
{
    CDisplay* display = GetDisplay();
    return display != nullptr ? display->m_currentBitDepth : 16;
}

BOOL CDisplayMode::IsFrameFullScreen()
{
    return g_pDravek != nullptr ? g_pDravek->m_fullScreen : FALSE;
}

BOOL CDisplayMode::IsFrameShuttingDown()
{
    return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0;
}

// Decides for the repeat loops whether another attempt makes sense. Success and other errors end
// the loop, a surface that is still drawing is simply tried again, and a lost one is restored
// first. Shutdown is tested before restoring, so no surface is brought back while the frame is
// closing.
BOOL CDisplayMode::ShouldRepeatSurfaceCall(HRESULT hr)
{
    if (hr != DDERR_SURFACELOST && hr != DDERR_WASSTILLDRAWING)
        return FALSE;
    if (IsFrameShuttingDown())
        return FALSE;
    if (hr == DDERR_SURFACELOST)
        RestoreSurfaces();
    return TRUE;
}

// These defaults let a mode without surfaces go through the same calls as a real one: steps such
// as activating and presenting answer true, while services that would have to deliver something
// answer false or null.
BOOL CDisplayMode::SaveScreenshot() { return FALSE; }
BOOL CDisplayMode::Activate(CDisplayMode*, HWND, BOOL) { return TRUE; }
BOOL CDisplayMode::SetClipper(LPDIRECTDRAWCLIPPER) { return FALSE; }
BOOL CDisplayMode::CreateSurfaces(BOOL) { return TRUE; }
BOOL CDisplayMode::Deactivate(CDisplayMode*) { return TRUE; }
void CDisplayMode::ReleaseSurfaces() {}
BOOL CDisplayMode::Present() { return TRUE; }
DWORD CDisplayMode::GetStatusWord() { return m_statusWord; }
DWORD CDisplayMode::GetReserved() { return 0; }
CCellImage* CDisplayMode::GetPointerCell() { return m_pPointerCell; }
// Pure green in 0x00BBGGRR order.
COLORREF CDisplayMode::GetColorKeyRGB() { return 0x0000FF00; }
int CDisplayMode::GetModeKind() { return 255; }
void CDisplayMode::SetFogImage(const CString&) {}
// Just raises the flag; no file is written during this call.
void CDisplayMode::RequestScreenshot() { m_screenshotRequested = 1; }
BOOL CDisplayMode::DrawPointer(int) { return TRUE; }
BOOL CDisplayMode::DrawPointerOnScreen() { return TRUE; }
void CDisplayMode::RestoreSurfaces() {}
void CDisplayMode::SetPixelFormat(const DDPIXELFORMAT&) {}
int CDisplayMode::GetPointerNumber() { return m_pointerNumber; }
LPDIRECTDRAWSURFACE CDisplayMode::GetFXSurface() { return nullptr; }

// The outputs are cleared even though nothing is captured, so a caller can pass the buffer to
// delete[] whatever the answer.
BOOL CDisplayMode::CaptureBitmap(BYTE** ppBuffer, int, const RECT&, DWORD& nSize, int)
{
    if (ppBuffer != nullptr)
        *ppBuffer = nullptr;
    nSize = 0;
    return FALSE;
}

// This and the size queries below also write their outputs when answering false, so the caller's
// variables are not left uninitialised.
BOOL CDisplayMode::GetFXSurfaceIndex(int& nIndex)
{
    nIndex = 0;
    return FALSE;
}

BOOL CDisplayMode::GetPointerSurfaceSize(DWORD& width, DWORD& height)
{
    width = 0;
    height = 0;
    return FALSE;
}

BOOL CDisplayMode::GetFXSurfaceSize(DWORD& width, DWORD& height)
{
    width = 0;
    height = 0;
    return FALSE;
}

void CDisplayMode::GetScreenSize(DWORD& width, DWORD& height)
{
    width = ScreenWidth;
    height = ScreenHeight;
}

// Counts one frame per call and publishes the count once more than 1000 ms have passed, so the
// figure shown belongs to the last finished period. Nothing is drawn until the first period ends.
void CDisplayMode::DrawOverlays(int nSurface)
{
    if (g_pDravek == nullptr || g_pDravek->m_diagnostics == 0)
        return;
    ++m_frameCount;
    DWORD now = GetTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000300 the difference is 0x400, which is 1024 ms.
    if (now - m_frameRateTick > 1000) {
        m_frameRate = m_frameCount;
        m_frameCount = 0;
        m_frameRateTick = now;
    }
    if (m_frameRate > 0) {
        CString text;
        text.Format("%d", static_cast<int>(m_frameRate));
        // COLORREF keeps blue in the high byte, so 0xFF0000 is blue, not red.
        DrawText(nSurface, text, 190, 20, 0xFF0000);
        DrawText(nSurface, CString("Build: ") + g_pDravek->m_privateBuild, 1, 465, 0xFF0000);
    }
}

// Gives the cell its animation and then makes it the pointer. When the cell is null or ends up
// without a resource, the call answers false and the pointer number, cell and flag stored earlier
// stay as they were.
BOOL CDisplayMode::SetPointer(const CPointerDescription& description)
{
    CSingleLock lock(&m_lock, TRUE);
    CCellImage* cell = description.m_pCell;
    if (cell == nullptr)
        return FALSE;
    // Resource names are compared at eight characters, so a longer name has to be cut before the
    // comparison; otherwise it could differ from the held name on each call and reload the
    // resource.
    CResourceName name(description.m_resourceName.Left(8));
    // A different name lets go of the held resource and takes the cell
    // animation (type 1000) of the new one, requested; an empty or unknown
    // name leaves the cell without a resource.
    if (cell->GetResourceName() != name)
        cell->SetResource(name);
    if (cell->GetResourceObject() == nullptr)
        return FALSE;
    // The three values change together under m_lock, so another thread that takes the same lock
    // cannot see a new cell with the old number.
    m_pointerNumber = description.m_number;
    m_pPointerCell = cell;
    m_pointerNotDirectly = description.m_notDirectly ? 1 : 0;
    return TRUE;
}

BOOL CDisplayMode::SetPointerCell(CCellImage* pCell, BOOL bNotDirectly, int nNumber)
{
    // The pointer is stored without taking ownership: the cell has to outlive its use here or be
    // replaced by null first.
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

// The bounds check behind the drawing calls. Null means a missing table, an index out of range or
// an entry not yet created, and callers treat the three alike. The negative test must come before
// the cast, which would turn -1 into a huge unsigned number.
LPDIRECTDRAWSURFACE CDisplayMode::GetSurface(int nSurface) const
{
    if (m_surfaces == nullptr || nSurface < 0 || static_cast<DWORD>(nSurface) >= m_surfaceCount)
        return nullptr;
    return m_surfaces[nSurface];
}

// At 16 bits each 8-bit channel first drops the low bits its field cannot hold, then moves up to
// its position. At 24 and 32 bits the channels keep their 8 bits and are only moved.
// ReadPixelFormat must have run, or the positions and losses are still zero.
DWORD CDisplayMode::RGBToPixel(COLORREF color) const
{
    DWORD red = color & 0xFF;
    DWORD green = (color >> 8) & 0xFF;
    DWORD blue = (color >> 16) & 0xFF;
    if (GetBitDepth() <= 16) {
        // A negative amount makes ShiftRight shift left. With 5-6-5 fields, red 255 becomes 31 and
        // then 0xF800, green 128 becomes 32 and then 0x0400, and blue 0 stays 0, giving the pixel
        // 0xFC00.
        DWORD pixel = ShiftRight(ShiftRight(red, static_cast<int>(m_redLoss)), -static_cast<int>(m_redPosition)) |
                      ShiftRight(ShiftRight(green, static_cast<int>(m_greenLoss)), -static_cast<int>(m_greenPosition)) |
                      ShiftRight(ShiftRight(blue, static_cast<int>(m_blueLoss)), -static_cast<int>(m_bluePosition));
        return pixel & 0xFFFF;
    }
    return ShiftRight(red, -static_cast<int>(m_redPosition)) | ShiftRight(green, -static_cast<int>(m_greenPosition)) |
           ShiftRight(blue, -static_cast<int>(m_bluePosition));
}

// Undoes the packing of RGBToPixel: each field is moved down to bit 0, then up by its loss. The
// lost low bits come back as zeros, so 5-6-5 white gives 248 + 2 x 252 + 248 = 1000.
DWORD CDisplayMode::GetPixelBrightness16(WORD pixel) const
{
    DWORD red = ShiftRight(ShiftRight(pixel & m_redMask, static_cast<int>(m_redPosition)), -static_cast<int>(m_redLoss));
    DWORD green =
        ShiftRight(ShiftRight(pixel & m_greenMask, static_cast<int>(m_greenPosition)), -static_cast<int>(m_greenLoss));
    DWORD blue =
        ShiftRight(ShiftRight(pixel & m_blueMask, static_cast<int>(m_bluePosition)), -static_cast<int>(m_blueLoss));
    return red + 2 * green + blue;
}

// Scales each channel in place within the pixel, without moving it to bit 0. The mask after the
// shift removes fraction bits that fell into the field below. A factor of 256 leaves the pixel
// unchanged; above that, bits carried out of a field are cut off and not clamped.
void CDisplayMode::ScaleColor16(WORD& pixel, DWORD factor) const
{
    DWORD p = pixel;
    // Example with 5-6-5 white and factor 128: red 0xF800 halves to 0x7C00 and is masked to
    // 0x7800, green becomes 0x03E0 and blue 0x000F, together 0x7BEF.
    DWORD red = (((p & m_redMask) * factor) >> 8) & m_redMask;
    DWORD green = (((p & m_greenMask) * factor) >> 8) & m_greenMask;
    DWORD blue = (((p & m_blueMask) * factor) >> 8) & m_blueMask;
    pixel = static_cast<WORD>(red | green | blue);
}

void CDisplayMode::ReadPixelFormat(const DDPIXELFORMAT& format)
{
    // The flags are cleared first because the code below only ever sets them for a matching
    // layout; a second call with another format must not inherit them.
    m_is555 = FALSE;
    m_is565 = FALSE;
    m_isStandardOrder = FALSE;
    m_redMask = format.dwRBitMask;
    m_greenMask = format.dwGBitMask;
    m_blueMask = format.dwBBitMask;
    m_redPosition = LowestBit(m_redMask);
    m_greenPosition = LowestBit(m_greenMask);
    m_bluePosition = LowestBit(m_blueMask);
    switch (format.dwRGBBitCount) {
    case 16:
        // Widths are counted from the masks because 16-bit formats differ: 5-6-5 gives losses of
        // 3, 2 and 3, while 5-5-5 gives 3 for each channel.
        m_redBits = BitCount(m_redMask);
        m_greenBits = BitCount(m_greenMask);
        m_blueBits = BitCount(m_blueMask);
        // A channel wider than 8 bits loses nothing.
        m_redLoss = m_redBits < 8 ? 8 - m_redBits : 0;
        m_greenLoss = m_greenBits < 8 ? 8 - m_greenBits : 0;
        m_blueLoss = m_blueBits < 8 ? 8 - m_blueBits : 0;
        break;
    case 24:
    case 32:
        // At these depths a channel is taken to be a full byte, so nothing is lost in conversion.
        m_redBits = m_greenBits = m_blueBits = 8;
        m_redLoss = m_greenLoss = m_blueLoss = 0;
        break;
    default:
        DK_ASSERT_MSG(FALSE, "Unsupported pixel format");
        return;
    }

    const DWORD rp = m_redPosition & 0xF, gp = m_greenPosition & 0xF, bp = m_bluePosition & 0xF;
    const DWORD rl = m_redLoss & 0xF, gl = m_greenLoss & 0xF, bl = m_blueLoss & 0xF;
    // Red and blue share a word because green lies between them in the usual layouts, which leaves
    // room to scale both at once. For 5-6-5 this is 0xF81F.
    m_packedFormat[0] = m_redMask | m_blueMask;
    m_packedFormat[1] = rp | gp;
    m_packedFormat[2] = (rp << 16) | (gp << 8) | bp;
    m_packedFormat[3] = (rl << 8) | bl;
    m_packedFormat[4] = (rl << 16) | (gl << 8) | bl;
    // Moving green to the upper half leaves empty bits between the three fields. For 5-6-5 the
    // word is 0x07E0F81F: blue in bits 0 to 4, red in 11 to 15 and green in 21 to 26.
    m_packedFormat[5] = (m_greenMask << 16) | (m_redMask & 0xFFFF) | (m_blueMask & 0xFFFF);
    m_packedFormat[6] = 0;
    m_packedFormat[7] = m_redMask & 0xFFFF;
    m_packedFormat[8] = 0;
    m_packedFormat[9] = m_greenMask << 16;
    m_packedFormat[10] = 0;
    m_packedFormat[11] = m_blueMask & 0xFFFF;
    m_packedFormat[12] = 0;

    // An empty table is how a format outside the standard order is told apart, so the values of an
    // earlier format must go.
    m_luminanceTable.clear();
    // Standard order means blue at bit 0, green above it and red on top, as in the masks 0x001F,
    // 0x07E0 and 0xF800. The table's shifts below rely on this order.
    if (m_bluePosition == 0 && m_greenMask < m_redMask && m_blueMask < m_greenMask) {
        m_isStandardOrder = TRUE;
        if (m_redBits == 5 && m_blueBits == 5) {
            m_is565 = m_greenBits == 6;
            m_is555 = m_greenBits == 5;
        }
        // About (R + 2G + B) / 4 of the 8-bit channels, 0 to 250.
        m_luminanceTable.resize(65536);
        // Brings green to a six-bit scale whatever its width: a shift of 5 for 5-6-5, and of 4 for
        // 5-5-5, where five bits then reach 62. Red is moved to one bit above the bottom, which
        // doubles it to match the doubled blue.
        const int greenShift = static_cast<int>(m_greenPosition) - (6 - static_cast<int>(m_greenBits));
        const int redShift = static_cast<int>(m_redPosition) - 1;
        for (DWORD v = 0; v < 65536; ++v) {
            // For 5-6-5 white the sum is 63 x 2 + 31 x 2 + 62 = 250, and for 5-5-5 white it is 62
            // x 2 + 31 x 2 + 62 = 248, so both fit in a byte.
            DWORD value = ShiftRight(v & m_greenMask, greenShift) * 2 + (v & m_blueMask) * 2 +
                          ShiftRight(v & m_redMask, redShift);
            m_luminanceTable[v] = static_cast<BYTE>(value);
        }
    }
}

// A true result leaves the surface locked, with its memory and pitch in pDesc; the caller must
// pair it with UnlockSurface. On false nothing is held.
BOOL CDisplayMode::LockSurface(int nSurface, DDSURFACEDESC* pDesc, LPCRECT pRect)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr || pDesc == nullptr)
        return FALSE;
    // The platform refuses a rectangle outside the surface (DDERR_INVALIDRECT),
    // which ends here as a failed lock.
    HRESULT hr = DDERR_SURFACEBUSY;
    // The starting value of hr lets the first attempt through. DDLOCK_WAIT already makes
    // DirectDraw wait for a running blit, so busy and lost are the results left to repeat here.
    for (int i = 0; i < MaxSurfaceRepeats && (hr == DDERR_SURFACEBUSY || hr == DDERR_SURFACELOST); ++i) {
        // The first attempt is made even during shutdown; later ones are not. Leaving here keeps
        // the failing hr, so the call answers false.
        if (i > 0 && IsFrameShuttingDown())
            break;
        // DirectDraw checks dwSize to recognise the structure, so it has to be set before Lock is
        // called.
        pDesc->dwSize = sizeof(DDSURFACEDESC);
        hr = surface->Lock(pRect, pDesc, DDLOCK_WAIT, nullptr);
        if (hr == DDERR_SURFACELOST)
            RestoreSurfaces();
    }
    if (hr != DD_OK)
        return FALSE;
    int depth = GetBitDepth();
    // The 16 and 32-bit routines write through WORD and DWORD pointers, which need at least an
    // even address.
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

// False tells the caller that its operation did not happen, even though the surfaces may be usable
// again by now.
BOOL CDisplayMode::CheckSurfaceLost(HRESULT hr)
{
    if (hr == DDERR_SURFACELOST) {
        RestoreSurfaces();
        return FALSE;
    }
    return TRUE;
}

namespace {

// Gets the device context of a surface, repeating while the surface is lost
// (after restoring) or still drawing; null when none is obtained.
HDC GetSurfaceDC(CDisplayMode* mode, LPDIRECTDRAWSURFACE surface)
{
    HDC dc = nullptr;
    // Starts as still drawing so that the loop runs at least once. DirectDraw locks the surface
    // while its device context is out, so the caller must not hold a lock and must give the
    // context back through ReleaseSurfaceDC before any blit or flip.
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats && (hr == DDERR_SURFACELOST || hr == DDERR_WASSTILLDRAWING);
         ++i) {
        if (i > 0 && CDisplayMode::IsFrameShuttingDown())
            break;
        hr = surface->GetDC(&dc);
        if (hr == DDERR_SURFACELOST)
            mode->CheckSurfaceLost(hr);
    }
    return hr == DD_OK ? dc : nullptr;
}

void ReleaseSurfaceDC(CDisplayMode* mode, LPDIRECTDRAWSURFACE surface, HDC dc)
{
    // Repeats like GetSurfaceDC, because a context that is not given back would leave the surface
    // locked.
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats && (hr == DDERR_SURFACELOST || hr == DDERR_WASSTILLDRAWING);
         ++i) {
        if (i > 0 && CDisplayMode::IsFrameShuttingDown())
            break;
        hr = surface->ReleaseDC(dc);
        if (hr == DDERR_SURFACELOST)
            mode->CheckSurfaceLost(hr);
    }
}

} // namespace

void CDisplayMode::DrawText(int nSurface, const CString& sText, int x, int y, COLORREF color)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr)
        return;
    HDC dc = GetSurfaceDC(this, surface);
    if (dc == nullptr)
        return;
    // Without this the text would be drawn on filled boxes in the background colour.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TextOutA(dc, x, y, sText, sText.GetLength());
    ReleaseSurfaceDC(this, surface, dc);
}

BOOL CDisplayMode::DrawPolygon(int nSurface, int, const POINT* pPoints, int nCount, COLORREF color)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr || pPoints == nullptr || nCount <= 0)
        return FALSE;
    HDC dc = GetSurfaceDC(this, surface);
    if (dc == nullptr)
        return FALSE;
    // Pen and brush share the colour, so the outline is not visible as a separate edge.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    BOOL result = Polygon(dc, pPoints, nCount);
    // The old objects go back in before the new ones are deleted, because GDI objects must not be
    // deleted while selected into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    ReleaseSurfaceDC(this, surface, dc);
    return result;
}

// Fills the whole surface with a colour-fill blit, through the software blitter when there is a
// display and directly otherwise. The answer tells only whether the surface exists, not whether
// the blit succeeded.
BOOL CDisplayMode::FillSurface(int nSurface, COLORREF color)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nSurface);
    if (surface == nullptr)
        return FALSE;
    CDisplay* display = GetDisplay();
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    // The fill value is a raw pixel of the surface, so the colour has to be converted first.
    fx.dwFillColor = RGBToPixel(color);
    for (int i = 0; i < MaxSurfaceRepeats; ++i) {
        HRESULT hr = display != nullptr
                         ? display->m_softwareBlitter.Blt(surface, nullptr, nullptr, nullptr,
                                                          DDBLT_COLORFILL | DDBLT_WAIT, &fx)
                         : surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (!ShouldRepeatSurfaceCall(hr))
            break;
    }
    return TRUE;
}

void CDisplayMode::GetFogPieceRect(int nPiece, RECT& rect)
{
    if (nPiece < 0 || nPiece > 7) {
        rect = RECT{0, 0, 0, 0};
        return;
    }
    // Bit 0 picks the column and bit 1 the row of a 2 x 2 grid of 32-pixel pieces. Bit 2 is not
    // used, so piece 5 gets the same rectangle as piece 1: (32, 0, 64, 32).
    const LONG x = (nPiece & 1) != 0 ? 32 : 0;
    const LONG y = (nPiece & 2) != 0 ? 32 : 0;
    rect = RECT{x, y, x + 32, y + 32};
}

// ---- CIndexedDisplayMode, CIndexedDisplayModeAlt, CEmptyDisplayMode -----------------------------

CIndexedDisplayMode::CIndexedDisplayMode()
{
    // The count and the table belong together, since GetSurface trusts the count. The entries
    // start as null so that releasing before any surface exists does no harm.
    m_surfaceCount = 2;
    m_surfaces = new LPDIRECTDRAWSURFACE[2];
    m_surfaces[0] = nullptr;
    m_surfaces[1] = nullptr;
}

CIndexedDisplayMode::~CIndexedDisplayMode()
{
    // The surfaces must be released while the table still exists; deleting the array alone would
    // leak their references.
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
    // Coming from a mode of the same kind, the screen is already set up. A null previous mode, as
    // passed by StartDirectDraw, skips this shortcut and so builds the surfaces on the new
    // DirectDraw object.
    if (pPrevious != nullptr && pPrevious->GetModeKind() == GetModeKind())
        return TRUE;
    CDisplay* display = GetDisplay();
    // The resolution is set before the surfaces are made, because a primary surface takes its size
    // and format from the display mode in force.
    if (display != nullptr && display->m_pDirectDraw != nullptr)
        display->m_pDirectDraw->SetDisplayMode(IndexedModeWidth, IndexedModeHeight, 8);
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
    // Asks for a primary surface with one attached back buffer in a single call. DirectDraw grants
    // such a flipping chain only at the exclusive full-screen level.
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    if (display->m_pDirectDraw->CreateSurface(&desc, &m_surfaces[1], nullptr) != DD_OK) {
        m_surfaces[1] = nullptr;
        return FALSE;
    }
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    // GetAttachedSurface adds a reference of its own, which is why ReleaseSurfaces releases entry
    // 0 separately.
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
    // The back buffer's own reference first; it goes with the primary.
    ReleaseSurface(m_surfaces[0]);
    ReleaseSurface(m_surfaces[1]);
}

BOOL CIndexedDisplayMode::Present()
{
    // The overlays go into the back buffer before the flip, or they would miss the frame being
    // shown.
    DrawOverlays(0);
    LPDIRECTDRAWSURFACE primary = GetSurface(1);
    if (primary == nullptr)
        return TRUE;
    for (int i = 0; i < MaxSurfaceRepeats; ++i) {
        // Without a wait flag Flip can answer that it is still drawing while an earlier flip is
        // pending; the loop then tries again.
        HRESULT hr = primary->Flip(nullptr, 0);
        if (!ShouldRepeatSurfaceCall(hr))
            break;
    }
    // After the flip the back buffer holds an older frame, so it is cleared for the next one.
    // Colour 0 converts to pixel 0 whatever the masks hold.
    FillSurface(0, 0);
    return TRUE;
}

void CIndexedDisplayMode::RestoreSurfaces()
{
    // Restore brings back a surface's memory but not its picture, so there is no use for it once
    // the frame is closing.
    if (IsFrameShuttingDown())
        return;
    if (GetSurface(0) != nullptr)
        GetSurface(0)->Restore();
    if (GetSurface(1) != nullptr)
        GetSurface(1)->Restore();
}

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

// The modes go first because their surfaces were made by the DirectDraw object, which is released
// last.
CDisplay::~CDisplay()
{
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
    // Forgetting the current mode first keeps it from pointing at a deleted object. Pointers
    // handed out earlier by GetDisplayMode become invalid here.
    m_pCurrentMode = nullptr;
    for (CDisplayMode*& mode : m_displayModes) {
        delete mode;
        mode = nullptr;
    }
}

// The display keeps ownership of the mode it returns, so callers must not delete it. If allocation
// fails the entry stays null and the next request tries again.
CDisplayMode* CDisplay::GetDisplayMode(int nMode)
{
    if (nMode < 0 || nMode >= DisplayModeCount)
        return nullptr;
    if (m_displayModes[nMode] == nullptr) {
        CDisplayMode* mode = nullptr;
        switch (nMode) {
        case 0:
            mode = new (std::nothrow) CMainDisplayMode();
            break;
        case 1:
            mode = new (std::nothrow) CIndexedDisplayMode();
            break;
        case 2:
            mode = new (std::nothrow) CIndexedDisplayModeAlt();
            break;
        default:
            mode = new (std::nothrow) CEmptyDisplayMode();
            break;
        }
        if (mode == nullptr)
            return nullptr;
        mode->m_pDisplay = this;
        m_displayModes[nMode] = mode;
    }
    return m_displayModes[nMode];
}

HRESULT CDisplay::EnumModeCallback(LPDDSURFACEDESC pDesc, LPVOID pContext)
{
    CDisplay* display = static_cast<CDisplay*>(pContext);
    if (display == nullptr || pDesc == nullptr)
        return DDENUMRET_OK;
    // The size is tested here too, so the depth flags do not depend on the enumeration passing
    // only matching modes. Flags are set but not cleared, and modes of other depths, such as 8
    // bits, are passed over.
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

// Overwrites m_pDirectDraw, so an earlier object must have been let go through ReleaseDirectDraw
// first, as ApplyBitDepthChange does.
BOOL CDisplay::StartDirectDraw(HWND hWnd, BOOL bFullScreen)
{
    if (hWnd == nullptr)
        return FALSE;
    LPDIRECTDRAW dd = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK || dd == nullptr)
        return FALSE;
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
            // These known refusals are shown to the user in a message box; other errors are
            // reported as an assertion failure. Both paths then release the object and answer
            // false.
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
        dd->EnumDisplayModes(0, &filter, this, &CDisplay::EnumModeCallback);
    } else {
        HRESULT hr = dd->SetCooperativeLevel(hWnd, DDSCL_NORMAL);
        DK_ASSERT(hr == DD_OK);
        m_exclusive = 0;
        m_startedFullScreen = 0;
        dd->EnumDisplayModes(0, &filter, this, &CDisplay::EnumModeCallback);
        // In a window the primary surface is the whole desktop. A clipper tied to the window keeps
        // blits within its visible part.
        hr = dd->CreateClipper(0, &m_pClipper, nullptr);
        DK_ASSERT(hr == DD_OK && m_pClipper != nullptr);
        if (m_pClipper->SetHWnd(0, hWnd) != DD_OK) {
            m_pClipper->Release();
            m_pClipper = nullptr;
            DK_ASSERT(FALSE);
        }
    }

    // No mode is current at a first start, so this part serves a restart, where the kept mode has
    // to rebuild its surfaces. The blitter selects its routines after that, and its pending
    // request is then cleared.
    if (m_pCurrentMode != nullptr) {
        m_pCurrentMode->Activate(nullptr, hWnd, bFullScreen);
        m_softwareBlitter.SelectRoutines();
        m_softwareBlitter.m_reInitialize.store(0);
    }
    return TRUE;
}

void CDisplay::ReleaseDirectDraw()
{
    // Deactivating towards no mode lets the mode drop its surfaces while the DirectDraw object
    // still exists. The mode object itself is kept in the table. Each pointer is tested and
    // cleared, so a second call does nothing.
    if (m_pCurrentMode != nullptr) {
        m_pCurrentMode->Deactivate(nullptr);
        m_pCurrentMode = nullptr;
    }
    if (m_pClipper != nullptr) {
        m_pClipper->Release();
        m_pClipper = nullptr;
    }
    if (m_pDirectDraw != nullptr) {
        if (CDisplayMode::IsFrameFullScreen())
            m_pDirectDraw->RestoreDisplayMode();
        m_pDirectDraw->Release();
        m_pDirectDraw = nullptr;
    }
}

void CDisplay::SetExclusive(BOOL bExclusive)
{
    // A display started in a window has no exclusive level to give up or regain, so such calls are
    // ignored.
    if (!m_startedFullScreen || m_pDirectDraw == nullptr)
        return;
    // The level is changed only when it differs from m_exclusive, so repeated calls with the same
    // value do not reach DirectDraw.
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

// The flags come from the enumeration in StartDirectDraw, so before the first start each depth
// counts as unavailable.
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
    // Stores the wish without touching the device, because surfaces may be in use now. With a
    // current depth of 16 and a request for 32, IsBitDepthChangePending stays true until the
    // change is applied.
    m_requestedBitDepth = static_cast<uint16_t>(nDepth);
    return 1;
}

void CDisplay::SetBitDepth(int nDepth, BOOL bStore)
{
    if (nDepth != 16 && nDepth != 24 && nDepth != 32)
        nDepth = 16;
    // Setting both depths together also ends a pending request. An unsupported value such as 8 has
    // become 16 by this point, and that is also what gets stored.
    m_currentBitDepth = static_cast<uint16_t>(nDepth);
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
        // Taking the request back ends the pending state; otherwise the draw step would come here
        // again each time.
        m_requestedBitDepth = m_currentBitDepth;
        return;
    }

    // The flag goes up before the screen is told and the device is torn down, and comes down only
    // after a successful restart.
    frame->m_recreating.store(1);
    CEngineScreen* screen = frame->GetCurrentScreen();
    if (screen != nullptr)
        screen->OnDeactivate();
    frame->m_inactive.store(1);

    // ReleaseDirectDraw clears the current mode, so it is remembered here and put back before
    // StartDirectDraw, which activates whatever mode is current.
    CDisplayMode* mode = m_pCurrentMode;
    ReleaseDirectDraw();
    // The new depth has to be in place before the restart, because GetBitDepth reports it to the
    // mode being activated.
    SetBitDepth(m_requestedBitDepth, TRUE);
    m_pCurrentMode = mode;

    if (StartDirectDraw(frame->m_mainWindow.GetSafeHwnd(), frame->m_fullScreen)) {
        frame->FlushInputState();
        frame->m_recreating.store(0);
        // Asks the frame again for its screen instead of using the pointer taken before the
        // restart.
        screen = frame->GetCurrentScreen();
        if (screen != nullptr)
            screen->OnActivate();
    } else {
        // Without a working device the program cannot go on, so the frame is shut down with
        // m_recreating still set.
        frame->ShutDown(-1, nullptr, nullptr);
    }
}
