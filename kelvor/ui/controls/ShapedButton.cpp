// The shaped button: a push button whose clickable area is the drawn part of
// its cell-animation frame.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

namespace {

// The grey the cell is tinted with while the style word is 0.
constexpr COLORREF kStyleTint = 0x808080;

// The scratch buffer the hit test draws into: the action-button array's,
// or one of its own before a game-state object exists.
std::vector<uint8_t>& ScratchBuffer()
{
    // Static because a reference to it is returned; it also keeps its size between hit tests.
    static std::vector<uint8_t> s_fallback;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr)
        return g_pKelvorDravek->m_pVtxGame->m_actionButtons.m_scratchPixels;
    return s_fallback;
}

} // namespace

// Draws the current frame over a sentinel fill and returns the raw pixel under pt, so the caller
// tells drawn from undrawn with one compare. pt is relative to the frame's top left corner. A
// missing resource or an empty frame gives the sentinel, which HitTest reads as a miss.
DWORD ReadShapedPixel(CCellImage& cImage, int32_t nBytesPerPixel, POINT pt, std::vector<uint8_t>& scratch)
{
    // Other pixel sizes give 0 instead of the sentinel, so HitTest then reports a hit for any
    // point. It passes 0 here when the cell image has no display.
    if (nBytesPerPixel < 2 || nBytesPerPixel > 4)
        return 0;
    SIZE size{0, 0};
    if (cImage.GetResourceObject() == nullptr || !cImage.GetFrameSize(size, FALSE) || size.cx <= 0 || size.cy <= 0)
        return CUIControlShapedButton::kSentinel;
    // A point right of or below a smaller frame reads its last column or row.
    const LONG x = std::clamp<LONG>(pt.x, 0, size.cx - 1);
    const LONG y = std::clamp<LONG>(pt.y, 0, size.cy - 1);
    const size_t nPitch = static_cast<size_t>(size.cx) * static_cast<size_t>(nBytesPerPixel);
    const size_t nBytes = nPitch * static_cast<size_t>(size.cy);
    // The buffer grows but does not shrink. Bytes left over from a larger frame do no harm, since
    // the fill and the pitch both use this frame's own size.
    if (scratch.size() < nBytes)
        scratch.resize(nBytes);

    // Fill with the sentinel in the pixel size: 00 FF as a 16-bit word, 00 FF
    // 00 for 24 bits, 0x0000FF00 for 32.
    uint8_t* pPixels = scratch.data();
    for (size_t i = 0; i < nBytes; i += static_cast<size_t>(nBytesPerPixel)) {
        pPixels[i] = 0x00;
        pPixels[i + 1] = 0xFF;
        for (int32_t k = 2; k < nBytesPerPixel; ++k)
            pPixels[i + static_cast<size_t>(k)] = 0x00;
    }
    const RECT rFrame{0, 0, size.cx, size.cy};
    cImage.RenderToBuffer(pPixels, static_cast<LONG>(nPitch), 0, 0, rFrame, FALSE, 0, 0);
    const uint8_t* p = pPixels + static_cast<size_t>(y) * nPitch + static_cast<size_t>(x) * nBytesPerPixel;
    DWORD nValue = 0;
    // Assembles the pixel with its lowest byte first, so the untouched fill reads back as 0xFF00
    // in all three pixel sizes.
    for (int32_t k = nBytesPerPixel - 1; k >= 0; --k)
        nValue = (nValue << 8) | p[k];
    return nValue;
}

CUIControlShapedButton::CUIControlShapedButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                                               BOOL bBackgroundRedraw)
    : CUIControlPushButton(pPanel, pRecord, nMouseButtons, bBackgroundRedraw), m_bMirrored(0), m_nMarker(0),
      m_nSelected(0), m_bFrameReset(0), m_nValue(0)
{
    EnableMouseTracking();
}

CUIControlShapedButton::~CUIControlShapedButton() = default;

// Tests the bounding rectangle with both edges included: at m_nX 10 and m_nLastColumn 19, columns
// 10 to 29 count. HitTest looks at the drawn shape instead.
BOOL CUIControlShapedButton::IsOver(const POINT& pt)
{
    return m_bVisible && pt.x >= m_nX && pt.x <= m_nX + m_nLastColumn && pt.y >= m_nY &&
           pt.y <= m_nY + m_nLastRow;
}

BOOL CUIControlShapedButton::HitTest(const POINT& pt)
{
    CDisplay* pDisplay = m_cellImage.GetDisplay();
    const int32_t nBytesPerPixel = pDisplay != nullptr ? pDisplay->m_currentBitDepth / 8 : 0;
    // The frame is drawn at the control's corner, so the point is moved into frame coordinates
    // first.
    const POINT ptFrame{pt.x - m_nX, pt.y - m_nY};
    DWORD nValue = 0;
    if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr) {
        // The buffer is shared by every shaped button: the manager's lock
        // keeps the hit test out of a render pass.
        CSingleLock lock(&m_pPanel->m_pManager->m_critSect, TRUE);
        nValue = ReadShapedPixel(m_cellImage, nBytesPerPixel, ptFrame, ScratchBuffer());
    } else {
        nValue = ReadShapedPixel(m_cellImage, nBytesPerPixel, ptFrame, ScratchBuffer());
    }
    return nValue != kSentinel;
}

// The flag is cleared before the early return, so the tooltip counts as hidden even when there is
// no panel or cursor to ask for its rectangle.
void CUIControlShapedButton::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel == nullptr || m_pPanel->m_pManager == nullptr || g_pKelvorDravek == nullptr ||
        g_pKelvorDravek->m_pVtxCursor == nullptr)
        return;
    RECT rTooltip{};
    g_pKelvorDravek->m_pVtxCursor->GetTooltipRect(rTooltip);
    m_pPanel->m_pManager->InvalidateRect(&rTooltip);
}

void CUIControlShapedButton::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = CUIControlPushButton::GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    // Once the lock succeeds, control must reach UnlockSurface at the end, so the steps between
    // them have no early return.
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    DWORD dwFlags = m_bGreyscale ? static_cast<DWORD>(DrawFlagGrey) : 0u;
    if (m_nStyleWord == 0) {
        dwFlags |= DrawFlagTint;
        m_cellImage.m_imageState.SetTintColor(kStyleTint);
    }
    if (m_bMirrored)
        dwFlags |= 2;
    // The origin is the button's own corner, because the lock was taken on its screen rectangle.
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    if (m_cellImage.GetResourceObject() != nullptr) {
        const BOOL bDrawn = DrawCellFrame(m_cellImage, desc.lpSurface, desc.lPitch, 0, 0, rClip, dwFlags);
        DK_ASSERT_MSG(bDrawn, "CUIControlShapedButton::Render: frame not drawn");
    }
    if (!m_sText.IsEmpty())
        RenderText(desc.lpSurface, desc.lPitch, rClip);
    pMode->UnlockSurface(0, desc.lpSurface);
}

// A new name restarts at sequence 0, frame 0. Setting the same name again keeps the current frame
// but still asks for a redraw.
void CUIControlShapedButton::SetCellResource(const CResourceName& cName)
{
    if (!(cName == m_cellImage.GetResourceName())) {
        m_cellImage.SetResource(cName);
        m_cellImage.SetSequence(0);
        m_cellImage.SetFrame(0);
    }
    Invalidate();
}

// Returns FALSE and leaves m_bFrameReset alone while the cell image has no resource name.
BOOL CUIControlShapedButton::ResetFrame()
{
    if (m_cellImage.GetResourceName() == CResourceName())
        return FALSE;
    m_cellImage.SetFrame(0);
    m_bFrameReset = 1;
    return TRUE;
}

// The grey state follows the selection: any nonzero value makes Render add the grey flag.
void CUIControlShapedButton::SetSelected(int32_t nValue)
{
    m_nSelected = nValue;
    m_bGreyscale = nValue;
}

// The panel is invalidated as a whole, and just when the value really changes, so repeating a
// marker costs no redraw.
void CUIControlShapedButton::SetMarker(int32_t nValue)
{
    if (nValue != m_nMarker && m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
    m_nMarker = nValue;
}

// Also stores the frame as the normal one, so the two stay equal after this call.
void CUIControlShapedButton::ShowFrame(uint16_t nFrame)
{
    m_nNormalFrame = nFrame;
    m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
}
