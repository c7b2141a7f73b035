// Display modes and surfaces for tests and benchmarks of the drawing code:
// the RGB pixel format of a depth, the description of an off-screen surface,
// and a base display mode on its own display.
#pragma once

#include "DkVideo.h"
#include "ddraw/DDraw.h"

#include <cstdint>

namespace dravektest {

// 5-6-5 at 16 bits; red in the high byte at 24 and 32.
inline DDPIXELFORMAT RgbFormat(int depth)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = static_cast<DWORD>(depth);
    format.dwRBitMask = depth == 16 ? 0xF800 : 0xFF0000;
    format.dwGBitMask = depth == 16 ? 0x07E0 : 0x00FF00;
    format.dwBBitMask = depth == 16 ? 0x001F : 0x0000FF;
    return format;
}

// A width x height off-screen surface in system memory, of the format.
inline DDSURFACEDESC OffscreenSurfaceDesc(const DDPIXELFORMAT& format, int width, int height)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddpfPixelFormat = format;
    return desc;
}

// A base display mode on its own display (m_display) at the depth, in the
// format of RgbFormat; no surfaces.
class TestDisplayMode : public CDisplayMode {
public:
    explicit TestDisplayMode(int depth)
    {
        m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        m_display.m_requestedBitDepth = static_cast<uint16_t>(depth);
        m_pDisplay = &m_display;
        ReadPixelFormat(RgbFormat(depth));
    }
    CDisplay m_display;
};

} // namespace dravektest
