#pragma once

#include "win32/WinTypes.h"

namespace platform {

// A device context that draws into a locked surface's pixels. The DirectDraw
// stand-in makes one in IDirectDrawSurface::GetDC and frees it in ReleaseDC.
// bits points at the top-left pixel; pitch is the distance between rows in
// bytes. At 16, 24 and 32 bits the masks give the channels' places.
struct SurfacePixels {
    void* bits;
    LONG pitch;
    int width;
    int height;
    int bitsPerPixel;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
};
HDC CreateSurfaceDC(const SurfacePixels& pixels);
void DeleteSurfaceDC(HDC dc);

} // namespace platform
