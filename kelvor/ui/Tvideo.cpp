/*
 * Draws palette-indexed frames into 16, 24 or 32-bit pixels with a background weight per palette
 * index, and lays out palettes whose top entries hold colour ranges and their mixtures. A render
 * call prepares the frame, then FrameDecoder yields its pixels in order and DrawSpan mixes them
 * through Blender. Colours come from the global g_convertedPalette, which must be filled for the
 * current cell before pixels are drawn. The weights in m_opacity fit the bit depth when they were
 * built. Each Demand needs its Release, and m_pFrameEntry is cleared after a draw so the next one
 * prepares its frame again.
 */
#include "ui/Tvideo.h"

#include "frame/DkAssert.h"
#include "resource/DkDataTypes.h"
#include "video/DkVidBitmap.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "frame/DkCpuInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Reads the pixels of one frame in order, never past the frame's data: a
// run-length coded frame (a byte equal to the compressed colour index is
// followed by a count c and stands for c + 1 transparent pixels; runs may
// cross row ends) or a plain one (every byte a pixel).
class FrameDecoder {
public:
    // Both are negative, so they cannot collide with a palette index of 0 to 255.
    enum { Transparent = -1, End = -2 };

    FrameDecoder(const BYTE* pData, uint32_t nSize, BOOL bCompressed, uint8_t nKey)
        : m_p(pData), m_end(pData + nSize), m_compressed(bCompressed != FALSE), m_key(nKey)
    {
    }

    // The next pixel's palette index, Transparent, or End when the data ran out.
    int Next()
    {
        // A pending run is served before the data is looked at, so a run that ends the data still
        // yields its full length.
        if (m_runLeft > 0) {
            --m_runLeft;
            return Transparent;
        }
        if (m_p >= m_end)
            return End;
        const BYTE b = *m_p++;
        if (!m_compressed || b != m_key)
            return b;
        // A key byte with no count after it counts as the end of the data.
        if (m_p >= m_end)
            return End;
        // With a count of 3 this call returns one transparent pixel and the next three calls
        // return the others, four in total.
        m_runLeft = *m_p++; // this pixel and c more
        return Transparent;
    }

    // Passes n pixels; false when the data ran out first.
    bool Skip(uint64_t n)
    {
        // Pixels have to be decoded to be passed, since a run may span the boundary and the byte
        // length of a row is not known beforehand. Skipping 0 pixels succeeds even at the end of
        // the data.
        while (n > 0) {
            if (m_runLeft > 0) {
                // What is left of a run is taken in one step: skipping 10 with 6 left uses up the
                // run and leaves 4 to pass.
                const uint64_t k = std::min<uint64_t>(m_runLeft, n);
                m_runLeft -= uint32_t(k);
                n -= k;
                continue;
            }
            if (Next() == End)
                return false;
            --n;
        }
        return true;
    }

private:
    const BYTE* m_p;
    const BYTE* m_end;
    bool m_compressed;
    uint8_t m_key;
    // Transparent pixels still owed from the last run read, at most 255.
    uint32_t m_runLeft = 0;
};

// How one pixel is blended: the converted colour s over the destination with
// the background weight a.
struct Blender {
    int depth = 16;
    const BYTE* blend = nullptr; // 16 bits: the shared blend table
    DWORD mask[3] = {0, 0, 0};
    DWORD shift[3] = {0, 0, 0};

    // Must succeed before a pixel is blended. Only 16 bits needs the display mode and the shared
    // table; the deeper formats have byte-wide channels and work without either.
    bool Init(CDisplayMode* pMode, int nDepth)
    {
        depth = nDepth;
        if (depth != 16 && depth != 24 && depth != 32)
            return false;
        if (depth == 16) {
            if (pMode == nullptr)
                return false;
            blend = CImageState::EnsureBlendTable();
            if (blend == nullptr)
                return false;
            mask[0] = pMode->m_redMask;
            mask[1] = pMode->m_greenMask;
            mask[2] = pMode->m_blueMask;
            shift[0] = pMode->m_redPosition;
            shift[1] = pMode->m_greenPosition;
            shift[2] = pMode->m_bluePosition;
        }
        return true;
    }

    int BytesPerPixel() const { return depth / 8; }

    // Blends each channel by table lookup: 64 destination levels by 64 source levels by 32
    // weights. Destination 10, source 20 and weight 5 read entry 10 * 2048 + 20 * 32 + 5 = 21125.
    // The result is masked again so it cannot spill into a neighbouring channel.
    uint16_t Blend16(uint16_t t, uint16_t s, uint32_t a) const
    {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t tf = ((t & mask[c]) >> shift[c]) & 63;
            const uint32_t sf = ((s & mask[c]) >> shift[c]) & 63;
            out |= (uint32_t(blend[tf * 2048 + sf * 32 + (a & 31)]) << shift[c]) & mask[c];
        }
        return uint16_t(out);
    }

    // Blends the pixel at p (depth-sized) with converted colour s.
    void Pixel(BYTE* p, DWORD s, uint32_t a) const
    {
        if (depth == 16) {
            uint16_t t;
            // Copied through memcpy because p need not be aligned for a 16-bit access.
            std::memcpy(&t, p, 2);
            t = Blend16(t, uint16_t(s), a);
            std::memcpy(p, &t, 2);
            return;
        }
        // Only three bytes are mixed, so the fourth byte of a 32-bit pixel keeps its value. A
        // weight of 0 gives the source exactly; source 200 over destination 100 with weight 64
        // gives (200 * 192 + 100 * 64) >> 8 = 175.
        for (int k = 0; k < 3; ++k) {
            const uint32_t sb = (s >> (8 * k)) & 0xFF;
            p[k] = BYTE((sb * (256 - a) + uint32_t(p[k]) * a) >> 8);
        }
    }
};

// The weight of the background for a luminance between the bounds: the
// single-precision scale of the opacity tables, clamped before conversion.
float TruncatedSteps(int32_t y, int32_t darkest, float scale)
{
    const float d = float(y - darkest) / scale;
    // Zero divided by a zero scale is not a number, which clamping would not remove and which has
    // no defined integer conversion.
    if (std::isnan(d))
        return 0.0f;
    return std::trunc(std::clamp(d, -100000.0f, 100000.0f));
}

} // namespace

// ===== CRangePalette ===================================================================

CRangePalette::CRangePalette() : CColorPalette(1)
{
    Reset();
}

CRangePalette::~CRangePalette()
{
    // The base destructor frees the owned entry block.
    m_reservedCount = m_rangeBase = m_mixtureBase = 0;
    m_rangeCount = m_pairCount = 0;
}

// Returns to a palette without ranges. With m_rangeBase at 0, SetEntries and CopyBaseEntries copy
// nothing until a layout succeeds.
void CRangePalette::Reset()
{
    m_reservedCount = 0;
    m_rangeBase = 0;
    m_mixtureBase = 0;
    m_rangeSize = 0;
    m_mixtureSize = 0;
    m_mixturesEnabled = 0;
    m_rangeCount = 0;
    m_pairCount = 0;
    m_mixtureOffset = 0;
    m_pushCount = 0;
    // -1 marks a range that is absent; the setters refuse such a range.
    for (int32_t& start : m_rangeStart)
        start = -1;
    SetType(1);
}

BYTE* CRangePalette::Entry(int32_t n)
{
    // No bounds check here: n must lie within the entry block, or equal its length when nothing is
    // then written.
    return m_pEntries + size_t(n) * EntrySize;
}

BOOL CRangePalette::AreMixturesBuilt() const
{
    return m_mixturesValid != 0;
}

// Places the ranges a descriptor names. Returns the number of reserved entries, -1 for a bad
// descriptor, or a number above MaxReserved when the ranges do not fit; in both failure cases the
// palette is left reset.
int32_t CRangePalette::Layout(const CRangePaletteDescriptor& descriptor)
{
    Reset();
    if (descriptor.m_rangeSize < 0 || descriptor.m_mixtureSize < 0)
        return -1;
    m_rangeSize = descriptor.m_rangeSize;
    m_mixtureSize = descriptor.m_mixtureSize;
    int32_t slots[MaxRanges];
    for (int r = 0; r < MaxRanges; ++r) {
        slots[r] = -1;
        // Bit 3 says the range is present and bits 4 to 6 give its slot, with slot 7 refused. 0x28
        // puts the range in slot 2, which starts at 2 * m_rangeSize.
        const uint8_t b = descriptor.m_ranges[r];
        const int32_t slot = (b >> 4) & 7;
        if ((b & 0x08) != 0 && slot != 7 && m_rangeStart[r] == -1) {
            // Relative to the range block for now; FinishLayout adds m_rangeBase once the total
            // size is known.
            m_rangeStart[r] = slot * m_rangeSize;
            slots[r] = slot;
            ++m_rangeCount;
        }
    }
    // A range placed at or beyond the range count would lie in the mixture
    // block or above the palette's top.
    for (int r = 0; r < MaxRanges; ++r)
        if (slots[r] >= m_rangeCount) {
            Reset();
            return -1;
        }
    return FinishLayout();
}

// Makes one range for each colour byte that is not 255, packed in order, with the bitmap's width
// as the range size. The colour values are not stored here; SetRangeFromBitmap or SetRangeEntries
// fills the ranges later.
int32_t CRangePalette::LayoutFromBitmap(const uint8_t* pColors, CBitmapImage* pBitmap, int32_t nMixtureSize)
{
    Reset();
    // A first byte of 255 stands for no colours at all. Reset has just cleared m_reservedCount, so
    // this returns 0.
    if (pColors == nullptr || pColors[0] == 255 || pBitmap == nullptr || pBitmap->GetResource() == nullptr)
        return m_reservedCount;
    int32_t width = 0, height = 0;
    if (!pBitmap->GetSize(width, height, FALSE))
        return m_reservedCount;
    if (width < 0 || nMixtureSize < 0)
        return -1;
    m_rangeSize = width;
    m_mixtureSize = nMixtureSize;
    for (int r = 0; r < MaxRanges; ++r) {
        if (pColors[r] == 255)
            continue;
        m_rangeStart[r] = m_rangeCount * m_rangeSize;
        ++m_rangeCount;
    }
    return FinishLayout();
}

// Shared end of both layouts: sizes the two blocks, puts them at the top of the palette and makes
// the range starts absolute. Three ranges of 12 with mixtures of 8 reserve 36 + 3 * 8 = 60
// entries, so the ranges start at EntryCount - 60 and the mixtures at EntryCount - 24.
int32_t CRangePalette::FinishLayout()
{
    // Computed in 64 bits so that large descriptor sizes cannot wrap round and pass the limit
    // check below.
    const int64_t rangeBlock = int64_t(m_rangeCount) * m_rangeSize;
    int64_t mixtureBlock = 0;
    if (m_mixtureSize < 1) {
        m_mixturesEnabled = 0;
    } else {
        m_mixturesEnabled = 1;
        // Each unordered pair of ranges is counted once: 4 ranges give 4 * 3 / 2 = 6 pairs.
        m_pairCount = m_rangeCount * (m_rangeCount - 1) / 2;
        mixtureBlock = int64_t(m_mixtureSize) * m_pairCount;
        // The mixture offset would be negative and the mixing would read
        // before the ranges.
        if (m_mixtureSize > m_rangeSize) {
            Reset();
            return -1;
        }
    }
    const int64_t reserved = rangeBlock + mixtureBlock;
    if (reserved > MaxReserved) {
        Reset();
        // The caller sees the oversized count as the reason for the failure, cut to what the
        // return type can hold.
        return int32_t(std::min<int64_t>(reserved, INT32_MAX));
    }
    m_reservedCount = int32_t(reserved);
    m_rangeBase = EntryCount - m_reservedCount;
    m_mixtureBase = m_rangeBase + int32_t(rangeBlock);
    // Centres the mixture on the range: size 12 and mixture 8 give 2, so entries 2 to 9 of each
    // range are mixed.
    m_mixtureOffset = (m_rangeSize - m_mixtureSize) / 2;
    std::memset(Entry(m_rangeBase), 0, size_t(m_reservedCount) * EntrySize);
    for (int32_t& start : m_rangeStart)
        if (start != -1)
            start += m_rangeBase;
    m_mixturesValid = 0;
    return m_reservedCount;
}

// Fills one range from row nRow of the bitmap, one pixel per entry. The range must have been
// placed by a layout first, or FALSE is returned and nothing changes.
BOOL CRangePalette::SetRangeFromBitmap(int nRange, int nRow, CBitmapImage& bitmap)
{
    if (m_rangeCount == 0 || nRange < 0 || nRange >= MaxRanges || m_rangeStart[nRange] == -1)
        return FALSE;
    if (bitmap.GetResource() == nullptr)
        return FALSE;
    // The resource is held for the whole loop so the pixels stay readable; both exits below give
    // it back.
    if (bitmap.DemandResource() == nullptr) {
        bitmap.ReleaseResource();
        return FALSE;
    }
    for (int32_t i = 0; i < m_rangeSize; ++i) {
        DWORD colour = 0;
        if (!bitmap.GetPixelColor(colour, i, nRow, TRUE))
            continue; // a strip narrower than the range leaves the rest as it was
        BYTE* e = Entry(m_rangeStart[nRange] + i);
        // The colour carries blue in its low byte. The entry's fourth byte is not written.
        e[EntryBlue] = BYTE(colour & 0xFF);
        e[EntryGreen] = BYTE((colour >> 8) & 0xFF);
        e[EntryRed] = BYTE((colour >> 16) & 0xFF);
    }
    bitmap.ReleaseResource();
    // The mixtures depend on the range just changed; clearing the flag makes the next
    // BuildMixtures compute them again.
    m_mixturesValid = 0;
    return TRUE;
}

// Copies whole entries, so pEntries must hold at least m_rangeSize of them. An absent range or
// null pointer is ignored without a sign to the caller.
void CRangePalette::SetRangeEntries(int nRange, const uint32_t* pEntries)
{
    if (m_rangeCount == 0 || nRange < 0 || nRange >= MaxRanges || m_rangeStart[nRange] == -1 ||
        pEntries == nullptr)
        return;
    std::memcpy(Entry(m_rangeStart[nRange]), pEntries, size_t(m_rangeSize) * EntrySize);
    m_mixturesValid = 0;
}

void CRangePalette::SetEntries(BYTE* pEntries, int32_t nCount, uint16_t nType)
{
    // A type 0x1000 call does work only if the palette was pushed to a cell since the last
    // SetEntries that got past this test, which zeroes the count.
    if (nType == 0x1000 && m_pushCount == 0)
        return;
    // Stops below the ranges, so a full set of base colours cannot overwrite the reserved block.
    // With 60 entries reserved, the last 60 of EntryCount are left alone.
    const int32_t n = std::min(nCount, m_rangeBase);
    if (pEntries != nullptr && n > 0)
        std::memcpy(m_pEntries, pEntries, size_t(n) * EntrySize);
    m_pushCount = 0;
}

// Takes over another palette's colours below the reserved block and returns the number of bytes
// copied, not entries; 0 when there was nothing to copy.
int32_t CRangePalette::CopyBaseEntries(const CColorPalette& other)
{
    if (other.m_pEntries == nullptr || other.m_count <= 0)
        return 0;
    const int32_t n = std::min(other.m_count, m_rangeBase);
    if (n <= 0)
        return 0;
    std::memcpy(m_pEntries, other.m_pEntries, size_t(n) * EntrySize);
    return n * EntrySize;
}

// Computes the mixtures only when a range changed since the last build, so it is cheap to call
// before each draw.
void CRangePalette::BuildMixtures()
{
    if (m_mixturesValid)
        return;
    if (m_mixturesEnabled) {
        BYTE* pOut = Entry(m_mixtureBase);
        // Pairs run in the order (0,1), (0,2) and so on, then (1,2), each taking the next
        // m_mixtureSize entries. The indices are positions in the range block, not the range
        // numbers used by m_rangeStart.
        for (int32_t i = 0; i < m_rangeCount; ++i)
            for (int32_t j = i + 1; j < m_rangeCount; ++j) {
                MixRanges(Entry(m_rangeBase + i * m_rangeSize), Entry(m_rangeBase + j * m_rangeSize), pOut);
                pOut += size_t(m_mixtureSize) * EntrySize;
            }
    }
    // Set even when mixtures are off, so that AreMixturesBuilt reports nothing left to do.
    m_mixturesValid = 1;
}

// Averages the middle part of two ranges, rounding down: 10 and 15 give 12. The sum is formed in a
// wider type because two bytes can add up to 510.
void CRangePalette::MixRanges(const BYTE* pRangeA, const BYTE* pRangeB, BYTE* pOut)
{
    for (int32_t k = 0; k < m_mixtureSize; ++k) {
        const BYTE* a = pRangeA + size_t(m_mixtureOffset + k) * EntrySize;
        const BYTE* b = pRangeB + size_t(m_mixtureOffset + k) * EntrySize;
        BYTE* o = pOut + size_t(k) * EntrySize;
        for (int c = 0; c < 3; ++c)
            o[c] = BYTE((unsigned(a[c]) + unsigned(b[c])) / 2);
    }
}

// Hands over the entire palette, reserved block included, and counts the push so that SetEntries
// accepts the next type 0x1000 call.
void CRangePalette::PushToCellPalette(CColorPalette& cellPalette)
{
    cellPalette.SetEntries(m_pEntries, EntryCount, 0);
    ++m_pushCount;
}

// ===== CRangeCell ======================================================================

CRangeCell::CRangeCell() : CCellImage(), m_pRangePalette(nullptr), m_bRefresh(FALSE) {}

CRangeCell::CRangeCell(const CResourceName& name, BOOL) : CCellImage(name), m_pRangePalette(nullptr), m_bRefresh(TRUE)
{
}

CRangeCell::~CRangeCell()
{
    m_pRangePalette = nullptr; // borrowed
}

// Keeps a pointer to the palette without owning it, so the palette must outlive its use by this
// cell. m_bRefresh asks for another push at the next draw, since the mixtures may not be built
// yet.
void CRangeCell::SetPalette(CRangePalette& palette)
{
    m_pRangePalette = &palette;
    palette.PushToCellPalette(m_imageState.m_palette);
    m_customPalette = TRUE;
    m_bRefresh = TRUE;
}

void CRangeCell::SetPalette(const CColorPalette& palette)
{
    // A range palette passed through the base type still needs the overload above, or its pointer
    // would be lost. The const is cast away because a push changes the palette's push count.
    if (const CRangePalette* pRange = dynamic_cast<const CRangePalette*>(&palette)) {
        SetPalette(*const_cast<CRangePalette*>(pRange));
        return;
    }
    // An ordinary palette ends the link, so PreparePalette no longer overwrites its colours with
    // those of the former range palette.
    m_pRangePalette = nullptr;
    CCellImage::SetPalette(palette);
}

// Brings the cell's palette up to date and converts it into g_convertedPalette. That table is
// shared between cells, so this has to run before each draw.
void CRangeCell::PreparePalette(DWORD dwFlags)
{
    if (!m_customPalette) {
        CBamResource* pRes = GetResourceObject();
        DK_ASSERT_MSG(pRes != nullptr, "CRangeCell::PreparePalette: no resource");
        if (pRes == nullptr)
            return;
        m_imageState.m_palette.SetEntries(pRes->m_pPalette, 256, 0);
    } else if (m_pRangePalette != nullptr && !m_pRangePalette->AreMixturesBuilt()) {
        // The push must follow the build, because the cell receives a copy made at that moment.
        m_pRangePalette->BuildMixtures();
        m_pRangePalette->PushToCellPalette(m_imageState.m_palette);
        m_bRefresh = FALSE;
    }
    m_imageState.m_palette.Realize(g_convertedPalette, dwFlags, &m_imageState.m_effects, GetDisplayMode());
}

BOOL CRangeCell::RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip, BOOL bKeepDemand,
                                DWORD dwFlags, int nLevel)
{
    PreparePalette(0);
    return CCellImage::RenderToBuffer(pBuffer, nPitch, x, y, clip, bKeepDemand, dwFlags, nLevel);
}

BOOL CRangeCell::RenderToSurface(int nSurface, int x, int y, const RECT& clip, CScreenPolygon* pPolygons,
                                 int nPolygons, DWORD dwFlags, int nLevel)
{
    PreparePalette(0);
    return CCellImage::RenderToSurface(nSurface, x, y, clip, pPolygons, nPolygons, dwFlags, nLevel);
}

BOOL CRangeCell::RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel)
{
    PreparePalette(0);
    return CCellImage::RenderToLocked(pMemory, nPitch, x, y, dwFlags, nLevel);
}

// ===== LuminanceCell ===================================================================

LuminanceCell::LuminanceCell() : CCellImage(), m_brightest(-1), m_darkest(INT32_MAX)
{
    std::memset(m_opacity, 0, sizeof(m_opacity));
    ChooseBlitters();
}

LuminanceCell::LuminanceCell(const CResourceName& name, BOOL) : CCellImage(name), m_brightest(-1), m_darkest(INT32_MAX)
{
    std::memset(m_opacity, 0, sizeof(m_opacity));
    ChooseBlitters();
    // The frame is prepared here only to get at the resource's palette for the first opacity
    // table; the demand is then released and the entry cleared, so the first draw prepares its own
    // frame.
    if (m_pFrameEntry != nullptr || PrepareFrame(FALSE)) {
        CBamResource* pRes = GetResourceObject();
        if (!m_customPalette && pRes != nullptr)
            m_imageState.m_palette.SetEntries(pRes->m_pPalette, 256, 0);
        BuildOpacityTable(TRUE);
        if (pRes != nullptr)
            pRes->Release();
        m_pFrameEntry = nullptr;
    }
}

LuminanceCell::~LuminanceCell() = default;

void LuminanceCell::ChooseBlitters()
{
    ChooseBlitters(GetSystemInfo().m_cpuInfo.HasMmx());
}

// The two 16-bit variants differ only in whether DrawSpan handles four pixels at a time; the
// blending arithmetic is the same.
void LuminanceCell::ChooseBlitters(BOOL bMmx)
{
    m_pfnDrawLocked16 = bMmx ? &LuminanceCell::DrawLocked16Mmx : &LuminanceCell::DrawLocked16;
    m_pfnDrawBuffer16 = bMmx ? &LuminanceCell::DrawBuffer16Mmx : &LuminanceCell::DrawBuffer16;
}

// Gives each palette index its background weight: the brightest entry gets 0 and covers, the
// darkest gets 255 and nearly vanishes. Pass bDemanded as TRUE when the resource is already held;
// otherwise it is demanded and released here. The table must be rebuilt when the bit depth
// changes.
void LuminanceCell::BuildOpacityTable(BOOL bDemanded, const int32_t* pBrightest, const int32_t* pDarkest)
{
    m_brightest = -1;
    m_darkest = 9999;
    CBamResource* pRes = GetResourceObject();
    if (pRes == nullptr)
        return;
    if (!bDemanded && pRes->Demand() == nullptr) {
        pRes->Release();
        return;
    }
    const BYTE* pal = pRes->m_pPalette;
    int32_t lum[256];
    for (int i = 0; i < 256; ++i) {
        lum[i] = 0;
        if (pal == nullptr)
            continue;
        const BYTE* e = pal + i * 4;
        const int32_t b = e[0], g = e[1], r = e[2];
        // The factors add up to 256, so white gives 255 and the shift needs no further scaling.
        lum[i] = (r * 77 + g * 154 + b * 25) >> 8;
        const bool key = r == 0 && g == 255 && b == 0;
        // Pure green and entries of luminance 0 do not count towards the bounds, as they would
        // stretch the scale away from the real colours.
        if (!key && lum[i] != 0) {
            m_darkest = std::min(m_darkest, lum[i]);
            m_brightest = std::max(m_brightest, lum[i]);
        }
    }
    // The luminances are copied by now, so the palette memory is not read after this release.
    if (!bDemanded)
        pRes->Release();
    if (pal == nullptr)
        return;
    // A caller can fix the scale with its own bounds, but only by giving both.
    if (pBrightest != nullptr && pDarkest != nullptr) {
        m_brightest = *pBrightest;
        m_darkest = *pDarkest;
    }
    const bool bits16 = GetBitDepth() == 16;
    // One single brightness leaves no scale to divide by; the zero weights draw every index fully
    // opaque.
    if (m_brightest == m_darkest) {
        std::memset(m_opacity, 0, sizeof(m_opacity));
        return;
    }
    const float scale = float(m_brightest - m_darkest) / 255.0f;
    for (int i = 0; i < 256; ++i) {
        // With bounds 50 and 200 the scale is about 0.588; luminance 125 lies 127 steps up and
        // gets weight 128. An entry darker than the lower bound gives negative steps and is
        // clamped to 255.
        const float steps = TruncatedSteps(lum[i], m_darkest, scale);
        const int32_t value = int32_t(std::clamp(255.0f - steps, 0.0f, 255.0f));
        // Five bits remain at 16-bit depth, matching the 32 weights of the blend table: 128
        // becomes 16.
        m_opacity[i] = uint8_t(bits16 ? value >> 3 : value);
    }
}

// Draws the whole frame with its centre at x, y. Nothing is clipped, so the locked memory must
// have room for the full frame around that point.
BOOL LuminanceCell::RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(FALSE))
        return FALSE;
    BOOL result = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info)) {
        const int depth = GetBitDepth();
        BYTE* p = static_cast<BYTE*>(pMemory) + intptr_t(y - info.nCenterY) * nPitch +
                  intptr_t(x - info.nCenterX) * (depth / 8);
        switch (depth) {
        case 16:
            result = (this->*m_pfnDrawLocked16)(p, nPitch, dwFlags);
            break;
        case 24:
            result = DrawLocked24(p, nPitch, dwFlags);
            break;
        case 32:
            result = DrawLocked32(p, nPitch, dwFlags);
            break;
        default:
            break;
        }
    }
    if (CBamResource* pRes = GetResourceObject())
        pRes->Release();
    m_pFrameEntry = nullptr;
    return result;
}

// Here the clip is in the frame's own coordinates and pBuffer is the pixel of the clip's top left
// corner; x and y are ignored. The palette is not converted on this path, so the caller must have
// done so, as DrawText does once for a string.
BOOL LuminanceCell::RenderToBuffer(void* pBuffer, LONG nPitch, int, int, const RECT& clip, BOOL bKeepDemand, DWORD,
                                   int)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(bKeepDemand))
        return FALSE;
    BOOL result = FALSE;
    BYTE* p = static_cast<BYTE*>(pBuffer);
    switch (GetBitDepth()) {
    case 16:
        result = (this->*m_pfnDrawBuffer16)(p, nPitch, clip);
        break;
    case 24:
        result = DrawBuffer24(p, nPitch, clip);
        break;
    case 32:
        result = DrawBuffer32(p, nPitch, clip);
        break;
    default:
        break;
    }
    m_pFrameEntry = nullptr;
    // With bKeepDemand the caller holds the resource and releases it itself.
    if (!bKeepDemand)
        if (CBamResource* pRes = GetResourceObject())
            pRes->Release();
    return result;
}

BOOL LuminanceCell::DrawLocked16(BYTE* pMemory, LONG nPitch, DWORD dwFlags)
{
    return DrawLocked(pMemory, nPitch, dwFlags, 16, FALSE);
}
BOOL LuminanceCell::DrawLocked16Mmx(BYTE* pMemory, LONG nPitch, DWORD dwFlags)
{
    return DrawLocked(pMemory, nPitch, dwFlags, 16, TRUE);
}
BOOL LuminanceCell::DrawLocked24(BYTE* pMemory, LONG nPitch, DWORD dwFlags)
{
    return DrawLocked(pMemory, nPitch, dwFlags, 24, FALSE);
}
BOOL LuminanceCell::DrawLocked32(BYTE* pMemory, LONG nPitch, DWORD dwFlags)
{
    return DrawLocked(pMemory, nPitch, dwFlags, 32, FALSE);
}
BOOL LuminanceCell::DrawBuffer16(BYTE* pBuffer, LONG nPitch, const RECT& clip)
{
    return DrawBuffer(pBuffer, nPitch, clip, 16, FALSE);
}
BOOL LuminanceCell::DrawBuffer16Mmx(BYTE* pBuffer, LONG nPitch, const RECT& clip)
{
    return DrawBuffer(pBuffer, nPitch, clip, 16, TRUE);
}
BOOL LuminanceCell::DrawBuffer24(BYTE* pBuffer, LONG nPitch, const RECT& clip)
{
    return DrawBuffer(pBuffer, nPitch, clip, 24, FALSE);
}
BOOL LuminanceCell::DrawBuffer32(BYTE* pBuffer, LONG nPitch, const RECT& clip)
{
    return DrawBuffer(pBuffer, nPitch, clip, 32, FALSE);
}

namespace {

// Draws the pixels of one row's columns [0, n) at pRow (pixel 0 first),
// decoding each; with bGroups the 16-bit destination is read and written four
// pixels at a time (one 64-bit access) while four whole pixels remain in the
// span, then pixel by pixel, so no access leaves the span. False when the
// frame data ran out.
template <class TWeight>
bool DrawSpan(FrameDecoder& dec, BYTE* pRow, uint32_t n, const Blender& blender, const TWeight* weights,
              bool bGroups, bool bSkipKey, DWORD key)
{
    const int bpp = blender.BytesPerPixel();
    // Comparison covers only the bits a pixel of this depth stores, so stray upper bits in a
    // converted colour do not hide a match with the key.
    const DWORD keyMask = blender.depth == 16 ? 0xFFFFu : blender.depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
    auto opaque = [&](int idx) {
        // Transparent is negative and fails the first test, which also keeps it from being used as
        // an index.
        return idx >= 0 && !(bSkipKey && (g_convertedPalette[idx] & keyMask) == (key & keyMask));
    };
    uint32_t x = 0;
    if (bGroups && blender.depth == 16) {
        for (; x + 4 <= n; x += 4) {
            int idx[4];
            bool any = false;
            for (int& v : idx) {
                v = dec.Next();
                if (v == FrameDecoder::End)
                    return false;
                any = any || opaque(v);
            }
            // A group without visible pixels is passed without touching the destination, which is
            // common in the empty areas of a frame.
            if (!any)
                continue;
            BYTE* p = pRow + size_t(x) * 2;
            uint64_t quad;
            std::memcpy(&quad, p, 8);
            for (int k = 0; k < 4; ++k) {
                if (!opaque(idx[k]))
                    continue;
                // The first pixel in memory sits in the lowest 16 bits, as on a little-endian
                // machine; pixel 2 occupies bits 32 to 47.
                const uint16_t t = uint16_t(quad >> (16 * k));
                const uint16_t s = blender.Blend16(t, uint16_t(g_convertedPalette[idx[k]]), uint32_t(weights[idx[k]]));
                // Replaces one pixel's 16 bits and keeps the other three, so hidden pixels in the
                // group are written back unchanged.
                quad = (quad & ~(uint64_t(0xFFFF) << (16 * k))) | (uint64_t(s) << (16 * k));
            }
            std::memcpy(p, &quad, 8);
        }
    }
    for (; x < n; ++x) {
        const int idx = dec.Next();
        if (idx == FrameDecoder::End)
            return false;
        if (opaque(idx))
            blender.Pixel(pRow + size_t(x) * bpp, g_convertedPalette[idx], uint32_t(weights[idx]));
    }
    return true;
}

} // namespace

BOOL LuminanceCell::DrawLocked(BYTE* pMemory, LONG nPitch, DWORD dwFlags, int nDepth, BOOL bGroups)
{
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return FALSE;
    Blender blender;
    CDisplayMode* pMode = GetDisplayMode();
    if (!blender.Init(pMode, nDepth))
        return FALSE;
    // Has to come before the spans, which read their colours from g_convertedPalette.
    RealizePaletteForDraw(dwFlags);
    FrameDecoder dec(info.pData, info.nDataSize, info.bCompressed, info.nCompressedColor);
    for (uint32_t row = 0; row < info.nHeight; ++row) {
        if (!DrawSpan(dec, pMemory + intptr_t(row) * nPitch, info.nWidth, blender, m_opacity, bGroups != FALSE,
                      false, 0))
            break; // the frame's data ended: what it held is drawn
    }
    return TRUE;
}

// Draws the part of the frame inside the clip. An empty overlap, or data that ends early, still
// returns TRUE; FALSE means the frame or the blender could not be set up.
BOOL LuminanceCell::DrawBuffer(BYTE* pBuffer, LONG nPitch, const RECT& clip, int nDepth, BOOL bGroups)
{
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return FALSE;
    Blender blender;
    if (!blender.Init(GetDisplayMode(), nDepth))
        return FALSE;
    const int64_t w = info.nWidth, h = info.nHeight;
    const int64_t top = std::max<int64_t>(clip.top, 0), bottom = std::min<int64_t>(clip.bottom, h);
    const int64_t left = std::max<int64_t>(clip.left, 0), right = std::min<int64_t>(clip.right, w);
    if (top >= bottom || left >= right)
        return TRUE;
    FrameDecoder dec(info.pData, info.nDataSize, info.bCompressed, info.nCompressedColor);
    if (!dec.Skip(uint64_t(top * w)))
        return TRUE;
    const int bpp = nDepth / 8;
    for (int64_t row = top; row < bottom; ++row) {
        // Offsets are taken from the unclamped clip corner: a clip.left of -2 gives left 0 and
        // starts two pixels into the buffer row.
        BYTE* pRow = pBuffer + intptr_t(row - clip.top) * nPitch + intptr_t(left - clip.left) * bpp;
        // The three steps together consume exactly w pixels, which leaves the decoder at the start
        // of the next row.
        if (!dec.Skip(uint64_t(left)) ||
            !DrawSpan(dec, pRow, uint32_t(right - left), blender, m_opacity, bGroups != FALSE, false, 0) ||
            !dec.Skip(uint64_t(w - right)))
            break;
    }
    return TRUE;
}

// ===== CLuminanceFont ==================================================================

CLuminanceFont::CLuminanceFont() : LuminanceCell(), m_firstColor(0), m_secondColor(0xFFFFFF)
{
    std::memset(m_paletteBlock, 0, sizeof(m_paletteBlock));
}

CLuminanceFont::CLuminanceFont(const CResourceName& name, BOOL bFlag)
    : LuminanceCell(name, bFlag), m_firstColor(0), m_secondColor(0xFFFFFF)
{
    std::memset(m_paletteBlock, 0, sizeof(m_paletteBlock));
}

CLuminanceFont::~CLuminanceFont() = default;

// Builds a ramp that runs from the second colour at low indices to the first at high ones, then
// installs it as the cell's palette. Unchanged colours return at once.
void CLuminanceFont::SetColors(COLORREF first, COLORREF second)
{
    if (first == m_firstColor && second == m_secondColor)
        return;
    m_firstColor = first;
    m_secondColor = second;
    // Entry bytes blue, green, red from the colours' bits 16, 8 and 0.
    static const int shifts[3] = {16, 8, 0};
    // Entry 0 is left out of the ramp and keeps the zeros set by the constructor.
    for (int i = 1; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const int32_t f = int32_t((first >> shifts[c]) & 0xFF);
            const int32_t s = int32_t((second >> shifts[c]) & 0xFF);
            // Works in hundredths with integer division, so the ramp stops just short of the first
            // colour. From 0 to 255 the factor is 25500 / 256 = 99; index 128 gives 126 and index
            // 255 gives 252.
            m_paletteBlock[i * 4 + c] = BYTE((s * 100 + i * ((f - s) * 100 / 256)) / 100);
        }
    SetPaletteEntries(m_paletteBlock, 256, 0);
    // The weights are taken from the resource's own palette, not from the ramp, and are fitted to
    // the current bit depth.
    BuildOpacityTable(FALSE);
}

// Adds up the frame widths of the characters. Null or empty text gives 0; a character whose size
// cannot be had makes the whole result -1. The cell's current sequence and frame are changed on
// the way.
int32_t CLuminanceFont::GetStringWidth(const char* pText)
{
    DK_ASSERT_MSG(GetResourceObject() != nullptr, "CLuminanceFont::GetStringWidth: no resource");
    if (GetResourceObject() == nullptr)
        return -1;
    int32_t width = 0;
    for (const char* p = pText; p != nullptr && *p != '\0'; ++p) {
        // Character code minus one is the sequence, so 'A' (65) uses sequence 64. The cast to
        // uint8_t keeps codes from 128 up positive.
        SetSequence(uint16_t((uint8_t(*p) - 1) & 0xFF));
        SetFrame(0);
        SIZE size;
        if (!GetFrameSize(size, FALSE))
            return -1;
        width += size.cx;
    }
    return width;
}

int32_t CLuminanceFont::GetLineHeight()
{
    DK_ASSERT_MSG(GetResourceObject() != nullptr, "CLuminanceFont::GetLineHeight: no resource");
    SIZE size{0, 0};
    if (GetResourceObject() == nullptr || !GetFrameSizeAt(0, 0, size, FALSE))
        return -1;
    return size.cy;
}

// The font's data carries its metrics as frame heights: this one is read at (1, 0), the line
// height at (0, 0). Returns -1 if it cannot be read.
int32_t CLuminanceFont::GetBaseline()
{
    DK_ASSERT_MSG(GetResourceObject() != nullptr, "CLuminanceFont::GetBaseline: no resource");
    SIZE size{0, 0};
    if (GetResourceObject() == nullptr || !GetFrameSizeAt(1, 0, size, FALSE))
        return -1;
    return size.cy;
}

// Checks only that each character's sequence number exists in the resource. Null or empty text
// passes.
BOOL CLuminanceFont::HasGlyphs(const char* pText)
{
    const int count = GetSequenceCount();
    for (const char* p = pText; p != nullptr && *p != '\0'; ++p)
        if (((uint8_t(*p) - 1) & 0xFF) >= count)
            return FALSE;
    return TRUE;
}

BOOL CLuminanceFont::DrawText(const char* pText, BYTE* pBuffer, LONG nPitch, int32_t x, int32_t yBaseline,
                              const RECT& clip, DWORD dwFlags)
{
    CBamResource* pRes = GetResourceObject();
    if (pRes == nullptr)
        return FALSE;
    // One demand covers the whole string; the glyphs are drawn with bKeepDemand set, and the
    // release after the loop matches it.
    if (pRes->Demand() == nullptr) {
        pRes->Release();
        return FALSE;
    }
    const int depth = GetBitDepth();
    const int bpp = depth / 8;
    if (depth == 16 && g_pDravek != nullptr && g_pDravek->GetTextOption() && clip.left < clip.right &&
        clip.top < clip.bottom) {
        // The clip rectangle's outline in pure green.
        auto put = [&](LONG px, LONG py) {
            const uint16_t v = 0x07E0;
            std::memcpy(pBuffer + intptr_t(py) * nPitch + intptr_t(px) * 2, &v, 2);
        };
        for (LONG px = clip.left; px < clip.right; ++px) {
            // The right and bottom bounds are exclusive, so the last row and column inside the
            // rectangle are one less.
            put(px, clip.top);
            put(px, clip.bottom - 1);
        }
        for (LONG py = clip.top; py < clip.bottom; ++py) {
            put(clip.left, py);
            put(clip.right - 1, py);
        }
    }
    PreparePalette(dwFlags);
    for (const char* p = pText; p != nullptr && *p != '\0'; ++p) {
        SetSequence(uint16_t((uint8_t(*p) - 1) & 0xFF));
        SetFrame(0);
        SIZE size;
        POINT centre;
        // A glyph that cannot be measured ends the string there, yet the result is still TRUE.
        if (!GetFrameSize(size, TRUE) || !GetFrameCenter(centre, TRUE))
            break;
        // The frame's centre row is laid on the baseline, so glyphs of different heights line up.
        const LONG top = yBaseline - centre.y;
        RECT box{x, top, x + size.cx, top + size.cy};
        RECT part{std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
                  std::min(box.bottom, clip.bottom)};
        if (part.left < part.right && part.top < part.bottom) {
            // Moves the visible part into frame coordinates, as LuminanceCell::RenderToBuffer
            // expects. A glyph 8 wide at x 10 with clip.left 14 shows columns 14 to 18 of the
            // buffer, which are 4 to 8 of the frame.
            RECT frameClip{part.left - box.left, part.top - box.top, part.right - box.left, part.bottom - box.top};
            if (PrepareFrame(TRUE))
                RenderToBuffer(pBuffer + intptr_t(part.top) * nPitch + intptr_t(part.left) * bpp, nPitch, 0, 0,
                               frameClip, TRUE, dwFlags, 0);
        }
        // Also done for glyphs outside the clip, or the ones after them would shift to the left.
        x += size.cx;
    }
    pRes->Release();
    return TRUE;
}

// ===== CRangeLuminanceCell =============================================================

CRangeLuminanceCell::CRangeLuminanceCell() : CRangeCell()
{
    std::memset(m_opacity, 0, sizeof(m_opacity));
}

CRangeLuminanceCell::CRangeLuminanceCell(const CResourceName& name, BOOL bFlag) : CRangeCell(name, bFlag)
{
    // Zero weights draw without blending; they stand until PreparePalette rebuilds the table from
    // a range palette.
    std::memset(m_opacity, 0, sizeof(m_opacity));
    BuildOpacityTable();
}

CRangeLuminanceCell::~CRangeLuminanceCell() = default;

// Same idea as LuminanceCell's table, but from the range palette and on a scale of 256 steps.
// Without a range palette the table stays as it is.
void CRangeLuminanceCell::BuildOpacityTable(int)
{
    if (m_pRangePalette == nullptr || m_pRangePalette->m_pEntries == nullptr)
        return;
    int32_t brightest = -1, darkest = 9999;
    int32_t weight[256];
    const BYTE* pal = m_pRangePalette->m_pEntries;
    for (int i = 0; i < 256; ++i) {
        const BYTE* e = pal + i * 4;
        weight[i] = int32_t(e[2]) * 3 + int32_t(e[1]) * 4 + int32_t(e[0]) * 3;
        // Black weighs 0 and pure green 255 * 4 = 1020; neither may set the bounds. Another colour
        // that happens to weigh 1020 is passed over as well.
        if (weight[i] != 0 && weight[i] != 1020) {
            darkest = std::min(darkest, weight[i]);
            brightest = std::max(brightest, weight[i]);
        }
    }
    if (brightest == darkest) {
        for (int32_t& v : m_opacity)
            v = 0;
        return;
    }
    const bool bits16 = GetBitDepth() == 16;
    const float scale = float(brightest - darkest) / 256.0f;
    for (int i = 0; i < 256; ++i) {
        float d = 256.0f - TruncatedSteps(weight[i], darkest, scale);
        // With bounds 200 and 1224 the scale is 4: weight 712 is 128 steps up and gets 128. The
        // darkest entry would get 256 and is held at 255, which becomes 31 at 16 bits.
        int32_t v = d < 0.0f ? 0 : d > 254.0f ? 255 : int32_t(d);
        m_opacity[i] = bits16 ? v >> 3 : v;
    }
}

void CRangeLuminanceCell::PreparePalette(DWORD dwFlags)
{
    if (m_customPalette) {
        // m_bRefresh covers a palette whose mixtures another cell has already built: this cell
        // still needs its own table and copy.
        if (m_pRangePalette != nullptr && (!m_pRangePalette->AreMixturesBuilt() || m_bRefresh)) {
            m_pRangePalette->BuildMixtures();
            // Runs after the mixtures are built, because their entries need weights too.
            BuildOpacityTable();
            m_pRangePalette->PushToCellPalette(m_imageState.m_palette);
            m_bRefresh = FALSE;
        }
    } else {
        CBamResource* pRes = GetResourceObject();
        DK_ASSERT_MSG(pRes != nullptr, "CRangeLuminanceCell::PreparePalette: no resource");
        if (pRes == nullptr)
            return;
        m_imageState.m_palette.SetEntries(pRes->m_pPalette, 256, 0);
    }
    m_imageState.m_palette.Realize(g_convertedPalette, dwFlags, &m_imageState.m_effects, GetDisplayMode());
}

BOOL CRangeLuminanceCell::RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD, int)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(FALSE))
        return FALSE;
    BOOL result = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info)) {
        PreparePalette(0);
        const int depth = GetBitDepth();
        BYTE* p = static_cast<BYTE*>(pMemory) + intptr_t(y - info.nCenterY) * nPitch +
                  intptr_t(x - info.nCenterX) * (depth / 8);
        result = DrawLocked(p, nPitch, depth);
    }
    if (CBamResource* pRes = GetResourceObject())
        pRes->Release();
    m_pFrameEntry = nullptr;
    return result;
}

// Here x, y and the clip are all in buffer coordinates, with pBuffer as pixel (0, 0) and the
// frame's centre placed at x, y; LuminanceCell's version takes its clip in frame coordinates
// instead.
BOOL CRangeLuminanceCell::RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& clip,
                                         BOOL bKeepDemand, DWORD, int)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(bKeepDemand))
        return FALSE;
    FrameInfo info;
    const BOOL bFrame = GetCachedFrameInfo(info);
    BOOL result = FALSE;
    if (bFrame) {
        PreparePalette(0);
        result = DrawClipped(static_cast<BYTE*>(pBuffer), nPitch, x - info.nCenterX, y - info.nCenterY, clip,
                             GetBitDepth());
    }
    m_pFrameEntry = nullptr;
    if (!bKeepDemand)
        if (CBamResource* pRes = GetResourceObject())
            pRes->Release();
    // A frame whose data lies outside the resource fails like one that
    // cannot be prepared; any other failure of the draw is a fault.
    DK_ASSERT_MSG(!bFrame || result, "CRangeLuminanceCell::RenderToBuffer: draw failed");
    return result;
}

BOOL CRangeLuminanceCell::DrawLocked(BYTE* pMemory, LONG nPitch, int nDepth)
{
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return FALSE;
    CDisplayMode* pMode = GetDisplayMode();
    Blender blender;
    if (pMode == nullptr || !blender.Init(pMode, nDepth))
        return FALSE;
    const DWORD key = pMode->m_greenMask;
    // With shadows off, index 1 is made equal to the key colour, so DrawSpan skips it. This must
    // come after PreparePalette, whose conversion would overwrite the entry.
    if (m_drawShadow == 0)
        g_convertedPalette[1] = key;
    FrameDecoder dec(info.pData, info.nDataSize, info.bCompressed, info.nCompressedColor);
    for (uint32_t row = 0; row < info.nHeight; ++row)
        if (!DrawSpan(dec, pMemory + intptr_t(row) * nPitch, info.nWidth, blender, m_opacity, false, true, key))
            break;
    return TRUE;
}

// fx and fy are the frame's top left corner in the buffer. A frame wholly outside the clip counts
// as drawn and returns TRUE.
BOOL CRangeLuminanceCell::DrawClipped(BYTE* pBuffer, LONG nPitch, int fx, int fy, const RECT& clip, int nDepth)
{
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return FALSE;
    CDisplayMode* pMode = GetDisplayMode();
    Blender blender;
    if (pMode == nullptr || !blender.Init(pMode, nDepth))
        return FALSE;
    const DWORD key = pMode->m_greenMask;
    if (m_drawShadow == 0)
        g_convertedPalette[1] = key;
    const int64_t w = info.nWidth, h = info.nHeight;
    if (clip.bottom < fy || clip.right < fx || fy + h < clip.top || fx + w < clip.left)
        return TRUE;
    const int64_t top = std::max<int64_t>(clip.top, fy), bottom = std::min<int64_t>(clip.bottom, fy + h);
    const int64_t left = std::max<int64_t>(clip.left, fx), right = std::min<int64_t>(clip.right, fx + w);
    // The test above lets through a frame that merely touches the clip's edge; this one catches it
    // before the unsigned span length is formed.
    if (top >= bottom || left >= right)
        return TRUE;
    FrameDecoder dec(info.pData, info.nDataSize, info.bCompressed, info.nCompressedColor);
    if (!dec.Skip(uint64_t((top - fy) * w)))
        return TRUE;
    const int bpp = nDepth / 8;
    for (int64_t row = top; row < bottom; ++row) {
        BYTE* pRow = pBuffer + intptr_t(row) * nPitch + intptr_t(left) * bpp;
        // A frame 10 wide at fx 10, clipped to columns 14 to 18, skips 4, draws 4 and skips 2, so
        // each row uses up its 10 pixels.
        if (!dec.Skip(uint64_t(left - fx)) ||
            !DrawSpan(dec, pRow, uint32_t(right - left), blender, m_opacity, false, true, key) ||
            !dec.Skip(uint64_t(fx + w - right)))
            break;
    }
    return TRUE;
}
