// The mosaic renderer: blocks decoded into the scratch surface, then copied
// onto the destination with the software blitter's fast blit. An opaque
// block drawn without the colour key needs no scratch copy: its visible part
// is converted straight into the locked destination, which gives the same
// pixels with one pass over them instead of three.

#include "video/DkVidMosaic.h"
#include "video/DkVidPaletteRows.h"

#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// The display mode's channel field of a pixel, moved down to bit 0.
inline DWORD Channel(DWORD pixel, DWORD mask, DWORD position) { return (pixel & mask) >> position; }

// Rounded-up division of non-negative values.
inline int32_t DivideUp(int32_t value, int32_t divisor) { return (value + divisor - 1) / divisor; }

// What a direct block draw came to.
enum class DirectResult {
    Drawn,    // drawn, or nothing of it is visible
    Failed,   // the block cannot be drawn: the render fails, as the block routine would
    Fallback, // the destination could not be locked: draw it the scratch way
};

// Block n of the image, at rBlock on the screen, drawn straight into the
// locked destination surface: the visible part (within rClip) of each row
// converted through the block's palette. The block is checked and its palette
// converted first, whether or not anything of it is visible, as the block
// routines do.
DirectResult RenderBlockDirect(CMosaicImage& image, CDisplayMode& mode, int nSurface, uint32_t n, const RECT& rBlock,
                               const RECT& rClip, DWORD dwFlags, vidrows::ConvertBlockFn convertBlock)
{
    const int w = rBlock.right - rBlock.left;
    const int h = rBlock.bottom - rBlock.top;
    if (w <= 0 || h <= 0)
        return DirectResult::Drawn;
    CMosResource* pResource = image.GetResource();
    if (pResource == nullptr)
        return DirectResult::Failed;
    const BYTE* pPixels = pResource->GetTileData(n);
    BYTE* pPalette = pResource->GetTilePalette(n);
    if (pPixels == nullptr || pPalette == nullptr || pResource->m_pData == nullptr)
        return DirectResult::Failed;
    const uint64_t start = static_cast<uint64_t>(pPixels - pResource->m_pData);
    if (start + static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > pResource->m_size)
        return DirectResult::Failed;
    CImageState& state = image.m_imageState;
    state.m_palette.SetEntries(pPalette, 256, 0);
    if (!state.m_palette.Realize(g_convertedPalette, dwFlags, &state.m_effects, &mode))
        return DirectResult::Failed;

    RECT rVisible;
    if (!IntersectRect(&rVisible, &rBlock, &rClip))
        return DirectResult::Drawn;
    LPDIRECTDRAWSURFACE pSurface = mode.GetSurface(nSurface);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    // Any trouble with the destination (lost, busy, a rectangle outside it)
    // is left to the scratch way, which has always dealt with it.
    if (pSurface == nullptr || pSurface->Lock(&rVisible, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return DirectResult::Fallback;
    const int skipX = rVisible.left - rBlock.left;
    const int skipY = rVisible.top - rBlock.top;
    convertBlock(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, pPixels + skipY * w + skipX, w,
                 rVisible.right - rVisible.left, rVisible.bottom - rVisible.top);
    pSurface->Unlock(desc.lpSurface);
    return DirectResult::Drawn;
}

} // namespace

CMosaicImage::CMosaicImage() : m_translucency(DefaultTranslucency), m_pDisplayMode(nullptr) {}

CMosaicImage::CMosaicImage(const CResourceName& name) : CMosaicImage() { SetResRef(name); }

// The holder gives its object back when it goes.
CMosaicImage::~CMosaicImage() = default;

void CMosaicImage::SetResRef(const CResourceName& name) { m_resource.SetResourceName(name); }

void CMosaicImage::SetResource(CMosResource* pResource) { m_resource.m_pResource = pResource; }

CDisplayMode* CMosaicImage::GetDisplayMode() const
{
    return m_pDisplayMode != nullptr ? m_pDisplayMode : CColorPalette::GetCurrentDisplayMode();
}

void CMosaicImage::GetSize(int32_t& nWidth, int32_t& nHeight)
{
    CMosResource* pResource = GetResource();
    DK_ASSERT(pResource != nullptr);
    nWidth = 0;
    nHeight = 0;
    if (pResource == nullptr)
        return;
    if (pResource->Demand() != nullptr) {
        nWidth = pResource->GetWidth();
        nHeight = pResource->GetHeight();
    }
    pResource->Release();
}

uint32_t CMosaicImage::GetBlockSize() const
{
    CMosResource* pResource = GetResource();
    if (pResource == nullptr || !pResource->m_bParsed || pResource->m_pHeader == nullptr)
        return 0;
    return platform::ReadLE16(pResource->m_pHeader + 16);
}

int32_t CMosaicImage::GetBlockIndex(int32_t x, int32_t y)
{
    const int32_t blockSize = static_cast<int32_t>(GetBlockSize());
    // A block size of 0 would divide by zero; the block routines count in 8
    // bits, so sizes above 255 are refused as well.
    if (blockSize == 0 || blockSize > MaxBlockSize)
        return -1;
    return x / blockSize + (y / blockSize) * static_cast<int32_t>(GetResource()->GetColumns());
}

BOOL CMosaicImage::RenderToSurface(int nSurface, int x, int y, const RECT& rSource, const RECT& rClip,
                                   DWORD dwFlags, BOOL bDemanded)
{
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;

    // 1. The scratch surface.
    if (m_imageState.m_scratchSurface == -1) {
        int nIndex = -1;
        if (!pMode->GetFXSurfaceIndex(nIndex))
            return FALSE;
        m_imageState.m_scratchSurface = nIndex;
    }

    // 2. The resource, demanded unless the caller holds it.
    CMosResource* pResource = GetResource();
    if (pResource == nullptr)
        return FALSE;
    if (!bDemanded)
        pResource->Demand();
    auto finish = [&](BOOL bResult) {
        if (!bDemanded)
            pResource->Release();
        return bResult;
    };

    // 3. The destination.
    DK_ASSERT(nSurface >= 0 && static_cast<DWORD>(nSurface) < pMode->GetSurfaceCount());
    DK_ASSERT(pMode->GetSurface(nSurface) != nullptr);

    // 4. The block routine.
    const BOOL bTranslucent = (dwFlags & FlagTranslucent) != 0;
    BOOL (CMosaicImage::*routine)(uint32_t, int, int, DWORD) = nullptr;
    switch (pMode->GetBitDepth()) {
    case 16:
        routine = bTranslucent ? &CMosaicImage::RenderBlockTranslucent16 : &CMosaicImage::RenderBlock16;
        break;
    case 24:
        routine = bTranslucent ? &CMosaicImage::RenderBlockTranslucent24 : &CMosaicImage::RenderBlock24;
        break;
    case 32:
        routine = bTranslucent ? &CMosaicImage::RenderBlockTranslucent32 : &CMosaicImage::RenderBlock32;
        break;
    default:
        DK_ASSERT_MSG(FALSE, "Unsupported bit depth");
        return finish(FALSE);
    }

    // 5. The blocks the source rectangle touches. A resource that did not
    // parse, or a block size the routines cannot count, fails like a
    // failing block routine.
    const int32_t firstIndex = GetBlockIndex(rSource.left, rSource.top);
    if (firstIndex < 0)
        return finish(FALSE);
    const int32_t blockSize = static_cast<int32_t>(GetBlockSize());
    const int32_t width = pResource->GetWidth();
    const int32_t height = pResource->GetHeight();
    const int32_t columns = pResource->GetColumns();
    if (width == 0 || height == 0)
        return finish(TRUE);
    const int32_t rowLength = DivideUp(width, blockSize);
    const int32_t firstColumn = firstIndex % rowLength;
    const int32_t firstRow = firstIndex / rowLength;
    // Blocks beyond the picture do not exist: the limits stop at its edges.
    const int32_t columnLimit = std::min(DivideUp(std::max<LONG>(rSource.right, 0), blockSize), rowLength);
    const int32_t rowLimit = std::min(DivideUp(std::max<LONG>(rSource.bottom, 0), blockSize), DivideUp(height, blockSize));

    // 6. Row by row, left to right. Opaque blocks without the colour key go
    // straight into the destination, unless it is the primary surface, which
    // is presented at every unlock and so keeps its one copy per block.
    DDSCAPS caps{};
    LPDIRECTDRAWSURFACE pDestination = pMode->GetSurface(nSurface);
    const bool bDirect = !bTranslucent && (dwFlags & FlagColorKey) == 0 && nSurface != m_imageState.m_scratchSurface &&
                         pDestination != nullptr && pDestination->GetCaps(&caps) == DD_OK &&
                         (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0;
    const vidrows::ConvertBlockFn convertBlock = pMode->GetBitDepth() == 16   ? &vidrows::ConvertBlock16
                                                 : pMode->GetBitDepth() == 24 ? &vidrows::ConvertBlock24
                                                                              : &vidrows::ConvertBlock32;
    for (int32_t row = firstRow; row < rowLimit; ++row) {
        const int32_t by = y + row * blockSize;
        const int h = std::min(blockSize, height - row * blockSize);
        for (int32_t column = firstColumn; column < columnLimit; ++column) {
            const int32_t bx = x + column * blockSize;
            const int w = std::min(blockSize, width - column * blockSize);
            const uint32_t n = static_cast<uint32_t>(column + row * columns);
            if (bDirect) {
                const DirectResult direct =
                    RenderBlockDirect(*this, *pMode, nSurface, n, RECT{bx, by, bx + w, by + h}, rClip, dwFlags, convertBlock);
                if (direct == DirectResult::Failed)
                    return finish(FALSE);
                if (direct == DirectResult::Drawn)
                    continue;
            }
            if (bTranslucent)
                CopyScreenToScratchSurface(nSurface, bx, by, w, h, rClip);
            if (!(this->*routine)(n, w, h, dwFlags))
                return finish(FALSE);
            CopyBlockToSurface(nSurface, bx, by, w, h, rClip, dwFlags);
        }
    }

    // 7.
    return finish(TRUE);
}

BOOL CMosaicImage::VisiblePart(int bx, int by, int w, int h, const RECT& rClip, RECT& rBlock, POINT& ptScreen)
{
    rBlock = RECT{0, 0, w, h};
    ptScreen = POINT{bx, by};
    if (bx < rClip.left) {
        rBlock.left = rClip.left - bx;
        ptScreen.x = rClip.left;
    }
    if (by < rClip.top) {
        rBlock.top = rClip.top - by;
        ptScreen.y = rClip.top;
    }
    if (bx + w - 1 >= rClip.right)
        rBlock.right = rClip.right - bx;
    if (by + h - 1 >= rClip.bottom)
        rBlock.bottom = rClip.bottom - by;
    return rBlock.left < rBlock.right && rBlock.top < rBlock.bottom;
}

void CMosaicImage::FastBlitRepeating(LPDIRECTDRAWSURFACE pDest, int x, int y, LPDIRECTDRAWSURFACE pSrc,
                                     const RECT& rSource, DWORD dwFlags)
{
    CDisplayMode* pMode = GetDisplayMode();
    CDisplay* pDisplay = pMode != nullptr ? pMode->GetDisplay() : nullptr;
    if (pDisplay == nullptr || pDest == nullptr || pSrc == nullptr)
        return;
    vidrows::RepeatSurfaceCall(*pMode, [&] {
        return pDisplay->m_softwareBlitter.BltFast(pDest, static_cast<DWORD>(x), static_cast<DWORD>(y), pSrc, &rSource,
                                                   dwFlags);
    });
}

BOOL CMosaicImage::CopyBlockToSurface(int nSurface, int bx, int by, int w, int h, const RECT& rClip, DWORD dwFlags)
{
    RECT rBlock;
    POINT ptScreen;
    if (!VisiblePart(bx, by, w, h, rClip, rBlock, ptScreen))
        return TRUE;
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return TRUE;
    const DWORD flags = (dwFlags & FlagColorKey) != 0 ? (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) : DDBLTFAST_WAIT;
    FastBlitRepeating(pMode->GetSurface(nSurface), ptScreen.x, ptScreen.y,
                      pMode->GetSurface(m_imageState.m_scratchSurface), rBlock, flags);
    return TRUE;
}

BOOL CMosaicImage::CopyScreenToScratchSurface(int nSurface, int bx, int by, int w, int h, const RECT& rClip)
{
    RECT rBlock;
    POINT ptScreen;
    if (!VisiblePart(bx, by, w, h, rClip, rBlock, ptScreen))
        return TRUE;
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return TRUE;
    const RECT rScreen{ptScreen.x, ptScreen.y, ptScreen.x + (rBlock.right - rBlock.left),
                       ptScreen.y + (rBlock.bottom - rBlock.top)};
    FastBlitRepeating(pMode->GetSurface(m_imageState.m_scratchSurface), rBlock.left, rBlock.top,
                      pMode->GetSurface(nSurface), rScreen, DDBLTFAST_WAIT);
    return TRUE;
}

// ---- Block routines -------------------------------------------------------------

BOOL CMosaicImage::BeginBlock(uint32_t n, int w, int h, DWORD dwFlags, DDSURFACEDESC& desc, const BYTE*& pPixels)
{
    DK_ASSERT(m_imageState.m_scratchSurface != -1);
    CDisplayMode* pMode = GetDisplayMode();
    CMosResource* pResource = GetResource();
    if (pMode == nullptr || pResource == nullptr)
        return FALSE;
    // A block without pixels or without its palette, or one whose pixels run
    // past the resource's end, fails like a failed lock.
    BYTE* pBlockPixels = pResource->GetTileData(n);
    BYTE* pPalette = pResource->GetTilePalette(n);
    if (pBlockPixels == nullptr || pPalette == nullptr || pResource->m_pData == nullptr)
        return FALSE;
    const uint64_t start = static_cast<uint64_t>(pBlockPixels - pResource->m_pData);
    if (start + static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > pResource->m_size)
        return FALSE;

    const RECT rBlock{0, 0, w, h};
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(m_imageState.m_scratchSurface, &desc, &rBlock))
        return FALSE;
    m_imageState.m_palette.SetEntries(pPalette, 256, 0);
    if (!m_imageState.m_palette.Realize(g_convertedPalette, dwFlags, &m_imageState.m_effects, pMode)) {
        EndBlock(desc);
        return FALSE;
    }
    pPixels = pBlockPixels;
    return TRUE;
}

void CMosaicImage::EndBlock(const DDSURFACEDESC& desc)
{
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode != nullptr)
        pMode->UnlockSurface(m_imageState.m_scratchSurface, desc.lpSurface);
}

BOOL CMosaicImage::RenderOpaqueBlock(uint32_t n, int w, int h, DWORD dwFlags, vidrows::ConvertBlockFn convertBlock)
{
    if (w <= 0 || h <= 0)
        return TRUE;
    DDSURFACEDESC desc;
    const BYTE* pPixels = nullptr;
    if (!BeginBlock(n, w, h, dwFlags, desc, pPixels))
        return FALSE;
    convertBlock(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, pPixels, w, w, h);
    EndBlock(desc);
    return TRUE;
}

BOOL CMosaicImage::RenderBlock16(uint32_t n, int w, int h, DWORD dwFlags)
{
    return RenderOpaqueBlock(n, w, h, dwFlags, vidrows::ConvertBlock16);
}

BOOL CMosaicImage::RenderBlock24(uint32_t n, int w, int h, DWORD dwFlags)
{
    return RenderOpaqueBlock(n, w, h, dwFlags, vidrows::ConvertBlock24);
}

BOOL CMosaicImage::RenderBlock32(uint32_t n, int w, int h, DWORD dwFlags)
{
    return RenderOpaqueBlock(n, w, h, dwFlags, vidrows::ConvertBlock32);
}

BOOL CMosaicImage::RenderBlockTranslucent16(uint32_t n, int w, int h, DWORD dwFlags)
{
    if (w <= 0 || h <= 0)
        return TRUE;
    DK_ASSERT(m_translucency >= 0 && m_translucency <= 255);
    const BYTE* pTable = CImageState::EnsureBlendTable();
    if (pTable == nullptr)
        return FALSE;
    CDisplayMode* pMode = GetDisplayMode();
    DDSURFACEDESC desc;
    const BYTE* pPixels = nullptr;
    if (!BeginBlock(n, w, h, dwFlags, desc, pPixels))
        return FALSE;
    const DWORD level = static_cast<DWORD>(m_translucency) >> 3;
    const DWORD masks[3] = {pMode->m_redMask, pMode->m_greenMask, pMode->m_blueMask};
    const DWORD positions[3] = {pMode->m_redPosition, pMode->m_greenPosition, pMode->m_bluePosition};
    const DWORD key = pMode->m_greenMask;
    BYTE* pRow = static_cast<BYTE*>(desc.lpSurface);
    for (int row = 0; row < h; ++row, pRow += desc.lPitch, pPixels += w) {
        uint16_t* pOut = reinterpret_cast<uint16_t*>(pRow);
        for (int i = 0; i < w; ++i) {
            const DWORD color = g_convertedPalette[pPixels[i]] & 0xFFFF;
            if (color == key)
                continue;
            const DWORD surface = pOut[i];
            DWORD result = 0;
            for (int c = 0; c < 3; ++c) {
                const DWORD s = Channel(surface, masks[c], positions[c]) & 63;
                const DWORD v = Channel(color, masks[c], positions[c]) & 63;
                result |= (static_cast<DWORD>(pTable[s * 2048 + v * 32 + level]) << positions[c]) & masks[c];
            }
            pOut[i] = static_cast<uint16_t>(result);
        }
    }
    EndBlock(desc);
    return TRUE;
}

namespace {

// Blue, green and red bytes of the new colour over the surface's at weight t
// (0..256) of the surface: (new x (256 - t) + surface x t) >> 8.
inline void BlendBytes(BYTE* pOut, DWORD color, uint32_t t)
{
    for (int b = 0; b < 3; ++b) {
        const uint32_t v = (color >> (8 * b)) & 0xFF;
        pOut[b] = static_cast<BYTE>((v * (256 - t) + pOut[b] * t) >> 8);
    }
}

// The block's pixels not in the colour key blended over the surface's at
// weight t, kBytes bytes a pixel; the fourth byte of a 32-bit surface pixel
// stays as it is.
template <int kBytes>
void BlendBlockRows(const DDSURFACEDESC& desc, const BYTE* pPixels, int w, int h, DWORD key, uint32_t t)
{
    BYTE* pRow = static_cast<BYTE*>(desc.lpSurface);
    for (int row = 0; row < h; ++row, pRow += desc.lPitch, pPixels += w) {
        for (int i = 0; i < w; ++i) {
            const DWORD color = g_convertedPalette[pPixels[i]] & 0xFFFFFF;
            if (color != key)
                BlendBytes(pRow + i * kBytes, color, t);
        }
    }
}

} // namespace

BOOL CMosaicImage::RenderBlockTranslucent24(uint32_t n, int w, int h, DWORD dwFlags)
{
    if (w <= 0 || h <= 0)
        return TRUE;
    DK_ASSERT(m_translucency >= 0 && m_translucency <= 256);
    CDisplayMode* pMode = GetDisplayMode();
    DDSURFACEDESC desc;
    const BYTE* pPixels = nullptr;
    if (!BeginBlock(n, w, h, dwFlags, desc, pPixels))
        return FALSE;
    BlendBlockRows<3>(desc, pPixels, w, h, pMode->m_greenMask & 0xFFFFFF, static_cast<uint32_t>(m_translucency));
    EndBlock(desc);
    return TRUE;
}

BOOL CMosaicImage::RenderBlockTranslucent32(uint32_t n, int w, int h, DWORD dwFlags)
{
    if (w <= 0 || h <= 0)
        return TRUE;
    DK_ASSERT(m_translucency >= 0 && m_translucency <= 256);
    CDisplayMode* pMode = GetDisplayMode();
    DDSURFACEDESC desc;
    const BYTE* pPixels = nullptr;
    if (!BeginBlock(n, w, h, dwFlags, desc, pPixels))
        return FALSE;
    BlendBlockRows<4>(desc, pPixels, w, h, pMode->m_greenMask & 0xFFFFFF, static_cast<uint32_t>(m_translucency));
    EndBlock(desc);
    return TRUE;
}
