// The drawing primitives of the display modes in locked memory, at 16, 24 and
// 32 bits: clipping, the ellipse step table, lines and their run-length
// slices, thick lines, ellipse outlines, notched ellipses and light ellipses.
// Every drawing goes into a canvas whose rows are padded and which has guard
// rows above and below, so that a write outside the drawing area shows.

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

constexpr BYTE kGuard = 0xA5;

// Pixel memory of width x height at 2, 3 or 4 bytes per pixel, each row
// followed by 12 padding bytes, with two guard rows above and below.
class Canvas {
public:
    Canvas(int width, int height, int bytesPerPixel)
        : m_width(width), m_height(height), m_bpp(bytesPerPixel), m_pitch(width * bytesPerPixel + 12),
          m_bytes(static_cast<size_t>(m_pitch) * (height + 4), kGuard)
    {
        for (int y = 0; y < height; ++y)
            std::memset(Row(y), 0, static_cast<size_t>(width) * bytesPerPixel);
    }

    BYTE* Row(int y) { return m_bytes.data() + static_cast<ptrdiff_t>(y + 2) * m_pitch; }
    BYTE* Pixel(int x, int y) { return Row(y) + static_cast<ptrdiff_t>(x) * m_bpp; }
    void* Origin() { return Row(0); }
    int BytePitch() const { return m_pitch; }
    // The pitch the depth forms take: pixels at 16 and 32 bits, bytes at 24.
    int FormPitch() const { return m_bpp == 3 ? m_pitch : m_pitch / m_bpp; }

    DWORD Get(int x, int y)
    {
        DWORD v = 0;
        std::memcpy(&v, Pixel(x, y), static_cast<size_t>(m_bpp));
        return v;
    }
    void Fill(DWORD value)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                std::memcpy(Pixel(x, y), &value, static_cast<size_t>(m_bpp));
    }
    // The points whose pixel is not 0.
    Points Lit()
    {
        Points lit;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Get(x, y) != 0)
                    lit.insert({x, y});
        return lit;
    }
    // Nothing outside the drawing area was written.
    bool GuardsIntact()
    {
        for (int y = -2; y < m_height + 2; ++y) {
            const bool inside = y >= 0 && y < m_height;
            const int from = inside ? m_width * m_bpp : 0;
            for (int i = from; i < m_pitch; ++i)
                if (Row(y)[i] != kGuard)
                    return false;
        }
        return true;
    }
    DDSURFACEDESC Desc()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.lPitch = m_pitch;
        desc.lpSurface = Origin();
        return desc;
    }

private:
    int m_width;
    int m_height;
    int m_bpp;
    int m_pitch;
    std::vector<BYTE> m_bytes;
};

// A base display mode on its own display, with a pixel format per depth
// (5-6-5 at 16 bits, red in the high byte at 24 and 32).
class Mode : public dravektest::TestDisplayMode {
public:
    explicit Mode(int depth) : TestDisplayMode(depth) {}
};

constexpr int kDepths[] = {16, 24, 32};

int BytesOf(int depth) { return depth / 8; }

// The depth form of the one-pixel line, into the canvas.
BOOL Line(Mode& mode, Canvas& c, int depth, int x1, int y1, int x2, int y2, const RECT& r, BOOL noClip)
{
    switch (depth) {
    case 16:
        return mode.DrawLine16(x1, y1, x2, y2, static_cast<WORD*>(c.Origin()), c.FormPitch(), r, 0xFFFF, noClip);
    case 24:
        return mode.DrawLine24(x1, y1, x2, y2, static_cast<BYTE*>(c.Origin()), c.FormPitch(), r, 0xFFFFFF, noClip);
    default:
        return mode.DrawLine32(x1, y1, x2, y2, static_cast<DWORD*>(c.Origin()), c.FormPitch(), r, 0xFFFFFF, noClip);
    }
}

BOOL ThickLine(Mode& mode, Canvas& c, int depth, int x1, int y1, int x2, int y2, const RECT& r, int w, BOOL noClip)
{
    switch (depth) {
    case 16:
        return mode.DrawThickLine16(x1, y1, x2, y2, static_cast<WORD*>(c.Origin()), c.FormPitch(), r, w, 0xFFFF,
                                    noClip);
    case 24:
        return mode.DrawThickLine24(x1, y1, x2, y2, static_cast<BYTE*>(c.Origin()), c.FormPitch(), r, w, 0xFFFFFF,
                                    noClip);
    default:
        return mode.DrawThickLine32(x1, y1, x2, y2, static_cast<DWORD*>(c.Origin()), c.FormPitch(), r, w, 0xFFFFFF,
                                    noClip);
    }
}

// A small deterministic generator for the property tests.
struct Lcg {
    uint32_t state;
    int Next(int lo, int hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

// ---- Clipping and the step table --------------------------------------------------------------

TEST(VideoPrimClip, SegmentsAgainstAnInclusiveRectangle)
{
    Mode mode(16);
    const RECT r{10, 10, 20, 20};
    struct Case {
        int x1, y1, x2, y2;
        BOOL kept;
        int ex1, ey1, ex2, ey2;
    };
    const Case cases[] = {
        {12, 12, 18, 18, TRUE, 12, 12, 18, 18}, // inside stays
        {20, 20, 20, 10, TRUE, 20, 20, 20, 10}, // right edge and corners are inside
        {0, 15, 30, 15, TRUE, 10, 15, 20, 15},  // through: both ends moved
        {15, 0, 15, 30, TRUE, 15, 10, 15, 20},
        {0, 0, 30, 30, TRUE, 10, 10, 20, 20},  // diagonal through two corners
        {15, 15, 25, 20, TRUE, 15, 15, 20, 17}, // x = 15 + 10 * 5 / 5 ... y = 15 + 5 * 5 / 10
        {0, 0, 9, 30, FALSE, 0, 0, 9, 30},     // wholly left
        {21, 5, 30, 25, FALSE, 21, 5, 30, 25}, // wholly right
        {0, 25, 30, 40, FALSE, 0, 25, 30, 40}, // wholly below
        {0, 12, 12, 0, FALSE, 0, 12, 12, 0},   // misses the top-left corner
    };
    for (const Case& c : cases) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        EXPECT_EQ(mode.ClipLine(x1, y1, x2, y2, r), c.kept);
        if (c.kept) {
            EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.ex1, c.ey1, c.ex2, c.ey2}));
        }
    }
}

TEST(VideoPrimClip, HugeCoordinatesDoNotOverflow)
{
    Mode mode(16);
    int x1 = -2000000000, y1 = 5, x2 = 2000000000, y2 = 15;
    ASSERT_TRUE(mode.ClipLine(x1, y1, x2, y2, RECT{0, 0, 100, 100}));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(y1, 10);
    EXPECT_EQ(y2, 10);
}

TEST(VideoPrimSteps, TablesFollowTheMidpointRuleAndFitTheirBuffer)
{
    Mode mode(16);
    BYTE table[64];
    // Worked by hand from the midpoint rule: a circle of radius 4 ...
    int n = mode.ComputeEllipseSteps(4, 4, table, 4);
    ASSERT_EQ(n, 3);
    EXPECT_EQ((std::vector<int>(table, table + n)), (std::vector<int>{0, 1, 0}));
    // ... a flat ellipse steps y twice over its ten x steps ...
    n = mode.ComputeEllipseSteps(10, 2, table, 10);
    ASSERT_EQ(n, 10);
    EXPECT_EQ((std::vector<int>(table, table + n)), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 1}));
    // ... and a tall one has a single step.
    EXPECT_EQ(mode.ComputeEllipseSteps(2, 10, table, 10), 1);
    EXPECT_EQ(table[0], 1);
    // Every radius pair fits the max(rx, ry) buffer the ellipses allocate.
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b)
            if (a + b > 0) {
                EXPECT_LE(mode.ComputeEllipseSteps(a, b, table, 64), std::max(a, b)) << a << " " << b;
            }
}

TEST(VideoPrimStepsDeathTest, TableLongerThanItsBufferIsAnAssertion)
{
    Mode mode(16);
    BYTE table[4];
    EXPECT_EXIT(mode.ComputeEllipseSteps(40, 40, table, 4), ::testing::ExitedWithCode(3), "Assertion failed");
}

// ---- One-pixel lines --------------------------------------------------------------------------

TEST(VideoPrimLine, ExactPixelsAtEveryDepth)
{
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    const Case cases[] = {
        // Runs of 1, 2 and 2: whole = 2 with no remainder makes the first run one short.
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}}, // end points ordered by y
        {5, 5, 5, 5, {{5, 5}}},
        {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {6, 2, 3, 2, {{3, 2}, {4, 2}, {5, 2}, {6, 2}}},
        {5, 0, 2, 3, {{5, 0}, {4, 1}, {3, 2}, {2, 3}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
    };
    for (int depth : kDepths) {
        Mode mode(depth);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << ": " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
            Canvas canvas(8, 8, BytesOf(depth));
            EXPECT_TRUE(Line(mode, canvas, depth, c.x1, c.y1, c.x2, c.y2, RECT{0, 0, 7, 7}, FALSE));
            EXPECT_EQ(canvas.Lit(), c.expected);
            EXPECT_TRUE(canvas.GuardsIntact());
        }
    }
}

TEST(VideoPrimLine, ClipRectangleIsTheOriginAndNoClipDrawsAnyway)
{
    for (int depth : kDepths) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        Canvas canvas(8, 8, BytesOf(depth));
        // Wholly left of (10, 10)-(17, 17): nothing.
        EXPECT_FALSE(Line(mode, canvas, depth, 2, 12, 8, 14, RECT{10, 10, 17, 17}, FALSE));
        EXPECT_TRUE(canvas.Lit().empty());
        // The same rectangle still places the origin when clipping is off.
        EXPECT_TRUE(Line(mode, canvas, depth, 10, 12, 12, 12, RECT{10, 10, 17, 17}, TRUE));
        EXPECT_EQ(canvas.Lit(), (Points{{0, 2}, {1, 2}, {2, 2}}));
        // Touching the right and bottom coordinates draws there.
        Canvas edge(8, 8, BytesOf(depth));
        EXPECT_TRUE(Line(mode, edge, depth, 14, 17, 30, 17, RECT{10, 10, 17, 17}, FALSE));
        EXPECT_EQ(edge.Lit(), (Points{{4, 7}, {5, 7}, {6, 7}, {7, 7}}));
        EXPECT_TRUE(edge.GuardsIntact());
    }
}

TEST(VideoPrimLine, EveryMajorStepOncePixelsAgreeAcrossDepths)
{
    Lcg rng{7};
    Mode m16(16), m24(24), m32(32);
    for (int i = 0; i < 300; ++i) {
        const int x1 = rng.Next(-10, 50), y1 = rng.Next(-10, 50), x2 = rng.Next(-10, 50), y2 = rng.Next(-10, 50);
        const RECT r{0, 0, 39, 39};
        Canvas c16(40, 40, 2), c24(40, 40, 3), c32(40, 40, 4);
        const BOOL drawn = Line(m16, c16, 16, x1, y1, x2, y2, r, FALSE);
        EXPECT_EQ(Line(m24, c24, 24, x1, y1, x2, y2, r, FALSE), drawn);
        EXPECT_EQ(Line(m32, c32, 32, x1, y1, x2, y2, r, FALSE), drawn);
        const Points lit = c16.Lit();
        EXPECT_EQ(c24.Lit(), lit);
        EXPECT_EQ(c32.Lit(), lit);
        ASSERT_TRUE(c16.GuardsIntact() && c24.GuardsIntact() && c32.GuardsIntact());
        // An unclipped line: one pixel per step of its major axis, neighbours
        // one step apart, from end to end.
        if (x1 >= 0 && x1 < 40 && x2 >= 0 && x2 < 40 && y1 >= 0 && y1 < 40 && y2 >= 0 && y2 < 40) {
            const int major = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
            ASSERT_EQ(static_cast<int>(lit.size()), major + 1) << x1 << "," << y1 << " " << x2 << "," << y2;
            EXPECT_TRUE(lit.count({x1, y1}) == 1 && lit.count({x2, y2}) == 1);
        }
    }
}

TEST(VideoPrimLine, TwentyFourBitPixelsAreThreeBytes)
{
    Mode mode(24);
    Canvas canvas(4, 1, 3);
    canvas.Fill(0x00);
    mode.DrawLine24(1, 0, 2, 0, static_cast<BYTE*>(canvas.Origin()), canvas.FormPitch(), RECT{0, 0, 3, 0}, 0x00123456,
                    FALSE);
    const BYTE* row = canvas.Row(0);
    EXPECT_EQ((std::vector<int>(row, row + 12)), (std::vector<int>{0, 0, 0, 0x56, 0x34, 0x12, 0x56, 0x34, 0x12, 0, 0, 0}));
}

// ---- Thick lines ------------------------------------------------------------------------------

TEST(VideoPrimThickLine, VerticalAndHorizontalBands)
{
    for (int depth : kDepths) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        // Width 2 from (10, 10) to (10, 20): columns 9, 10 and 11 starting at rows 9, 10 and 11.
        Canvas canvas(32, 32, BytesOf(depth));
        EXPECT_TRUE(ThickLine(mode, canvas, depth, 10, 10, 10, 20, RECT{0, 0, 31, 31}, 2, FALSE));
        Points expected;
        for (int c = 0; c < 3; ++c)
            for (int y = 9 + c; y <= 19 + c; ++y)
                expected.insert({9 + c, y});
        EXPECT_EQ(canvas.Lit(), expected);
        // Width 1 along x: two rows, the second one pixel further along.
        Canvas flat(32, 32, BytesOf(depth));
        EXPECT_TRUE(ThickLine(mode, flat, depth, 5, 5, 8, 5, RECT{0, 0, 31, 31}, 1, FALSE));
        EXPECT_EQ(flat.Lit(), (Points{{4, 4}, {5, 4}, {6, 4}, {7, 4}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}));
        // Wholly outside the shrunk rectangle: nothing.
        EXPECT_FALSE(ThickLine(mode, flat, depth, 0, 3, 0, 9, RECT{0, 0, 31, 31}, 2, FALSE));
    }
}

// Sloped thick lines, pixel for pixel: each row of the band as the first and
// last x it covers. A 45-degree band grows over its first w rows, keeps its
// full length along the middle rows and shrinks over its last w; a shallower
// band follows the line's runs.
TEST(VideoPrimThickLine, SlopedBandsExactly)
{
    struct Row {
        int y, from, to;
    };
    struct Case {
        const char* name;
        int x1, y1, x2, y2, w;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"45 degrees right, odd width",
         5, 5, 13, 13, 3,
         {{3, 3, 5}, {4, 3, 6}, {5, 3, 7},                           // growing
          {6, 4, 8}, {7, 5, 9}, {8, 6, 10}, {9, 7, 11}, {10, 8, 12}, // middle: 5 wide
          {11, 9, 13}, {12, 10, 13}, {13, 11, 13}}},                 // shrinking
        {"45 degrees left, even width",
         13, 5, 5, 13, 2,
         {{4, 13, 14}, {5, 12, 14},                                  // growing
          {6, 11, 13}, {7, 10, 12}, {8, 9, 11}, {9, 8, 10},          // middle: 3 wide
          {10, 7, 9}, {11, 6, 8}, {12, 5, 7},
          {13, 4, 6}, {14, 4, 5}}},                                  // shrinking
        {"shallow, runs of 2, 2, 3 and 2",
         3, 3, 11, 6, 2,
         {{2, 2, 5}, {3, 2, 7}, {4, 4, 10}, {5, 6, 12}, {6, 9, 12}}},
    };
    for (int depth : kDepths) {
        Mode mode(depth);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << ": " << c.name);
            Canvas canvas(24, 24, BytesOf(depth));
            EXPECT_TRUE(ThickLine(mode, canvas, depth, c.x1, c.y1, c.x2, c.y2, RECT{0, 0, 23, 23}, c.w, FALSE));
            Points expected;
            for (const Row& r : c.rows)
                for (int x = r.from; x <= r.to; ++x)
                    expected.insert({x, r.y});
            EXPECT_EQ(canvas.Lit(), expected);
            EXPECT_TRUE(canvas.GuardsIntact());
        }
    }
}

TEST(VideoPrimThickLine, BandsStayInsideTheRectangleAndAgreeAcrossDepths)
{
    Lcg rng{11};
    Mode m16(16), m24(24), m32(32);
    const RECT r{0, 0, 39, 39};
    for (int i = 0; i < 400; ++i) {
        const int x1 = rng.Next(-20, 60), y1 = rng.Next(-20, 60), x2 = rng.Next(-20, 60), y2 = rng.Next(-20, 60);
        const int w = rng.Next(1, 6);
        Canvas c16(40, 40, 2), c24(40, 40, 3), c32(40, 40, 4);
        const BOOL drawn = ThickLine(m16, c16, 16, x1, y1, x2, y2, r, w, FALSE);
        EXPECT_EQ(ThickLine(m24, c24, 24, x1, y1, x2, y2, r, w, FALSE), drawn);
        EXPECT_EQ(ThickLine(m32, c32, 32, x1, y1, x2, y2, r, w, FALSE), drawn);
        ASSERT_TRUE(c16.GuardsIntact() && c24.GuardsIntact() && c32.GuardsIntact())
            << x1 << "," << y1 << " " << x2 << "," << y2 << " w " << w;
        EXPECT_EQ(c24.Lit(), c16.Lit());
        EXPECT_EQ(c32.Lit(), c16.Lit());
        if (drawn) {
            EXPECT_FALSE(c16.Lit().empty());
        }
    }
}

// ---- Ellipse outlines -------------------------------------------------------------------------

void Ellipse(Mode& mode, int depth, Canvas& c, POINT centre, SIZE radii, const RECT* clip)
{
    const DDSURFACEDESC desc = c.Desc();
    if (depth == 16)
        mode.DrawEllipse16(centre, radii, desc, clip, 0xFFFFFF);
    else if (depth == 24)
        mode.DrawEllipse24(centre, radii, desc, clip, 0xFFFFFF);
    else
        mode.DrawEllipse32(centre, radii, desc, clip, 0xFFFFFF);
}

TEST(VideoPrimEllipse, OutlineIsSymmetricAndReachesItsFourExtremes)
{
    const SIZE radii[] = {{1, 1}, {6, 6}, {12, 5}, {4, 13}, {15, 15}};
    for (int depth : kDepths) {
        Mode mode(depth);
        for (const SIZE& r : radii) {
            SCOPED_TRACE(testing::Message() << depth << ": " << r.cx << "x" << r.cy);
            Canvas canvas(40, 40, BytesOf(depth));
            Ellipse(mode, depth, canvas, POINT{20, 20}, r, nullptr);
            const Points lit = canvas.Lit();
            for (const auto& p : lit) {
                EXPECT_EQ(lit.count({40 - p.first, p.second}), 1u);
                EXPECT_EQ(lit.count({p.first, 40 - p.second}), 1u);
                // Nothing strays beyond the bounding box.
                EXPECT_LE(std::abs(p.first - 20), r.cx);
                EXPECT_LE(std::abs(p.second - 20), r.cy);
            }
            for (const auto& e : Points{{20, 20 - r.cy}, {20, 20 + r.cy}, {20 - r.cx, 20}, {20 + r.cx, 20}})
                EXPECT_EQ(lit.count(e), 1u) << e.first << "," << e.second;
            EXPECT_TRUE(canvas.GuardsIntact());
        }
    }
}

TEST(VideoPrimEllipse, ClipKeepsLeftAndTopEdgesButNotRightAndBottom)
{
    for (int depth : kDepths) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        // The circle's extremes lie on every edge of the clip rectangle
        // (10, 10)-(30, 30); the memory starts at the rectangle's top-left.
        Canvas canvas(21, 21, BytesOf(depth));
        const RECT clip{10, 10, 30, 30};
        Ellipse(mode, depth, canvas, POINT{20, 20}, SIZE{10, 10}, &clip);
        const Points lit = canvas.Lit();
        EXPECT_EQ(lit.count({0, 10}), 1u);  // left edge (10, 20)
        EXPECT_EQ(lit.count({10, 0}), 1u);  // top edge (20, 10)
        EXPECT_EQ(lit.count({20, 10}), 0u); // right edge (30, 20)
        EXPECT_EQ(lit.count({10, 20}), 0u); // bottom edge (20, 30)
        for (const auto& p : lit)
            EXPECT_TRUE(p.first < 20 && p.second < 20);
        // The clipped drawing is the unclipped one, moved to the new origin.
        Canvas whole(41, 41, BytesOf(depth));
        Ellipse(mode, depth, whole, POINT{20, 20}, SIZE{10, 10}, nullptr);
        Points moved;
        for (const auto& p : whole.Lit())
            if (p.first >= 10 && p.first < 30 && p.second >= 10 && p.second < 30)
                moved.insert({p.first - 10, p.second - 10});
        EXPECT_EQ(lit, moved);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(VideoPrimEllipse, ArcPlottersReturnWhereTheyStoppedAndMirrorWithTheirPitch)
{
    Mode mode(32);
    Canvas canvas(10, 10, 4);
    const BYTE steps[] = {0, 1, 1, 0};
    DWORD* base = static_cast<DWORD*>(canvas.Origin());
    // x decreasing from (6, 2), y down at steps 1 and 2.
    EXPECT_EQ(mode.DrawArcHorizontal32(6, 2, 4, base, canvas.FormPitch(), FALSE, steps, nullptr, 1), 4);
    EXPECT_EQ(canvas.Lit(), (Points{{6, 2}, {5, 2}, {4, 3}, {3, 4}}));
    // A negative pitch runs upwards; the vertical plotter returns x.
    Canvas up(10, 10, 4);
    EXPECT_EQ(mode.DrawArcVertical32(2, 7, 4, static_cast<DWORD*>(up.Origin()), -up.FormPitch(), TRUE, steps,
                                     nullptr, 1),
              4);
    EXPECT_EQ(up.Lit(), (Points{{2, 7}, {2, 6}, {3, 5}, {4, 4}}));
    // No steps, nothing drawn.
    Canvas none(10, 10, 4);
    EXPECT_EQ(mode.DrawArcHorizontal32(3, 3, 0, static_cast<DWORD*>(none.Origin()), none.FormPitch(), TRUE, steps,
                                       nullptr, 1),
              3);
    EXPECT_TRUE(none.Lit().empty());
}

// ---- Notched ellipse --------------------------------------------------------------------------

CNotchedEllipseShape Marker(int x, int y, int push)
{
    CNotchedEllipseShape s{};
    s.x = x;
    s.y = y;
    s.radiusX = 16;
    s.radiusY = 12;
    s.pushX = static_cast<int16_t>(push);
    s.pushY = static_cast<int16_t>(push * 3 / 4);
    s.notchX = static_cast<int16_t>(s.radiusX - 2);
    s.notchY = static_cast<int16_t>(s.notchX * 3 / 4);
    s.trimHorizontal = 4;
    s.trimVertical = 2;
    return s;
}

void Notched(Mode& mode, int depth, Canvas& c, const CNotchedEllipseShape& s, const RECT* clip)
{
    const DDSURFACEDESC desc = c.Desc();
    if (depth == 16)
        mode.DrawNotchedEllipse16(s, desc, clip, 0xFFFFFF);
    else if (depth == 24)
        mode.DrawNotchedEllipse24(s, desc, clip, 0xFFFFFF);
    else
        mode.DrawNotchedEllipse32(s, desc, clip, 0xFFFFFF);
}

TEST(VideoPrimNotchedEllipse, ClipMovesTheOriginAndCutsAtTheRectangle)
{
    for (int push = 0; push <= 4; push += 2) {
        Points reference;
        for (int depth : kDepths) {
            SCOPED_TRACE(testing::Message() << depth << " push " << push);
            Mode mode(depth);
            // Without a clip rectangle, coordinates address the memory directly.
            Canvas direct(48, 40, BytesOf(depth));
            Notched(mode, depth, direct, Marker(24, 20, push), nullptr);
            const Points lit = direct.Lit();
            EXPECT_FALSE(lit.empty());
            if (depth == 16)
                reference = lit;
            EXPECT_EQ(lit, reference); // the same marker at every depth
            // The notch lines meet the axes inside the pushed arcs.
            EXPECT_EQ(lit.count({24, 20 - 12 - push * 3 / 4 + 10}), 1u);
            EXPECT_EQ(lit.count({24 - 16 - push + 14, 20}), 1u);
            // With a clip rectangle the memory starts at its top-left.
            Canvas moved(48, 40, BytesOf(depth));
            const RECT clip{100, 50, 148, 90};
            Notched(mode, depth, moved, Marker(124, 70, push), &clip);
            EXPECT_EQ(moved.Lit(), lit);
            // A clip rectangle through the marker keeps its left part and
            // writes nothing right of the rectangle (the canvas ends there).
            Canvas cut(20, 40, BytesOf(depth));
            const RECT half{0, 0, 20, 40};
            Notched(mode, depth, cut, Marker(24, 20, push), &half);
            const Points kept = cut.Lit();
            EXPECT_EQ(kept.count({24 - 16 - push, 20}), 1u);
            EXPECT_EQ(kept.count({24, 20 - 12 - push * 3 / 4}), 0u);
            EXPECT_TRUE(direct.GuardsIntact() && moved.GuardsIntact() && cut.GuardsIntact());
        }
    }
}

// ---- Light ellipse ----------------------------------------------------------------------------

void Light(Mode& mode, int depth, Canvas& c, int w, int h, POINT centre, SIZE radii, COLORREF light,
           COLORREF ambient)
{
    if (depth == 16)
        mode.DrawLightEllipse16(static_cast<WORD*>(c.Origin()), c.FormPitch(), w, h, centre, radii, light, ambient);
    else if (depth == 24)
        mode.DrawLightEllipse24(static_cast<BYTE*>(c.Origin()), c.FormPitch(), w, h, centre, radii, light, ambient);
    else
        mode.DrawLightEllipse32(static_cast<DWORD*>(c.Origin()), c.FormPitch(), w, h, centre, radii, light,
                                ambient);
}

TEST(VideoPrimLightEllipse, CentreRowRampsUpAndDownInSixtyFourths)
{
    // Peak 192 over ry 4: increment 128, so the centre row of half width 4
    // takes factors 96, 128, 160, 192, 160, 128, 96 and 64 (unchanged).
    const int expected[] = {96, 128, 160, 192, 160, 128, 96, 64};
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        Canvas canvas(20, 20, BytesOf(depth));
        canvas.Fill(depth == 32 ? 0xFF404040 : 0x404040);
        Light(mode, depth, canvas, 20, 20, POINT{10, 10}, SIZE{4, 4}, 0xC0C0C0, 0xFFFFFF);
        for (int i = 0; i < 8; ++i) {
            const DWORD v = static_cast<DWORD>(expected[i]);
            EXPECT_EQ(canvas.Get(6 + i, 10), (v << 16) | (v << 8) | v) << i;
        }
        // Outside the ellipse nothing changes (byte 3 included).
        EXPECT_EQ(canvas.Get(0, 0), depth == 32 ? 0xFF404040u : 0x404040u);
        EXPECT_EQ(canvas.Get(10, 2), depth == 32 ? 0xFF404040u : 0x404040u);
        if (depth == 32) {
            // Every changed pixel has byte 3 cleared.
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) {
                    const DWORD p = canvas.Get(x, y);
                    if ((p & 0xFFFFFF) != 0x404040 || (x >= 6 && x < 13 && y == 10)) {
                        EXPECT_EQ(p >> 24, 0u) << x << "," << y;
                    }
                }
            }
        }
    }
    // 16 bits: each 5-6-5 field is scaled; red 8 of 31 by 96/64 is 12.
    Mode m16(16);
    Canvas c16(20, 20, 2);
    c16.Fill((8u << 11) | (16u << 5) | 8u);
    Light(m16, 16, c16, 20, 20, POINT{10, 10}, SIZE{4, 4}, 0xC0C0C0, 0xFFFFFF);
    EXPECT_EQ(c16.Get(6, 10), (12u << 11) | (24u << 5) | 12u);
    EXPECT_EQ(c16.Get(13, 10), (8u << 11) | (16u << 5) | 8u);
    // Bright pixels saturate at the field's mask without spilling into the next field.
    Canvas bright(20, 20, 2);
    bright.Fill((30u << 11) | (60u << 5) | 30u);
    Light(m16, 16, bright, 20, 20, POINT{10, 10}, SIZE{4, 4}, 0xC0C0C0, 0xFFFFFF);
    EXPECT_EQ(bright.Get(9, 10), 0xFFFFu);
}

TEST(VideoPrimLightEllipse, TintScalesTheAmbientColourAndZeroHeightDrawsNothing)
{
    Mode mode(32);
    Canvas plain(20, 20, 4), tinted(20, 20, 4);
    plain.Fill(0x404040);
    tinted.Fill(0x404040);
    Light(mode, 32, plain, 20, 20, POINT{10, 10}, SIZE{4, 4}, 0xC0C0C0, 0xFFFFFF);
    // Ambient 255 tinted by 128 becomes 127: peak 255, increment 188, d 47.
    mode.m_tintColor = 0x808080;
    Light(mode, 32, tinted, 20, 20, POINT{10, 10}, SIZE{4, 4}, 0xC0C0C0, 0xFFFFFF);
    EXPECT_EQ(plain.Get(6, 10), 0x606060u);
    EXPECT_EQ(tinted.Get(6, 10), 0x6F6F6Fu);
    Canvas flat(20, 20, 4);
    flat.Fill(0x404040);
    Light(mode, 32, flat, 20, 20, POINT{10, 10}, SIZE{6, 0}, 0xFFFFFF, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(flat.Get(x, y), 0x404040u);
}

TEST(VideoPrimLightEllipse, SpansAreCutToTheLockedArea)
{
    // Ellipses hanging over every edge of a 16 x 12 area write only inside it.
    const POINT centres[] = {{0, 0}, {15, 11}, {-5, 6}, {20, 6}, {8, -6}, {8, 17}};
    for (int depth : kDepths) {
        Mode mode(depth);
        for (const POINT& c : centres) {
            SCOPED_TRACE(testing::Message() << depth << ": " << c.x << "," << c.y);
            Canvas canvas(16, 12, BytesOf(depth));
            canvas.Fill(depth == 16 ? 0x4208 : 0x404040);
            Light(mode, depth, canvas, 16, 12, c, SIZE{9, 8}, 0xFFFFFF, 0x202020);
            EXPECT_TRUE(canvas.GuardsIntact());
        }
    }
}

TEST(VideoPrimLightEllipseDeathTest, UnknownDepthIsAnAssertion)
{
    Mode mode(16);
    mode.m_display.m_currentBitDepth = 8;
    Canvas canvas(8, 8, 1);
    DDSURFACEDESC desc = canvas.Desc();
    EXPECT_EXIT(mode.DrawLightEllipse(desc, RECT{0, 0, 8, 8}, POINT{4, 4}, SIZE{2, 2}, 0xFFFFFF, 0),
                ::testing::ExitedWithCode(3), "Assertion failed");
}

} // namespace
