// The drawing primitives that lock a surface themselves: lines, thick lines,
// polylines and rectangle outlines on an off-screen surface, at 16 and 32
// bits. Their right and bottom edges lie on the clip rectangle's right and
// bottom coordinates; they are drawn there when the surface has that column
// or row, and nothing outside the surface (its row padding included) is ever
// written.

#include "video/DkVideo.h"
#include "dravek/TestDisplayMode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Points = std::set<std::pair<int, int>>;

// A base display mode whose surface 0 is a width x height off-screen surface.
class SurfaceMode : public dravektest::TestDisplayMode {
public:
    SurfaceMode(int depth, int width, int height)
        : TestDisplayMode(depth), m_width(width), m_height(height), m_bpp(depth / 8)
    {
        EXPECT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(dravektest::RgbFormat(depth), width, height);
        EXPECT_EQ(m_dd->CreateSurface(&desc, &m_surface, nullptr), DD_OK);
        m_surfaceCount = 1;
        m_surfaces = m_table;
        m_table[0] = m_surface;
    }
    ~SurfaceMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
        if (m_surface != nullptr)
            m_surface->Release();
        if (m_dd != nullptr)
            m_dd->Release();
    }

    // The lit pixels; false in `clean` when a padding byte was written.
    Points Lit(bool& clean)
    {
        Points lit;
        clean = true;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const BYTE* bits = static_cast<const BYTE*>(desc.lpSurface);
        for (int y = 0; y < m_height; ++y) {
            const BYTE* row = bits + static_cast<ptrdiff_t>(y) * desc.lPitch;
            for (int x = 0; x < m_width; ++x) {
                DWORD v = 0;
                std::memcpy(&v, row + x * m_bpp, static_cast<size_t>(m_bpp));
                if (v != 0)
                    lit.insert({x, y});
            }
            for (int i = m_width * m_bpp; i < desc.lPitch; ++i)
                if (row[i] != 0)
                    clean = false;
        }
        m_surface->Unlock(desc.lpSurface);
        return lit;
    }

    LPDIRECTDRAW m_dd = nullptr;
    LPDIRECTDRAWSURFACE m_surface = nullptr;
    LPDIRECTDRAWSURFACE m_table[1] = {nullptr};
    int m_width;
    int m_height;
    int m_bpp;
};

constexpr COLORREF kWhite = 0xFFFFFF;

Points Rectangle(int l, int t, int r, int b)
{
    Points p;
    for (int x = l; x <= r; ++x) {
        p.insert({x, t});
        p.insert({x, b});
    }
    for (int y = t; y <= b; ++y) {
        p.insert({l, y});
        p.insert({r, y});
    }
    return p;
}

Points Clipped(const Points& points, int width, int height)
{
    Points inside;
    for (const auto& p : points)
        if (p.first >= 0 && p.second >= 0 && p.first < width && p.second < height)
            inside.insert(p);
    return inside;
}

TEST(VideoPrimSurface, LinesReachTheClipEdgesThatLieOnTheSurface)
{
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        // Clip right and bottom inside the surface: drawn there.
        {
            SurfaceMode mode(depth, 16, 12);
            EXPECT_TRUE(mode.DrawLine(CLineRecord{2, 9, 40, 9, 0, RECT{1, 1, 10, 9}, kWhite}));
            EXPECT_TRUE(mode.DrawLine(CLineRecord{4, 0, 4, 30, 0, RECT{1, 1, 10, 9}, kWhite}));
            bool clean = false;
            Points expected;
            for (int x = 2; x <= 10; ++x)
                expected.insert({x, 9});
            for (int y = 1; y <= 9; ++y)
                expected.insert({4, y});
            EXPECT_EQ(mode.Lit(clean), expected);
            EXPECT_TRUE(clean);
        }
        // Clip right and bottom on the surface's own edge: the pixels past
        // the surface are dropped, the rest of the line is drawn.
        {
            SurfaceMode mode(depth, 16, 12);
            EXPECT_TRUE(mode.DrawLine(CLineRecord{-5, 11, 30, 11, 0, RECT{0, 0, 16, 12}, kWhite}));
            EXPECT_TRUE(mode.DrawLine(CLineRecord{15, -3, 15, 30, 0, RECT{0, 0, 16, 12}, kWhite}));
            bool clean = false;
            Points expected;
            for (int x = 0; x < 16; ++x)
                expected.insert({x, 11});
            for (int y = 0; y < 12; ++y)
                expected.insert({15, y});
            EXPECT_EQ(mode.Lit(clean), expected);
            EXPECT_TRUE(clean);
        }
        // Wholly outside the clip rectangle, or the surface: nothing.
        SurfaceMode mode(depth, 16, 12);
        EXPECT_FALSE(mode.DrawLine(CLineRecord{0, 0, 5, 0, 0, RECT{6, 0, 10, 10}, kWhite}));
        EXPECT_FALSE(mode.DrawLine(CLineRecord{0, 0, 5, 0, 0, RECT{20, 20, 30, 30}, kWhite}));
        EXPECT_FALSE(mode.DrawLine(CLineRecord{0, 0, 5, 0, 3, RECT{0, 0, 10, 10}, kWhite}));
        bool clean = false;
        EXPECT_TRUE(mode.Lit(clean).empty());
    }
}

TEST(VideoPrimSurface, RectangleEdgesLieOnItsRightAndBottomCoordinates)
{
    struct Case {
        RECT rect;
        RECT clip;
    };
    const Case cases[] = {
        {{2, 3, 9, 8}, {0, 0, 16, 12}},     // inside: edges at x = 9 and y = 8
        {{0, 0, 16, 12}, {0, 0, 16, 12}},   // the whole surface: right and bottom edges fall off it
        {{-4, -4, 20, 20}, {-10, -10, 30, 30}}, // larger than the surface on every side
        {{2, 2, 14, 10}, {4, 0, 10, 16}},   // the clip cuts the top and bottom edges short
    };
    for (int depth : {16, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << ": " << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                            << "," << c.rect.bottom);
            SurfaceMode mode(depth, 16, 12);
            EXPECT_TRUE(mode.DrawRect(c.rect, 0, c.clip, kWhite));
            Points expected;
            for (const auto& p : Rectangle(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom))
                if (p.first >= std::max(c.rect.left, c.clip.left) && p.first <= std::min(c.rect.right, c.clip.right) &&
                    p.second >= std::max(c.rect.top, c.clip.top) && p.second <= std::min(c.rect.bottom, c.clip.bottom))
                    expected.insert(p);
            bool clean = false;
            EXPECT_EQ(mode.Lit(clean), Clipped(expected, 16, 12));
            EXPECT_TRUE(clean);
        }
    }
    SurfaceMode mode(16, 16, 12);
    // No overlap with the clip rectangle: nothing to lock.
    EXPECT_FALSE(mode.DrawRect(RECT{0, 0, 4, 4}, 0, RECT{8, 8, 12, 12}, kWhite));
    EXPECT_FALSE(mode.DrawRect(RECT{0, 0, 4, 4}, 2, RECT{0, 0, 12, 12}, kWhite));
}

TEST(VideoPrimSurface, PolylinesAndThickLinesStayOnTheSurface)
{
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        {
            SurfaceMode mode(depth, 16, 12);
            const POINT one[] = {{3, 3}};
            EXPECT_TRUE(mode.DrawPolyline(0, RECT{0, 0, 16, 12}, one, 1, kWhite, 1));
            bool clean = false;
            EXPECT_TRUE(mode.Lit(clean).empty());
            // Two one-pixel segments along the surface's top and right edges.
            const POINT path[] = {{0, 0}, {15, 0}, {15, 11}};
            EXPECT_TRUE(mode.DrawPolyline(0, RECT{0, 0, 16, 12}, path, 3, kWhite, 1));
            // The last segment decides the result: this one lies wholly
            // outside the clip rectangle, the ones before it are drawn.
            const POINT tail[] = {{2, 5}, {8, 5}, {12, 5}, {14, 5}};
            EXPECT_FALSE(mode.DrawPolyline(0, RECT{0, 0, 10, 10}, tail, 4, kWhite, 1));
            Points expected;
            for (int x = 0; x < 16; ++x)
                expected.insert({x, 0});
            for (int y = 0; y < 12; ++y)
                expected.insert({15, y});
            for (int x = 2; x <= 10; ++x)
                expected.insert({x, 5});
            EXPECT_EQ(mode.Lit(clean), expected);
            EXPECT_TRUE(clean);
        }
        // Thick lines and thick polylines in every direction, clipped at the
        // surface's edges, never write past it.
        SurfaceMode mode(depth, 16, 12);
        const POINT star[] = {{-8, -8}, {30, 20}, {8, -9}, {8, 30}, {-9, 5}, {30, 6}, {20, -10}, {-4, 25}};
        for (int w = 2; w <= 5; ++w) {
            EXPECT_TRUE(mode.DrawPolyline(0, RECT{0, 0, 16, 12}, star, 8, kWhite, w));
            for (int i = 0; i + 1 < 8; ++i)
                mode.DrawThickLine(
                    CThickLineRecord{star[i].x, star[i].y, star[i + 1].x, star[i + 1].y, 0, RECT{0, 0, 16, 12}, w, kWhite});
        }
        bool clean = false;
        EXPECT_FALSE(mode.Lit(clean).empty());
        EXPECT_TRUE(clean);
        // The vertical band of width 2 keeps its three columns.
        SurfaceMode band(depth, 16, 12);
        EXPECT_TRUE(band.DrawThickLine(CThickLineRecord{5, 3, 5, 6, 0, RECT{0, 0, 16, 12}, 2, kWhite}));
        Points expected;
        for (int c = 0; c < 3; ++c)
            for (int y = 2 + c; y <= 5 + c; ++y)
                expected.insert({4 + c, y});
        EXPECT_EQ(band.Lit(clean), expected);
    }
}

TEST(VideoPrimSurfaceDeathTest, BadSurfaceIndexOrWidthIsAnAssertion)
{
    SurfaceMode mode(16, 16, 12);
    const POINT path[] = {{0, 0}, {5, 5}};
    EXPECT_EXIT(mode.DrawLine(CLineRecord{0, 0, 5, 5, -1, RECT{0, 0, 16, 12}, kWhite}), ::testing::ExitedWithCode(3),
                "Assertion failed");
    EXPECT_EXIT(mode.DrawThickLine(CThickLineRecord{0, 0, 5, 5, -1, RECT{0, 0, 16, 12}, 3, kWhite}),
                ::testing::ExitedWithCode(3), "Assertion failed");
    EXPECT_EXIT(mode.DrawPolyline(0, RECT{0, 0, 16, 12}, path, 2, kWhite, 0), ::testing::ExitedWithCode(3),
                "Assertion failed");
}

} // namespace
