// The depth forms of the drawing primitives, 16, 24 and 32 bits: ellipse
// outlines and the arc plotters they are made of, light ellipses, one-pixel
// and thick lines with their run-length slice bodies, and the notched ellipse
// (the target marker under creatures). Each is written once over the pixel
// store, and the named forms of each depth are thin wrappers over it. The
// dispatchers, segment clipping and the ellipse step table are in
// DkVideoPrim.cpp.
//
// A pixel store is named by the type that the locked memory is addressed in:
// WORD for 16 bits and DWORD for 32 bits (one unit a pixel, pitch in pixels),
// BYTE for 24 bits (three units a pixel, pitch in bytes). Positions inside a
// drawing are kept as signed offsets from the pointer the caller gave and
// become addresses only for the pixels that are written.
//
// Everything here runs on the main thread inside a surface lock (the draw
// step); nothing is shared, so nothing is locked.
#include "video/DkVideo.h"

#include "frame/DkAssert.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// ---- Pixel stores -----------------------------------------------------------------------------

// What differs between the depths: how one pixel is written, how many units
// it takes, which named depth forms the shapes made of arcs and lines call
// (they are virtual, so the shapes call them through the mode), and how a
// light ellipse brightens one pixel.
template <class Unit>
struct PixelStore;

// A 16-bit pixel: one word. A light ellipse acts on its red, green and blue
// fields.
template <>
struct PixelStore<WORD> {
    static constexpr ptrdiff_t kUnits = 1;
    static void Put(WORD* p, DWORD pixel) { *p = static_cast<WORD>(pixel); }

    static int ArcHorizontal(CDisplayMode& m, int x, int y, int n, WORD* p, int pitch, BOOL right, const BYTE* steps,
                             const RECT* clip, DWORD pixel)
    {
        return m.DrawArcHorizontal16(x, y, n, p, pitch, right, steps, clip, static_cast<WORD>(pixel));
    }
    static int ArcVertical(CDisplayMode& m, int x, int y, int n, WORD* p, int pitch, BOOL right, const BYTE* steps,
                           const RECT* clip, DWORD pixel)
    {
        return m.DrawArcVertical16(x, y, n, p, pitch, right, steps, clip, static_cast<WORD>(pixel));
    }
    static BOOL Line(CDisplayMode& m, int x1, int y1, int x2, int y2, WORD* p, int pitch, const RECT& r, DWORD pixel,
                     BOOL noClip)
    {
        return m.DrawLine16(x1, y1, x2, y2, p, pitch, r, static_cast<WORD>(pixel), noClip);
    }
    static void RunSlice(CDisplayMode& m, WORD* p, int major, int minor, int majorStep, int minorStep, DWORD pixel)
    {
        m.DrawRunSliceLine16(p, major, minor, majorStep, minorStep, static_cast<WORD>(pixel));
    }
    // Each field (masks: red, green, blue) is multiplied by 64 + mult x d[k],
    // shifted right by 6 and capped at its mask.
    static void Brighten(WORD* p, int mult, const int d[3], const DWORD masks[3])
    {
        DWORD out = 0;
        for (int k = 0; k < 3; ++k) {
            const uint64_t factor = static_cast<uint64_t>(64 + mult * d[k]);
            const uint64_t field = ((*p & masks[k]) * factor) >> 6;
            out |= static_cast<DWORD>(std::min<uint64_t>(field, masks[k])) & masks[k];
        }
        *p = static_cast<WORD>(out);
    }
};

// A 24-bit pixel: three bytes, the low 16 bits of the pixel value, then bits
// 16 to 23.
template <>
struct PixelStore<BYTE> {
    static constexpr ptrdiff_t kUnits = 3;
    static void Put(BYTE* p, DWORD pixel)
    {
        p[0] = static_cast<BYTE>(pixel);
        p[1] = static_cast<BYTE>(pixel >> 8);
        p[2] = static_cast<BYTE>(pixel >> 16);
    }

    static int ArcHorizontal(CDisplayMode& m, int x, int y, int n, BYTE* p, int pitch, BOOL right, const BYTE* steps,
                             const RECT* clip, DWORD pixel)
    {
        return m.DrawArcHorizontal24(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static int ArcVertical(CDisplayMode& m, int x, int y, int n, BYTE* p, int pitch, BOOL right, const BYTE* steps,
                           const RECT* clip, DWORD pixel)
    {
        return m.DrawArcVertical24(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static BOOL Line(CDisplayMode& m, int x1, int y1, int x2, int y2, BYTE* p, int pitch, const RECT& r, DWORD pixel,
                     BOOL noClip)
    {
        return m.DrawLine24(x1, y1, x2, y2, p, pitch, r, pixel, noClip);
    }
    static void RunSlice(CDisplayMode& m, BYTE* p, int major, int minor, int majorStep, int minorStep, DWORD pixel)
    {
        m.DrawRunSliceLine24(p, major, minor, majorStep, minorStep, pixel);
    }
    // Byte k (0 to 2) multiplied by 64 + mult x d[k], shifted right by 6 and
    // capped at 255: colour byte k of the light and ambient colours acts on
    // byte k of the stored pixel.
    static void Brighten(BYTE* p, int mult, const int d[3], const DWORD*)
    {
        for (int k = 0; k < 3; ++k) {
            const unsigned factor = static_cast<unsigned>(64 + mult * d[k]);
            p[k] = static_cast<BYTE>(std::min(255u, (p[k] * factor) >> 6));
        }
    }
};

// A 32-bit pixel: one word; a light ellipse clears its top byte.
template <>
struct PixelStore<DWORD> {
    static constexpr ptrdiff_t kUnits = 1;
    static void Put(DWORD* p, DWORD pixel) { *p = pixel; }

    static int ArcHorizontal(CDisplayMode& m, int x, int y, int n, DWORD* p, int pitch, BOOL right, const BYTE* steps,
                             const RECT* clip, DWORD pixel)
    {
        return m.DrawArcHorizontal32(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static int ArcVertical(CDisplayMode& m, int x, int y, int n, DWORD* p, int pitch, BOOL right, const BYTE* steps,
                           const RECT* clip, DWORD pixel)
    {
        return m.DrawArcVertical32(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static BOOL Line(CDisplayMode& m, int x1, int y1, int x2, int y2, DWORD* p, int pitch, const RECT& r, DWORD pixel,
                     BOOL noClip)
    {
        return m.DrawLine32(x1, y1, x2, y2, p, pitch, r, pixel, noClip);
    }
    static void RunSlice(CDisplayMode& m, DWORD* p, int major, int minor, int majorStep, int minorStep, DWORD pixel)
    {
        m.DrawRunSliceLine32(p, major, minor, majorStep, minorStep, pixel);
    }
    // As the 24-bit store does on bytes 0 to 2, with byte 3 cleared, but on
    // the whole word (byte k is bits 8k to 8k + 7): the compiler vectorises
    // the word form well and the byte form badly.
    static void Brighten(DWORD* p, int mult, const int d[3], const DWORD*)
    {
        static_assert(std::endian::native == std::endian::little);
        const DWORD value = *p;
        DWORD out = 0;
        for (int k = 0; k < 3; ++k) {
            const unsigned factor = static_cast<unsigned>(64 + mult * d[k]);
            out |= std::min(255u, (((value >> (8 * k)) & 0xFF) * factor) >> 6) << (8 * k);
        }
        *p = out;
    }
};

// ---- Geometry ---------------------------------------------------------------------------------

// With a clip rectangle the memory starts at its top-left and only points
// inside it (right and bottom excluded) are written; without one the
// coordinates address the memory directly. row: units per row.
template <class Unit>
void PutClipped(Unit* base, ptrdiff_t row, int x, int y, const RECT* clip, DWORD pixel)
{
    using Px = PixelStore<Unit>;
    if (clip == nullptr) {
        Px::Put(base + static_cast<ptrdiff_t>(y) * row + static_cast<ptrdiff_t>(x) * Px::kUnits, pixel);
        return;
    }
    if (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)
        return;
    Px::Put(base + static_cast<ptrdiff_t>(y - clip->top) * row + static_cast<ptrdiff_t>(x - clip->left) * Px::kUnits,
            pixel);
}

// The step buffer of one ellipse: max(radius x, radius y) bytes.
int StepCapacity(int rx, int ry) { return std::max({rx, ry, 0}); }

// `length` pixels from p + from, `step` units apart.
template <class Unit>
void Span(Unit* p, ptrdiff_t from, ptrdiff_t step, int length, DWORD pixel)
{
    for (int i = 0; i < length; ++i)
        PixelStore<Unit>::Put(p + from + i * step, pixel);
}

// The first run, the error term and the final run of the run-length slice rule
// for major length J and minor length N (0 < N < J).
struct SliceRule {
    int whole;
    int up;
    int down;
    int error;
    int firstRun;
    int finalRun;

    SliceRule(int J, int N)
        : whole(J / N), up(2 * (J % N)), down(2 * N), error((J % N) - 2 * N), firstRun(whole / 2 + 1),
          finalRun(whole / 2 + 1)
    {
        if (up == 0 && (whole & 1) == 0)
            --firstRun;
        if ((whole & 1) != 0)
            error += N;
    }
    // The length of the next middle run.
    int Next(int& term) const
    {
        int length = whole;
        term += up;
        if (term > 0) {
            ++length;
            term -= down;
        }
        return length;
    }
};

// The rows of the thick run-length slice band, major length J, minor length
// N, width w: draw(row, s, e) covers the major positions [s, e) of minor row
// `row`, both measured from the band's first pixel. The band is the thin
// line swept over w rows along the minor axis and lengthened by about w along
// the major axis; its first w rows keep their start at 0.
template <class Draw>
void ThickSliceRows(int J, int N, int w, Draw draw)
{
    if (J <= 0 || N <= 0)
        return;
    const SliceRule rule(J, N);
    int error = rule.error;
    int error2 = rule.error;
    int row = 0;
    int s = 0;
    int e = rule.firstRun + 2 * (w / 2);
    draw(row, s, e);
    int trail = rule.firstRun;
    int countdown = w - 2;
    for (int i = 0; i < N - 1; ++i) {
        ++row;
        e += rule.Next(error);
        draw(row, s, e);
        if (countdown == 0) {
            s += trail;
            trail = rule.Next(error2);
        } else {
            --countdown;
        }
    }
    e += rule.finalRun;
    for (int i = 0; i < w; ++i) {
        ++row;
        draw(row, s, e);
        if (i == w - 1) {
            s += rule.finalRun;
        } else {
            s += trail;
            trail = rule.Next(error2);
        }
    }
}

// Writes the spans of a thick line in coordinates relative to the top-left of
// its rectangle, dropping every pixel outside the rectangle (right and bottom
// included): the band can reach past the rectangle that its segment was
// clipped to, and the rectangle is all that the caller locked.
template <class Unit>
struct Band {
    Unit* base;
    ptrdiff_t row;
    int maxX;
    int maxY;
    DWORD pixel;

    void Span(int x, int y, int stepX, int stepY, int length) const
    {
        using Px = PixelStore<Unit>;
        for (int i = 0; i < length; ++i, x += stepX, y += stepY)
            if (x >= 0 && y >= 0 && x <= maxX && y <= maxY)
                Px::Put(base + static_cast<ptrdiff_t>(y) * row + static_cast<ptrdiff_t>(x) * Px::kUnits, pixel);
    }
};

// ---- The depth forms, over the pixel store ---------------------------------------------------

// x moves every step, y where the step byte is set (down for a positive
// pitch, up for a negative one). Returns the final y.
template <class Unit>
int ArcHorizontal(int x, int y, int nLength, Unit* pPixels, int nPitch, BOOL bRight, const BYTE* pSteps,
                  const RECT* pClip, DWORD pixel)
{
    const int xStep = bRight ? 1 : -1;
    const int yStep = nPitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(nPitch));
    for (int i = 0; i < nLength; ++i) {
        PutClipped(pPixels, row, x, y, pClip, pixel);
        x += xStep;
        if (pSteps[i] != 0)
            y += yStep;
    }
    return y;
}

// y moves every step, x where the step byte is set. Returns the final x.
template <class Unit>
int ArcVertical(int x, int y, int nLength, Unit* pPixels, int nPitch, BOOL bRight, const BYTE* pSteps,
                const RECT* pClip, DWORD pixel)
{
    const int xStep = bRight ? 1 : -1;
    const int yStep = nPitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(nPitch));
    for (int i = 0; i < nLength; ++i) {
        PutClipped(pPixels, row, x, y, pClip, pixel);
        y += yStep;
        if (pSteps[i] != 0)
            x += xStep;
    }
    return x;
}

template <class Unit>
void Ellipse(CDisplayMode& mode, const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
             COLORREF color)
{
    using Px = PixelStore<Unit>;
    const DWORD pixel = mode.RGBToPixel(color);
    const int cx = centre.x;
    const int cy = centre.y;
    const int rx = radii.cx;
    const int ry = radii.cy;
    const int capacity = StepCapacity(rx, ry);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());
    const BYTE* s = steps.get();
    Unit* base = static_cast<Unit*>(desc.lpSurface);
    const int pitch = desc.lPitch / static_cast<int>(sizeof(Unit));

    const int g = mode.ComputeEllipseSteps(rx, ry, steps.get(), capacity);
    DK_ASSERT(g <= capacity);
    Px::ArcHorizontal(mode, cx, cy - ry, g, base, pitch, FALSE, s, pClip, pixel);
    Px::ArcHorizontal(mode, cx + 1, cy - ry + s[0], g - 1, base, pitch, TRUE, s + 1, pClip, pixel);
    Px::ArcHorizontal(mode, cx, cy + ry, g, base, -pitch, FALSE, s, pClip, pixel);
    Px::ArcHorizontal(mode, cx + 1, cy + ry - s[0], g - 1, base, -pitch, TRUE, s + 1, pClip, pixel);

    const int u = mode.ComputeEllipseSteps(ry, rx, steps.get(), capacity);
    DK_ASSERT(u <= capacity);
    Px::ArcVertical(mode, cx - rx, cy, u, base, -pitch, TRUE, s, pClip, pixel);
    Px::ArcVertical(mode, cx - rx + s[0], cy + 1, u - 1, base, pitch, TRUE, s + 1, pClip, pixel);
    Px::ArcVertical(mode, cx + rx, cy, u, base, -pitch, FALSE, s, pClip, pixel);
    Px::ArcVertical(mode, cx + rx - s[0], cy + 1, u - 1, base, pitch, FALSE, s + 1, pClip, pixel);
}

// Multiplies the pixels inside the ellipse by factors in 64ths that grow from
// 1 at the outline toward the centre; colour byte k (red, green, blue) of the
// light and ambient colours acts on channel k of the pixel. Every span is cut
// to the nWidth x nHeight area that the pointer addresses.
template <class Unit>
void LightEllipse(CDisplayMode& mode, Unit* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                  const SIZE& radii, COLORREF light, COLORREF ambient)
{
    using Px = PixelStore<Unit>;
    const int rx = radii.cx;
    const int ry = radii.cy;
    if (ry == 0)
        return;
    // The 16-bit store's red, green and blue fields.
    const DWORD masks[3] = {mode.m_redMask, mode.m_greenMask, mode.m_blueMask};
    uint8_t inc[3];
    uint8_t rowStep[3];
    for (int k = 0; k < 3; ++k) {
        int a = static_cast<int>((ambient >> (8 * k)) & 0xFF);
        if (mode.m_tintColor != 0xFFFFFF)
            a = a * static_cast<int>((mode.m_tintColor >> (8 * k)) & 0xFF) / 256;
        const int l = static_cast<int>((light >> (8 * k)) & 0xFF);
        const int peak = std::min(255, l + (255 - a) / 2);
        inc[k] = static_cast<uint8_t>(((peak - 64) / ry) * ry);
        rowStep[k] = static_cast<uint8_t>(inc[k] / ry);
    }

    // One row of `count` pixels from (x, y), cut to the area; multiplier(i)
    // times d[k] plus 64 is the factor of channel k of pixel i.
    auto span = [&](int x, int y, int count, const int d[3], auto multiplier) {
        if (y < 0 || y >= nHeight)
            return;
        const int from = std::max(0, -x);
        const int to = std::min(count, nWidth - x);
        Unit* rowPixels = pPixels + static_cast<ptrdiff_t>(y) * nPitch;
        for (int i = from; i < to; ++i)
            Px::Brighten(rowPixels + static_cast<ptrdiff_t>(x + i) * Px::kUnits, multiplier(i), d, masks);
    };

    const int capacity = StepCapacity(rx, ry);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());

    // Top and bottom caps.
    const int n = mode.ComputeEllipseSteps(rx, ry, steps.get(), capacity);
    for (int cap = 0; cap < 2; ++cap) {
        const int yStep = cap == 0 ? 1 : -1;
        int y = cap == 0 ? centre.y - ry : centre.y + ry;
        int x = centre.x;
        uint8_t acc[3] = {rowStep[0], rowStep[1], rowStep[2]};
        for (int j = 0; j < n; ++j) {
            if (steps[j] != 0) {
                const int d[3] = {acc[0] / (j + 1), acc[1] / (j + 1), acc[2] / (j + 1)};
                span(x, y, 2 * j + 1, d, [j](int i) { return j + 1 - std::abs(i - j); });
                for (int k = 0; k < 3; ++k)
                    acc[k] = static_cast<uint8_t>(acc[k] + rowStep[k]);
                y += yStep;
            }
            --x;
        }
    }

    // Sides: upward from the centre row, then downward from the row below.
    const int m = mode.ComputeEllipseSteps(ry, rx, steps.get(), capacity);
    for (int pass = 0; pass < 2; ++pass) {
        const int yStep = pass == 0 ? -1 : 1;
        int x = centre.x - rx + (pass == 0 ? 0 : steps[0]);
        int y = centre.y + (pass == 0 ? 0 : 1);
        int h = rx - (pass == 0 ? 0 : steps[0]);
        const BYTE* pattern = steps.get() + (pass == 0 ? 0 : 1);
        const int rows = pass == 0 ? m : m - 1;
        uint8_t acc[3] = {inc[0], inc[1], inc[2]};
        for (int r = 0; r < rows; ++r) {
            if (h > 0) {
                const int d[3] = {acc[0] / h, acc[1] / h, acc[2] / h};
                span(x, y, 2 * h, d, [h](int i) { return i < h ? i + 1 : 2 * h - 1 - i; });
            }
            if (pattern[r] != 0) {
                ++x;
                --h;
            }
            for (int k = 0; k < 3; ++k)
                acc[k] = static_cast<uint8_t>(acc[k] - rowStep[k]);
            y += yStep;
        }
    }
}

template <class Unit>
BOOL Line(CDisplayMode& mode, int x1, int y1, int x2, int y2, Unit* pPixels, int nPitch, const RECT& rClip, DWORD pixel,
          BOOL bClipped)
{
    using Px = PixelStore<Unit>;
    if (!bClipped && !mode.ClipLine(x1, y1, x2, y2, rClip))
        return FALSE;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int dx = x2 - x1;
    ptrdiff_t xStep = Px::kUnits;
    if (dx < 0) {
        dx = -dx;
        xStep = -xStep;
    }
    const int dy = y2 - y1;
    const ptrdiff_t row = nPitch;
    Unit* p =
        pPixels + static_cast<ptrdiff_t>(y1 - rClip.top) * row + static_cast<ptrdiff_t>(x1 - rClip.left) * Px::kUnits;
    if (dx == 0) {
        Span(p, 0, row, dy + 1, pixel);
    } else if (dy == 0) {
        Span(p, 0, xStep, dx + 1, pixel);
    } else if (dx == dy) {
        Span(p, 0, row + xStep, dx + 1, pixel);
    } else if (dx > dy) {
        Px::RunSlice(mode, p, dx, dy, static_cast<int>(xStep), nPitch, pixel);
    } else {
        Px::RunSlice(mode, p, dy, dx, nPitch, static_cast<int>(xStep), pixel);
    }
    return TRUE;
}

template <class Unit>
void RunSliceLine(Unit* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, DWORD pixel)
{
    if (nMajor <= 0 || nMinor <= 0) {
        Span(pPixel, 0, nMajorStep, std::max(nMajor, 0) + 1, pixel);
        return;
    }
    const SliceRule rule(nMajor, nMinor);
    int error = rule.error;
    ptrdiff_t at = 0;
    auto run = [&](int length) {
        Span(pPixel, at, nMajorStep, length, pixel);
        at += static_cast<ptrdiff_t>(length) * nMajorStep;
    };
    run(rule.firstRun);
    for (int i = 0; i < nMinor - 1; ++i) {
        at += nMinorStep;
        run(rule.Next(error));
    }
    at += nMinorStep;
    run(rule.finalRun);
}

template <class Unit>
void NotchedEllipse(CDisplayMode& mode, const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc, const RECT* pClip,
                    COLORREF color)
{
    using Px = PixelStore<Unit>;
    const DWORD pixel = mode.RGBToPixel(color);
    const int X = shape.x;
    const int Y = shape.y;
    const int OX = shape.radiusX + shape.pushX;
    const int OY = shape.radiusY + shape.pushY;
    const int trimH = shape.trimHorizontal;
    const int trimV = shape.trimVertical;
    const int capacity = StepCapacity(shape.radiusX, shape.radiusY);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());
    const BYTE* s = steps.get();
    Unit* base = static_cast<Unit*>(desc.lpSurface);
    const int pitch = desc.lPitch / static_cast<int>(sizeof(Unit));

    // The joining lines stay one pixel inside the clip rectangle's right and
    // bottom (their clipping is inclusive); without a clip rectangle they
    // address the locked memory directly.
    RECT lineRect{0, 0, 0, 0};
    BOOL noClip = TRUE;
    if (pClip != nullptr) {
        lineRect = RECT{pClip->left, pClip->top, pClip->right - 1, pClip->bottom - 1};
        noClip = FALSE;
    }
    auto line = [&](int x1, int y1, int x2, int y2) {
        Px::Line(mode, x1, y1, x2, y2, base, pitch, lineRect, pixel, noClip);
    };

    const int L = mode.ComputeEllipseSteps(shape.radiusX, shape.radiusY, steps.get(), capacity) - 1;
    DK_ASSERT(L < capacity);
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const int arcPitch = side == 0 ? pitch : -pitch;
        const int notchY = Y + sign * OY - sign * shape.notchY;
        const int y1 = Px::ArcHorizontal(mode, X, Y + sign * OY, L - trimH, base, arcPitch, FALSE, s, pClip, pixel);
        line(X + trimH - L, y1, X, notchY);
        const int y2 = Px::ArcHorizontal(mode, X + 1, Y + sign * OY - sign * s[0], L - trimH - 1, base, arcPitch, TRUE,
                                         s + 1, pClip, pixel);
        line(X + L - trimH, y2, X, notchY);
    }

    const int m = mode.ComputeEllipseSteps(shape.radiusY, shape.radiusX, steps.get(), capacity);
    DK_ASSERT(m < capacity);
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const BOOL inward = side == 0 ? TRUE : FALSE;
        const int notchX = X + sign * OX - sign * shape.notchX;
        const int x1 = Px::ArcVertical(mode, X + sign * OX, Y, m - trimV, base, -pitch, inward, s, pClip, pixel);
        line(x1, Y + trimV - m, notchX, Y);
        const int x2 = Px::ArcVertical(mode, X + sign * OX - sign * s[0], Y + 1, m - trimV - 1, base, pitch, inward,
                                       s + 1, pClip, pixel);
        line(x2, Y + m - trimV, notchX, Y);
    }
}

template <class Unit>
BOOL ThickLine(CDisplayMode& mode, int x1, int y1, int x2, int y2, Unit* pPixels, int nPitch, const RECT& rClip,
               int nWidth, DWORD pixel, BOOL bClipped)
{
    const int w = nWidth;
    const int b = (w + 1) / 2;
    if (!bClipped) {
        const RECT inner{rClip.left + b, rClip.top + b, rClip.right - b, rClip.bottom - b};
        if (!mode.ClipLine(x1, y1, x2, y2, inner))
            return FALSE;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int dx = x2 - x1;
    int xStep = 1;
    if (dx < 0) {
        dx = -dx;
        xStep = -1;
    }
    const int dy = y2 - y1;
    const Band<Unit> band{pPixels, nPitch, rClip.right - rClip.left, rClip.bottom - rClip.top, pixel};
    // The band starts b pixels against the x direction and b rows above the
    // upper end point.
    const int x0 = x1 - rClip.left - b * xStep;
    const int y0 = y1 - rClip.top - b;
    if (dx == 0) {
        for (int c = 0; c <= w; ++c)
            band.Span(x0 + c, y0 + c, 0, 1, dy + 1);
    } else if (dy == 0) {
        for (int r = 0; r <= w; ++r)
            band.Span(x0 + r * xStep, y0 + r, xStep, 0, dx + 1);
    } else if (dx == dy) {
        int length = w - 1;
        int x = x0;
        int y = y0;
        for (int i = 0; i < w; ++i) {
            if (i < dx)
                ++length;
            band.Span(x, y++, xStep, 0, length);
        }
        x += xStep;
        const int c = (w & 1) != 0 ? w : w - 1;
        for (int i = 0; i < dy - c; ++i) {
            band.Span(x, y++, xStep, 0, length);
            x += xStep;
        }
        for (int i = 0; i < w; ++i) {
            band.Span(x, y++, xStep, 0, length);
            x += xStep;
            --length;
        }
    } else if (dx > dy) {
        ThickSliceRows(dx, dy, w,
                       [&](int r, int from, int to) { band.Span(x0 + from * xStep, y0 + r, xStep, 0, to - from); });
    } else {
        ThickSliceRows(dy, dx, w,
                       [&](int r, int from, int to) { band.Span(x0 + r * xStep, y0 + from, 0, 1, to - from); });
    }
    return TRUE;
}

template <class Unit>
void ThickRunSlice(Unit* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth, DWORD pixel)
{
    ThickSliceRows(nMajor, nMinor, nWidth, [&](int row, int from, int to) {
        Span(pPixel, static_cast<ptrdiff_t>(row) * nMinorStep + static_cast<ptrdiff_t>(from) * nMajorStep, nMajorStep,
             to - from, pixel);
    });
}

} // namespace

// ---- 16-bit forms -----------------------------------------------------------------------------

int CDisplayMode::DrawArcHorizontal16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, WORD pixel)
{
    return ArcHorizontal(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

int CDisplayMode::DrawArcVertical16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, WORD pixel)
{
    return ArcVertical(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

void CDisplayMode::DrawEllipse16(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    Ellipse<WORD>(*this, centre, radii, desc, pClip, color);
}

void CDisplayMode::DrawLightEllipse16(WORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    LightEllipse(*this, pPixels, nPitch, nWidth, nHeight, centre, radii, light, ambient);
}

BOOL CDisplayMode::DrawLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip, WORD pixel,
                              BOOL bClipped)
{
    return Line(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, pixel, bClipped);
}

void CDisplayMode::DrawRunSliceLine16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, WORD pixel)
{
    RunSliceLine(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, pixel);
}

void CDisplayMode::DrawNotchedEllipse16(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc, const RECT* pClip,
                                        COLORREF color)
{
    NotchedEllipse<WORD>(*this, shape, desc, pClip, color);
}

BOOL CDisplayMode::DrawThickLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, WORD pixel, BOOL bClipped)
{
    return ThickLine(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, nWidth, pixel, bClipped);
}

void CDisplayMode::DrawThickRunSlice16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth,
                                       WORD pixel)
{
    ThickRunSlice(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, nWidth, pixel);
}

// ---- 24 bits ----------------------------------------------------------------------------------

void CDisplayMode::DrawEllipse24(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    Ellipse<BYTE>(*this, centre, radii, desc, pClip, color);
}

int CDisplayMode::DrawArcHorizontal24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcHorizontal(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

int CDisplayMode::DrawArcVertical24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcVertical(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

void CDisplayMode::DrawLightEllipse24(BYTE* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    LightEllipse(*this, pPixels, nPitch, nWidth, nHeight, centre, radii, light, ambient);
}

BOOL CDisplayMode::DrawLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip, DWORD pixel,
                              BOOL bClipped)
{
    return Line(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, pixel, bClipped);
}

void CDisplayMode::DrawRunSliceLine24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, DWORD pixel)
{
    RunSliceLine(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, pixel);
}

void CDisplayMode::DrawNotchedEllipse24(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc, const RECT* pClip,
                                        COLORREF color)
{
    NotchedEllipse<BYTE>(*this, shape, desc, pClip, color);
}

BOOL CDisplayMode::DrawThickLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, DWORD pixel, BOOL bClipped)
{
    return ThickLine(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, nWidth, pixel, bClipped);
}

void CDisplayMode::DrawThickRunSlice24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth,
                                       DWORD pixel)
{
    ThickRunSlice(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, nWidth, pixel);
}

// ---- 32 bits ----------------------------------------------------------------------------------

void CDisplayMode::DrawEllipse32(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    Ellipse<DWORD>(*this, centre, radii, desc, pClip, color);
}

int CDisplayMode::DrawArcHorizontal32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcHorizontal(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

int CDisplayMode::DrawArcVertical32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcVertical(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

void CDisplayMode::DrawLightEllipse32(DWORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    LightEllipse(*this, pPixels, nPitch, nWidth, nHeight, centre, radii, light, ambient);
}

BOOL CDisplayMode::DrawLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                              DWORD pixel, BOOL bClipped)
{
    return Line(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, pixel, bClipped);
}

void CDisplayMode::DrawRunSliceLine32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                      DWORD pixel)
{
    RunSliceLine(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, pixel);
}

void CDisplayMode::DrawNotchedEllipse32(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc, const RECT* pClip,
                                        COLORREF color)
{
    NotchedEllipse<DWORD>(*this, shape, desc, pClip, color);
}

BOOL CDisplayMode::DrawThickLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, DWORD pixel, BOOL bClipped)
{
    return ThickLine(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, nWidth, pixel, bClipped);
}

void CDisplayMode::DrawThickRunSlice32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                       int nWidth, DWORD pixel)
{
    ThickRunSlice(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, nWidth, pixel);
}
