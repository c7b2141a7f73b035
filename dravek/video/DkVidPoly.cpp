/*
 * Fills polygons row by row into 16-, 24- or 32-bit pixel memory and tests whether a point lies in
 * a polygon. A fill first picks a span callback from depth and flags, and for 16-bit tints sets up
 * the shared tint statics. Fill then builds a table of edges in the shared pool, or takes it back
 * from the cache, and walks down the rows: edges enter the active list, pairs of them are drawn as
 * spans, then they are stepped and sorted. FillConvex needs no table and follows two chains of
 * vertices from the top one. The pool and the tint state are global, so one fill must end before
 * the next begins.
 */
#include "video/DkVidPoly.h"

#include "frame/DkAssert.h"
#include "frame/DkCpuInfo.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Storage for the edge table in use: m_pEdgeTable and the m_pNext links are addresses inside this
// array. A fill changes the edges in place as it walks, so the pool holds one polygon's table at a
// time.
CPolygonEdge g_polygonEdgePool[PolygonEdgePoolSize];
// Earlier tables kept as copies of the pool, so that a polygon drawn again from an unchanged
// vertex array skips BuildEdgeTable.
CPolygonEdgeCache g_polygonEdgeCache;

// The tint colour's three fields, shifted down to bit 0, in 16-bit lanes: red from bit 32, green
// from bit 16, blue from bit 0. The table-driven spans read these instead of their colour
// argument.
uint64_t CScreenPolygon::s_tintLanes = 0;
// One brightness byte for each 16-bit pixel value. It points either at g_tint.table or at the
// display mode's own table, so nothing here frees it.
const uint8_t* CScreenPolygon::s_pBrightnessTable = nullptr;
CDisplayMode* CScreenPolygon::s_pTintMode = nullptr;

namespace {

// Layout of the 16-bit tint: masks, positions and losses of the three fields,
// and our brightness table for those masks (used when the display mode has none). Drawing-thread state, like
// the edge pool.
struct TintLayout {
    DWORD mask[3] = {0, 0, 0}; // red, green, blue
    int position[3] = {0, 0, 0};
    // Bits each field is short of 8: for 5-6-5 these are 3, 2 and 3, the left shifts that widen a
    // field to 8 bits.
    int loss[3] = {0, 0, 0};
    // The masks the table was last built for. They start at zero, so the first tint with real
    // masks builds it.
    DWORD tableMasks[3] = {0, 0, 0};
    uint8_t table[65536];
};
TintLayout g_tint;

// Position of the lowest set bit, 5 for 0x07E0. An empty mask is answered first, because the loop
// below would find no bit to stop at.
int LowestBit(DWORD mask)
{
    if (mask == 0)
        return 0;
    int n = 0;
    while (((mask >> n) & 1u) == 0)
        ++n;
    return n;
}

int BitCount(DWORD mask)
{
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 6 times for 0x07E0.
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

// One colour field moved down to bit 0. It depends on the masks in g_tint, so PrepareTint16 must
// have run for the layout of the pixel or colour passed in.
inline uint16_t Field(DWORD pixel, int channel)
{
    return static_cast<uint16_t>((pixel & g_tint.mask[channel]) >> g_tint.position[channel]);
}

// The display whose depth and mode the fills follow.
CDisplay* PolygonDisplay()
{
    return g_pDravek != nullptr ? &g_pDravek->m_display : nullptr;
}

inline uint16_t* Pixels16(uint8_t* row) { return reinterpret_cast<uint16_t*>(row); }

// The generic 16-bit tint of one pixel: the colour scaled by a quarter of the
// pixel's brightness (fields widened to 8 bits, red + 2 green + blue).
inline uint16_t TintGeneric16(uint16_t pixel, DWORD color)
{
    const DWORD r8 = static_cast<DWORD>(Field(pixel, 0)) << g_tint.loss[0];
    const DWORD g8 = static_cast<DWORD>(Field(pixel, 1)) << g_tint.loss[1];
    const DWORD b8 = static_cast<DWORD>(Field(pixel, 2)) << g_tint.loss[2];
    // Green counts twice and the weights add up to 4. A white 5-6-5 pixel gives (248 + 504 + 248)
    // / 4 = 250, so a tint with full red yields 31 * 250 >> 8 = 30.
    const DWORD factor = (r8 + 2 * g8 + b8) / 4;
    DWORD out = 0;
    for (int c = 0; c < 3; ++c) {
        const DWORD field = (Field(color, c) * factor) >> 8;
        out |= (field << g_tint.position[c]) & g_tint.mask[c];
    }
    return static_cast<uint16_t>(out);
}

// The table-driven tint of one pixel: each colour lane times the pixel's
// table brightness, shifted right by 8, repacked with red at redShift.
inline uint16_t TintTable16(uint16_t pixel, int redShift)
{
    // Needs a non-null table; the span callbacks that lead here check it first.
    const uint32_t l = CScreenPolygon::s_pBrightnessTable[pixel];
    const uint64_t lanes = CScreenPolygon::s_tintLanes;
    const uint32_t red = ((static_cast<uint32_t>(lanes >> 32) & 0xFFFF) * l) >> 8;
    const uint32_t green = ((static_cast<uint32_t>(lanes >> 16) & 0xFFFF) * l) >> 8;
    const uint32_t blue = ((static_cast<uint32_t>(lanes) & 0xFFFF) * l) >> 8;
    return static_cast<uint16_t>((red << redShift) | (green << 5) | blue);
}

// Tints pixels start to end, both included, in place; an end before start writes nothing. It also
// finishes the pixels left over by the vector form.
void TintTableSpanPortable(uint8_t* row, int start, int end, int redShift)
{
    uint16_t* p = Pixels16(row);
    for (int x = start; x <= end; ++x)
        p[x] = TintTable16(p[x], redShift);
}

#if defined(__SSE2__)
// Eight pixels at a time: the brightness of each is looked up, the three
// lanes are multiplied as 16-bit words and repacked.
void TintTableSpanVector(uint8_t* row, int start, int end, int redShift)
{
    uint16_t* p = Pixels16(row);
    const uint64_t lanes = CScreenPolygon::s_tintLanes;
    const __m128i red = _mm_set1_epi16(static_cast<short>((lanes >> 32) & 0xFFFF));
    const __m128i green = _mm_set1_epi16(static_cast<short>((lanes >> 16) & 0xFFFF));
    const __m128i blue = _mm_set1_epi16(static_cast<short>(lanes & 0xFFFF));
    // The shift for red is a run-time value, 11 or 10, so it goes in a register; green is always
    // shifted by the constant 5.
    const __m128i shiftRed = _mm_cvtsi32_si128(redShift);
    int x = start;
    // The last pixel of a group is x + 7, which must not lie past the inclusive end. All eight
    // pixels are read before the store replaces them.
    for (; x + 7 <= end; x += 8) {
        const __m128i l = _mm_setr_epi16(
            CScreenPolygon::s_pBrightnessTable[p[x]], CScreenPolygon::s_pBrightnessTable[p[x + 1]],
            CScreenPolygon::s_pBrightnessTable[p[x + 2]], CScreenPolygon::s_pBrightnessTable[p[x + 3]],
            CScreenPolygon::s_pBrightnessTable[p[x + 4]], CScreenPolygon::s_pBrightnessTable[p[x + 5]],
            CScreenPolygon::s_pBrightnessTable[p[x + 6]], CScreenPolygon::s_pBrightnessTable[p[x + 7]]);
        // The low 16 bits of the product are enough: a 6-bit field times a brightness byte is at
        // most 63 * 255 = 16065, so the result equals the one TintTable16 gets with 32-bit
        // arithmetic.
        const __m128i r = _mm_srli_epi16(_mm_mullo_epi16(red, l), 8);
        const __m128i g = _mm_srli_epi16(_mm_mullo_epi16(green, l), 8);
        const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(blue, l), 8);
        const __m128i packed = _mm_or_si128(_mm_or_si128(_mm_sll_epi16(r, shiftRed), _mm_slli_epi16(g, 5)), b);
        // The unaligned store lets a span start at any pixel.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), packed);
    }
    if (x <= end)
        TintTableSpanPortable(row, x, end, redShift);
}
#endif

// The position a mirrored span writes x at: W - x, W the clip width - 1.
inline int MirrorWidth(const RECT& clip) { return static_cast<int>(clip.right - clip.left) - 1; }

// True on every second pixel. The fills add 1 to origin.y on each row, which moves the pattern
// over by one pixel and makes a checkerboard.
inline bool StippleOn(int x, POINT origin) { return ((x + origin.x + origin.y) & 1) != 0; }

// Writes the 16-bit colour into pixels start..end: one pixel to reach a
// 4-byte boundary, then pairs as 32-bit words, then the last one.
void SolidRun16(uint8_t* row, int start, int end, uint16_t color)
{
    if (end < start)
        return;
    uint16_t* p = Pixels16(row);
    int x = start;
    // This store needs no check against end, because the early return leaves at least one pixel to
    // write.
    if ((reinterpret_cast<uintptr_t>(p + x) & 2u) != 0)
        p[x++] = color;
    const uint32_t pair = static_cast<uint32_t>(color) | (static_cast<uint32_t>(color) << 16);
    for (; x + 1 <= end; x += 2)
        std::memcpy(p + x, &pair, sizeof(pair));
    if (x <= end)
        p[x] = color;
}

// The pixel at x of a row of Bytes-byte pixels (2, 3 or 4), written with the
// colour.
template <int Bytes>
inline void PutPixel(uint8_t* row, int x, DWORD color)
{
    if constexpr (Bytes == 2) {
        Pixels16(row)[x] = static_cast<uint16_t>(color);
    } else if constexpr (Bytes == 3) {
        // A 24-bit pixel is written as three single bytes, since a 32-bit store would change the
        // first byte of its right neighbour.
        uint8_t* q = row + 3 * static_cast<ptrdiff_t>(x);
        q[0] = static_cast<uint8_t>(color);
        q[1] = static_cast<uint8_t>(color >> 8);
        q[2] = static_cast<uint8_t>(color >> 16);
    } else {
        std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), &color, sizeof(color));
    }
}

// The pixel at x tinted: at 16 bits the generic tint; at 24 and 32 bits each
// byte scaled by the colour's (the fourth byte of a 32-bit pixel cleared).
template <int Bytes>
inline void TintPixel(uint8_t* row, int x, DWORD color)
{
    if constexpr (Bytes == 2) {
        uint16_t* p = Pixels16(row) + x;
        *p = TintGeneric16(*p, color);
    } else {
        uint8_t* q = row + Bytes * static_cast<ptrdiff_t>(x);
        // The shift divides by 256, not 255, so a full colour byte still darkens slightly: 255 *
        // 255 >> 8 = 254.
        q[0] = static_cast<uint8_t>((q[0] * (color & 0xFF)) >> 8);
        q[1] = static_cast<uint8_t>((q[1] * ((color >> 8) & 0xFF)) >> 8);
        q[2] = static_cast<uint8_t>((q[2] * ((color >> 16) & 0xFF)) >> 8);
        if constexpr (Bytes == 4)
            q[3] = 0;
    }
}

// ---- The span bodies, by pixel size ------------------------------------------------
// A mirrored solid or tint span is the plain one over pixels W - end to
// W - start (each pixel is written once, so the order does not matter).

template <int Bytes>
void SolidSpan(uint8_t* row, int start, int end, DWORD color)
{
    if constexpr (Bytes == 2) {
        SolidRun16(row, start, end, static_cast<uint16_t>(color));
    } else {
        for (int x = start; x <= end; ++x)
            PutPixel<Bytes>(row, x, color);
    }
}

// Each pixel is read, scaled and written back, so a pixel covered by two spans would be tinted
// twice.
template <int Bytes>
void TintSpan(uint8_t* row, int start, int end, DWORD color)
{
    for (int x = start; x <= end; ++x)
        TintPixel<Bytes>(row, x, color);
}

template <int Bytes>
void StippleSpan(uint8_t* row, int start, int end, DWORD color, POINT origin)
{
    for (int x = start; x <= end; ++x)
        if (StippleOn(x, origin))
            PutPixel<Bytes>(row, x, color);
}

// The mirrored stipple is not the plain one mirrored: it walks start - 1 to
// end - 1, writes W - x where the pattern is off at x, and skips positions
// outside 0..W.
template <int Bytes>
void StippleMirrorSpan(uint8_t* row, int start, int end, DWORD color, const RECT& clip, POINT origin)
{
    if (end < start)
        return;
    const int w = MirrorWidth(clip);
    // With a clip 640 wide W is 639. A span 0 to 3 with origin 0,0 walks -1 to 2: -1 would land on
    // 640 and is skipped, 0 writes 639, 1 is on in the pattern and is skipped, 2 writes 637.
    for (int x = start - 1; x <= end - 1; ++x) {
        const int at = w - x;
        if (!StippleOn(x, origin) && at >= 0 && at <= w)
            PutPixel<Bytes>(row, at, color);
    }
}

// Where a fill's first row y lies (bytes from the clip's top-left pixel) and
// the step to the next row: bottom-up, row y lies at clip bottom - 1 - y.
// Offsets are kept as numbers; a row pointer is formed only for rows inside
// the clip rectangle.
struct RowWalk {
    ptrdiff_t offset;
    ptrdiff_t step;
};

// For a clip from 0 to 480 and y 10, the offset is 10 rows going down, or 469 rows with a negative
// step for bottom-up. A y above the clip top gives an offset outside the surface, which is why
// callers test y before they use it.
RowWalk FirstRow(LONG nPitch, const RECT& clip, int y, DWORD dwFlags)
{
    const ptrdiff_t pitch = nPitch;
    if (dwFlags & PolygonFillBottomUp)
        return {static_cast<ptrdiff_t>(clip.bottom - 1 - y) * pitch, -pitch};
    return {static_cast<ptrdiff_t>(y - clip.top) * pitch, pitch};
}

// The table-driven 16-bit tint in its fastest form: the vector code where the
// processor offers it.
void TintTableSpanFast(uint8_t* row, int start, int end, int redShift)
{
#if defined(__SSE2__)
    TintTableSpanVector(row, start, end, redShift);
#else
    TintTableSpanPortable(row, start, end, redShift);
#endif
}

} // namespace

// ---- CScreenPolygon ----------------------------------------------------------------

CScreenPolygon::CScreenPolygon()
    : m_unused(-1),
      m_pVertices(nullptr),
      m_nVertices(-1),
      m_pEdgeTable(nullptr),
      m_pActiveEdges(nullptr),
      m_pfnSpan(&CScreenPolygon::SpanSolid16),
      m_pDisplayMode(nullptr)
{
    // The table pointer is shared by all polygons, so creating one clears it for the others too.
    // SelectSpanCallback sets it again at each 16-bit tint fill.
    s_pBrightnessTable = nullptr;
}

CScreenPolygon::~CScreenPolygon() = default;

// Keeps the caller's pointer without copying, so the array must stay alive and unchanged until the
// fill returns. The address also serves as part of the cache key.
CScreenPolygon& CScreenPolygon::SetVertices(const CPolygonVertex* pVertices, uint16_t nCount)
{
    m_pVertices = pVertices;
    m_nVertices = static_cast<LONG>(nCount);
    return *this;
}

// A negative count stays negative when widened and makes both fills return FALSE.
CScreenPolygon& CScreenPolygon::SetVertices(const CPolygonVertex* pVertices, int16_t nCount)
{
    m_pVertices = pVertices;
    m_nVertices = static_cast<LONG>(nCount);
    return *this;
}

CScreenPolygon& CScreenPolygon::SetVertices(const CPolygonVertex* pVertices, int nCount)
{
    m_pVertices = pVertices;
    m_nVertices = static_cast<LONG>(nCount);
    return *this;
}

// Drops the cached tables. The pool array itself is left as it is, and the next table built or
// restored overwrites it.
void CScreenPolygon::ClearEdgePool() { g_polygonEdgeCache.Clear(); }

// Fills pTable, 65536 bytes, with the brightness TintGeneric16 computes per pixel, for layouts
// with blue at bit 0 and a 5-bit red.
void CScreenPolygon::BuildBrightnessTable(uint8_t* pTable, DWORD redMask, DWORD greenMask, DWORD blueMask)
{
    const int greenPosition = LowestBit(greenMask);
    const int greenBits = BitCount(greenMask);
    const int redPosition = LowestBit(redMask);
    // The shift that brings green to a 6-bit scale. For 5-6-5 it is 5 - 0 = 5; for 5-5-5 it is 5 -
    // 1 = 4, which leaves a 5-bit green doubled.
    const int greenShift = greenPosition - (6 - greenBits);
    for (DWORD v = 0; v < 65536; ++v) {
        const DWORD g = greenShift >= 0 ? (v & greenMask) >> greenShift : (v & greenMask) << -greenShift;
        // Red is left at twice its value, so one shift less than its position is used; a red field
        // at bit 0 has to be shifted left instead.
        const DWORD r = redPosition >= 1 ? (v & redMask) >> (redPosition - 1) : (v & redMask) << 1;
        // The largest 5-6-5 sum is 63 * 2 + 31 * 2 + 62 = 250, and 248 for 5-5-5, so the value
        // fits a byte.
        pTable[v] = static_cast<uint8_t>(g * 2 + (v & blueMask) * 2 + r);
    }
}

// Sets up everything the 16-bit tints read. The masks are stored first because Field, used for the
// lanes at the end, goes by them; the colour must be packed in the same layout.
void CScreenPolygon::PrepareTint16(DWORD color, DWORD redMask, DWORD greenMask, DWORD blueMask)
{
    const DWORD masks[3] = {redMask, greenMask, blueMask};
    for (int c = 0; c < 3; ++c) {
        g_tint.mask[c] = masks[c];
        g_tint.position[c] = LowestBit(masks[c]);
        g_tint.loss[c] = std::max(0, 8 - BitCount(masks[c]));
    }
    // Building goes over 65536 entries, so it happens only when the masks differ from those of the
    // last build. A new colour alone changes just the lanes.
    if (g_tint.tableMasks[0] != redMask || g_tint.tableMasks[1] != greenMask || g_tint.tableMasks[2] != blueMask) {
        BuildBrightnessTable(g_tint.table, redMask, greenMask, blueMask);
        g_tint.tableMasks[0] = redMask;
        g_tint.tableMasks[1] = greenMask;
        g_tint.tableMasks[2] = blueMask;
    }
    s_pBrightnessTable = g_tint.table;
    // Colour 0xFFE0 in 5-6-5 gives red 31, green 63 and blue 0 in their lanes.
    s_tintLanes = (static_cast<uint64_t>(Field(color, 0)) << 32) | (static_cast<uint64_t>(Field(color, 1)) << 16) |
                  static_cast<uint64_t>(Field(color, 2));
}

// Solid wins over tint when both flags are set, and with neither flag the fill is a stipple.
PolygonSpanCallback CScreenPolygon::ChooseSpanCallback(int nDepth, DWORD dwFlags, BOOL bMmx, BOOL bIs565,
                                                       BOOL bIs555)
{
    const bool mirror = (dwFlags & PolygonFillMirror) != 0;
    const bool solid = (dwFlags & PolygonFillSolid) != 0;
    const bool tint = !solid && (dwFlags & PolygonFillTint) != 0;
    switch (nDepth) {
    case 24:
        if (solid)
            return mirror ? &SpanSolidMirror24 : &SpanSolid24;
        if (tint)
            return mirror ? &SpanTintMirror24 : &SpanTint24;
        return mirror ? &SpanStippleMirror24 : &SpanStipple24;
    case 32:
        if (solid)
            return mirror ? &SpanSolidMirror32 : &SpanSolid32;
        if (tint)
            return mirror ? &SpanTintMirror32 : &SpanTint32;
        return mirror ? &SpanStippleMirror32 : &SpanStipple32;
    // Any depth other than 24 or 32 is written as 16-bit pixels.
    default:
        if (solid)
            return mirror ? &SpanSolidMirror16 : &SpanSolid16;
        if (tint) {
            // A mirrored tint takes the generic per-pixel form whatever the layout. The
            // table-driven forms have red and green shifts fixed for 5-6-5 or 5-5-5, so other
            // layouts go to SpanTint16.
            if (mirror)
                return &SpanTintMirror16;
            if (bMmx && bIs565)
                return &SpanTint565Mmx;
            if (bMmx && bIs555)
                return &SpanTint555Mmx;
            return &SpanTint16;
        }
        return mirror ? &SpanStippleMirror16 : &SpanStipple16;
    }
}

// Must run before the first span of each fill: it picks the callback and, for a 16-bit tint,
// replaces the shared lanes and table with those of this colour.
void CScreenPolygon::SelectSpanCallback(DWORD color, DWORD dwFlags)
{
    CDisplay* display = PolygonDisplay();
    // Without a display the fill assumes 16-bit pixels.
    const int depth = display != nullptr ? display->m_currentBitDepth : 16;
    BOOL is565 = FALSE;
    BOOL is555 = FALSE;
    const bool tint = (dwFlags & PolygonFillSolid) == 0 && (dwFlags & PolygonFillTint) != 0;
    if (tint) {
        m_pDisplayMode = display != nullptr ? display->GetCurrentDisplayMode() : nullptr;
        s_pTintMode = m_pDisplayMode;
        if (depth == 16) {
            if (m_pDisplayMode != nullptr) {
                PrepareTint16(color, m_pDisplayMode->m_redMask, m_pDisplayMode->m_greenMask,
                              m_pDisplayMode->m_blueMask);
                // These flags decide whether the table-driven spans may be used.
                is565 = m_pDisplayMode->m_is565;
                is555 = m_pDisplayMode->m_is555;
                // The mode's own luminance table where it has one (standard
                // layouts); it holds the same values as ours.
                if (m_pDisplayMode->m_luminanceTable.size() == 65536)
                    s_pBrightnessTable = m_pDisplayMode->m_luminanceTable.data();
            } else {
                // No display mode: keep the layout prepared before (a 5-6-5
                // one when nothing was).
                if (g_tint.mask[0] == 0)
                    PrepareTint16(color, 0xF800, 0x07E0, 0x001F);
                else
                    PrepareTint16(color, g_tint.mask[0], g_tint.mask[1], g_tint.mask[2]);
                // There is no mode to ask, so the layout is recognised by its exact masks.
                is565 = g_tint.mask[1] == 0x07E0 && g_tint.mask[0] == 0xF800 && g_tint.mask[2] == 0x001F;
                is555 = g_tint.mask[1] == 0x03E0 && g_tint.mask[0] == 0x7C00 && g_tint.mask[2] == 0x001F;
            }
        }
    }
    m_pfnSpan = ChooseSpanCallback(depth, dwFlags, GetSystemInfo().m_cpuInfo.HasMmx(), is565, is555);
}

// Called by the cache after it has copied the edges back into the pool; pEdgeTable is an address
// in the pool, so it means nothing before that copy.
void CScreenPolygon::RestoreEdgeTable(CPolygonEdge* pEdgeTable, int nCount, const CPolygonVertex* pVertices)
{
    m_pEdgeTable = pEdgeTable;
    m_nVertices = nCount;
    m_pVertices = pVertices;
}

// Turns the outline into a list of edges sorted by top row, then by x. The last vertex connects
// back to the first, and the loop stops when the pool is full.
void CScreenPolygon::BuildEdgeTable()
{
    m_pEdgeTable = nullptr;
    int used = 0;
    const int n = static_cast<int>(m_nVertices);
    for (int i = 0; i < n && used < PolygonEdgePoolSize; ++i) {
        const CPolygonVertex& a = m_pVertices[i];
        const CPolygonVertex& b = m_pVertices[(i + 1) % n];
        // The end with the smaller y is the top; on equal y the successor
        // (such an edge is horizontal and skipped).
        const CPolygonVertex& top = a.y < b.y ? a : b;
        const CPolygonVertex& bottom = a.y < b.y ? b : a;
        const int dy = static_cast<int>(bottom.y) - static_cast<int>(top.y);
        if (dy == 0)
            continue;
        const int dx = static_cast<int>(bottom.x) - static_cast<int>(top.x);
        const int adx = std::abs(dx);
        CPolygonEdge& e = g_polygonEdgePool[used++];
        e.m_x = top.x;
        e.m_topY = top.y;
        e.m_direction = dx < 0 ? -1 : 1;
        // Each row moves x by the whole step, and the error term spreads the remainder. For an
        // edge from 0,0 to 7,3 the step is 2, the remainder 1 and the error starts at -2, so x
        // runs 0, 2, 5, 7.
        e.m_step = adx / dy * e.m_direction;
        e.m_remainder = adx % dy;
        e.m_error = 1 - dy;
        e.m_height = dy;
        e.m_rowsLeft = dy;
        // After every edge that starts higher, or on the same row at an x not
        // greater than this one's.
        CPolygonEdge** link = &m_pEdgeTable;
        while (*link != nullptr &&
               ((*link)->m_topY < e.m_topY || ((*link)->m_topY == e.m_topY && (*link)->m_x <= e.m_x)))
            link = &(*link)->m_pNext;
        // Linking through the address of the previous pointer makes an insert at the head the same
        // as one in the middle.
        e.m_pNext = *link;
        *link = &e;
    }
}

// Moves the edges that start on row y from the table to the active list, placed by x. Only the
// head needs testing because the table is sorted by top row, and y must advance one row at a time
// or an edge would be passed over.
void CScreenPolygon::MoveEdgesToActive(int y)
{
    while (m_pEdgeTable != nullptr && m_pEdgeTable->m_topY == y) {
        CPolygonEdge* e = m_pEdgeTable;
        m_pEdgeTable = e->m_pNext;
        CPolygonEdge** link = &m_pActiveEdges;
        while (*link != nullptr && (*link)->m_x < e->m_x)
            link = &(*link)->m_pNext;
        e->m_pNext = *link;
        *link = e;
    }
}

void CScreenPolygon::DrawSpans(uint8_t* pRow, const RECT& inclusiveClip, DWORD color, POINT origin)
{
    // inclusiveClip: left, top, right - 1, bottom - 1; the callbacks get the
    // caller's clip rectangle back.
    const RECT clip{inclusiveClip.left, inclusiveClip.top, inclusiveClip.right + 1, inclusiveClip.bottom + 1};
    // Edges are taken in pairs, left and right, so gaps between pairs stay empty (the even-odd
    // rule). This relies on the list being sorted by x; a last edge without a partner draws
    // nothing.
    for (CPolygonEdge* left = m_pActiveEdges; left != nullptr && left->m_pNext != nullptr;
         left = left->m_pNext->m_pNext) {
        const CPolygonEdge* right = left->m_pNext;
        // Spans count from the clip's left edge. With the left at 100, edges at 90 and 120 give
        // start 0 and end 20, both included.
        const int start = left->m_x < inclusiveClip.left ? 0 : left->m_x - inclusiveClip.left;
        const int end = std::min<int>(right->m_x, inclusiveClip.right) - inclusiveClip.left;
        // A pair wholly to one side of the clip ends up with end before start and is skipped.
        if (end >= start)
            m_pfnSpan(pRow, start, end, color, clip, origin);
    }
}

void CScreenPolygon::AdvanceActiveEdges()
{
    // While edges still wait in the table, an edge leaves before its bottom row, which is left to
    // the edge starting there. Once the table is empty, edges stay for their bottom row too. An
    // edge from row 10 to 13 covers rows 10 to 12 in the first case and 10 to 13 in the second.
    const bool pending = m_pEdgeTable != nullptr;
    CPolygonEdge** link = &m_pActiveEdges;
    while (*link != nullptr) {
        CPolygonEdge* e = *link;
        --e->m_rowsLeft;
        if (pending ? e->m_rowsLeft == 0 : e->m_rowsLeft < 0) {
            *link = e->m_pNext;
            // The link already points at the next edge, so it must not move on.
            continue;
        }
        e->m_x += e->m_step;
        e->m_error += e->m_remainder;
        // The error stays between -height and -1 after this step, and the remainder is less than
        // the height, so one extra pixel per row is always enough.
        if (e->m_error >= 0) {
            e->m_x += e->m_direction;
            e->m_error -= e->m_height;
        }
        link = &e->m_pNext;
    }
}

// A bubble sort over the links, for edges that crossed in the last step. A list already in order
// costs one pass.
void CScreenPolygon::SortActiveEdges()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        CPolygonEdge** link = &m_pActiveEdges;
        while (*link != nullptr && (*link)->m_pNext != nullptr) {
            CPolygonEdge* a = *link;
            CPolygonEdge* b = a->m_pNext;
            // Edges with equal x are not swapped; otherwise the loop would never end.
            if (b->m_x < a->m_x) {
                a->m_pNext = b->m_pNext;
                b->m_pNext = a;
                *link = b;
                swapped = true;
            }
            link = &(*link)->m_pNext;
        }
    }
}

// Fills by the even-odd rule, so concave and self-crossing outlines work. Takes 3 to 255 vertices
// and returns FALSE for other counts or a null array. Both the edge rows and the clip test treat
// ends as included.
BOOL CScreenPolygon::Fill(void* pSurface, LONG nPitch, const RECT& clip, DWORD color, DWORD dwFlags, POINT origin)
{
    const RECT bounds{clip.left, clip.top, clip.right - 1, clip.bottom - 1};
    DK_ASSERT(m_nVertices >= 3);
    if (m_nVertices < 3 || m_nVertices >= 256 || m_pVertices == nullptr)
        return FALSE;

    SelectSpanCallback(color, dwFlags);

    // With this flag the cache is neither searched nor added to.
    if (dwFlags & PolygonFillNoCache) {
        BuildEdgeTable();
    } else if (!g_polygonEdgeCache.Find(*this)) {
        BuildEdgeTable();
        // The copy must be taken before the walk below, which changes the x, error, row count and
        // links of the pool's edges.
        g_polygonEdgeCache.Add(*this);
    }

    m_pActiveEdges = nullptr;
    // Every edge was horizontal: nothing is drawn, yet the call succeeds.
    if (m_pEdgeTable == nullptr)
        return TRUE;
    int y = m_pEdgeTable->m_topY;
    RowWalk rows = FirstRow(nPitch, clip, y, dwFlags);
    // Ties the stipple to the clip's top row, so the pattern does not depend on where the polygon
    // starts.
    origin.y += y - clip.top;
    uint8_t* base = static_cast<uint8_t*>(pSurface);

    // Rows above and below the clip are walked as well, without drawing, since edges reach their
    // right x only by stepping through every row.
    while (m_pEdgeTable != nullptr || m_pActiveEdges != nullptr) {
        MoveEdgesToActive(y);
        if (y >= bounds.top && y <= bounds.bottom)
            DrawSpans(base + rows.offset, bounds, color, origin);
        AdvanceActiveEdges();
        // The sort follows the step, so the list is in order when the next row's edges are
        // inserted and its spans are paired.
        SortActiveEdges();
        ++y;
        ++origin.y;
        rows.offset += rows.step;
    }
    return TRUE;
}

// Draws one span per row between two chains that run from the top vertex to the bottom in opposite
// directions, so it suits only outlines that cross each row once. It uses neither the pool nor the
// cache and has no upper limit of 255 vertices.
BOOL CScreenPolygon::FillConvex(void* pSurface, LONG nPitch, const RECT& clip, DWORD color, DWORD dwFlags,
                                POINT origin)
{
    DK_ASSERT(m_nVertices >= 3);
    if (m_nVertices < 3 || m_pVertices == nullptr)
        return FALSE;
    SelectSpanCallback(color, dwFlags);

    const int n = static_cast<int>(m_nVertices);
    int topIndex = 0;
    int maxY = m_pVertices[0].y;
    for (int i = 1; i < n; ++i) {
        if (m_pVertices[i].y < m_pVertices[topIndex].y)
            topIndex = i;
        maxY = std::max<int>(maxY, m_pVertices[i].y);
    }

    struct Chain {
        // Index of the vertex the chain is heading for; both chains start on the top vertex
        // itself, so the first row sets them up.
        int target;
        int step; // +1 forward, -1 backward
        int x;
        int direction = 1;
        int whole = 0;
        int remainder = 0;
        int error = 0;
        int dy = 1;
    };
    Chain chains[2] = {{topIndex, 1, m_pVertices[topIndex].x}, {topIndex, -1, m_pVertices[topIndex].x}};
    const RECT bounds{clip.left, clip.top, clip.right - 1, clip.bottom - 1};

    int y = m_pVertices[topIndex].y;
    RowWalk rows = FirstRow(nPitch, clip, y, dwFlags);
    origin.y += y - clip.top;
    uint8_t* base = static_cast<uint8_t*>(pSurface);

    for (; y <= maxY; ++y, ++origin.y, rows.offset += rows.step) {
        for (int c = 0; c < 2; ++c) {
            Chain& ch = chains[c];
            const int targetY = m_pVertices[ch.target].y;
            // Chain A turns exactly at its target row, chain B at or past it.
            if (c == 0 ? y != targetY : y < targetY)
                continue;
            // Snap to the vertex and move on, over horizontal edges too (at
            // most once round the polygon).
            for (int guard = 0; guard < n; ++guard) {
                // For a square 0,0 10,0 10,5 0,5 the forward chain passes over the flat top and
                // starts at x 10, while the backward chain starts at x 0.
                ch.x = m_pVertices[ch.target].x;
                // Adding n keeps the index from going negative when stepping backward from vertex
                // 0.
                ch.target = (ch.target + ch.step + n) % n;
                if (m_pVertices[ch.target].y != y)
                    break;
            }
            const int dx = static_cast<int>(m_pVertices[ch.target].x) - ch.x;
            const int dy = static_cast<int>(m_pVertices[ch.target].y) - y;
            if (dy <= 0) {
                // Past the bottom: the chain stays where it is.
                ch.direction = 1;
                ch.whole = 0;
                ch.remainder = 0;
                ch.error = 0;
                ch.dy = 1;
                continue;
            }
            ch.direction = dx < 0 ? -1 : 1;
            ch.whole = std::abs(dx) / dy;
            ch.remainder = std::abs(dx) % dy;
            ch.error = ch.remainder - dy;
            ch.dy = dy;
        }
        if (y >= bounds.top && y <= bounds.bottom) {
            // Either chain can be the left one, depending on the direction in which the vertices
            // are listed.
            const int lo = std::max<int>(std::min(chains[0].x, chains[1].x), bounds.left);
            const int hi = std::min<int>(std::max(chains[0].x, chains[1].x), bounds.right);
            if (hi >= lo)
                m_pfnSpan(base + rows.offset, lo - bounds.left, hi - bounds.left, color, clip, origin);
        }
        for (Chain& ch : chains) {
            ch.x += ch.direction * ch.whole;
            ch.error += ch.remainder;
            // The test is strict here, while AdvanceActiveEdges also steps at 0. The edge from 0,0
            // to 7,3 therefore gives x 0, 2, 4, 7 instead of 0, 2, 5, 7, and the two fills can
            // differ by a pixel.
            if (ch.error > 0) {
                ch.x += ch.direction;
                ch.error -= ch.dy;
            }
        }
    }
    return TRUE;
}

// ---- Span callbacks ------------------------------------------------------------------

void CScreenPolygon::SpanSolid16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    SolidSpan<2>(pRow, nStart, nEnd, color);
}

// In a clip 640 wide, pixels 10 to 20 become 619 to 629; start and end change places so that the
// run still goes upward.
void CScreenPolygon::SpanSolidMirror16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    SolidSpan<2>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

void CScreenPolygon::SpanStipple16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT origin)
{
    StippleSpan<2>(pRow, nStart, nEnd, color, origin);
}

void CScreenPolygon::SpanStippleMirror16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip,
                                         POINT origin)
{
    StippleMirrorSpan<2>(pRow, nStart, nEnd, color, clip, origin);
}

void CScreenPolygon::SpanTint16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    TintSpan<2>(pRow, nStart, nEnd, color);
}

void CScreenPolygon::SpanTintMirror16(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    TintSpan<2>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

// The colour argument goes unused, as PrepareTint16 has already split it into s_tintLanes. Without
// a table the span is left untouched.
void CScreenPolygon::SpanTint565Mmx(uint8_t* pRow, int nStart, int nEnd, DWORD, const RECT&, POINT)
{
    if (nEnd >= nStart && s_pBrightnessTable != nullptr)
        TintTableSpanFast(pRow, nStart, nEnd, 11);
}

// As for 5-6-5, but with red packed at bit 10.
void CScreenPolygon::SpanTint555Mmx(uint8_t* pRow, int nStart, int nEnd, DWORD, const RECT&, POINT)
{
    if (nEnd >= nStart && s_pBrightnessTable != nullptr)
        TintTableSpanFast(pRow, nStart, nEnd, 10);
}

// The scalar form, giving the same pixels as the vector one.
void CScreenPolygon::SpanTint565Portable(uint8_t* pRow, int nStart, int nEnd, DWORD, const RECT&, POINT)
{
    if (s_pBrightnessTable != nullptr)
        TintTableSpanPortable(pRow, nStart, nEnd, 11);
}

void CScreenPolygon::SpanTint555Portable(uint8_t* pRow, int nStart, int nEnd, DWORD, const RECT&, POINT)
{
    if (s_pBrightnessTable != nullptr)
        TintTableSpanPortable(pRow, nStart, nEnd, 10);
}

// Goes pixel by pixel: three-byte pixels do not pair up into words as the 16-bit run does.
void CScreenPolygon::SpanSolid24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    SolidSpan<3>(pRow, nStart, nEnd, color);
}

void CScreenPolygon::SpanSolidMirror24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    SolidSpan<3>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

void CScreenPolygon::SpanStipple24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT origin)
{
    StippleSpan<3>(pRow, nStart, nEnd, color, origin);
}

void CScreenPolygon::SpanStippleMirror24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip,
                                         POINT origin)
{
    StippleMirrorSpan<3>(pRow, nStart, nEnd, color, clip, origin);
}

void CScreenPolygon::SpanTint24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    TintSpan<3>(pRow, nStart, nEnd, color);
}

void CScreenPolygon::SpanTintMirror24(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    TintSpan<3>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

// Stores the whole colour value, its top byte included, whereas the 32-bit tint clears that byte.
void CScreenPolygon::SpanSolid32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    SolidSpan<4>(pRow, nStart, nEnd, color);
}

void CScreenPolygon::SpanSolidMirror32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    SolidSpan<4>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

void CScreenPolygon::SpanStipple32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT origin)
{
    StippleSpan<4>(pRow, nStart, nEnd, color, origin);
}

void CScreenPolygon::SpanStippleMirror32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip,
                                         POINT origin)
{
    StippleMirrorSpan<4>(pRow, nStart, nEnd, color, clip, origin);
}

void CScreenPolygon::SpanTint32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT&, POINT)
{
    TintSpan<4>(pRow, nStart, nEnd, color);
}

void CScreenPolygon::SpanTintMirror32(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT)
{
    TintSpan<4>(pRow, MirrorWidth(clip) - nEnd, MirrorWidth(clip) - nStart, color);
}

// ---- Edge-table cache ---------------------------------------------------------------

CPolygonEdgeCacheEntry::CPolygonEdgeCacheEntry(const CScreenPolygon& polygon)
    : m_nVertices(polygon.m_nVertices),
      m_pEdges(nullptr),
      m_pEdgeTable(polygon.m_pEdgeTable),
      m_pVertexArray(polygon.m_pVertices),
      m_pVertexCopy(nullptr)
{
    // The clamp keeps the copies within the pool. Horizontal edges take no slot, so n slots cover
    // all edges in use, and leftover ones are never linked from the table.
    const size_t n = static_cast<size_t>(std::clamp<LONG>(m_nVertices, 0, PolygonEdgePoolSize));
    m_pEdges = new CPolygonEdge[n];
    // The links are copied as pool addresses. They are not usable inside this copy and become
    // valid again once Find puts the edges back in the same slots.
    std::memcpy(m_pEdges, g_polygonEdgePool, n * sizeof(CPolygonEdge));
    m_pVertexCopy = new CPolygonVertex[n];
    if (m_pVertexArray != nullptr)
        std::memcpy(m_pVertexCopy, m_pVertexArray, n * sizeof(CPolygonVertex));
}

CPolygonEdgeCacheEntry::~CPolygonEdgeCacheEntry()
{
    delete[] m_pEdges;
    delete[] m_pVertexCopy;
}

// Compares the vertex values after the cheap address and count tests, so an array edited in place
// is noticed.
BOOL CPolygonEdgeCacheEntry::Matches(const CScreenPolygon& polygon) const
{
    if (m_pVertexArray != polygon.m_pVertices || m_nVertices != polygon.m_nVertices)
        return FALSE;
    const size_t n = static_cast<size_t>(std::clamp<LONG>(m_nVertices, 0, PolygonEdgePoolSize));
    return std::memcmp(m_pVertexCopy, polygon.m_pVertices, n * sizeof(CPolygonVertex)) == 0;
}

CPolygonEdgeCache::CPolygonEdgeCache()
    : m_entries(10)
{
}

CPolygonEdgeCache::~CPolygonEdgeCache() { Clear(); }

// On a hit, restores the pool and the polygon's table and returns TRUE; on FALSE the caller has to
// build the table.
BOOL CPolygonEdgeCache::Find(CScreenPolygon& polygon)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext moves pos on, so the entry's own position is kept for RemoveAt.
        const POSITION at = pos;
        auto* entry = static_cast<CPolygonEdgeCacheEntry*>(m_entries.GetNext(pos));
        if (entry->m_pVertexArray != polygon.m_pVertices || entry->m_nVertices != polygon.m_nVertices)
            continue;
        if (!entry->Matches(polygon)) {
            // The same array holds other vertices now (or a new array took
            // the old one's address): the table is stale.
            m_entries.RemoveAt(at);
            delete entry;
            // The search ends here; Fill then builds a new table and adds it.
            return FALSE;
        }
        const size_t n = static_cast<size_t>(std::clamp<LONG>(entry->m_nVertices, 0, PolygonEdgePoolSize));
        std::memcpy(g_polygonEdgePool, entry->m_pEdges, n * sizeof(CPolygonEdge));
        polygon.RestoreEdgeTable(entry->m_pEdgeTable, entry->m_nVertices, entry->m_pVertexArray);
        // A hit moves to the head, away from the tail where Add evicts.
        m_entries.RemoveAt(at);
        m_entries.AddHead(entry);
        return TRUE;
    }
    return FALSE;
}

// The new entry copies the pool, so the polygon's table must be the one just built there. Room is
// made first, which keeps the count at MaxEntries or less.
void CPolygonEdgeCache::Add(const CScreenPolygon& polygon)
{
    CSingleLock lock(&m_lock, TRUE);
    while (m_entries.GetCount() > MaxEntries - 1)
        delete static_cast<CPolygonEdgeCacheEntry*>(m_entries.RemoveTail());
    // New entries join at the tail, so one that is not found again is the first to go when room is
    // needed.
    m_entries.AddTail(new CPolygonEdgeCacheEntry(polygon));
}

void CPolygonEdgeCache::Clear()
{
    CSingleLock lock(&m_lock, TRUE);
    while (!m_entries.IsEmpty())
        delete static_cast<CPolygonEdgeCacheEntry*>(m_entries.RemoveHead());
}

int CPolygonEdgeCache::GetCount()
{
    CSingleLock lock(&m_lock, TRUE);
    return static_cast<int>(m_entries.GetCount());
}

// ---- Point test ------------------------------------------------------------------------

LONG EdgeCrossingY(const POINT& p, const POINT& q, LONG a, const POINT& r)
{
    if (p.x == a) {
        // Both neighbours lie on the same side, so the outline only touches the line at p and does
        // not cross it.
        if ((q.x > a && r.x > a) || (q.x < a && r.x < a))
            return -1;
        return p.y;
    }
    if (q.x == a)
        return -1; // the crossing belongs to the next edge
    if ((p.x < a) == (q.x < a))
        return -1;
    // The product is formed in 64 bits so that large coordinates do not overflow. From 0,0 to
    // 10,20 with a = 5 the result is 5 * 20 / 10 + 0 = 10.
    return static_cast<LONG>(static_cast<int64_t>(a - p.x) * (q.y - p.y) / (q.x - p.x) + p.y);
}

BOOL IsPointInPolygon(const POINT* pPoints, uint16_t nCount, POINT point)
{
    DK_ASSERT(pPoints != nullptr && nCount >= 1);
    if (pPoints == nullptr || nCount < 1)
        return FALSE;
    if (nCount == 1)
        return pPoints[0].x == point.x && pPoints[0].y == point.y;
    // Two points form one segment, and the point has to lie at the height where the segment
    // crosses its column.
    if (nCount == 2)
        return EdgeCrossingY(pPoints[0], pPoints[1], point.x, pPoints[1]) == point.y;
    // Only whether these counts are odd matters, so wrapping at 256 does no harm.
    uint8_t above = 0;
    uint8_t below = 0;
    for (int i = 0; i < nCount; ++i) {
        const POINT& next = pPoints[(i + 1) % nCount];
        const POINT& prev = pPoints[(i + nCount - 1) % nCount];
        const LONG y = EdgeCrossingY(pPoints[i], next, point.x, prev);
        if (y == point.y)
            return TRUE;
        if (y >= 0) {
            if (y < point.y)
                ++above;
            else
                ++below;
        }
    }
    // In a square from 0,0 to 10,10 the point 5,5 has one crossing above and is inside; 5,15 has
    // two above and none below and is outside.
    if (above & 1)
        return TRUE;
    // Crossings at negative y are not counted, so the count above can miss one. With the square's
    // top at -10, the point 5,5 has none counted above but one below, and is still found inside.
    return (below & 1) ? TRUE : FALSE;
}
