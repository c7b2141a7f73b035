// The viewport's drawing helpers: jagged lines and bolts, the wall mask over
// the composition surface, the copy back into the view with its clipping,
// the composition's colour-key fill and the region outline.
#include "area/Vantorix.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/GameFormatWriter.h"
#include "kelvor/area/AreaMapTest.h"

#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using dravektest::ImageMode;

constexpr DWORD kKey = 0x00FF00;     // the colour key at 32 bits
constexpr DWORD kObject = 0x123456;
constexpr DWORD kBack = 0x010203;

// The pixel (x, y) of surface n of the mode; Set writes one.
DWORD SurfacePixel(ImageMode& mode, int n, int x, int y)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(mode.GetSurface(n)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    DWORD v;
    std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
    mode.GetSurface(n)->Unlock(nullptr);
    return v;
}

void FillSurface(ImageMode& mode, int n, DWORD value)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(mode.GetSurface(n)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x)
            std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, &value, 4);
    mode.GetSurface(n)->Unlock(nullptr);
}

TEST(JaggedLine, AHundredPixelsAlongXGiveTwelvePointsEndingAtTheEnd)
{
    CVantorix view;
    crt::srand(7);
    POINT* points = nullptr;
    ASSERT_EQ(view.MakeJaggedLine(&points, 0, 0, 100, 0), 12);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, 0);
    // The point stored at the walk's last step has no steps left: no jitter.
    EXPECT_EQ(points[10].x, 100);
    EXPECT_EQ(points[10].y, 0);
    EXPECT_EQ(points[11].x, 100);
    EXPECT_EQ(points[11].y, 0);
    for (int i = 1; i < 10; ++i) {
        EXPECT_GE(points[i].x, i * 10);
        EXPECT_LT(points[i].x, i * 10 + 10);
        EXPECT_GE(points[i].y, 0);
        EXPECT_LT(points[i].y, 10);
    }
    delete[] points;
}

TEST(JaggedLine, EndsAreSwappedSoTheWalkGoesDownAndShortLinesAreTwoPoints)
{
    CVantorix view;
    struct Case {
        int32_t x1, y1, x2, y2, count;
        POINT first, last;
    } cases[] = {
        {0, 40, 5, 0, 2 + 4, {5, 0}, {0, 40}},   // along y, stepping left
        {50, 0, 50, 0, 2, {50, 0}, {50, 0}},
        {3, 3, 8, 5, 2, {3, 3}, {8, 5}},
    };
    for (const Case& c : cases) {
        POINT* points = nullptr;
        ASSERT_EQ(view.MakeJaggedLine(&points, c.x1, c.y1, c.x2, c.y2), c.count);
        EXPECT_EQ(points[0].x, c.first.x);
        EXPECT_EQ(points[0].y, c.first.y);
        EXPECT_EQ(points[c.count - 1].x, c.last.x);
        EXPECT_EQ(points[c.count - 1].y, c.last.y);
        delete[] points;
    }
}

class ViewportDrawTest : public AreaMapTest {
protected:
    void SetUp() override
    {
        // The polygon fill takes its depth from the frame's display.
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill(kBack);
        FillSurface(m_mode, 2, kObject);
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        AreaMapTest::TearDown();
    }
    // A 640 x 512 map (one column, two rows of wall groups) whose polygon 0,
    // listed in both groups, has the vertices and flags given.
    CVantorix& InstallWall(const std::vector<POINT>& vertices, uint8_t flags, uint8_t height = 0,
                           uint32_t vertexCount = 0)
    {
        fixtures::WedWriter wed;
        wed.AddOverlay(10, 8, "TILES");
        wed.AddWallGroup(0, 1).AddWallGroup(1, 1).AddPolygonIndex(0).AddPolygonIndex(0);
        for (POINT v : vertices)
            wed.AddVertex(static_cast<int16_t>(v.x), static_cast<int16_t>(v.y));
        wed.AddPolygon(fixtures::WedWriter::Polygon(0, vertexCount != 0 ? vertexCount : uint32_t(vertices.size()),
                                                    flags, height, 0, 600, 0, 500));
        Install(wed, {{"TILES", 80}});
        CVantorix& view = Init();
        view.displayMode = &m_mode;
        view.viewRect = {0, 0, 320, 240};
        return view;
    }
    // Masks a 100 x 100 object image whose world rectangle is (50, 50) to
    // (150, 150) for the point (100, y); whether anything was filled, and the
    // composition pixel under world (100, 120).
    BOOL Mask(CVantorix& view, int32_t y, DWORD flags, DWORD* pPixel, int32_t height = 0)
    {
        FillSurface(m_mode, 2, kObject);
        EXPECT_TRUE(view.LockBackBuffer({0, 0, 100, 100}));
        const BOOL filled = view.DrawPolygon(100, y, height, {0, 0}, {50, 50, 150, 150}, FALSE, flags);
        view.UnlockBackBuffer(nullptr, {0, 0});
        *pPixel = SurfacePixel(m_mode, 2, 50, 70);
        return filled;
    }

    ImageMode m_mode{32, 320, 240};
};

TEST_F(ViewportDrawTest, AHorizontalBaseLineMasksOnlyObjectsAboveIt)
{
    CVantorix& view = InstallWall({{0, 100}, {600, 100}, {600, 500}, {0, 500}}, 1);
    DWORD pixel = 0;
    EXPECT_TRUE(Mask(view, 99, 0, &pixel));
    EXPECT_EQ(pixel, kKey);
    EXPECT_EQ(SurfacePixel(m_mode, 2, 50, 30), kObject);   // world y 80: above the wall
    EXPECT_FALSE(Mask(view, 100, 0, &pixel));
    EXPECT_EQ(pixel, kObject);
    // Call flag 0x10 takes every base-line wall out.
    EXPECT_FALSE(Mask(view, 99, 0x10, &pixel));
}

struct NeverMasks {
    const char* what;
    std::vector<POINT> vertices;
    uint8_t flags;
    uint32_t vertexCount;   // 0: the vertices given
};

class WallNeverMasksTest : public ViewportDrawTest, public ::testing::WithParamInterface<NeverMasks> {};

TEST_P(WallNeverMasksTest, LeavesTheObjectWhole)
{
    const NeverMasks& c = GetParam();
    CVantorix& view = InstallWall(c.vertices, c.flags, 0, c.vertexCount);
    DWORD pixel = 0;
    EXPECT_FALSE(Mask(view, 0, 0, &pixel));
    EXPECT_EQ(pixel, kObject);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallNeverMasksTest,
    ::testing::Values(NeverMasks{"vertical base line", {{300, 0}, {300, 500}, {600, 500}}, 1, 0},
                      NeverMasks{"hidden polygon", {{0, 100}, {600, 100}, {600, 500}, {0, 500}}, 1 | 2, 0},
                      NeverMasks{"two vertices", {{0, 100}, {600, 100}}, 1, 0},
                      NeverMasks{"vertices past the table", {{0, 100}, {600, 100}, {600, 500}}, 1, 200}));

TEST_F(ViewportDrawTest, APolygonWithoutBaseLineMasksObjectsBelowItsHeight)
{
    CVantorix& view = InstallWall({{0, 0}, {600, 0}, {600, 500}, {0, 500}}, 0, 20);
    DWORD pixel = 0;
    EXPECT_TRUE(Mask(view, 200, 0, &pixel, 10));
    EXPECT_FALSE(Mask(view, 200, 0, &pixel, 20));
    EXPECT_FALSE(Mask(view, 200, 0x80, &pixel, 10));
}

TEST_F(ViewportDrawTest, DrawSurfaceClipsToTheViewAndKeepsTheKeyTransparent)
{
    CVantorix view;
    view.displayMode = &m_mode;
    view.viewRect = {0, 0, 320, 240};
    // Rows 0 to 9 of the image are the key, the rest the object colour.
    FillSurface(m_mode, 2, kObject);
    view.LockBackBuffer({0, 0, 50, 10});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 50; ++x)
            std::memcpy(static_cast<BYTE*>(view.surfaceDesc.lpSurface) + y * view.surfaceDesc.lPitch + x * 4, &kKey,
                        4);
    view.UnlockBackBuffer(nullptr, {0, 0});

    // Wholly above the view: nothing.
    EXPECT_TRUE(view.DrawSurface(0, {0, 0, 50, 50}, 10, -60, 0, 0, 0));
    EXPECT_EQ(m_mode.Pixel(10, 0), kBack);
    // 20 rows above the view: image row 20 lands on screen row 0.
    EXPECT_TRUE(view.DrawSurface(0, {0, 0, 50, 50}, 10, -20, 0, 0, 0));
    EXPECT_EQ(m_mode.Pixel(10, 0), kObject);
    EXPECT_EQ(m_mode.Pixel(10, 29), kObject);
    EXPECT_EQ(m_mode.Pixel(10, 30), kBack);
    // The key rows stay transparent.
    EXPECT_TRUE(view.DrawSurface(0, {0, 0, 50, 50}, 100, 100, 0, 0, 0));
    EXPECT_EQ(m_mode.Pixel(100, 105), kBack);
    EXPECT_EQ(m_mode.Pixel(100, 110), kObject);
    // The world-to-screen offset of the laid-out view applies.
    view.renderX = 100;
    EXPECT_TRUE(view.DrawSurface(0, {0, 0, 50, 50}, 300, 200, 0, 0, 0));
    EXPECT_EQ(m_mode.Pixel(200, 215), kObject);
}

TEST_F(ViewportDrawTest, DrawCellFillsWithTheKeyOrCopiesTheViewUnderTheObject)
{
    CVantorix view;
    view.displayMode = &m_mode;
    view.viewRect = {0, 0, 320, 240};
    m_mode.Fill([](int x, int y) { return DWORD(y * 1000 + x); });
    EXPECT_TRUE(view.DrawCell({0, 0, 40, 40}, 2, 0, {0, 0}, {0, 0}));
    EXPECT_EQ(SurfacePixel(m_mode, 2, 39, 39), kKey);
    EXPECT_EQ(SurfacePixel(m_mode, 2, 40, 40), kObject);
    // An object whose top lies 10 rows above the view: the copy starts 10
    // rows down in the composition.
    FillSurface(m_mode, 2, kObject);
    EXPECT_TRUE(view.DrawCell({0, 0, 40, 40}, 1, 0, {30, 0}, {0, 10}));
    EXPECT_EQ(SurfacePixel(m_mode, 2, 0, 9), kObject);
    EXPECT_EQ(SurfacePixel(m_mode, 2, 0, 10), DWORD(0 * 1000 + 30));
    EXPECT_EQ(SurfacePixel(m_mode, 2, 5, 39), DWORD(29 * 1000 + 35));
}

// Counts the lines the outline draws.
class CountingMode : public ImageMode {
public:
    CountingMode() : ImageMode(32, 320, 240) {}
    BOOL DrawLineLocked(int x1, int y1, int x2, int y2, const DDSURFACEDESC& desc, const RECT& rClip, COLORREF color,
                        BOOL bClipped) override
    {
        lines.push_back({x1, y1, x2, y2});
        return ImageMode::DrawLineLocked(x1, y1, x2, y2, desc, rClip, color, bClipped);
    }
    std::vector<RECT> lines;
};

TEST(PolygonOutline, TwoPointsDrawTheSegmentThereAndBack)
{
    auto app = std::make_unique<CKelvorDravek>();
    CountingMode mode;
    app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix view;
    view.viewRect = {0, 0, 320, 240};
    view.renderX = 10;
    const POINT points[2] = {{20, 20}, {60, 20}};
    view.DrawPolygonOutline(points, 2, {0, 0, 300, 200}, 0xFFFFFF);
    ASSERT_EQ(mode.lines.size(), 2u);
    EXPECT_EQ(mode.lines[0].left, 10);
    EXPECT_EQ(mode.lines[0].right, 50);
    EXPECT_EQ(mode.lines[1].left, 50);
    EXPECT_EQ(mode.lines[1].right, 10);
    EXPECT_EQ(mode.Pixel(30, 20), 0xFFFFFFu);
    mode.lines.clear();
    view.DrawPolygonOutline(points, 0, {0, 0, 300, 200}, 0xFFFFFF);
    view.DrawPolygonOutline(points, 2, {500, 500, 600, 600}, 0xFFFFFF);
    EXPECT_TRUE(mode.lines.empty());
    app->m_display.SetCurrentDisplayMode(nullptr);
}

TEST(LightningBolt, ABoltOfNoLengthIsOnePointInTheCoreColour)
{
    auto app = std::make_unique<CKelvorDravek>();
    ImageMode mode(32, 320, 240);
    mode.Fill(kBack);
    CVantorix view;
    view.displayMode = &mode;
    view.viewRect = {0, 0, 320, 240};
    view.DrawLightningBolt(0, view.viewRect, 50, 20, 50, 20, 0xFFFFFF, 0xFFC800, 0xC83200);
    EXPECT_EQ(mode.Pixel(50, 20), 0xFFFFFFu);
    EXPECT_EQ(mode.Pixel(50, 40), kBack);
    EXPECT_EQ(mode.Pixel(80, 20), kBack);
}

} // namespace
