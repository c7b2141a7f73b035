// Pixel buffers for tests of drawing code, and comparisons that say which
// pixels differ.
//
// PixelBuffer is a 16, 24 or 32-bit image whose rows are padded (the pitch is
// wider than a row) and which is surrounded by guard bytes: drawing code
// addresses it as it would locked surface memory (Data(), Pitch()), and
// GuardsIntact() tells whether anything was written outside the image. Under
// AddressSanitizer a write past the guard band is caught as well.
//
// Comparisons return ::testing::AssertionResult, so a test writes
//   EXPECT_TRUE(pixelcompare::Equal(actual, expected));
//   EXPECT_TRUE(pixelcompare::ExactlySet(buffer, {{0, 0}, {1, 1}}, 0xFFFF, 0));
// and a failure lists the first differing pixels with their coordinates.
#pragma once

#include "ddraw/DDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace pixelcompare {

using Point = std::pair<int, int>; // x, y

class PixelBuffer {
public:
    static constexpr uint8_t kGuard = 0xA5;

    // rowPadding: bytes added to each row beyond width x pixel size;
    // guardBytes: bytes before the first row and after the last.
    PixelBuffer(int width, int height, int bitsPerPixel, int rowPadding = 12, int guardBytes = 64)
        : m_width(width),
          m_height(height),
          m_bytesPerPixel(bitsPerPixel / 8),
          m_pitch(width * (bitsPerPixel / 8) + rowPadding),
          m_guard(guardBytes),
          m_bytes(static_cast<size_t>(guardBytes) * 2 + static_cast<size_t>(m_pitch) * height, kGuard)
    {
        Fill(0);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bytesPerPixel * 8; }
    int BytesPerPixel() const { return m_bytesPerPixel; }
    // Bytes from one row to the next.
    int Pitch() const { return m_pitch; }
    // The top-left pixel.
    uint8_t* Data() { return m_bytes.data() + m_guard; }
    const uint8_t* Data() const { return m_bytes.data() + m_guard; }
    uint16_t* Data16() { return reinterpret_cast<uint16_t*>(Data()); }
    uint32_t* Data32() { return reinterpret_cast<uint32_t*>(Data()); }

    // A surface description as a lock of the whole buffer would fill it.
    DDSURFACEDESC Desc()
    {
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
        desc.dwWidth = static_cast<DWORD>(m_width);
        desc.dwHeight = static_cast<DWORD>(m_height);
        desc.lPitch = m_pitch;
        desc.lpSurface = Data();
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(BitsPerPixel());
        return desc;
    }

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    uint32_t Get(int x, int y) const
    {
        const uint8_t* p = Data() + static_cast<ptrdiff_t>(y) * m_pitch + static_cast<ptrdiff_t>(x) * m_bytesPerPixel;
        uint32_t v = 0;
        for (int i = 0; i < m_bytesPerPixel; ++i)
            v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }

    void Set(int x, int y, uint32_t v)
    {
        uint8_t* p = Data() + static_cast<ptrdiff_t>(y) * m_pitch + static_cast<ptrdiff_t>(x) * m_bytesPerPixel;
        for (int i = 0; i < m_bytesPerPixel; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }

    // Every pixel takes the value; the row padding keeps the guard.
    void Fill(uint32_t v)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                Set(x, y, v);
    }

    // True when every byte outside the image (guard bands and row padding)
    // still holds the guard value.
    bool GuardsIntact() const { return FirstDamagedGuard() < 0; }

    // The offset (from the start of the first row; negative values lie
    // before it) of the first damaged guard byte, or -1 when all are intact.
    // Returns a value below -1 for damage in the band before the image.
    long FirstDamagedGuard() const
    {
        for (int i = 0; i < m_guard; ++i)
            if (m_bytes[static_cast<size_t>(i)] != kGuard)
                return -2 - (m_guard - i);
        const int row = m_width * m_bytesPerPixel;
        for (int y = 0; y < m_height; ++y)
            for (int i = row; i < m_pitch; ++i)
                if (Data()[static_cast<ptrdiff_t>(y) * m_pitch + i] != kGuard)
                    return static_cast<long>(y) * m_pitch + i;
        const size_t end = static_cast<size_t>(m_guard) + static_cast<size_t>(m_pitch) * m_height;
        for (size_t i = end; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kGuard)
                return static_cast<long>(i - static_cast<size_t>(m_guard));
        return -1;
    }

    // The pixels whose value differs from the other buffer's (same size).
    std::vector<Point> Differences(const PixelBuffer& other) const
    {
        std::vector<Point> out;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Get(x, y) != other.Get(x, y))
                    out.emplace_back(x, y);
        return out;
    }

    // The pixels whose value is not the background.
    std::set<Point> SetPixels(uint32_t background) const
    {
        std::set<Point> out;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Get(x, y) != background)
                    out.emplace(x, y);
        return out;
    }

private:
    int m_width;
    int m_height;
    int m_bytesPerPixel;
    int m_pitch;
    int m_guard;
    std::vector<uint8_t> m_bytes;
};

namespace detail {

inline std::string Hex(uint32_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

constexpr size_t kMaxListed = 12;

} // namespace detail

// The guard bands and row padding are untouched.
inline ::testing::AssertionResult GuardsIntact(const PixelBuffer& buffer)
{
    const long at = buffer.FirstDamagedGuard();
    if (at == -1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a byte outside the image was written (offset " << at
                                         << " from the first row; pitch " << buffer.Pitch() << ")";
}

// Same size and depth, every pixel equal, guards intact.
inline ::testing::AssertionResult Equal(const PixelBuffer& actual, const PixelBuffer& expected)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height() ||
        actual.BitsPerPixel() != expected.BitsPerPixel())
        return ::testing::AssertionFailure() << "buffers differ in size or depth";
    const std::vector<Point> diff = actual.Differences(expected);
    if (!diff.empty()) {
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        r << diff.size() << " pixel(s) differ:";
        for (size_t i = 0; i < diff.size() && i < detail::kMaxListed; ++i) {
            const auto [x, y] = diff[i];
            r << " (" << x << ", " << y << ") " << detail::Hex(actual.Get(x, y)) << " expected "
              << detail::Hex(expected.Get(x, y)) << ";";
        }
        return r;
    }
    return GuardsIntact(actual);
}

// Exactly the listed pixels hold the value and every other pixel the
// background; guards intact.
inline ::testing::AssertionResult ExactlySet(const PixelBuffer& buffer, const std::set<Point>& points, uint32_t value,
                                             uint32_t background)
{
    std::ostringstream problems;
    size_t count = 0;
    for (int y = 0; y < buffer.Height(); ++y)
        for (int x = 0; x < buffer.Width(); ++x) {
            const bool listed = points.count({x, y}) != 0;
            const uint32_t want = listed ? value : background;
            const uint32_t got = buffer.Get(x, y);
            if (got != want) {
                if (count < detail::kMaxListed)
                    problems << " (" << x << ", " << y << ") " << detail::Hex(got) << " expected "
                             << detail::Hex(want) << ";";
                ++count;
            }
        }
    for (const auto& [x, y] : points)
        if (!buffer.Inside(x, y)) {
            problems << " listed point (" << x << ", " << y << ") lies outside the buffer;";
            ++count;
        }
    if (count != 0)
        return ::testing::AssertionFailure() << count << " pixel(s) wrong:" << problems.str();
    return GuardsIntact(buffer);
}

// The pixels of a locked rectangle of a surface (Lock, copy, Unlock) as a
// buffer of that size; the surface must be of the given depth.
inline PixelBuffer ReadSurface(IDirectDrawSurface* surface, const RECT& rect, int bitsPerPixel)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    PixelBuffer out(width, height, bitsPerPixel);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (surface == nullptr || surface->Lock(&rect, &desc, DDLOCK_WAIT, nullptr) != DD_OK) {
        ADD_FAILURE() << "the surface could not be locked";
        return out;
    }
    const int bytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.Data() + static_cast<ptrdiff_t>(y) * out.Pitch(),
                    static_cast<const uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch,
                    static_cast<size_t>(width) * bytes);
    surface->Unlock(desc.lpSurface);
    return out;
}

} // namespace pixelcompare
