// The drawing primitives of the display modes: segment clipping, the ellipse
// step table, the dispatchers that lock a surface (or take a locked one),
// convert the colour and pick the form for the display's depth, and the
// 16-bit forms. The 24- and 32-bit forms are in DkVideo24.cpp and follow the
// same geometry.
//
// Lines clip inclusively: a segment touching the clip rectangle's right or
// bottom coordinate is drawn there. The dispatchers therefore lock one pixel
// more to the right and below than the clip rectangle where the surface has
// room, and clip to what they locked, so that no pixel outside the surface is
// ever written.
//
// Everything here runs on the main thread inside the draw step; nothing is
// shared, so nothing is locked.
#include "DkVideo.h"

#include "DkAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// ---- 16-bit geometry --------------------------------------------------------------------------

void Put16(WORD* p, WORD pixel) { *p = pixel; }

// With a clip rectangle the memory starts at its top-left and only points
// inside it (right and bottom excluded) are written; without one the
// coordinates address the memory directly.
void PutClipped16(WORD* base, ptrdiff_t row, int x, int y, const RECT* clip, WORD pixel)
{
    if (clip == nullptr) {
        Put16(base + static_cast<ptrdiff_t>(y) * row + x, pixel);
        return;
    }
    if (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)
        return;
    Put16(base + static_cast<ptrdiff_t>(y - clip->top) * row + (x - clip->left), pixel);
}

int StepCapacity(int rx, int ry) { return std::max({rx, ry, 0}); }

void Span16(WORD* p, ptrdiff_t from, ptrdiff_t step, int length, WORD pixel)
{
    for (int i = 0; i < length; ++i)
        Put16(p + from + i * step, pixel);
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
struct Band16 {
    WORD* base;
    ptrdiff_t row;
    int maxX;
    int maxY;
    WORD pixel;

    void Span(int x, int y, int stepX, int stepY, int length) const
    {
        for (int i = 0; i < length; ++i, x += stepX, y += stepY)
            if (x >= 0 && y >= 0 && x <= maxX && y <= maxY)
                Put16(base + static_cast<ptrdiff_t>(y) * row + x, pixel);
    }
};

// Which clipping outcode bits a point has against an inclusive rectangle.
enum : unsigned { kAbove = 1, kBelow = 2, kLeft = 4, kRight = 8 };

unsigned OutCode(int x, int y, const RECT& r)
{
    unsigned code = 0;
    if (y < r.top)
        code |= kAbove;
    else if (y > r.bottom)
        code |= kBelow;
    if (x < r.left)
        code |= kLeft;
    else if (x > r.right)
        code |= kRight;
    return code;
}

// (b - a1) * (c2 - c1) / (b2 - b1) added to c1, without overflow.
int Cross(int c1, int c2, int b1, int b2, int boundary)
{
    const int64_t num = static_cast<int64_t>(c2 - static_cast<int64_t>(c1)) * (boundary - static_cast<int64_t>(b1));
    return static_cast<int>(c1 + num / (static_cast<int64_t>(b2) - b1));
}

// The area to lock for drawing inside rClip with its right and bottom
// coordinates included: rClip cut to the surface and widened by one pixel to
// the right and below where the surface has room. False when none of it lies
// on the surface.
bool InclusiveLockRect(LPDIRECTDRAWSURFACE surface, const RECT& rClip, RECT& rLock)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    if (surface == nullptr || surface->GetSurfaceDesc(&desc) != DD_OK)
        return false;
    const int64_t width = desc.dwWidth;
    const int64_t height = desc.dwHeight;
    rLock.left = static_cast<LONG>(std::max<int64_t>(rClip.left, 0));
    rLock.top = static_cast<LONG>(std::max<int64_t>(rClip.top, 0));
    rLock.right = static_cast<LONG>(std::min<int64_t>(static_cast<int64_t>(rClip.right) + 1, width));
    rLock.bottom = static_cast<LONG>(std::min<int64_t>(static_cast<int64_t>(rClip.bottom) + 1, height));
    return rLock.left < rLock.right && rLock.top < rLock.bottom;
}

// The locked area as an inclusive rectangle (origin and clip bounds of the
// line forms).
RECT InclusiveBounds(const RECT& rLock) { return RECT{rLock.left, rLock.top, rLock.right - 1, rLock.bottom - 1}; }

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

BOOL CDisplayMode::ClipLine(int& x1, int& y1, int& x2, int& y2, const RECT& rClip)
{
    // Each pass puts one end point on a boundary; a few passes always settle
    // a segment, the bound only guards against a degenerate rectangle.
    for (int pass = 0; pass < 16; ++pass) {
        const unsigned code1 = OutCode(x1, y1, rClip);
        const unsigned code2 = OutCode(x2, y2, rClip);
        if ((code1 | code2) == 0)
            return TRUE;
        if ((code1 & code2) != 0)
            return FALSE;
        const bool first = code1 != 0;
        const unsigned code = first ? code1 : code2;
        int x = 0;
        int y = 0;
        if ((code & kBelow) != 0) {
            y = rClip.bottom;
            x = Cross(x1, x2, y1, y2, y);
        } else if ((code & kAbove) != 0) {
            y = rClip.top;
            x = Cross(x1, x2, y1, y2, y);
        } else if ((code & kRight) != 0) {
            x = rClip.right;
            y = Cross(y1, y2, x1, x2, x);
        } else {
            x = rClip.left;
            y = Cross(y1, y2, x1, x2, x);
        }
        if (first) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
    return FALSE;
}

int CDisplayMode::ComputeEllipseSteps(int a, int b, BYTE* pTable, int nCapacity)
{
    const int64_t a2 = static_cast<int64_t>(a) * a;
    const int64_t b2 = static_cast<int64_t>(b) * b;
    int64_t d = b2 - a2 * b + a2 / 4;
    int64_t dx = 0;
    int64_t dy = 2 * a2 * b;
    int n = 0;
    do {
        DK_ASSERT_MSG(n < nCapacity, "Ellipse step table longer than its buffer");
        if (d < 0) {
            pTable[n] = 0;
        } else {
            pTable[n] = 1;
            dy -= 2 * a2;
            d -= dy;
        }
        dx += 2 * b2;
        d += dx + b2;
        ++n;
    } while (dx < dy);
    return n;
}

// ---- Dispatchers ------------------------------------------------------------------------------

void CDisplayMode::DrawEllipse(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                               COLORREF color)
{
    switch (GetBitDepth()) {
    case 16: DrawEllipse16(centre, radii, desc, pClip, color); break;
    case 24: DrawEllipse24(centre, radii, desc, pClip, color); break;
    case 32: DrawEllipse32(centre, radii, desc, pClip, color); break;
    default: break;
    }
}

void CDisplayMode::DrawLightEllipse(const DDSURFACEDESC& desc, const RECT& rLocked, const POINT& centre,
                                    const SIZE& radii, COLORREF light, COLORREF ambient)
{
    const int width = rLocked.right - rLocked.left;
    const int height = rLocked.bottom - rLocked.top;
    switch (GetBitDepth()) {
    case 16:
        DrawLightEllipse16(static_cast<WORD*>(desc.lpSurface), desc.lPitch / 2, width, height, centre, radii, light,
                           ambient);
        break;
    case 24:
        DrawLightEllipse24(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, width, height, centre, radii, light,
                           ambient);
        break;
    case 32:
        DrawLightEllipse32(static_cast<DWORD*>(desc.lpSurface), desc.lPitch / 4, width, height, centre, radii, light,
                           ambient);
        break;
    default: DK_ASSERT_MSG(FALSE, "Light ellipse at an unknown bit depth"); break;
    }
}

BOOL CDisplayMode::DrawLine(const CLineRecord& line)
{
    DK_ASSERT(line.nSurface != -1);
    int x1 = line.x1;
    int y1 = line.y1;
    int x2 = line.x2;
    int y2 = line.y2;
    RECT rLock;
    if (!InclusiveLockRect(GetSurface(line.nSurface), line.rClip, rLock))
        return FALSE;
    const RECT bounds = InclusiveBounds(rLock);
    if (!ClipLine(x1, y1, x2, y2, bounds))
        return FALSE;
    DDSURFACEDESC desc{};
    if (!LockSurface(line.nSurface, &desc, &rLock))
        return FALSE;
    const BOOL drawn = DrawLineLocked(x1, y1, x2, y2, desc, bounds, line.color, TRUE);
    UnlockSurface(line.nSurface, desc.lpSurface);
    return drawn;
}

BOOL CDisplayMode::DrawLineLocked(int x1, int y1, int x2, int y2, const DDSURFACEDESC& desc, const RECT& rClip,
                                  COLORREF color, BOOL bClipped)
{
    const DWORD pixel = RGBToPixel(color);
    switch (GetBitDepth()) {
    case 16:
        return DrawLine16(x1, y1, x2, y2, static_cast<WORD*>(desc.lpSurface), desc.lPitch / 2, rClip,
                          static_cast<WORD>(pixel), bClipped);
    case 24:
        return DrawLine24(x1, y1, x2, y2, static_cast<BYTE*>(desc.lpSurface), desc.lPitch, rClip, pixel, bClipped);
    case 32:
        return DrawLine32(x1, y1, x2, y2, static_cast<DWORD*>(desc.lpSurface), desc.lPitch / 4, rClip, pixel,
                          bClipped);
    default: return FALSE;
    }
}

void CDisplayMode::DrawNotchedEllipse(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc, const RECT* pClip,
                                      COLORREF color)
{
    switch (GetBitDepth()) {
    case 16: DrawNotchedEllipse16(shape, desc, pClip, color); break;
    case 24: DrawNotchedEllipse24(shape, desc, pClip, color); break;
    case 32: DrawNotchedEllipse32(shape, desc, pClip, color); break;
    default: break;
    }
}

BOOL CDisplayMode::DrawRect(const RECT& rect, int nSurface, const RECT& rClip, COLORREF color)
{
    const RECT inter{std::max(rect.left, rClip.left), std::max(rect.top, rClip.top), std::min(rect.right, rClip.right),
                     std::min(rect.bottom, rClip.bottom)};
    // An empty intersection has nothing to lock.
    if (inter.left >= inter.right || inter.top >= inter.bottom)
        return FALSE;
    // The right and bottom edges lie on the rectangle's right and bottom
    // coordinates, one past the intersection: lock that column and row too
    // where the surface has them.
    RECT rLock;
    if (!InclusiveLockRect(GetSurface(nSurface), inter, rLock))
        return FALSE;
    DDSURFACEDESC desc{};
    if (!LockSurface(nSurface, &desc, &rLock))
        return FALSE;
    const int l = rect.left - rLock.left;
    const int t = rect.top - rLock.top;
    const int r = l + (rect.right - rect.left);
    const int b = t + (rect.bottom - rect.top);
    const RECT bounds{0, 0, rLock.right - rLock.left - 1, rLock.bottom - rLock.top - 1};
    DrawLineLocked(l, t, r, t, desc, bounds, color, FALSE);
    DrawLineLocked(l, b, r, b, desc, bounds, color, FALSE);
    DrawLineLocked(l, t, l, b, desc, bounds, color, FALSE);
    DrawLineLocked(r, t, r, b, desc, bounds, color, FALSE);
    UnlockSurface(nSurface, desc.lpSurface);
    return TRUE;
}

BOOL CDisplayMode::DrawThickLine(const CThickLineRecord& line)
{
    DK_ASSERT(line.nSurface != -1);
    int x1 = line.x1;
    int y1 = line.y1;
    int x2 = line.x2;
    int y2 = line.y2;
    const int half = (line.nWidth + 1) / 2;
    RECT rLock;
    if (!InclusiveLockRect(GetSurface(line.nSurface), line.rClip, rLock))
        return FALSE;
    const RECT bounds = InclusiveBounds(rLock);
    const RECT inner{bounds.left + half, bounds.top + half, bounds.right - half, bounds.bottom - half};
    if (!ClipLine(x1, y1, x2, y2, inner))
        return FALSE;
    DDSURFACEDESC desc{};
    if (!LockSurface(line.nSurface, &desc, &rLock))
        return FALSE;
    const BOOL drawn = DrawThickLineLocked(x1, y1, x2, y2, desc, bounds, line.nWidth, line.color, TRUE);
    UnlockSurface(line.nSurface, desc.lpSurface);
    return drawn;
}

BOOL CDisplayMode::DrawThickLineLocked(int x1, int y1, int x2, int y2, const DDSURFACEDESC& desc, const RECT& rClip,
                                       int nWidth, COLORREF color, BOOL bClipped)
{
    const DWORD pixel = RGBToPixel(color);
    switch (GetBitDepth()) {
    case 16:
        return DrawThickLine16(x1, y1, x2, y2, static_cast<WORD*>(desc.lpSurface), desc.lPitch / 2, rClip, nWidth,
                               static_cast<WORD>(pixel), bClipped);
    case 24:
        return DrawThickLine24(x1, y1, x2, y2, static_cast<BYTE*>(desc.lpSurface), desc.lPitch, rClip, nWidth, pixel,
                               bClipped);
    case 32:
        return DrawThickLine32(x1, y1, x2, y2, static_cast<DWORD*>(desc.lpSurface), desc.lPitch / 4, rClip, nWidth,
                               pixel, bClipped);
    default: return FALSE;
    }
}

BOOL CDisplayMode::DrawPolyline(int nSurface, const RECT& rClip, const POINT* pPoints, int nCount, COLORREF color,
                                int nWidth)
{
    DK_ASSERT(nSurface != -1);
    DK_ASSERT(nWidth >= 1);
    RECT rLock;
    if (!InclusiveLockRect(GetSurface(nSurface), rClip, rLock))
        return FALSE;
    DDSURFACEDESC desc{};
    if (!LockSurface(nSurface, &desc, &rLock))
        return FALSE;
    const RECT bounds = InclusiveBounds(rLock);
    BOOL result = TRUE;
    for (int i = 0; pPoints != nullptr && i + 1 < nCount; ++i) {
        const POINT& a = pPoints[i];
        const POINT& b = pPoints[i + 1];
        if (nWidth == 1)
            result = DrawLineLocked(a.x, a.y, b.x, b.y, desc, bounds, color, FALSE);
        else
            result = DrawThickLineLocked(a.x, a.y, b.x, b.y, desc, bounds, nWidth, color, FALSE);
    }
    UnlockSurface(nSurface, desc.lpSurface);
    return result;
}

// ---- 16-bit forms -----------------------------------------------------------------------------

int CDisplayMode::DrawArcHorizontal16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                      const BYTE* pSteps, const RECT* pClip, WORD pixel)
{
    const int xStep = bRight ? 1 : -1;
    const int yStep = nPitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(nPitch));
    for (int i = 0; i < nLength; ++i) {
        PutClipped16(pPixels, row, x, y, pClip, pixel);
        x += xStep;
        if (pSteps[i] != 0)
            y += yStep;
    }
    return y;
}

int CDisplayMode::DrawArcVertical16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, WORD pixel)
{
    const int xStep = bRight ? 1 : -1;
    const int yStep = nPitch < 0 ? -1 : 1;
    const ptrdiff_t row = std::abs(static_cast<ptrdiff_t>(nPitch));
    for (int i = 0; i < nLength; ++i) {
        PutClipped16(pPixels, row, x, y, pClip, pixel);
        y += yStep;
        if (pSteps[i] != 0)
            x += xStep;
    }
    return x;
}

void CDisplayMode::DrawEllipse16(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                                 COLORREF color)
{
    const WORD pixel = static_cast<WORD>(RGBToPixel(color));
    const int cx = centre.x;
    const int cy = centre.y;
    const int rx = radii.cx;
    const int ry = radii.cy;
    const int capacity = StepCapacity(rx, ry);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());
    const BYTE* s = steps.get();
    WORD* base = static_cast<WORD*>(desc.lpSurface);
    const int pitch = desc.lPitch / 2;

    const int g = ComputeEllipseSteps(rx, ry, steps.get(), capacity);
    DK_ASSERT(g <= capacity);
    DrawArcHorizontal16(cx, cy - ry, g, base, pitch, FALSE, s, pClip, pixel);
    DrawArcHorizontal16(cx + 1, cy - ry + s[0], g - 1, base, pitch, TRUE, s + 1, pClip, pixel);
    DrawArcHorizontal16(cx, cy + ry, g, base, -pitch, FALSE, s, pClip, pixel);
    DrawArcHorizontal16(cx + 1, cy + ry - s[0], g - 1, base, -pitch, TRUE, s + 1, pClip, pixel);

    const int u = ComputeEllipseSteps(ry, rx, steps.get(), capacity);
    DK_ASSERT(u <= capacity);
    DrawArcVertical16(cx - rx, cy, u, base, -pitch, TRUE, s, pClip, pixel);
    DrawArcVertical16(cx - rx + s[0], cy + 1, u - 1, base, pitch, TRUE, s + 1, pClip, pixel);
    DrawArcVertical16(cx + rx, cy, u, base, -pitch, FALSE, s, pClip, pixel);
    DrawArcVertical16(cx + rx - s[0], cy + 1, u - 1, base, pitch, FALSE, s + 1, pClip, pixel);
}

void CDisplayMode::DrawLightEllipse16(WORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                      const SIZE& radii, COLORREF light, COLORREF ambient)
{
    const int rx = radii.cx;
    const int ry = radii.cy;
    if (ry == 0)
        return;
    // Colour byte k (red, green, blue) acts on the pixel's red, green and
    // blue fields.
    const DWORD masks[3] = {m_redMask, m_greenMask, m_blueMask};
    uint8_t inc[3];
    uint8_t rowStep[3];
    for (int k = 0; k < 3; ++k) {
        int a = static_cast<int>((ambient >> (8 * k)) & 0xFF);
        if (m_tintColor != 0xFFFFFF)
            a = a * static_cast<int>((m_tintColor >> (8 * k)) & 0xFF) / 256;
        const int l = static_cast<int>((light >> (8 * k)) & 0xFF);
        const int peak = std::min(255, l + (255 - a) / 2);
        inc[k] = static_cast<uint8_t>(((peak - 64) / ry) * ry);
        rowStep[k] = static_cast<uint8_t>(inc[k] / ry);
    }

    // One row of `count` pixels from (x, y), cut to the area; each field is
    // multiplied by 64 + multiplier(i) x d[k], shifted right by 6 and capped
    // at its mask.
    auto span = [&](int x, int y, int count, const int d[3], auto multiplier) {
        if (y < 0 || y >= nHeight)
            return;
        const int from = std::max(0, -x);
        const int to = std::min(count, nWidth - x);
        WORD* rowPixels = pPixels + static_cast<ptrdiff_t>(y) * nPitch;
        for (int i = from; i < to; ++i) {
            WORD& p = rowPixels[x + i];
            const int mult = multiplier(i);
            DWORD out = 0;
            for (int k = 0; k < 3; ++k) {
                const uint64_t factor = static_cast<uint64_t>(64 + mult * d[k]);
                const uint64_t field = ((p & masks[k]) * factor) >> 6;
                out |= static_cast<DWORD>(std::min<uint64_t>(field, masks[k])) & masks[k];
            }
            p = static_cast<WORD>(out);
        }
    };

    const int capacity = StepCapacity(rx, ry);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());

    const int n = ComputeEllipseSteps(rx, ry, steps.get(), capacity);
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

    const int m = ComputeEllipseSteps(ry, rx, steps.get(), capacity);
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

BOOL CDisplayMode::DrawLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip,
                              WORD pixel, BOOL bClipped)
{
    if (!bClipped && !ClipLine(x1, y1, x2, y2, rClip))
        return FALSE;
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
    const ptrdiff_t row = nPitch;
    WORD* p = pPixels + static_cast<ptrdiff_t>(y1 - rClip.top) * row + (x1 - rClip.left);
    if (dx == 0) {
        Span16(p, 0, row, dy + 1, pixel);
    } else if (dy == 0) {
        Span16(p, 0, xStep, dx + 1, pixel);
    } else if (dx == dy) {
        Span16(p, 0, row + xStep, dx + 1, pixel);
    } else if (dx > dy) {
        DrawRunSliceLine16(p, dx, dy, xStep, nPitch, pixel);
    } else {
        DrawRunSliceLine16(p, dy, dx, nPitch, xStep, pixel);
    }
    return TRUE;
}

void CDisplayMode::DrawRunSliceLine16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                      WORD pixel)
{
    if (nMajor <= 0 || nMinor <= 0) {
        Span16(pPixel, 0, nMajorStep, std::max(nMajor, 0) + 1, pixel);
        return;
    }
    const SliceRule rule(nMajor, nMinor);
    int error = rule.error;
    ptrdiff_t at = 0;
    auto run = [&](int length) {
        Span16(pPixel, at, nMajorStep, length, pixel);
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

void CDisplayMode::DrawNotchedEllipse16(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                        const RECT* pClip, COLORREF color)
{
    const WORD pixel = static_cast<WORD>(RGBToPixel(color));
    const int X = shape.x;
    const int Y = shape.y;
    const int OX = shape.radiusX + shape.pushX;
    const int OY = shape.radiusY + shape.pushY;
    const int trimH = shape.trimHorizontal;
    const int trimV = shape.trimVertical;
    const int capacity = StepCapacity(shape.radiusX, shape.radiusY);
    std::unique_ptr<BYTE[]> steps(new BYTE[static_cast<size_t>(capacity) + 1]());
    const BYTE* s = steps.get();
    WORD* base = static_cast<WORD*>(desc.lpSurface);
    const int pitch = desc.lPitch / 2;

    // The joining lines stay one pixel inside the clip rectangle's right and
    // bottom (their clipping is inclusive); without a clip rectangle they
    // address the locked memory directly.
    RECT lineRect{0, 0, 0, 0};
    BOOL noClip = TRUE;
    if (pClip != nullptr) {
        lineRect = RECT{pClip->left, pClip->top, pClip->right - 1, pClip->bottom - 1};
        noClip = FALSE;
    }
    auto line = [&](int x1, int y1, int x2, int y2) { DrawLine16(x1, y1, x2, y2, base, pitch, lineRect, pixel, noClip); };

    const int L = ComputeEllipseSteps(shape.radiusX, shape.radiusY, steps.get(), capacity) - 1;
    DK_ASSERT(L < capacity);
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const int arcPitch = side == 0 ? pitch : -pitch;
        const int notchY = Y + sign * OY - sign * shape.notchY;
        const int y1 = DrawArcHorizontal16(X, Y + sign * OY, L - trimH, base, arcPitch, FALSE, s, pClip, pixel);
        line(X + trimH - L, y1, X, notchY);
        const int y2 = DrawArcHorizontal16(X + 1, Y + sign * OY - sign * s[0], L - trimH - 1, base, arcPitch, TRUE,
                                           s + 1, pClip, pixel);
        line(X + L - trimH, y2, X, notchY);
    }

    const int m = ComputeEllipseSteps(shape.radiusY, shape.radiusX, steps.get(), capacity);
    DK_ASSERT(m < capacity);
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? -1 : 1;
        const BOOL inward = side == 0 ? TRUE : FALSE;
        const int notchX = X + sign * OX - sign * shape.notchX;
        const int x1 = DrawArcVertical16(X + sign * OX, Y, m - trimV, base, -pitch, inward, s, pClip, pixel);
        line(x1, Y + trimV - m, notchX, Y);
        const int x2 = DrawArcVertical16(X + sign * OX - sign * s[0], Y + 1, m - trimV - 1, base, pitch, inward, s + 1,
                                         pClip, pixel);
        line(x2, Y + m - trimV, notchX, Y);
    }
}

BOOL CDisplayMode::DrawThickLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip,
                                   int nWidth, WORD pixel, BOOL bClipped)
{
    const int w = nWidth;
    const int b = (w + 1) / 2;
    if (!bClipped) {
        const RECT inner{rClip.left + b, rClip.top + b, rClip.right - b, rClip.bottom - b};
        if (!ClipLine(x1, y1, x2, y2, inner))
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
    const Band16 band{pPixels, nPitch, rClip.right - rClip.left, rClip.bottom - rClip.top, pixel};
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

void CDisplayMode::DrawThickRunSlice16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep,
                                       int nWidth, WORD pixel)
{
    ThickSliceRows(nMajor, nMinor, nWidth, [&](int row, int from, int to) {
        Span16(pPixel, static_cast<ptrdiff_t>(row) * nMinorStep + static_cast<ptrdiff_t>(from) * nMajorStep,
               nMajorStep, to - from, pixel);
    });
}
