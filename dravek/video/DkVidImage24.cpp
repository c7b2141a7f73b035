// The 24- and 32-bit cell blit routines of CCellImage: slots 44 to 55 and the
// four buffer routines of the buffer draws (RenderToBuffer, RenderToBufferAt).
//
// Each routine is written once over a pixel store and a pixel rule, and the
// named 24- and 32-bit forms are thin wrappers over it:
// - the store says how one pixel is read and written: three bytes at 24 bits
//   (a 16-bit store of the low half, then an 8-bit store of bits 16 to 23, so
//   the neighbouring pixel is never touched), one 32-bit word at 32 bits;
// - the rule says what an opaque frame pixel of palette index i does to the
//   destination pixel (write, halve for shadows, lighten, blend).
//
// Frame data: a run-length coded frame is a stream of bytes where the
// compressed colour index is followed by a count c and stands for c + 1
// transparent pixels (runs may continue over row ends), and every other byte
// is one pixel; a plain frame is width x height bytes, one a pixel. The
// decoder never reads past the frame data that the resource holds: data that
// ends before the pixels the routine needs makes it stop and answer 0 (what
// was decoded up to there stays drawn).
//
// Width and height are the frame entry's full 16-bit values in every routine.
// The clipped routines put frame pixel (column, row) at buffer pixel
// (x + column, y + row), also for frames that start above the clip, and never
// write left of or above the buffer's origin.
//
// Main thread only (the draw step): the shared converted palette is read
// here, and rewritten by the routines that realise the palette themselves;
// nothing is locked.
#include "video/DkVidImage.h"

#include "frame/DkAssert.h"
#include "video/DkVidImageRows.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// ---- Pixel stores ---------------------------------------------------------------------

// Three bytes a pixel: blue, green, red (as the mode's positions place them).
struct Store24 {
    static constexpr ptrdiff_t kBytes = 3;
    static DWORD Get(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16); }
    static void Put(BYTE* p, DWORD v)
    {
        const uint16_t low = static_cast<uint16_t>(v);
        std::memcpy(p, &low, sizeof(low));
        p[2] = static_cast<BYTE>(v >> 16);
    }
};

// One 32-bit word a pixel; its fourth byte carries no colour.
struct Store32 {
    static constexpr ptrdiff_t kBytes = 4;
    static DWORD Get(const BYTE* p)
    {
        DWORD v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }
    static void Put(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof(v)); }
};

// ---- Per-byte arithmetic on the three colour bytes (the fourth comes out 0) -----------

constexpr DWORD kColorBytes = 0x00FFFFFF;

inline DWORD HalfColor(DWORD d) { return (d >> 1) & 0x007F7F7Fu; }

inline DWORD LargerColor(DWORD d, DWORD s)
{
    DWORD out = 0;
    for (int k = 0; k < 24; k += 8)
        out |= std::max((d >> k) & 0xFFu, (s >> k) & 0xFFu) << k;
    return out;
}

// Each colour byte becomes (s x (256 - t) + d x t) >> 8; t is 0 to 256.
inline DWORD BlendColor(DWORD s, DWORD d, uint32_t t)
{
    DWORD out = 0;
    for (int k = 0; k < 24; k += 8)
        out |= ((((s >> k) & 0xFFu) * (256u - t) + ((d >> k) & 0xFFu) * t) >> 8) << k;
    return out;
}

// A level kept within 0 (opaque) to 256 (destination unchanged).
inline uint32_t LevelInRange(int nLevel) { return static_cast<uint32_t>(std::clamp(nLevel, 0, 256)); }

// ---- Pixel rules ------------------------------------------------------------------------

// Writes the slot of the index.
template <class Store>
struct OpaqueRule {
    const DWORD* pal;
    void operator()(BYTE* p, BYTE i) const { Store::Put(p, pal[i]); }
};

// The shadow index darkens the destination to half while the draw-shadow byte
// is set; every other index is written.
template <class Store>
struct ShadowRule {
    const DWORD* pal;
    bool drawShadow;
    void operator()(BYTE* p, BYTE i) const
    {
        if (i == CCellImage::ShadowIndex && drawShadow)
            Store::Put(p, HalfColor(Store::Get(p)));
        else
            Store::Put(p, pal[i]);
    }
};

// Each colour byte the larger of the destination's and the slot's.
template <class Store>
struct LightenRule {
    const DWORD* pal;
    void operator()(BYTE* p, BYTE i) const { Store::Put(p, LargerColor(Store::Get(p), pal[i])); }
};

// What a translucent rule does with a slot equal to the colour key.
enum class KeyedSlot { LeaveDestination, WriteKey, Blend };

template <class Store, KeyedSlot keyed>
struct TranslucentRule {
    const DWORD* pal;
    uint32_t level;
    DWORD key;
    void operator()(BYTE* p, BYTE i) const
    {
        const DWORD s = pal[i];
        if constexpr (keyed != KeyedSlot::Blend) {
            if ((s & kColorBytes) == key) {
                if constexpr (keyed == KeyedSlot::WriteKey)
                    Store::Put(p, s);
                return;
            }
        }
        Store::Put(p, BlendColor(s, Store::Get(p), level));
    }
};

// ---- Frame decoding -------------------------------------------------------------------------

// A forward reader over one frame's data, bounded by the data the resource
// holds.
struct FrameReader {
    const BYTE* p;
    const BYTE* end;
    uint32_t run = 0;       // transparent pixels left in the current run
    BYTE key;               // the compressed colour index
    bool runLength;         // run-length coded (else every byte is a pixel)
    bool keyPlainPixels;    // plain frames: pixels of the compressed colour index are not written

    FrameReader(const CCellImage::FrameInfo& f, bool decodeAsRunLength, bool keyPlain)
        : p(f.pData),
          end(f.pData + f.nDataSize),
          key(f.nCompressedColor),
          runLength(decodeAsRunLength),
          keyPlainPixels(keyPlain)
    {
    }

    // Decodes one row of w pixels, calling span(column, indices, n) for every
    // stretch of opaque pixels within columns [c0, c1). False when the data
    // ends before the row does.
    template <class Span>
    bool Spans(uint32_t w, uint32_t c0, uint32_t c1, Span&& span)
    {
        c1 = std::min(c1, w);
        if (!runLength) {
            if (static_cast<size_t>(end - p) < w)
                return false;
            for (uint32_t c = c0; c < c1;) {
                if (keyPlainPixels && p[c] == key) {
                    ++c;
                    continue;
                }
                const uint32_t n = keyPlainPixels ? uint32_t(cellrows::FindKey(p + c, c1 - c, key)) : c1 - c;
                span(c, p + c, n);
                c += n;
            }
            p += w;
            return true;
        }
        uint32_t col = 0;
        while (col < w) {
            if (run != 0) {
                const uint32_t n = std::min(run, w - col);
                run -= n;
                col += n;
                continue;
            }
            if (p == end)
                return false;
            // The stretch of pixels up to the next run, the row's end or the
            // data's end.
            const size_t room = std::min<size_t>(w - col, static_cast<size_t>(end - p));
            const uint32_t k = static_cast<uint32_t>(cellrows::FindKey(p, room, key));
            const uint32_t a = std::max(col, c0);
            const uint32_t b = std::min(col + k, c1);
            if (a < b)
                span(a, p + (a - col), b - a);
            p += k;
            col += k;
            if (k < room) {
                // A run: the compressed colour index and its count.
                if (++p == end)
                    return false;
                run = uint32_t(*p++) + 1;
            }
        }
        return true;
    }

    // Decodes one row without drawing.
    bool SkipRow(uint32_t w)
    {
        return Spans(w, 0, 0, [](uint32_t, const BYTE*, uint32_t) {});
    }
};

// ---- The three drawing shapes ---------------------------------------------------------------

// The opaque rule at 32 bits, whose stretches are written eight pixels a step.
template <class Store, class Rule>
constexpr bool kWideOpaque = std::is_same_v<Store, Store32> && std::is_same_v<Rule, OpaqueRule<Store32>>;

// The rule on n pixels of the indices from d on.
template <class Store, class Rule>
inline void RuleSpan(const Rule& rule, BYTE* d, const BYTE* indices, uint32_t n)
{
    if constexpr (kWideOpaque<Store, Rule>) {
        cellrows::WriteSpan(cellrows::Pixels32{rule.pal}, d, indices, n);
    } else {
        for (uint32_t j = 0; j < n; ++j, d += Store::kBytes)
            rule(d, indices[j]);
    }
}

// Unclipped into locked memory at the frame's top-left, every row and column.
template <class Store, class Rule>
BOOL DrawWhole(const CCellImage::FrameInfo& f, void* pMemory, LONG nPitch, bool decodeAsRunLength, const Rule& rule)
{
    BYTE* const origin = static_cast<BYTE*>(pMemory);
    FrameReader reader(f, decodeAsRunLength, false);
    for (uint32_t row = 0; row < f.nHeight; ++row) {
        BYTE* const line = origin + static_cast<ptrdiff_t>(row) * nPitch;
        if constexpr (kWideOpaque<Store, Rule>) {
            // Whole coded rows: search and write in one pass.
            if (reader.runLength) {
                if (!cellrows::OpaqueRunLengthRow(cellrows::Pixels32{rule.pal}, reader.p, reader.end, reader.run,
                                                  reader.key, f.nWidth, line))
                    return FALSE;
                continue;
            }
        }
        if (!reader.Spans(f.nWidth, 0, f.nWidth, [&](uint32_t col, const BYTE* indices, uint32_t n) {
                RuleSpan<Store>(rule, line + static_cast<ptrdiff_t>(col) * Store::kBytes, indices, n);
            }))
            return FALSE;
    }
    return TRUE;
}

// Frame's top-left at (x, y) in the buffer; only pixels with x + column in
// [left, right) and y + row in [top, bottom) are written, the clip's left and
// top taken as at least 0 (the buffer's origin). Rows above the visible ones
// are decoded without drawing; decoding stops after the last visible row.
// Plain frames leave pixels of the compressed colour index unwritten.
template <class Store, class Rule>
BOOL DrawAt(const CCellImage::FrameInfo& f, void* pBuffer, LONG nPitch, int64_t x, int64_t y, const RECT& rClip,
            const Rule& rule)
{
    const int64_t left = std::max<int64_t>(rClip.left, 0);
    const int64_t top = std::max<int64_t>(rClip.top, 0);
    const int64_t w = f.nWidth;
    const int64_t h = f.nHeight;
    const int64_t c0 = std::max<int64_t>(left - x, 0);
    const int64_t c1 = std::min<int64_t>(int64_t(rClip.right) - x, w);
    const int64_t r0 = std::max<int64_t>(top - y, 0);
    const int64_t r1 = std::min<int64_t>(int64_t(rClip.bottom) - y, h);
    if (c0 >= c1 || r0 >= r1)
        return TRUE;

    BYTE* const origin = static_cast<BYTE*>(pBuffer);
    FrameReader reader(f, f.bCompressed != FALSE, true);
    for (int64_t row = 0; row < r0; ++row)
        if (!reader.SkipRow(f.nWidth))
            return FALSE;
    for (int64_t row = r0; row < r1; ++row) {
        BYTE* const line = origin + static_cast<ptrdiff_t>(y + row) * nPitch;
        if (!reader.Spans(f.nWidth, uint32_t(c0), uint32_t(c1), [&](uint32_t col, const BYTE* indices, uint32_t n) {
                RuleSpan<Store>(rule, line + static_cast<ptrdiff_t>(x + col) * Store::kBytes, indices, n);
            }))
            return FALSE;
    }
    return TRUE;
}

// The part of the frame inside the source rectangle (frame coordinates),
// its top-left at the buffer's origin: frame pixel (column, row) goes to
// buffer pixel (column - left, row - top).
template <class Store, class Rule>
BOOL DrawSource(const CCellImage::FrameInfo& f, void* pBuffer, LONG nPitch, const RECT& rSource, const Rule& rule)
{
    const RECT clip{0, 0, static_cast<LONG>(int64_t(rSource.right) - rSource.left),
                    static_cast<LONG>(int64_t(rSource.bottom) - rSource.top)};
    return DrawAt<Store>(f, pBuffer, nPitch, -int64_t(rSource.left), -int64_t(rSource.top), clip, rule);
}

// ---- The routines, once per depth ----------------------------------------------------------------

// What the routines that realise the palette themselves need: the cached
// frame and a display mode to realise for (without one the converted
// palette would keep another image's colours).
bool ReadyToRealize(CCellImage& image, CCellImage::FrameInfo& f)
{
    return image.GetCachedFrameInfo(f) && image.GetDisplayMode() != nullptr;
}

template <class Store>
BOOL Plain(CCellImage& image, void* pMemory, LONG nPitch, DWORD dwFlags)
{
    CCellImage::FrameInfo f;
    if (!ReadyToRealize(image, f))
        return FALSE;
    image.RealizePaletteForDraw(dwFlags);
    return DrawWhole<Store>(f, pMemory, nPitch, f.bCompressed != FALSE, OpaqueRule<Store>{g_convertedPalette});
}

template <class Store>
BOOL Shadowed(CCellImage& image, void* pMemory, LONG nPitch, DWORD dwFlags)
{
    CCellImage::FrameInfo f;
    if (!ReadyToRealize(image, f))
        return FALSE;
    image.RealizePaletteForDraw(dwFlags);
    return DrawWhole<Store>(f, pMemory, nPitch, f.bCompressed != FALSE,
                            ShadowRule<Store>{g_convertedPalette, image.m_drawShadow != 0});
}

template <class Store>
BOOL Lighten(CCellImage& image, void* pMemory, LONG nPitch, DWORD dwFlags)
{
    CCellImage::FrameInfo f;
    if (!ReadyToRealize(image, f))
        return FALSE;
    // Only run-length coded frames can be lightened.
    DK_ASSERT_MSG(f.bCompressed, "Lighten draw of an uncompressed frame");
    if (!f.bCompressed)
        return FALSE;
    image.RealizePaletteForDraw(dwFlags);
    return DrawWhole<Store>(f, pMemory, nPitch, true, LightenRule<Store>{g_convertedPalette});
}

template <class Store, KeyedSlot keyed>
BOOL Translucent(CCellImage& image, void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel)
{
    DK_ASSERT_MSG(nLevel <= 256, "Translucent level above 256");
    CCellImage::FrameInfo f;
    if (!ReadyToRealize(image, f))
        return FALSE;
    image.RealizePaletteForDraw(dwFlags);
    // The colour key in screen format: the mode's green mask.
    const DWORD key = image.GetDisplayMode()->m_greenMask & kColorBytes;
    const TranslucentRule<Store, keyed> rule{g_convertedPalette, LevelInRange(nLevel), key};
    return DrawWhole<Store>(f, pMemory, nPitch, f.bCompressed != FALSE, rule);
}

template <class Store>
BOOL Clipped(CCellImage& image, void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip)
{
    CCellImage::FrameInfo f;
    if (!image.GetCachedFrameInfo(f))
        return FALSE;
    return DrawAt<Store>(f, pBuffer, nPitch, ptAt.x, ptAt.y, rClip, OpaqueRule<Store>{g_convertedPalette});
}

// Run-length coded frames only; clipped like the clipped draw.
template <class Store>
BOOL BottomClipped(CCellImage& image, void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip)
{
    CCellImage::FrameInfo f;
    if (!image.GetCachedFrameInfo(f))
        return FALSE;
    if (!f.bCompressed)
        return TRUE;
    return DrawAt<Store>(f, pBuffer, nPitch, ptAt.x, ptAt.y, rClip, OpaqueRule<Store>{g_convertedPalette});
}

template <class Store>
BOOL BufferOpaque(CCellImage& image, void* pBuffer, LONG nPitch, const RECT& rSource)
{
    CCellImage::FrameInfo f;
    if (!image.GetCachedFrameInfo(f))
        return FALSE;
    return DrawSource<Store>(f, pBuffer, nPitch, rSource, OpaqueRule<Store>{g_convertedPalette});
}

template <class Store>
BOOL BufferBlend(CCellImage& image, void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rRect, int nLevel)
{
    CCellImage::FrameInfo f;
    if (!image.GetCachedFrameInfo(f))
        return FALSE;
    const TranslucentRule<Store, KeyedSlot::Blend> rule{g_convertedPalette, LevelInRange(nLevel), 0};
    // A frame that fits the scratch surface is placed at the point and
    // clipped; a wider one is taken by source rectangle at the origin.
    if (f.nWidth <= CCellImage::ScratchSurfaceSide)
        return DrawAt<Store>(f, pBuffer, nPitch, ptAt.x, ptAt.y, rRect, rule);
    return DrawSource<Store>(f, pBuffer, nPitch, rRect, rule);
}

} // namespace

// ---- 24 bits --------------------------------------------------------------------------------

BOOL CCellImage::DrawClipped24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    return Clipped<Store24>(*this, pBuffer, nPitch, ptAt, rClip);
}

BOOL CCellImage::Draw24(void* pMemory, LONG nPitch, DWORD dwFlags) { return Plain<Store24>(*this, pMemory, nPitch, dwFlags); }

BOOL CCellImage::DrawBottomClipped24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    return BottomClipped<Store24>(*this, pBuffer, nPitch, ptAt, rClip);
}

BOOL CCellImage::DrawShadowed24(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return Shadowed<Store24>(*this, pMemory, nPitch, dwFlags);
}

BOOL CCellImage::DrawLighten24(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return Lighten<Store24>(*this, pMemory, nPitch, dwFlags);
}

// Pixels in the colour key leave the destination as it was.
BOOL CCellImage::DrawTranslucent24(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel)
{
    return Translucent<Store24, KeyedSlot::LeaveDestination>(*this, pMemory, nPitch, dwFlags, nLevel);
}

BOOL CCellImage::BufferDraw24(void* pBuffer, LONG nPitch, const RECT& rSource)
{
    return BufferOpaque<Store24>(*this, pBuffer, nPitch, rSource);
}

// Only the 32-bit form asserts the level; here a level outside 0 to 256 is
// taken as the nearer end of that range.
BOOL CCellImage::BufferTranslucent24(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rRect, DWORD, int nLevel)
{
    return BufferBlend<Store24>(*this, pBuffer, nPitch, ptAt, rRect, nLevel);
}

// ---- 32 bits --------------------------------------------------------------------------------

BOOL CCellImage::DrawClipped32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    return Clipped<Store32>(*this, pBuffer, nPitch, ptAt, rClip);
}

BOOL CCellImage::Draw32(void* pMemory, LONG nPitch, DWORD dwFlags) { return Plain<Store32>(*this, pMemory, nPitch, dwFlags); }

BOOL CCellImage::DrawBottomClipped32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rClip, DWORD)
{
    return BottomClipped<Store32>(*this, pBuffer, nPitch, ptAt, rClip);
}

BOOL CCellImage::DrawShadowed32(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return Shadowed<Store32>(*this, pMemory, nPitch, dwFlags);
}

BOOL CCellImage::DrawLighten32(void* pMemory, LONG nPitch, DWORD dwFlags)
{
    return Lighten<Store32>(*this, pMemory, nPitch, dwFlags);
}

// Pixels in the colour key are written as they are, in the colour key.
BOOL CCellImage::DrawTranslucent32(void* pMemory, LONG nPitch, DWORD dwFlags, int nLevel)
{
    return Translucent<Store32, KeyedSlot::WriteKey>(*this, pMemory, nPitch, dwFlags, nLevel);
}

BOOL CCellImage::BufferDraw32(void* pBuffer, LONG nPitch, const RECT& rSource)
{
    return BufferOpaque<Store32>(*this, pBuffer, nPitch, rSource);
}

BOOL CCellImage::BufferTranslucent32(void* pBuffer, LONG nPitch, POINT ptAt, const RECT& rRect, DWORD, int nLevel)
{
    DK_ASSERT_MSG(nLevel <= 256, "Translucent level above 256");
    return BufferBlend<Store32>(*this, pBuffer, nPitch, ptAt, rRect, nLevel);
}
