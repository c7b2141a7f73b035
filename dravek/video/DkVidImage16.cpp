// The 16-bit cell blit routines of CCellImage: they decode one frame's
// run-length coded (or plain) indices, look each up in the shared converted
// palette and write, blend or skip the destination pixel.
//
// Every routine goes through one decoder (FrameDecoder) that walks the frame
// data once from its start, bounded by the data's size: when the data ends
// before the last pixel the routine needs, it stops there and answers 0.
// Widths and heights are counted in full (no 8-bit counters). Uncompressed
// frames are drawn by every routine (except the bottom-clipped one) as plain
// pixels, none transparent.
//
// The "Mmx" forms are portable code that handles four destination pixels at a
// time in one 64-bit word (four 16-bit lanes), chosen by the constructor when
// the processor reports MMX; they give the same pixels as the plain forms.
//
// Threads: main thread only (the draw step); the shared converted palette and
// the blend table are used without a lock, as every image drawing is.
#include "video/DkVidImage.h"

#include "frame/DkAssert.h"
#include "video/DkVidImageRows.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the 64-bit pixel lanes assume little-endian memory");

namespace {

// ---- Pixel access ------------------------------------------------------------------

inline WORD Load16(const BYTE* p)
{
    WORD v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store16(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof(v)); }

inline uint64_t Load64(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store64(BYTE* p, uint64_t v) { std::memcpy(p, &v, sizeof(v)); }

inline WORD Converted(BYTE index) { return static_cast<WORD>(g_convertedPalette[index]); }

// Four converted pixels packed into lanes 0 to 3 of a word (lane 0 lowest, the
// first pixel in memory).
inline uint64_t Converted4(const BYTE* indices)
{
    return uint64_t(Converted(indices[0])) | (uint64_t(Converted(indices[1])) << 16) |
           (uint64_t(Converted(indices[2])) << 32) | (uint64_t(Converted(indices[3])) << 48);
}

constexpr uint64_t kLaneLow = 0x0001000100010001ull;  // 1 in every lane
constexpr uint64_t kLaneHigh = 0x8000800080008000ull; // bit 15 of every lane

// Every lane 0xFFFF where bit 15 of that lane is set in m, 0 elsewhere.
inline uint64_t ExpandLaneFlags(uint64_t m) { return ((m & kLaneHigh) >> 15) * 0xFFFFu; }

// Every lane 0xFFFF where the lanes of a and b are equal.
inline uint64_t EqualLanes(uint64_t a, uint64_t b)
{
    const uint64_t x = a ^ b;
    const uint64_t nonZero = (((x & ~kLaneHigh) + ~kLaneHigh) | x) & kLaneHigh;
    return ExpandLaneFlags(~nonZero);
}

// ---- The 16-bit pixel format ---------------------------------------------------------

// The three channels' masks and positions (left shifts) of the display mode's
// 16-bit format, and the colour key (the green mask).
struct Format16 {
    WORD mask[3];
    DWORD shift[3];
    WORD key;

    explicit Format16(const CDisplayMode& mode)
    {
        mask[0] = static_cast<WORD>(mode.m_redMask);
        mask[1] = static_cast<WORD>(mode.m_greenMask);
        mask[2] = static_cast<WORD>(mode.m_blueMask);
        shift[0] = mode.m_redPosition & 15;
        shift[1] = mode.m_greenPosition & 15;
        shift[2] = mode.m_bluePosition & 15;
        key = static_cast<WORD>(mode.m_greenMask);
    }
    // A channel's value in the low bits (0 to 63).
    DWORD Channel(WORD value, int c) const { return (DWORD(value) & mask[c]) >> shift[c]; }
    // The channel's mask moved down to the low bits, in every lane.
    uint64_t LaneMask(int c) const { return uint64_t(mask[c] >> shift[c]) * kLaneLow; }
};

// ---- Frame decoding ------------------------------------------------------------------

// Walks the frame data from its start. Run-length coded: the compressed colour
// index followed by a count c stands for c + 1 transparent pixels (runs go on
// across row ends); any other byte is a pixel. Plain: every byte is a pixel.
// Nothing past nDataSize bytes is read.
class FrameDecoder {
public:
    explicit FrameDecoder(const CCellImage::FrameInfo& frame)
        : m_p(frame.pData), m_end(frame.pData + frame.nDataSize), m_width(frame.nWidth),
          m_key(frame.nCompressedColor), m_compressed(frame.bCompressed != FALSE)
    {
    }

    // Decodes n rows without drawing; false when the data ends first.
    bool SkipRows(uint32_t nRows)
    {
        uint64_t n = uint64_t(nRows) * m_width;
        if (!m_compressed) {
            if (n > uint64_t(m_end - m_p))
                return false;
            m_p += n;
            return true;
        }
        while (n > 0) {
            if (m_run > 0) {
                const uint64_t m = std::min<uint64_t>(m_run, n);
                m_run -= static_cast<uint32_t>(m);
                n -= m;
                continue;
            }
            if (m_p >= m_end)
                return false;
            if (*m_p == m_key) {
                if (m_end - m_p < 2)
                    return false;
                m_run = uint32_t(m_p[1]) + 1;
                m_p += 2;
            } else {
                // A stretch of pixels: up to the next run, the rows' end or
                // the data's end.
                const size_t room = static_cast<size_t>(std::min<uint64_t>(n, uint64_t(m_end - m_p)));
                const size_t k = cellrows::FindKey(m_p, room, m_key);
                m_p += k;
                n -= k;
            }
        }
        return true;
    }

    // Decodes one row; for each stretch of pixels within columns [colBegin,
    // colEnd) calls span(column, indices, count). False when the data ends
    // before the row does.
    template <class Span>
    bool Row(uint32_t colBegin, uint32_t colEnd, Span&& span)
    {
        if (!m_compressed) {
            if (uint64_t(m_end - m_p) < m_width)
                return false;
            if (colBegin < colEnd)
                span(colBegin, m_p + colBegin, colEnd - colBegin);
            m_p += m_width;
            return true;
        }
        uint32_t col = 0;
        while (col < m_width) {
            if (m_run > 0) {
                const uint32_t m = std::min(m_run, m_width - col);
                m_run -= m;
                col += m;
                continue;
            }
            if (m_p >= m_end)
                return false;
            if (*m_p == m_key) {
                if (m_end - m_p < 2)
                    return false;
                m_run = uint32_t(m_p[1]) + 1;
                m_p += 2;
                continue;
            }
            // A stretch of pixels: up to the next run, the row's end or the
            // data's end.
            const BYTE* first = m_p;
            const uint32_t start = col;
            const size_t room = std::min<size_t>(m_width - col, static_cast<size_t>(m_end - m_p));
            m_p += cellrows::FindKey(m_p, room, m_key);
            col += static_cast<uint32_t>(m_p - first);
            const uint32_t a = std::max(start, colBegin);
            const uint32_t b = std::min(col, colEnd);
            if (a < b)
                span(a, first + (a - start), b - a);
        }
        return true;
    }

    // Decodes one whole row and draws its pixels opaque from pRow on; false
    // when the data ends before the row does.
    template <class Pixels>
    bool OpaqueRow(const Pixels& px, BYTE* pRow)
    {
        if (m_compressed)
            return cellrows::OpaqueRunLengthRow(px, m_p, m_end, m_run, m_key, m_width, pRow);
        if (uint64_t(m_end - m_p) < m_width)
            return false;
        cellrows::WriteSpan(px, pRow, m_p, m_width);
        m_p += m_width;
        return true;
    }

private:
    const BYTE* m_p;
    const BYTE* m_end;
    uint32_t m_width;
    uint32_t m_run = 0;
    BYTE m_key;
    bool m_compressed;
};

// The part of a frame to draw: frame rows [rowBegin, rowEnd) and columns
// [colBegin, colEnd); the pixel (colBegin, rowBegin) goes to pDest.
struct DrawArea {
    uint32_t rowBegin = 0, rowEnd = 0;
    uint32_t colBegin = 0, colEnd = 0;
    BYTE* pDest = nullptr;

    bool Empty() const { return rowBegin >= rowEnd || colBegin >= colEnd; }
};

// The whole frame at its top-left.
DrawArea WholeFrame(const CCellImage::FrameInfo& frame, void* pMemory)
{
    DrawArea area;
    area.rowEnd = frame.nHeight;
    area.colEnd = frame.nWidth;
    area.pDest = static_cast<BYTE*>(pMemory);
    return area;
}

// The frame's top-left at ptAt in the buffer, clipped to rClip (buffer
// coordinates, right and bottom exclusive). The first visible row goes to the
// frame's own row, y + row.
DrawArea ClippedAt(const CCellImage::FrameInfo& frame, void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip)
{
    DrawArea area;
    const int64_t x = ptAt.x, y = ptAt.y;
    const int64_t w = frame.nWidth, h = frame.nHeight;
    const int64_t c0 = std::max<int64_t>(rClip.left - x, 0);
    const int64_t c1 = std::min<int64_t>(rClip.right - x, w);
    const int64_t r0 = std::max<int64_t>(rClip.top - y, 0);
    const int64_t r1 = std::min<int64_t>(rClip.bottom - y, h);
    if (c0 >= c1 || r0 >= r1)
        return area;
    area.colBegin = static_cast<uint32_t>(c0);
    area.colEnd = static_cast<uint32_t>(c1);
    area.rowBegin = static_cast<uint32_t>(r0);
    area.rowEnd = static_cast<uint32_t>(r1);
    area.pDest = static_cast<BYTE*>(pBuffer) + static_cast<ptrdiff_t>((y + r0) * nPitch + (x + c0) * 2);
    return area;
}

// A source rectangle in frame coordinates drawn with its top-left at the
// buffer's origin: frame pixel (column, row) goes to (column - left, row - top).
DrawArea SourceRect(const CCellImage::FrameInfo& frame, void* pBuffer, LONG nPitch, const RECT& rSource)
{
    DrawArea area;
    const int64_t w = frame.nWidth, h = frame.nHeight;
    const int64_t c0 = std::max<int64_t>(rSource.left, 0);
    const int64_t c1 = std::min<int64_t>(rSource.right, w);
    const int64_t r0 = std::max<int64_t>(rSource.top, 0);
    const int64_t r1 = std::min<int64_t>(rSource.bottom, h);
    if (c0 >= c1 || r0 >= r1)
        return area;
    area.colBegin = static_cast<uint32_t>(c0);
    area.colEnd = static_cast<uint32_t>(c1);
    area.rowBegin = static_cast<uint32_t>(r0);
    area.rowEnd = static_cast<uint32_t>(r1);
    area.pDest = static_cast<BYTE*>(pBuffer) +
                 static_cast<ptrdiff_t>((r0 - rSource.top) * nPitch + (c0 - rSource.left) * 2);
    return area;
}

// Decodes the frame over the area, calling op(destination, indices, count)
// for every stretch of pixels to draw. Rows above the area are decoded without
// drawing; decoding stops after its last row. 1, or 0 when the data ended
// before the area's last pixel.
template <class Op>
BOOL DecodeArea(const CCellImage::FrameInfo& frame, const DrawArea& area, LONG nPitch, Op&& op)
{
    if (area.Empty())
        return TRUE;
    FrameDecoder decoder(frame);
    if (!decoder.SkipRows(area.rowBegin))
        return FALSE;
    BYTE* pRow = area.pDest;
    const uint32_t colBegin = area.colBegin;
    for (uint32_t row = area.rowBegin; row < area.rowEnd; ++row, pRow += nPitch) {
        const bool whole = decoder.Row(area.colBegin, area.colEnd, [&](uint32_t col, const BYTE* indices, uint32_t n) {
            op(pRow + static_cast<ptrdiff_t>(col - colBegin) * 2, indices, n);
        });
        if (!whole)
            return FALSE;
    }
    return TRUE;
}

// The frame drawn opaque over the area through the converted palette: rows
// that are drawn whole are decoded and written together, clipped rows stretch
// by stretch. 1, or 0 when the data ended before the area's last pixel.
BOOL DecodeOpaque(const CCellImage::FrameInfo& frame, const DrawArea& area, LONG nPitch)
{
    const cellrows::Pixels16 px{g_convertedPalette};
    if (area.Empty() || area.colBegin != 0 || area.colEnd != frame.nWidth)
        return DecodeArea(frame, area, nPitch, [&](BYTE* d, const BYTE* indices, uint32_t n) {
            cellrows::WriteSpan(px, d, indices, n);
        });
    FrameDecoder decoder(frame);
    if (!decoder.SkipRows(area.rowBegin))
        return FALSE;
    BYTE* pRow = area.pDest;
    for (uint32_t row = area.rowBegin; row < area.rowEnd; ++row, pRow += nPitch)
        if (!decoder.OpaqueRow(px, pRow))
            return FALSE;
    return TRUE;
}

// ---- Pixel rules -----------------------------------------------------------------------

// The destination darkened to half, channel by channel.
inline WORD Halve(const Format16& f, WORD d)
{
    WORD r = 0;
    for (int c = 0; c < 3; ++c)
        r |= static_cast<WORD>((f.Channel(d, c) >> 1) << f.shift[c]);
    return r;
}

inline WORD Lighten(const Format16& f, WORD d, WORD s)
{
    WORD r = 0;
    for (int c = 0; c < 3; ++c)
        r |= static_cast<WORD>(std::max<DWORD>(d & f.mask[c], s & f.mask[c]));
    return r;
}

// The blend of d (weighted t/32) and s (weighted (32 - t)/32) through the blend
// table, channel by channel.
inline WORD Blend(const Format16& f, const BYTE* table, DWORD t, WORD d, WORD s)
{
    WORD r = 0;
    for (int c = 0; c < 3; ++c) {
        const DWORD v = table[f.Channel(d, c) * 2048 + f.Channel(s, c) * 32 + t];
        r |= static_cast<WORD>(v << f.shift[c]);
    }
    return r;
}

// Level 0 (opaque) to 255 as a blend weight 0 to 31.
inline DWORD BlendWeight(int nLevel) { return static_cast<DWORD>(std::clamp(nLevel, 0, 255)) >> 3; }

// Translucent stretch; a source pixel in the colour key is written unchanged
// (bWriteKey) or leaves the destination as it was.
void TranslucentSpan(const Format16& f, const BYTE* table, DWORD t, bool bWriteKey, BYTE* d, const BYTE* indices,
                     uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i, d += 2) {
        const WORD s = Converted(indices[i]);
        if (s == f.key) {
            if (bWriteKey)
                Store16(d, s);
            continue;
        }
        Store16(d, Blend(f, table, t, Load16(d), s));
    }
}

// The same, four pixels to a 64-bit word: the blend computed in the lanes,
// (d x 2t + s x (64 - 2t)) >> 6, which is what the table holds.
void TranslucentSpanWide(const Format16& f, const BYTE* table, DWORD t, bool bWriteKey, BYTE* d,
                         const BYTE* indices, uint32_t n)
{
    const uint64_t keys = uint64_t(f.key) * kLaneLow;
    const uint64_t wd = 2 * t, ws = 64 - 2 * t;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, d += 8) {
        const uint64_t dst = Load64(d);
        const uint64_t src = Converted4(indices + i);
        uint64_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t lane = f.LaneMask(c);
            const uint64_t dc = (dst >> f.shift[c]) & lane;
            const uint64_t sc = (src >> f.shift[c]) & lane;
            out |= (((dc * wd + sc * ws) >> 6) & lane) << f.shift[c];
        }
        const uint64_t keyed = EqualLanes(src, keys);
        const uint64_t keptValue = bWriteKey ? src : dst;
        Store64(d, (out & ~keyed) | (keptValue & keyed));
    }
    TranslucentSpan(f, table, t, bWriteKey, d, indices + i, n - i);
}

void LightenSpan(const Format16& f, BYTE* d, const BYTE* indices, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i, d += 2)
        Store16(d, Lighten(f, Load16(d), Converted(indices[i])));
}

// The same, four pixels to a 64-bit word: per channel lane, bit 15 of
// (d + 0x8000 - s) tells d >= s.
void LightenSpanWide(const Format16& f, BYTE* d, const BYTE* indices, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, d += 8) {
        const uint64_t dst = Load64(d);
        const uint64_t src = Converted4(indices + i);
        uint64_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t lane = f.LaneMask(c);
            const uint64_t dc = (dst >> f.shift[c]) & lane;
            const uint64_t sc = (src >> f.shift[c]) & lane;
            const uint64_t dWins = ExpandLaneFlags((dc | kLaneHigh) - sc);
            out |= ((dc & dWins) | (sc & ~dWins)) << f.shift[c];
        }
        Store64(d, out);
    }
    LightenSpan(f, d, indices + i, n - i);
}

// ---- The routine shapes ----------------------------------------------------------------

// Where a routine's palette comes from: realised by the routine itself for
// the draw flags (Realize), or prepared by its caller (CallerPalette).
struct Realize {
    DWORD dwFlags;
    void operator()(CCellImage& image) const { image.RealizePaletteForDraw(dwFlags); }
};
struct CallerPalette {
    void operator()(CCellImage&) const {}
};

// The cached frame, drawn opaque over the area that areaOf(frame) gives.
template <class Palette, class AreaOf>
BOOL OpaqueRoutine(CCellImage& image, const Palette& palette, LONG nPitch, AreaOf&& areaOf)
{
    CCellImage::FrameInfo frame;
    if (!image.GetCachedFrameInfo(frame))
        return FALSE;
    palette(image);
    return DecodeOpaque(frame, areaOf(frame), nPitch);
}

// The cached frame lightened over the area; 0 without a display mode.
template <bool kWide, class Palette, class AreaOf>
BOOL LightenRoutine(CCellImage& image, const Palette& palette, LONG nPitch, AreaOf&& areaOf)
{
    CCellImage::FrameInfo frame;
    if (!image.GetCachedFrameInfo(frame))
        return FALSE;
    CDisplayMode* pMode = image.GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    palette(image);
    const Format16 format(*pMode);
    return DecodeArea(frame, areaOf(frame), nPitch, [&](BYTE* d, const BYTE* indices, uint32_t n) {
        if constexpr (kWide)
            LightenSpanWide(format, d, indices, n);
        else
            LightenSpan(format, d, indices, n);
    });
}

// The cached frame blended at the level over the area; 0 without a display
// mode or a blend table.
template <bool kWide, class Palette, class AreaOf>
BOOL TranslucentRoutine(CCellImage& image, const Palette& palette, LONG nPitch, int nLevel, bool bWriteKey,
                        AreaOf&& areaOf)
{
    CCellImage::FrameInfo frame;
    if (!image.GetCachedFrameInfo(frame))
        return FALSE;
    CDisplayMode* pMode = image.GetDisplayMode();
    const BYTE* pTable = CImageState::EnsureBlendTable();
    if (pMode == nullptr || pTable == nullptr)
        return FALSE;
    palette(image);
    const Format16 format(*pMode);
    const DWORD t = BlendWeight(nLevel);
    return DecodeArea(frame, areaOf(frame), nPitch, [&](BYTE* d, const BYTE* indices, uint32_t n) {
        if constexpr (kWide)
            TranslucentSpanWide(format, pTable, t, bWriteKey, d, indices, n);
        else
            TranslucentSpan(format, pTable, t, bWriteKey, d, indices, n);
    });
}

} // namespace

// ---- Routines that realise the palette themselves --------------------------------------

BOOL CCellImage::Draw16(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    DK_ASSERT_MSG(m_pFrameEntry != nullptr && m_resource.m_pResource != nullptr, "Draw16: no frame to draw");
    return OpaqueRoutine(*this, Realize{dwFlags}, nPitch, [&](const FrameInfo& f) { return WholeFrame(f, pMemory); });
}

BOOL CCellImage::DrawShadowed16(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    FrameInfo frame;
    if (!GetCachedFrameInfo(frame))
        return FALSE;
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    RealizePaletteForDraw(dwFlags);
    const Format16 format(*pMode);
    const bool bShadow = m_drawShadow != 0;
    return DecodeArea(frame, WholeFrame(frame, pMemory), nPitch, [&](BYTE* d, const BYTE* indices, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i, d += 2) {
            if (bShadow && indices[i] == ShadowIndex)
                Store16(d, Halve(format, Load16(d)));
            else
                Store16(d, Converted(indices[i]));
        }
    });
}

BOOL CCellImage::DrawLighten16(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return LightenRoutine<false>(*this, Realize{dwFlags}, nPitch,
                                 [&](const FrameInfo& f) { return WholeFrame(f, pMemory); });
}

BOOL CCellImage::DrawLighten16Mmx(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return LightenRoutine<true>(*this, Realize{dwFlags}, nPitch,
                                [&](const FrameInfo& f) { return WholeFrame(f, pMemory); });
}

BOOL CCellImage::DrawTranslucent16(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel)
{
    return TranslucentRoutine<false>(*this, Realize{dwFlags}, nPitch, nLevel, true,
                                     [&](const FrameInfo& f) { return WholeFrame(f, pMemory); });
}

BOOL CCellImage::DrawTranslucent16Mmx(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel)
{
    return TranslucentRoutine<true>(*this, Realize{dwFlags}, nPitch, nLevel, true,
                                    [&](const FrameInfo& f) { return WholeFrame(f, pMemory); });
}

// ---- Routines that draw through the palette their caller prepared --------------------

BOOL CCellImage::DrawClipped16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    return OpaqueRoutine(*this, CallerPalette{}, nPitch,
                         [&](const FrameInfo& f) { return ClippedAt(f, pBuffer, nPitch, ptAt, rClip); });
}

// Drawn like DrawClipped16 (rows above the clip decoded without drawing,
// columns clipped), but only for run-length coded frames.
BOOL CCellImage::DrawBottomClipped16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    FrameInfo frame;
    if (!GetCachedFrameInfo(frame))
        return FALSE;
    if (!frame.bCompressed)
        return TRUE;
    return DecodeOpaque(frame, ClippedAt(frame, pBuffer, nPitch, ptAt, rClip), nPitch);
}

BOOL CCellImage::BufferDraw16(void* pBuffer, LONG nPitch, const RECT& rSource)
{
    return OpaqueRoutine(*this, CallerPalette{}, nPitch,
                         [&](const FrameInfo& f) { return SourceRect(f, pBuffer, nPitch, rSource); });
}

BOOL CCellImage::BufferLighten16(void* pBuffer, LONG nPitch, const RECT& rSource)
{
    return LightenRoutine<false>(*this, CallerPalette{}, nPitch,
                                 [&](const FrameInfo& f) { return SourceRect(f, pBuffer, nPitch, rSource); });
}

BOOL CCellImage::BufferLighten16Mmx(void* pBuffer, LONG nPitch, const RECT& rSource)
{
    return LightenRoutine<true>(*this, CallerPalette{}, nPitch,
                                [&](const FrameInfo& f) { return SourceRect(f, pBuffer, nPitch, rSource); });
}

BOOL CCellImage::BufferTranslucent16(void* pBuffer, LONG nPitch, const RECT& rSource, int nLevel)
{
    return TranslucentRoutine<false>(*this, CallerPalette{}, nPitch, nLevel, false,
                                     [&](const FrameInfo& f) { return SourceRect(f, pBuffer, nPitch, rSource); });
}

BOOL CCellImage::BufferTranslucent16Mmx(void* pBuffer, LONG nPitch, const RECT& rSource, int nLevel)
{
    return TranslucentRoutine<true>(*this, CallerPalette{}, nPitch, nLevel, false,
                                    [&](const FrameInfo& f) { return SourceRect(f, pBuffer, nPitch, rSource); });
}

BOOL CCellImage::BufferTranslucentAt16(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, int nLevel)
{
    return TranslucentRoutine<false>(*this, CallerPalette{}, nPitch, nLevel, false,
                                     [&](const FrameInfo& f) { return ClippedAt(f, pBuffer, nPitch, ptAt, rClip); });
}

BOOL CCellImage::BufferTranslucentAt16Mmx(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, int nLevel)
{
    return TranslucentRoutine<true>(*this, CallerPalette{}, nPitch, nLevel, false,
                                    [&](const FrameInfo& f) { return ClippedAt(f, pBuffer, nPitch, ptAt, rClip); });
}
