#include "video/DkVidFont.h"

#include "frame/DkAssert.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include <cstring>

namespace {

// The sequence of a character code: the glyph of code c is sequence c - 1,
// taken modulo 256 (code 0 selects sequence 255).
uint16_t GlyphSequence(unsigned char c)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(c - 1));
}

// One channel of gradient entry i between the second colour's channel s (at
// index 0) and the first colour's channel f (at index 256), in hundredths
// with truncating signed division.
uint8_t GradientChannel(int f, int s, int i)
{
    const int step = (f - s) * 100 / 256;
    return static_cast<uint8_t>((s * 100 + i * step) / 100);
}

} // namespace

CCellFont::CCellFont() : CCellImage(), m_gradient{}, m_rgbFirst(0), m_rgbSecond(0xFFFFFF)
{
    // Entry 0 is never part of the gradient; it holds the colour key, so that
    // pixels of index 0 stay transparent once the gradient is in use.
    m_gradient[0][1] = 0xFF;
}

CCellFont::~CCellFont() = default;

int32_t CCellFont::GetStringWidth(const CString& sText, BOOL bKeepDemand)
{
    DK_ASSERT(m_resource.m_pResource != nullptr);
    if (m_resource.m_pResource == nullptr)
        return -1;
    const int nLength = sText.GetLength();
    const unsigned char* pText = reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(sText));
    int32_t nWidth = 0;
    for (int i = 0; i < nLength; ++i) {
        if (!SetSequence(GlyphSequence(pText[i])))
            return -1;
        SIZE size{0, 0};
        // A glyph whose frame cannot be read (failed demand, frame outside
        // the resource) makes the width unknown.
        if (!GetFrameSize(size, bKeepDemand))
            return -1;
        nWidth += size.cx;
    }
    return nWidth;
}

int32_t CCellFont::GetLineHeight(BOOL bKeepDemand)
{
    DK_ASSERT(m_resource.m_pResource != nullptr);
    if (m_resource.m_pResource == nullptr)
        return -1;
    SIZE size{0, 0};
    GetFrameSizeAt(0, 0, size, bKeepDemand);
    return size.cy;
}

int32_t CCellFont::GetBaseline(BOOL bKeepDemand)
{
    DK_ASSERT(m_resource.m_pResource != nullptr);
    if (m_resource.m_pResource == nullptr)
        return -1;
    SIZE size{0, 0};
    GetFrameSizeAt(1, 0, size, bKeepDemand);
    return size.cy;
}

void CCellFont::SetColors(COLORREF rgbFirst, COLORREF rgbSecond)
{
    if (rgbFirst == m_rgbFirst && rgbSecond == m_rgbSecond)
        return;
    m_rgbFirst = rgbFirst;
    m_rgbSecond = rgbSecond;

    const int first[3] = {GetBValue(rgbFirst), GetGValue(rgbFirst), GetRValue(rgbFirst)};
    const int second[3] = {GetBValue(rgbSecond), GetGValue(rgbSecond), GetRValue(rgbSecond)};
    for (int i = 1; i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            m_gradient[i][c] = GradientChannel(first[c], second[c], i);
    }
    SetPaletteEntries(&m_gradient[0][0], 256, 0);
}

BOOL CCellFont::DrawTextToSurface(const CString& sText, int x, int y, const RECT& rClip, int nSurface)
{
    const int nLength = sText.GetLength();
    const unsigned char* pText = reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(sText));
    for (int i = 0; i < nLength; ++i) {
        if (!SetSequence(GlyphSequence(pText[i])))
            return 0;
        SIZE size{0, 0};
        POINT ptCenter{0, 0};
        GetFrameSize(size, FALSE);
        GetFrameCenter(ptCenter, FALSE);
        RenderToSurface(nSurface, x + ptCenter.x, y, rClip, nullptr, 0, 0, -1);
        x += size.cx;
    }
    return 1;
}

BOOL CCellFont::DrawText(const CString& sText, void* pMemory, LONG nPitch, int x, int y, const RECT& rClip,
                         DWORD dwFlags, int nLevel, BOOL bKeepDemand)
{
    CBamResource* pResource = m_resource.m_pResource;
    if (pResource == nullptr)
        return 0;
    if (!bKeepDemand && pResource->Demand() == nullptr) {
        // The demand was counted even though it failed: give it back.
        pResource->Release();
        return 0;
    }

    CDisplayMode* pMode = GetDisplayMode();

    // Diagnostic outline of the clip rectangle (the application's text
    // option; off in this game).
    if (g_pDravek != nullptr && g_pDravek->GetTextOption() != 0 && pMode != nullptr && GetBitDepth() == 16) {
        WORD* pPixels = static_cast<WORD*>(pMemory);
        const int nPitchPixels = static_cast<int>(nPitch / 2);
        const WORD green = 0x07E0;
        const int l = rClip.left, t = rClip.top, r = rClip.right, b = rClip.bottom;
        pMode->DrawLine16(l, t, r, t, pPixels, nPitchPixels, rClip, green, FALSE);
        pMode->DrawLine16(r, t, r, b, pPixels, nPitchPixels, rClip, green, FALSE);
        pMode->DrawLine16(r, b, l, b, pPixels, nPitchPixels, rClip, green, FALSE);
        pMode->DrawLine16(l, b, l, t, pPixels, nPitchPixels, rClip, green, FALSE);
    }

    if (!m_customPalette)
        m_imageState.m_palette.SetEntries(pResource->m_pPalette, 256, 0);
    m_imageState.m_palette.Realize(g_convertedPalette, dwFlags, dwFlags != 0 ? &m_imageState.m_effects : nullptr,
                                   pMode);

    BOOL bResult = 1;
    const int nLength = sText.GetLength();
    const unsigned char* pText = reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(sText));
    for (int i = 0; i < nLength; ++i) {
        if (!SetSequence(GlyphSequence(pText[i]))) {
            bResult = 0;
            break;
        }
        SIZE size{0, 0};
        POINT ptCenter{0, 0};
        GetFrameSize(size, TRUE);
        GetFrameCenter(ptCenter, TRUE);
        // The glyph's rectangle, right and bottom exclusive like the clip's,
        // so that a glyph one pixel wide or high is drawn too.
        const RECT rGlyph{x, y - ptCenter.y, x + size.cx, y - ptCenter.y + size.cy};
        RECT rVisible{0, 0, 0, 0};
        if (IntersectRect(&rVisible, &rGlyph, &rClip))
            RenderToBufferAt(pMemory, nPitch, x + ptCenter.x, y, rClip, bKeepDemand, dwFlags, nLevel);
        x += size.cx;
    }

    if (!bKeepDemand)
        pResource->Release();
    return bResult;
}
