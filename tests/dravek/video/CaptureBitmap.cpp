// The main mode's bitmap capture against the bytes worked out pixel by pixel
// from the surface: 16-bit (5-6-5 and 5-5-5), 24-bit and 32-bit surfaces in
// both channel orders, rectangles of every width up to a few steps of the
// row converters (odd widths, so padded rows) at aligned and unaligned
// left edges, at scale 1 and at larger scales.

#include "video/DkVideo.h"
#include "dravek/TestDisplayMode.h"

#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr LONG kWidth = 40;
constexpr LONG kHeight = 7;

// The main mode of a bare display, its back buffer a kWidth x kHeight
// off-screen surface of the format filled with varied bytes (row padding
// included).
class CaptureScene {
public:
    explicit CaptureScene(const DDPIXELFORMAT& format) : m_format(format)
    {
        m_display.SetBitDepth(static_cast<int>(format.dwRGBBitCount), FALSE);
        m_mode = static_cast<CMainDisplayMode*>(m_display.GetDisplayMode(0));
        m_mode->SetPixelFormat(format);
        if (DirectDrawCreate(nullptr, &m_display.m_pDirectDraw, nullptr) != DD_OK)
            return;
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(format, kWidth, kHeight);
        LPDIRECTDRAWSURFACE& back = m_mode->m_surfaces[CMainDisplayMode::SurfaceBack];
        if (m_display.m_pDirectDraw->CreateSurface(&desc, &back, nullptr) != DD_OK)
            return;
        DDSURFACEDESC locked{};
        if (!m_mode->LockSurface(CMainDisplayMode::SurfaceBack, &locked, nullptr))
            return;
        m_pitch = locked.lPitch;
        BYTE* bits = static_cast<BYTE*>(locked.lpSurface);
        uint32_t seed = 0x2545F491;
        for (size_t i = 0; i < static_cast<size_t>(m_pitch) * kHeight; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bits[i] = static_cast<BYTE>(seed >> 24);
        }
        m_pixels.assign(bits, bits + static_cast<size_t>(m_pitch) * kHeight);
        m_mode->UnlockSurface(CMainDisplayMode::SurfaceBack, locked.lpSurface);
        m_ok = true;
    }

    // The image bytes after the header, worked out from the surface's
    // pixels: each output pixel the average of its block (the last block of
    // a row or column takes the rest), a 16-bit channel widened to eight
    // bits after averaging, rows bottom-up, each padded to four bytes.
    std::vector<BYTE> Expected(const RECT& rect, int scale) const
    {
        const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
        const LONG outWidth = width / scale, outHeight = height / scale;
        const LONG rowBytes = (3 * outWidth + 3) / 4 * 4;
        std::vector<BYTE> image(static_cast<size_t>(rowBytes * outHeight), 0);
        const DWORD masks[3] = {m_format.dwBBitMask, m_format.dwGBitMask, m_format.dwRBitMask};
        const int bytes = static_cast<int>(m_format.dwRGBBitCount) / 8;
        for (LONG by = 0; by < outHeight; ++by) {
            const LONG y0 = by * scale, y1 = by == outHeight - 1 ? height : y0 + scale;
            BYTE* out = image.data() + (outHeight - 1 - by) * rowBytes;
            for (LONG bx = 0; bx < outWidth; ++bx) {
                const LONG x0 = bx * scale, x1 = bx == outWidth - 1 ? width : x0 + scale;
                for (int c = 0; c < 3; ++c) {
                    const int position = std::countr_zero(masks[c]);
                    const int bits = std::popcount(masks[c]);
                    DWORD sum = 0;
                    for (LONG y = y0; y < y1; ++y)
                        for (LONG x = x0; x < x1; ++x) {
                            const BYTE* p = m_pixels.data() + (rect.top + y) * m_pitch + (rect.left + x) * bytes;
                            sum += bytes == 2 ? (platform::ReadLE16(p) & masks[c]) >> position : p[position / 8];
                        }
                    const DWORD average = sum / static_cast<DWORD>((x1 - x0) * (y1 - y0));
                    out[3 * bx + c] = static_cast<BYTE>(bytes == 2 ? (average * 256) >> bits : average);
                }
            }
        }
        return image;
    }

    CDisplay m_display;
    CMainDisplayMode* m_mode = nullptr;
    DDPIXELFORMAT m_format;
    LONG m_pitch = 0;
    std::vector<BYTE> m_pixels;
    bool m_ok = false;
};

TEST(CMainDisplayModeCapture, MatchesThePixelsAtEveryWidthFormatAndScale)
{
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
    };
    const Case formats[] = {
        {"16 5-6-5", dravektest::MaskFormat(16, 0xF800, 0x07E0, 0x001F)},
        {"16 5-5-5", dravektest::MaskFormat(16, 0x7C00, 0x03E0, 0x001F)},
        {"24 RGB", dravektest::MaskFormat(24, 0xFF0000, 0x00FF00, 0x0000FF)},
        {"32 XRGB", dravektest::MaskFormat(32, 0xFF0000, 0x00FF00, 0x0000FF)},
        {"32 XBGR", dravektest::MaskFormat(32, 0x0000FF, 0x00FF00, 0xFF0000)},
    };
    for (const Case& f : formats) {
        SCOPED_TRACE(f.name);
        CaptureScene scene(f.format);
        ASSERT_TRUE(scene.m_ok);
        for (int scale : {1, 2, 3, 5}) {
            for (LONG left : {0L, 3L}) {
                for (LONG width = scale; left + width <= kWidth; ++width) {
                    const RECT rect{left, 1, left + width, kHeight};
                    SCOPED_TRACE("scale " + std::to_string(scale) + " left " + std::to_string(left) + " width " +
                                 std::to_string(width));
                    BYTE* image = nullptr;
                    DWORD size = 0;
                    ASSERT_TRUE(scene.m_mode->CaptureBitmap(&image, CMainDisplayMode::SurfaceBack, rect, size, scale));
                    const std::vector<BYTE> expected = scene.Expected(rect, scale);
                    ASSERT_EQ(size, 54 + expected.size());
                    EXPECT_EQ(platform::ReadLE32(image + 2), size);
                    EXPECT_EQ(platform::ReadLE32(image + 18), static_cast<uint32_t>(width / scale));
                    EXPECT_EQ(platform::ReadLE32(image + 22), static_cast<uint32_t>((kHeight - 1) / scale));
                    const std::vector<BYTE> got(image + 54, image + size);
                    delete[] image;
                    ASSERT_EQ(got, expected);
                }
            }
        }
    }
}

} // namespace
