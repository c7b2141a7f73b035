/*
 * Saves and puts back the screen area under a cell image and keeps its frame and sequence numbers.
 * SaveBackground copies the visible part of the area to a save surface and reports its rectangle,
 * which RestoreBackground needs later to copy the pixels back. Both go through FastCopy and the
 * software blitter of the display that GetDisplay picks. Frame size and centre come back as 0 and
 * the render calls draw nothing.
 */
#include "DkVidImage.h"

#include "DkVidSoftBlt.h"
#include "DkVideo.h"
#include "Dravek.h"

#include <algorithm>

namespace {

// Blit repeats while a surface is lost (after the display mode restored it)
// or still drawing, until the frame shuts down; bounded all the same.
constexpr int kMaxRepeats = 1000;

BOOL ShuttingDown()
{
    return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0;
}

BOOL FastCopy(CDisplay* display, LPDIRECTDRAWSURFACE dest, DWORD x, DWORD y, LPDIRECTDRAWSURFACE src,
              const RECT& srcRect)
{
    if (display == nullptr || dest == nullptr || src == nullptr)
        return FALSE;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    // Any result other than lost or still drawing ends the loop, whether it is a success or an
    // error. After a loss the mode restores its surfaces, so the next pass can succeed.
    for (int i = 0; i < kMaxRepeats; ++i) {
        hr = display->m_softwareBlitter.BltFast(dest, x, y, src, &srcRect, DDBLTFAST_WAIT);
        if (hr == DDERR_SURFACELOST) {
            CDisplayMode* mode = display->GetCurrentDisplayMode();
            if (mode != nullptr)
                mode->CheckSurfaceLost(hr);
        } else if (hr != DDERR_WASSTILLDRAWING) {
            break;
        }
        // Tested after the blit, so at least one attempt is made even during shutdown; hr then
        // still holds the failure and the answer is FALSE.
        if (ShuttingDown())
            break;
    }
    return hr == DD_OK;
}

} // namespace

CCellImage::CCellImage()
    : m_frame(0),
      m_sequence(0),
      m_looping(TRUE),
      m_customPalette(FALSE),
      m_pFrameEntry(nullptr),
      m_drawShadow(1),
      m_pDisplay(nullptr)
{
}

CCellImage::CCellImage(const CResourceName& name)
    : CCellImage()
{
    m_resource.m_name = name;
}

CCellImage::~CCellImage() = default;

CDisplay* CCellImage::GetDisplay() const
{
    if (m_pDisplay != nullptr)
        return m_pDisplay;
    return g_pDravek != nullptr ? &g_pDravek->m_display : nullptr;
}

BOOL CCellImage::GetFrameCenter(POINT& ptCenter, BOOL)
{
    // Set even though the answer is FALSE, because SaveBackground ignores the answer and
    // calculates with the values.
    ptCenter.x = 0;
    ptCenter.y = 0;
    return FALSE;
}

int16_t CCellImage::GetFrame() { return m_frame; }

BOOL CCellImage::GetFrameSize(SIZE& size, BOOL)
{
    size.cx = 0;
    size.cy = 0;
    return FALSE;
}

uint16_t CCellImage::GetSequence() { return m_sequence; }

BOOL CCellImage::SetFrame(int16_t nFrame)
{
    m_frame = nFrame;
    return TRUE;
}

BOOL CCellImage::RestoreBackground(LPDIRECTDRAWSURFACE pSaveSurface, LPDIRECTDRAWSURFACE pTargetSurface,
                                   const RECT& rect)
{
    // An empty rectangle, as SaveBackground reports for an area outside the clip, counts as done.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    // A rect of {100, 50, 116, 66} reads {0, 0, 16, 16} from the save surface and writes it at
    // 100, 50.
    const RECT source{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    return FastCopy(GetDisplay(), pTargetSurface, static_cast<DWORD>(rect.left), static_cast<DWORD>(rect.top),
                    pSaveSurface, source);
}

BOOL CCellImage::SetSequence(uint16_t nSequence)
{
    m_sequence = nSequence;
    return TRUE;
}

void CCellImage::SetResourceObject(CBamResource* pResource) { m_resource.m_pResource = pResource; }

BOOL CCellImage::RenderClipped(void*, LONG, int, int, const RECT&, BOOL, DWORD)
{
    // No resource can be held yet: nothing to draw.
    m_pFrameEntry = nullptr;
    return FALSE;
}

BOOL CCellImage::RenderToSurface(int, int, int, const RECT&, CScreenPolygon*, int, DWORD, int)
{
    m_pFrameEntry = nullptr;
    return FALSE;
}

BOOL CCellImage::SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x, int y,
                                const RECT& clip, RECT& rectSaved, BOOL bExtend)
{
    SIZE size{0, 0};
    POINT center{0, 0};
    GetFrameSize(size, TRUE);
    GetFrameCenter(center, TRUE);
    // With size and centre 0, x = 630 and y = 50 give {630, 50, 630, 50}; bExtend makes it {630,
    // 50, 646, 66}, and a 640 x 480 clip cuts it to {630, 50, 640, 66}.
    RECT r{x - center.x, y - center.y, x - center.x + size.cx, y - center.y + size.cy};
    if (bExtend) {
        r.right = std::max<LONG>(r.right, x + 16);
        r.bottom = std::max<LONG>(r.bottom, y + 16);
    }
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    if (r.right <= r.left || r.bottom <= r.top) {
        rectSaved = RECT{0, 0, 0, 0};
        return TRUE;
    }
    rectSaved = r;
    // Clipped beforehand because BltFast does not clip. The pixels land at the save surface's
    // origin, so their screen position survives only in rectSaved.
    return FastCopy(GetDisplay(), pSaveSurface, 0, 0, pSourceSurface, r);
}

BOOL CCellImage::RenderExtra(int, int, int, const RECT&, CScreenPolygon*, int, DWORD, int) { return TRUE; }

void CCellImage::GetExtraRect(RECT& rect) { rect = RECT{0, 0, 0, 0}; }
