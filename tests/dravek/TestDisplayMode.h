// Display modes and surfaces for tests and benchmarks of the drawing code:
// the RGB pixel format of a depth, the description of an off-screen surface,
// a base display mode on its own display, and one with a table of surfaces
// to draw into.
#pragma once

#include "video/DkVideo.h"
#include "ddraw/DDraw.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace dravektest {

// An RGB format of the depth with the given channel masks.
inline DDPIXELFORMAT MaskFormat(DWORD bits, DWORD red, DWORD green, DWORD blue)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    return format;
}

// 5-6-5 at 16 bits; red in the high byte at 24 and 32.
inline DDPIXELFORMAT RgbFormat(int depth)
{
    return depth == 16 ? MaskFormat(16, 0xF800, 0x07E0, 0x001F)
                       : MaskFormat(static_cast<DWORD>(depth), 0xFF0000, 0x00FF00, 0x0000FF);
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

// A base display mode of one depth with a back buffer (surface 0) and a
// colour-keyed 160 x 160 scratch surface (surface 2, the FX surface; left out
// when asked).
class ImageMode : public TestDisplayMode {
public:
    ImageMode(int depth, int width, int height, bool withScratch = true)
        : TestDisplayMode(depth), m_width(width), m_height(height)
    {
        const DDPIXELFORMAT format = RgbFormat(depth);
        EXPECT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        m_table[0] = Make(format, width, height);
        if (withScratch) {
            m_table[2] = Make(format, 160, 160);
            DDCOLORKEY key{m_greenMask, m_greenMask};
            m_table[2]->SetColorKey(DDCKEY_SRCBLT, &key);
        }
        m_surfaceCount = 3;
        m_surfaces = m_table;
    }
    ~ImageMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
        for (LPDIRECTDRAWSURFACE s : m_table)
            if (s != nullptr)
                s->Release();
        m_dd->Release();
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return m_table[2] != nullptr;
    }

    LPDIRECTDRAWSURFACE Back() const { return m_table[0]; }
    int BytesPerPixel() const { return GetBitDepth() / 8; }
    // The pixel at (x, y) of the back buffer.
    DWORD Pixel(int x, int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        DWORD v = 0;
        std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * BytesPerPixel(),
                    static_cast<size_t>(BytesPerPixel()));
        m_table[0]->Unlock(nullptr);
        return v;
    }
    // Every pixel of the back buffer set to f(x, y).
    void Fill(const std::function<DWORD(int, int)>& f)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const DWORD v = f(x, y);
                std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * BytesPerPixel(), &v,
                            static_cast<size_t>(BytesPerPixel()));
            }
        m_table[0]->Unlock(nullptr);
    }
    // Every pixel of the back buffer set to value.
    void Fill(DWORD value)
    {
        Fill([value](int, int) { return value; });
    }
    // 0x00RRGGBB as a pixel of this format.
    DWORD ToPixel(COLORREF rgb) const
    {
        const DWORD r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        if (GetBitDepth() == 16)
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        return (r << 16) | (g << 8) | b;
    }

    int m_width;
    int m_height;

private:
    LPDIRECTDRAWSURFACE Make(const DDPIXELFORMAT& format, int width, int height)
    {
        DDSURFACEDESC desc = OffscreenSurfaceDesc(format, width, height);
        LPDIRECTDRAWSURFACE s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }

    LPDIRECTDRAW m_dd = nullptr;
    LPDIRECTDRAWSURFACE m_table[3] = {};
};

} // namespace dravektest
