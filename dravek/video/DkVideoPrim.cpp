// The drawing primitives of the display modes that do not depend on the
// depth: segment clipping, the ellipse step table and the dispatchers that
// lock a surface (or take a locked one), convert the colour and pick the form
// for the display's depth. The depth forms (16, 24 and 32 bits), written once
// over the pixel store, are in DkVideo24.cpp.
//
// Lines clip inclusively: a segment touching the clip rectangle's right or
// bottom coordinate is drawn there. The dispatchers therefore lock one pixel
// more to the right and below than the clip rectangle where the surface has
// room, and clip to what they locked, so that no pixel outside the surface is
// ever written.
//
// Everything here runs on the main thread inside the draw step; nothing is
// shared, so nothing is locked.
#include "video/DkVideo.h"

#include "frame/DkAssert.h"

#include <algorithm>
#include <cstdint>

namespace {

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
