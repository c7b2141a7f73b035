// The 24- and 32-bit drawing primitives of the display modes: ellipse outlines
// and the arc plotters they are made of, light ellipses, one-pixel and thick
// lines with their run-length slice bodies, and the notched ellipse (the
// target marker under creatures). The dispatchers, segment clipping, the
// ellipse step table and the 16-bit forms are in DkVideoPrim.cpp; both files
// follow the same geometry.
//
// A 24-bit pixel is three bytes and its pitch is in bytes; a 32-bit pixel is
// one 32-bit word and its pitch is in pixels. Positions inside a drawing are
// kept as signed offsets from the pointer the caller gave and become addresses
// only for the pixels that are written.
//
// Everything here runs on the main thread inside a surface lock (the draw
// step); nothing is shared, so nothing is locked.
#include "DkVideo.h"

#include "DkAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// A 24-bit pixel: the low 16 bits of the pixel value, then bits 16 to 23.
struct Pixel24 {
    using Unit = BYTE;
    // Units (bytes) per pixel.
    static constexpr ptrdiff_t kUnits = 3;
    static void Put(BYTE* p, DWORD pixel)
    {
        p[0] = static_cast<BYTE>(pixel);
        p[1] = static_cast<BYTE>(pixel >> 8);
        p[2] = static_cast<BYTE>(pixel >> 16);
    }
    static int Pitch(LONG bytePitch) { return bytePitch; }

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
};

// A 32-bit pixel: one word.
struct Pixel32 {
    using Unit = DWORD;
    static constexpr ptrdiff_t kUnits = 1;
    static void Put(DWORD* p, DWORD pixel) { *p = pixel; }
    static int Pitch(LONG bytePitch) { return bytePitch / 4; }

    static int ArcHorizontal(CDisplayMode& m, int x, int y, int n, DWORD* p, int pitch, BOOL right,
                             const BYTE* steps, const RECT* clip, DWORD pixel)
    {
        return m.DrawArcHorizontal32(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static int ArcVertical(CDisplayMode& m, int x, int y, int n, DWORD* p, int pitch, BOOL right, const BYTE* steps,
                           const RECT* clip, DWORD pixel)
    {
        return m.DrawArcVertical32(x, y, n, p, pitch, right, steps, clip, pixel);
    }
    static BOOL Line(CDisplayMode& m, int x1, int y1, int x2, int y2, DWORD* p, int pitch, const RECT& r,
                     DWORD pixel, BOOL noClip)
    {
        return m.DrawLine32(x1, y1, x2, y2, p, pitch, r, pixel, noClip);
    }
    static void RunSlice(CDisplayMode& m, DWORD* p, int major, int minor, int majorStep, int minorStep, DWORD pixel)
    {
        m.DrawRunSliceLine32(p, major, minor, majorStep, minorStep, pixel);
    }
};

// ---- Arc plotters ---------------------------------------------------------------------------

// With a clip rectangle the memory starts at its top-left and only points
// inside it (right and bottom excluded) are written; without one the
// coordinates address the memory directly.
template <class Px>
void PutClipped(typename Px::Unit* base, ptrdiff_t row, int x, int y, const RECT* clip, DWORD pixel)
{
    if (clip == nullptr) {
        Px::Put(base + static_cast<ptrdiff_t>(y) * row + static_cast<ptrdiff_t>(x) * Px::kUnits, pixel);
        return;
    }
    if (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)
        return;
    Px::Put(base + static_cast<ptrdiff_t>(y - clip->top) * row + static_cast<ptrdiff_t>(x - clip->left) * Px::kUnits,
            pixel);
}

// x moves every step, y where the step byte is set (down for a positive
// pitch, up for a negative one). Returns the final y.
template <class Px>
int ArcHorizontal(int x, int y, int n, typename Px::Unit* base, int pitch, BOOL right, const BYTE* steps,
                  const RECT* clip, DWORD pixel)
{
    const int xStep = right ? 1 : -1;
    const int yStep = pitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(pitch));
    for (int i = 0; i < n; ++i) {
        PutClipped<Px>(base, row, x, y, clip, pixel);
        x += xStep;
        if (steps[i] != 0)
            y += yStep;
    }
    return y;
}

// y moves every step, x where the step byte is set. Returns the final x.
template <class Px>
int ArcVertical(int x, int y, int n, typename Px::Unit* base, int pitch, BOOL right, const BYTE* steps,
                const RECT* clip, DWORD pixel)
{
    const int xStep = right ? 1 : -1;
    const int yStep = pitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(pitch));
    for (int i = 0; i < n; ++i) {
        PutClipped<Px>(base, row, x, y, clip, pixel);
        y += yStep;
        if (steps[i] != 0)
            x += xStep;
    }
    return x;
}

// The step buffer of one ellipse: max(radius x, radius y) bytes.
int StepCapacity(int rx, int ry) { return std::max({rx, ry, 0}); }

// ---- Ellipse outline --------------------------------------------------------------------------

template <class Px>
void Ellipse(CDisplayMode& mode, const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* clip,
             COLORREF color)
{
    using Unit = typename Px::Unit;
    const DWORD pixel = mode.RGBToPixel(color);
    const int cx = centre.x;
    const int cy = centre.y;
    const int rx = radii.cx;
    const int ry = radii.cy;
    const int capacity = StepCapacity(rx, ry);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());
    Unit* base = static_cast<Unit*>(desc.lpSurface);
    const int pitch = Px::Pitch(desc.lPitch);

    const int n = mode.ComputeEllipseSteps(rx, ry, steps.get(), capacity);
    DK_ASSERT(n <= capacity);
    Px::ArcHorizontal(mode, cx, cy - ry, n, base, pitch, FALSE, steps.get(), clip, pixel);
    Px::ArcHorizontal(mode, cx + 1, cy - ry + steps[0], n - 1, base, pitch, TRUE, steps.get() + 1, clip, pixel);
    Px::ArcHorizontal(mode, cx, cy + ry, n, base, -pitch, FALSE, steps.get(), clip, pixel);
    Px::ArcHorizontal(mode, cx + 1, cy + ry - steps[0], n - 1, base, -pitch, TRUE, steps.get() + 1, clip, pixel);

    const int m = mode.ComputeEllipseSteps(ry, rx, steps.get(), capacity);
    DK_ASSERT(m <= capacity);
    Px::ArcVertical(mode, cx - rx, cy, m, base, -pitch, TRUE, steps.get(), clip, pixel);
    Px::ArcVertical(mode, cx - rx + steps[0], cy + 1, m - 1, base, pitch, TRUE, steps.get() + 1, clip, pixel);
    Px::ArcVertical(mode, cx + rx, cy, m, base, -pitch, FALSE, steps.get(), clip, pixel);
    Px::ArcVertical(mode, cx + rx - steps[0], cy + 1, m - 1, base, pitch, FALSE, steps.get() + 1, clip, pixel);
}

// ---- Lines ------------------------------------------------------------------------------------

// The run-length slice line: J + 1 pixels from p, major length J, minor
// length N (0 < N < J); steps in units.
template <class Px>
void RunSliceLine(typename Px::Unit* p, int J, int N, ptrdiff_t majorStep, ptrdiff_t minorStep, DWORD pixel)
{
    if (J <= 0 || N <= 0) {
        for (int i = 0; i <= std::max(J, 0); ++i)
            Px::Put(p + i * majorStep, pixel);
        return;
    }
    const int whole = J / N;
    const int up = 2 * (J % N);
    const int down = 2 * N;
    int error = (J % N) - 2 * N;
    int firstRun = whole / 2 + 1;
    if (up == 0 && (whole & 1) == 0)
        --firstRun;
    if ((whole & 1) != 0)
        error += N;
    const int finalRun = whole / 2 + 1;

    ptrdiff_t at = 0;
    auto run = [&](int length) {
        for (int i = 0; i < length; ++i) {
            Px::Put(p + at, pixel);
            at += majorStep;
        }
    };
    run(firstRun);
    for (int i = 0; i < N - 1; ++i) {
        at += minorStep;
        int length = whole;
        error += up;
        if (error > 0) {
            ++length;
            error -= down;
        }
        run(length);
    }
    at += minorStep;
    run(finalRun);
}

template <class Px>
BOOL Line(CDisplayMode& mode, int x1, int y1, int x2, int y2, typename Px::Unit* base, int pitch, const RECT& rect,
          DWORD pixel, BOOL noClip)
{
    if (!noClip && !mode.ClipLine(x1, y1, x2, y2, rect))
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
    const ptrdiff_t row = pitch;
    typename Px::Unit* p =
        base + static_cast<ptrdiff_t>(y1 - rect.top) * row + static_cast<ptrdiff_t>(x1 - rect.left) * Px::kUnits;
    if (dx == 0) {
        for (int i = 0; i <= dy; ++i)
            Px::Put(p + i * row, pixel);
    } else if (dy == 0) {
        for (int i = 0; i <= dx; ++i)
            Px::Put(p + i * xStep, pixel);
    } else if (dx == dy) {
        for (int i = 0; i <= dx; ++i)
            Px::Put(p + i * (row + xStep), pixel);
    } else if (dx > dy) {
        Px::RunSlice(mode, p, dx, dy, static_cast<int>(xStep), static_cast<int>(row), pixel);
    } else {
        Px::RunSlice(mode, p, dy, dx, static_cast<int>(row), static_cast<int>(xStep), pixel);
    }
    return TRUE;
}

// ---- Thick lines ------------------------------------------------------------------------------

template <class Px>
void Span(typename Px::Unit* p, ptrdiff_t from, ptrdiff_t step, int length, DWORD pixel)
{
    for (int i = 0; i < length; ++i)
        Px::Put(p + from + i * step, pixel);
}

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
    const int whole = J / N;
    const int up = 2 * (J % N);
    const int down = 2 * N;
    int error = (J % N) - 2 * N;
    int firstRun = whole / 2 + 1;
    if (up == 0 && (whole & 1) == 0)
        --firstRun;
    if ((whole & 1) != 0)
        error += N;
    const int finalRun = whole / 2 + 1;
    int error2 = error;
    auto next = [&](int& term) {
        int length = whole;
        term += up;
        if (term > 0) {
            ++length;
            term -= down;
        }
        return length;
    };

    int row = 0;
    int s = 0;
    int e = firstRun + 2 * (w / 2);
    draw(row, s, e);
    int trail = firstRun;
    int countdown = w - 2;
    for (int i = 0; i < N - 1; ++i) {
        ++row;
        e += next(error);
        draw(row, s, e);
        if (countdown == 0) {
            s += trail;
            trail = next(error2);
        } else {
            --countdown;
        }
    }
    e += finalRun;
    for (int i = 0; i < w; ++i) {
        ++row;
        draw(row, s, e);
        if (i == w - 1) {
            s += finalRun;
        } else {
            s += trail;
            trail = next(error2);
        }
    }
}

template <class Px>
void ThickRunSlice(typename Px::Unit* p, int J, int N, ptrdiff_t majorStep, ptrdiff_t minorStep, int w, DWORD pixel)
{
    ThickSliceRows(J, N, w, [&](int row, int from, int to) {
        Span<Px>(p, row * minorStep + from * majorStep, majorStep, to - from, pixel);
    });
}

// Writes the spans of a thick line in coordinates relative to the top-left of
// its rectangle, dropping every pixel outside the rectangle (right and bottom
// included): the band can reach past the rectangle that its segment was
// clipped to, and the rectangle is all that the caller locked.
template <class Px>
struct Band {
    typename Px::Unit* base;
    ptrdiff_t row;
    int maxX;
    int maxY;
    DWORD pixel;

    void Span(int x, int y, int stepX, int stepY, int length) const
    {
        for (int i = 0; i < length; ++i, x += stepX, y += stepY)
            if (x >= 0 && y >= 0 && x <= maxX && y <= maxY)
                Px::Put(base + static_cast<ptrdiff_t>(y) * row + static_cast<ptrdiff_t>(x) * Px::kUnits, pixel);
    }
};

template <class Px>
BOOL ThickLine(CDisplayMode& mode, int x1, int y1, int x2, int y2, typename Px::Unit* base, int pitch,
               const RECT& rect, int w, DWORD pixel, BOOL noClip)
{
    const int b = (w + 1) / 2;
    if (!noClip) {
        const RECT inner{rect.left + b, rect.top + b, rect.right - b, rect.bottom - b};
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
        xStep = -xStep;
    }
    const int dy = y2 - y1;
    const Band<Px> band{base, pitch, rect.right - rect.left, rect.bottom - rect.top, pixel};
    // The band starts b pixels against the x direction and b rows above the
    // upper end point.
    const int x0 = x1 - rect.left - b * xStep;
    const int y0 = y1 - rect.top - b;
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
        ThickSliceRows(dx, dy, w, [&](int r, int from, int to) {
            band.Span(x0 + from * xStep, y0 + r, xStep, 0, to - from);
        });
    } else {
        ThickSliceRows(dy, dx, w, [&](int r, int from, int to) {
            band.Span(x0 + r * xStep, y0 + from, 0, 1, to - from);
        });
    }
    return TRUE;
}

// ---- Light ellipse ----------------------------------------------------------------------------

// Multiplies the pixels inside the ellipse by factors in 64ths that grow from
// 1 at the outline toward the centre. Colour byte k of the light and ambient
// colours acts on byte k of the stored pixel. Every span is cut to the
// nWidth x nHeight area that the pointer addresses.
void LightEllipseBytes(CDisplayMode& mode, BYTE* base, ptrdiff_t bytePitch, int bytesPerPixel, int nWidth,
                       int nHeight, const POINT& centre, const SIZE& radii, COLORREF light, COLORREF ambient)
{
    const int rx = radii.cx;
    const int ry = radii.cy;
    if (ry == 0)
        return;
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

    // One row of `count` pixels from (x, y); multiplier(i) times d[k] plus 64
    // is the factor of byte k of pixel i.
    auto span = [&](int x, int y, int count, const int d[3], auto multiplier) {
        if (y < 0 || y >= nHeight)
            return;
        const int from = std::max(0, -x);
        const int to = std::min(count, nWidth - x);
        BYTE* rowBytes = base + static_cast<ptrdiff_t>(y) * bytePitch;
        for (int i = from; i < to; ++i) {
            BYTE* p = rowBytes + static_cast<ptrdiff_t>(x + i) * bytesPerPixel;
            const int mult = multiplier(i);
            for (int k = 0; k < 3; ++k) {
                const unsigned factor = static_cast<unsigned>(64 + mult * d[k]);
                p[k] = static_cast<BYTE>(std::min(255u, (p[k] * factor) >> 6));
            }
            if (bytesPerPixel == 4)
                p[3] = 0;
        }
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

// ---- Notched ellipse --------------------------------------------------------------------------

template <class Px>
void NotchedEllipse(CDisplayMode& mode, const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                    const RECT* clip, COLORREF color)
{
    using Unit = typename Px::Unit;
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
    const int pitch = Px::Pitch(desc.lPitch);

    // The lines keep one pixel inside the clip rectangle's right and bottom
    // (their clipping is inclusive); without a clip rectangle they address the
    // locked memory directly.
    RECT lineRect{0, 0, 0, 0};
    BOOL noClip = TRUE;
    if (clip != nullptr) {
        lineRect = RECT{clip->left, clip->top, clip->right - 1, clip->bottom - 1};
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
        const int y1 = Px::ArcHorizontal(mode, X, Y + sign * OY, L - trimH, base, arcPitch, FALSE, s, clip, pixel);
        line(X + trimH - L, y1, X, notchY);
        const int y2 = Px::ArcHorizontal(mode, X + 1, Y + sign * OY - sign * s[0], L - trimH - 1, base, arcPitch,
                                         TRUE, s + 1, clip, pixel);
        line(X + L - trimH, y2, X, notchY);
    }

    const int m = mode.ComputeEllipseSteps(shape.radiusY, shape.radiusX, steps.get(), capacity);
    DK_ASSERT(m < capacity);
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const BOOL inward = side == 0 ? TRUE : FALSE;
        const int notchX = X + sign * OX - sign * shape.notchX;
        const int x1 = Px::ArcVertical(mode, X + sign * OX, Y, m - trimV, base, -pitch, inward, s, clip, pixel);
        line(x1, Y + trimV - m, notchX, Y);
        const int x2 = Px::ArcVertical(mode, X + sign * OX - sign * s[0], Y + 1, m - trimV - 1, base, pitch, inward,
                                       s + 1, clip, pixel);
        line(x2, Y + m - trimV, notchX, Y);
    }
}

} // namespace

// ---- 24 bits ----------------------------------------------------------------------------------

void CDisplayMode::DrawEllipse24(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    Ellipse<Pixel24>(*this, centre, radii, desc, pClip, color);
}

int CDisplayMode::DrawArcHorizontal24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcHorizontal<Pixel24>(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

int CDisplayMode::DrawArcVertical24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcVertical<Pixel24>(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

void CDisplayMode::DrawLightEllipse24(BYTE* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    LightEllipseBytes(*this, pPixels, nPitch, 3, nWidth, nHeight, centre, radii, light, ambient);
}

BOOL CDisplayMode::DrawLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip,
                              DWORD pixel, BOOL bClipped)
{
    return Line<Pixel24>(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, pixel, bClipped);
}

void CDisplayMode::DrawRunSliceLine24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                      DWORD pixel)
{
    RunSliceLine<Pixel24>(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, pixel);
}

void CDisplayMode::DrawNotchedEllipse24(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                        const RECT* pClip, COLORREF color)
{
    NotchedEllipse<Pixel24>(*this, shape, desc, pClip, color);
}

BOOL CDisplayMode::DrawThickLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, DWORD pixel, BOOL bClipped)
{
    return ThickLine<Pixel24>(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, nWidth, pixel, bClipped);
}

void CDisplayMode::DrawThickRunSlice24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                       int nWidth, DWORD pixel)
{
    ThickRunSlice<Pixel24>(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, nWidth, pixel);
}

// ---- 32 bits ----------------------------------------------------------------------------------

void CDisplayMode::DrawEllipse32(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    Ellipse<Pixel32>(*this, centre, radii, desc, pClip, color);
}

int CDisplayMode::DrawArcHorizontal32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcHorizontal<Pixel32>(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

int CDisplayMode::DrawArcVertical32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel)
{
    return ArcVertical<Pixel32>(x, y, nLength, pPixels, nPitch, bRight, pSteps, pClip, pixel);
}

void CDisplayMode::DrawLightEllipse32(DWORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    LightEllipseBytes(*this, reinterpret_cast<BYTE*>(pPixels), static_cast<ptrdiff_t>(nPitch) * 4, 4, nWidth, nHeight,
                      centre, radii, light, ambient);
}

BOOL CDisplayMode::DrawLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                              DWORD pixel, BOOL bClipped)
{
    return Line<Pixel32>(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, pixel, bClipped);
}

void CDisplayMode::DrawRunSliceLine32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                      DWORD pixel)
{
    RunSliceLine<Pixel32>(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, pixel);
}

void CDisplayMode::DrawNotchedEllipse32(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                        const RECT* pClip, COLORREF color)
{
    NotchedEllipse<Pixel32>(*this, shape, desc, pClip, color);
}

BOOL CDisplayMode::DrawThickLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, DWORD pixel, BOOL bClipped)
{
    return ThickLine<Pixel32>(*this, x1, y1, x2, y2, pPixels, nPitch, rClip, nWidth, pixel, bClipped);
}

void CDisplayMode::DrawThickRunSlice32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                       int nWidth, DWORD pixel)
{
    ThickRunSlice<Pixel32>(pPixel, nMajor, nMinor, nMajorStep, nMinorStep, nWidth, pixel);
}
