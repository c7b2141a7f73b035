// Screen polygons: the rows and spans a fill writes (clipping, bottom-up and
// mirrored rows, stipple), the edge table, the edge-table cache (capacity,
// order, changed vertices), the span callbacks of each depth, the tint forms
// and the point test.
#include "video/DkVidPoly.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A 16-bit buffer with a guard margin around the clip rectangle, so that a
// write outside the clip is seen.
struct Canvas16 {
    // A clip area of up to 16 x 16 pixels leaves the full margin of 4 free on each side. A larger
    // one eats into the right and bottom margins and weakens the check made by CountOutside.
    static constexpr int W = 24;
    static constexpr int H = 24;
    static constexpr int Margin = 4;
    // Starts as all zeros, and CountOutside takes a non-zero pixel as a sign of a stray write. A
    // fill with colour 0 would therefore go unseen.
    std::vector<uint16_t> px = std::vector<uint16_t>(W * H, 0);
    // The memory of clip pixel (0, 0) sits at (Margin, Margin).
    void* Origin() { return &px[Margin * W + Margin]; }
    // In bytes, not pixels: 24 pixels of 2 bytes give 48.
    LONG Pitch() const { return W * 2; }
    // Takes clip coordinates and shifts them by the margin, so At(0, 0) reads the pixel that
    // Origin() points to. The sum stays inside the buffer for x and y from -4 to 19.
    uint16_t At(int x, int y) const { return px[static_cast<size_t>((y + Margin) * W + x + Margin)]; }
    // Rows of the clip area as text, '#' for the colour, '.' otherwise.
    std::string Rows(int w, int h, uint16_t color) const
    {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                s += At(x, y) == color ? '#' : '.';
            // The line end makes each row w + 1 characters long. Tests that cut single rows out
            // with substr count on this.
            s += '\n';
        }
        return s;
    }
    // Scans the whole buffer in buffer coordinates, unlike At and Rows, and counts the non-zero
    // pixels outside the w x h area that starts at the margin.
    int CountOutside(int w, int h) const
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= Margin && x < Margin + w && y >= Margin && y < Margin + h;
                if (!inside && px[static_cast<size_t>(y * W + x)] != 0)
                    ++n;
            }
        return n;
    }
};

// Corners of a rectangle whose far edges are drawn too: x 2..6 and y 1..4 give 5 columns by 4
// rows, not 4 by 3.
const CPolygonVertex kRect[] = {{2, 1}, {6, 1}, {6, 4}, {2, 4}};

class VidPolyTest : public ::testing::Test {
protected:
    // The edge cache is a global that outlives a test, and it finds tables by vertex array address
    // and count. Emptying it before and after each test keeps one test's tables out of the next
    // test's lookups and counts.
    void SetUp() override { g_polygonEdgeCache.Clear(); }
    void TearDown() override { g_polygonEdgeCache.Clear(); }
};

TEST_F(VidPolyTest, RectangleFillsItsRowsInclusively)
{
    // Both fill routines must give identical rows for a convex shape, so the same expectation
    // serves the two passes.
    for (bool convex : {false, true}) {
        SCOPED_TRACE(convex ? "convex" : "general");
        Canvas16 c;
        CScreenPolygon poly;
        poly.SetVertices(kRect, uint16_t{4});
        const RECT clip{0, 0, 8, 6};
        const BOOL ok = convex ? poly.FillConvex(c.Origin(), c.Pitch(), clip, 0xBEEF, PolygonFillSolid, POINT{0, 0})
                               : poly.Fill(c.Origin(), c.Pitch(), clip, 0xBEEF, PolygonFillSolid, POINT{0, 0});
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.Rows(8, 6, 0xBEEF), "........\n"
                                        "..#####.\n"
                                        "..#####.\n"
                                        "..#####.\n"
                                        "..#####.\n"
                                        "........\n");
    }
}

TEST_F(VidPolyTest, HorizontalTopEdgeIsSkippedAndTheOthersStartSortedByX)
{
    // The horizontal edge joins the first two vertices, and the vertex at x 8 comes before the one
    // at x 0. The order found in the table must therefore come from sorting, not from the order of
    // input.
    const CPolygonVertex tri[] = {{8, 0}, {0, 0}, {4, 8}};
    CScreenPolygon poly;
    poly.SetVertices(tri, uint16_t{3});
    poly.BuildEdgeTable();
    ASSERT_NE(poly.m_pEdgeTable, nullptr);
    const CPolygonEdge* first = poly.m_pEdgeTable;
    const CPolygonEdge* second = first->m_pNext;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_pNext, nullptr) << "two edges only";
    // Both edges start on row 0, so x decides which comes first.
    EXPECT_EQ(first->m_topY, 0);
    EXPECT_EQ(second->m_topY, 0);
    EXPECT_EQ(first->m_x, 0);
    EXPECT_EQ(second->m_x, 8);
    EXPECT_EQ(first->m_step, 0); // |dx| 4 / dy 8
    EXPECT_EQ(first->m_remainder, 4);
    // For this edge -7 equals 1 - 8, with 8 the edge's height. Adding the remainder 4 twice brings
    // it to 1, just above zero, which fits a slope of one pixel every two rows.
    EXPECT_EQ(first->m_error, -7);
    // This edge runs from (8, 0) down to (4, 8), so its x falls as y grows.
    EXPECT_EQ(second->m_direction, -1);
}

TEST_F(VidPolyTest, ClippingKeepsEveryWriteInsideTheClipRectangle)
{
    // Wider and taller than the clip on every side; the clip is not at 0, 0.
    const CPolygonVertex big[] = {{0, 0}, {30, 2}, {28, 30}, {1, 25}};
    // Solid fills come plain, mirrored and bottom-up; the last two values lack the solid flag and
    // so draw the stipple, plain and mirrored.
    for (DWORD flags : {DWORD{PolygonFillSolid}, DWORD{PolygonFillSolid | PolygonFillMirror},
                        DWORD{PolygonFillSolid | PolygonFillBottomUp}, DWORD{0}, DWORD{PolygonFillMirror}}) {
        SCOPED_TRACE(flags);
        Canvas16 c;
        CScreenPolygon poly;
        poly.SetVertices(big, uint16_t{4});
        // A 10 x 10 clip away from the screen origin. The buffer pointer stands for the clip's top
        // left corner, so screen pixel (5, 6) is read back as At(0, 0).
        const RECT clip{5, 6, 15, 16};
        // Every pass uses the same vertex array, so the no-cache flag makes each one build its own
        // edge table instead of taking over an earlier one.
        EXPECT_TRUE(poly.Fill(c.Origin(), c.Pitch(), clip, 0x1111, flags | PolygonFillNoCache, POINT{0, 0}));
        EXPECT_EQ(c.CountOutside(10, 10), 0);
        // The polygon covers the whole clip rectangle.
        std::string full;
        for (int y = 0; y < 10; ++y)
            full += "##########\n";
        // A stipple leaves gaps by design, so full coverage can be asked only of the solid fills.
        // The check for stray writes above applies to all five.
        if (flags & PolygonFillSolid) {
            EXPECT_EQ(c.Rows(10, 10, 0x1111), full);
        }
    }
}

TEST_F(VidPolyTest, BottomUpWritesTheFirstRowAtTheClipBottom)
{
    Canvas16 c;
    CScreenPolygon poly;
    poly.SetVertices(kRect, uint16_t{4});
    const RECT clip{0, 0, 8, 8};
    poly.Fill(c.Origin(), c.Pitch(), clip, 0xBEEF, PolygonFillSolid | PolygonFillBottomUp, POINT{0, 0});
    // Rows 1..4 land on rows 6..3.
    EXPECT_EQ(c.Rows(8, 8, 0xBEEF), "........\n"
                                    "........\n"
                                    "........\n"
                                    "..#####.\n"
                                    "..#####.\n"
                                    "..#####.\n"
                                    "..#####.\n"
                                    "........\n");
    // This shape touches row 0, the case that shows an off-by-one in the flip: row y must land on
    // 7 - y. With 8 - y, row 0 would fall on row 8, below the clip.
    const CPolygonVertex top[] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
    Canvas16 d;
    poly.SetVertices(top, uint16_t{4});
    poly.Fill(d.Origin(), d.Pitch(), clip, 0xBEEF, PolygonFillSolid | PolygonFillBottomUp, POINT{0, 0});
    EXPECT_EQ(d.At(0, 7), 0xBEEF) << "row 0 at the clip's last row";
    EXPECT_EQ(d.At(0, 0), 0);
}

TEST_F(VidPolyTest, PolygonAboveTheClipDrawsNothing)
{
    Canvas16 c;
    CScreenPolygon poly;
    poly.SetVertices(kRect, uint16_t{4});
    // The clip begins at row 10 while the polygon ends at row 4. Having nothing to draw still
    // counts as success, so both fills return TRUE.
    const RECT clip{0, 10, 8, 14};
    EXPECT_TRUE(poly.Fill(c.Origin(), c.Pitch(), clip, 0xBEEF, PolygonFillSolid, POINT{0, 0}));
    EXPECT_TRUE(poly.FillConvex(c.Origin(), c.Pitch(), clip, 0xBEEF, PolygonFillSolid, POINT{0, 0}));
    // Looks at the whole buffer, guard margin included, not just the clip area.
    for (uint16_t p : c.px)
        ASSERT_EQ(p, 0);
}

TEST_F(VidPolyTest, StippleAndMirrorPlacePixelsAsTheirRulesSay)
{
    const RECT clip{0, 0, 8, 6};
    {
        Canvas16 c;
        CScreenPolygon poly;
        poly.SetVertices(kRect, uint16_t{4});
        // No flags select the stipple, and the origin's x of 1 shifts the pattern. On row 1, x + 2
        // is odd at x 3 and 5; on row 2, x + 3 is odd at x 2, 4 and 6.
        poly.Fill(c.Origin(), c.Pitch(), clip, 0x2222, 0, POINT{1, 0});
        // x + 1 + row is odd.
        EXPECT_EQ(c.Rows(8, 6, 0x2222), "........\n"
                                        "...#.#..\n"
                                        "..#.#.#.\n"
                                        "...#.#..\n"
                                        "..#.#.#.\n"
                                        "........\n");
    }
    {
        Canvas16 c;
        CScreenPolygon poly;
        poly.SetVertices(kRect, uint16_t{4});
        poly.Fill(c.Origin(), c.Pitch(), clip, 0x3333, PolygonFillSolid | PolygonFillMirror, POINT{0, 0});
        // x 2..6 at 7 - x: 1..5.
        EXPECT_EQ(c.Rows(8, 6, 0x3333).substr(9, 9), ".#####..\n");
    }
    {
        // Mirrored stipple: positions 7 - x for x from start - 1 to end - 1
        // whose x + origin is even.
        Canvas16 c;
        CScreenPolygon poly;
        poly.SetVertices(kRect, uint16_t{4});
        poly.Fill(c.Origin(), c.Pitch(), clip, 0x4444, PolygonFillMirror, POINT{0, 0});
        // Each row takes 9 characters, so offset 9 is row 1 and 18 characters cover rows 1 and 2.
        // Row 1 draws x 1, 3 and 5, where x + row is even, at 6, 4 and 2. Row 2 draws x 2 and 4 at
        // 5 and 3.
        EXPECT_EQ(c.Rows(8, 6, 0x4444).substr(9, 18), "..#.#.#.\n"
                                                      "...#.#..\n");
    }
}

TEST_F(VidPolyTest, VertexCountsOutsideTheRangeDrawNothing)
{
    // 256 vertices are refused with a FALSE return, unlike too few vertices, which stop the
    // program with an assertion.
    std::vector<CPolygonVertex> many(256, CPolygonVertex{1, 1});
    Canvas16 c;
    CScreenPolygon poly;
    poly.SetVertices(many.data(), uint16_t{256});
    EXPECT_FALSE(poly.Fill(c.Origin(), c.Pitch(), RECT{0, 0, 8, 8}, 1, PolygonFillSolid, POINT{0, 0}));
    // SetVertices stores the count without a range check and keeps its sign: int16_t -1 stays -1,
    // while uint16_t 0xFFFF becomes 65535, though both have the same 16 bits. The range is checked
    // later, in Fill.
    poly.SetVertices(many.data(), int16_t{-1});
    EXPECT_EQ(poly.m_nVertices, -1);
    poly.SetVertices(many.data(), uint16_t{0xFFFF});
    EXPECT_EQ(poly.m_nVertices, 65535);
}

TEST(VidPolyDeathTest, FewerThanThreeVerticesIsAnAssertionFailure)
{
    Canvas16 c;
    CScreenPolygon poly;
    poly.SetVertices(kRect, uint16_t{2});
    // The statement runs in a child process, which must end with code 3 and print text that
    // matches the pattern. SetVertices has already accepted the count of 2, so it is Fill that
    // asserts.
    EXPECT_EXIT(poly.Fill(c.Origin(), c.Pitch(), RECT{0, 0, 8, 8}, 1, PolygonFillSolid, POINT{0, 0}),
                ::testing::ExitedWithCode(3), "DkVidPoly");
}

TEST_F(VidPolyTest, CacheKeepsSixteenTablesAndMovesAHitToTheHead)
{
    // The arrays must stay alive and in place through the whole test, because their addresses are
    // the cache keys and are compared below.
    std::vector<std::vector<CPolygonVertex>> shapes;
    // Seventeen different triangles: sixteen to fill the cache and one more to force a table out.
    for (int i = 0; i < 17; ++i)
        shapes.push_back({{0, 0}, {static_cast<uint16_t>(4 + i), 0}, {2, static_cast<uint16_t>(3 + i)}});
    Canvas16 c;
    CScreenPolygon poly;
    const RECT clip{0, 0, 16, 16};
    for (int i = 0; i < 16; ++i) {
        poly.SetVertices(shapes[i].data(), uint16_t{3});
        poly.Fill(c.Origin(), c.Pitch(), clip, 1, PolygonFillSolid, POINT{0, 0});
    }
    EXPECT_EQ(g_polygonEdgeCache.GetCount(), 16);
    // The list hands out untyped pointers, so the entry type is restored by a cast. The vertex
    // array address then tells which shape the entry belongs to.
    auto head = [] {
        return static_cast<CPolygonEdgeCacheEntry*>(g_polygonEdgeCache.m_entries.GetHead())->m_pVertexArray;
    };
    auto tail = [] {
        return static_cast<CPolygonEdgeCacheEntry*>(g_polygonEdgeCache.m_entries.GetTail())->m_pVertexArray;
    };
    // New tables join at the tail, so the first shape drawn is at the head.
    EXPECT_EQ(head(), shapes[0].data());
    // A hit on shape 5 moves it to the head.
    poly.SetVertices(shapes[5].data(), uint16_t{3});
    EXPECT_TRUE(g_polygonEdgeCache.Find(poly));
    EXPECT_EQ(head(), shapes[5].data());
    // Flag 2 neither looks up nor stores.
    poly.SetVertices(shapes[16].data(), uint16_t{3});
    poly.Fill(c.Origin(), c.Pitch(), clip, 1, PolygonFillSolid | PolygonFillNoCache, POINT{0, 0});
    EXPECT_EQ(g_polygonEdgeCache.GetCount(), 16);
    // A seventeenth table drops the tail (here the last added, shape 15).
    EXPECT_EQ(tail(), shapes[15].data());
    // The list now runs 5, 0, 1 and so on up to 15, without a second 5. This fill misses, drops
    // shape 15 from the tail and puts shape 16 there. The table lost is thus the last one added,
    // not the one longest unused.
    poly.Fill(c.Origin(), c.Pitch(), clip, 1, PolygonFillSolid, POINT{0, 0});
    EXPECT_EQ(g_polygonEdgeCache.GetCount(), 16);
    EXPECT_EQ(tail(), shapes[16].data());
    poly.SetVertices(shapes[15].data(), uint16_t{3});
    EXPECT_FALSE(g_polygonEdgeCache.Find(poly));
    // Clearing the edge pool must empty the cache as well, as the count of 0 confirms.
    CScreenPolygon::ClearEdgePool();
    EXPECT_EQ(g_polygonEdgeCache.GetCount(), 0);
}

// The cache key is the array's address and count; vertices changed in place
// (or a new array at a reused address) must not be drawn with the old table.
TEST_F(VidPolyTest, CachedTableIsNotReusedForChangedVertices)
{
    CPolygonVertex verts[] = {{2, 1}, {6, 1}, {6, 4}, {2, 4}};
    const RECT clip{0, 0, 8, 6};
    CScreenPolygon poly;
    poly.SetVertices(verts, uint16_t{4});
    Canvas16 first;
    poly.Fill(first.Origin(), first.Pitch(), clip, 7, PolygonFillSolid, POINT{0, 0});
    // Shows that the first fill did store a table. Without one, the second fill could not meet a
    // stale entry and the test would prove nothing.
    ASSERT_EQ(g_polygonEdgeCache.GetCount(), 1);
    // Same array, same count, other contents: a 2 x 3 block at the top left.
    verts[0] = {0, 0};
    verts[1] = {1, 0};
    verts[2] = {1, 2};
    verts[3] = {0, 2};
    // SetVertices is not called again. The polygon reads the array through the pointer it was
    // given, so the next fill has to pick up the new contents by itself.
    Canvas16 second;
    poly.Fill(second.Origin(), second.Pitch(), clip, 7, PolygonFillSolid, POINT{0, 0});
    EXPECT_EQ(second.Rows(8, 6, 7), "##......\n"
                                    "##......\n"
                                    "##......\n"
                                    "........\n"
                                    "........\n"
                                    "........\n");
    EXPECT_EQ(g_polygonEdgeCache.GetCount(), 1) << "the stale table was replaced";
    // And the same contents again hit the cache.
    EXPECT_TRUE(g_polygonEdgeCache.Find(poly));
}

TEST(VidPolySpans, ChoiceByDepthModeAndMirror)
{
    using P = CScreenPolygon;
    // The flags are written as bare numbers in the table: 1 is solid, 4 mirrored and 16 tinted.
    // With neither 1 nor 16 the choice is the stipple.
    struct Case {
        int depth;
        DWORD flags;
        BOOL mmx, is565, is555;
        PolygonSpanCallback expect;
    };
    // Solid wins over tint, and tint over stipple. The Mmx forms need all of these together: 16
    // bits, tint without mirror, the mmx argument and a known 565 or 555 layout. If one is
    // lacking, the general form for the depth is chosen, as in the row with mmx set but neither
    // layout.
    const Case cases[] = {
        {16, 1, 0, 0, 0, &P::SpanSolid16},
        {16, 1 | 4, 0, 0, 0, &P::SpanSolidMirror16},
        {16, 1 | 16, 1, 1, 0, &P::SpanSolid16}, // tint ignored with flag 1
        {16, 16, 1, 1, 0, &P::SpanTint565Mmx},
        {16, 16, 1, 0, 1, &P::SpanTint555Mmx},
        {16, 16, 0, 1, 0, &P::SpanTint16},
        {16, 16, 1, 0, 0, &P::SpanTint16},
        {16, 16 | 4, 1, 1, 0, &P::SpanTintMirror16},
        {16, 0, 0, 0, 0, &P::SpanStipple16},
        {16, 4, 0, 0, 0, &P::SpanStippleMirror16},
        {24, 1, 0, 0, 0, &P::SpanSolid24},
        {24, 16 | 4, 0, 0, 0, &P::SpanTintMirror24},
        {24, 0, 0, 0, 0, &P::SpanStipple24},
        {32, 1 | 4, 0, 0, 0, &P::SpanSolidMirror32},
        {32, 16, 1, 1, 0, &P::SpanTint32},
        {32, 4, 0, 0, 0, &P::SpanStippleMirror32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " flags " << c.flags);
        EXPECT_EQ(P::ChooseSpanCallback(c.depth, c.flags, c.mmx, c.is565, c.is555), c.expect);
    }
}

TEST(VidPolySpans, TintAt24And32BitsScalesEachByte)
{
    // Three pixels, of which the span 0..1 covers two, as its end is inclusive. The last one, of
    // 9s, must stay as it is.
    uint8_t row24[9] = {200, 100, 50, 255, 255, 255, 9, 9, 9};
    CScreenPolygon::SpanTint24(row24, 0, 1, 0x00804020, RECT{0, 0, 3, 1}, POINT{0, 0});
    // The first byte of a pixel is scaled by the colour's low byte. For the first pixel 200 * 32 /
    // 256, 100 * 64 / 256 and 50 * 128 / 256 all give 25. For the second, 255 gives 31, 63 and
    // 127, rounded down.
    const uint8_t expect24[9] = {200 * 0x20 / 256, 100 * 0x40 / 256, 50 * 0x80 / 256, 0x1F, 0x3F, 0x7F, 9, 9, 9};
    EXPECT_EQ(std::vector<uint8_t>(row24, row24 + 9), std::vector<uint8_t>(expect24, expect24 + 9));
    uint8_t row32[8] = {200, 100, 50, 0xAA, 9, 9, 9, 9};
    // In a clip 2 pixels wide, mirrored x 1 lands on pixel 0. The tint also sets the fourth byte
    // of the pixel to 0, whatever it held.
    CScreenPolygon::SpanTintMirror32(row32, 1, 1, 0x00804020, RECT{0, 0, 2, 1}, POINT{0, 0});
    const uint8_t expect32[8] = {200 * 0x20 / 256, 100 * 0x40 / 256, 50 * 0x80 / 256, 0, 9, 9, 9, 9};
    EXPECT_EQ(std::vector<uint8_t>(row32, row32 + 8), std::vector<uint8_t>(expect32, expect32 + 8));
    // Solid 24 writes three bytes a pixel; an empty span writes nothing.
    uint8_t solid[6] = {};
    CScreenPolygon::SpanSolid24(solid, 1, 1, 0x00112233, RECT{0, 0, 2, 1}, POINT{0, 0});
    // An end below the start is an empty span. Any write here would leave 0xFF bytes over the
    // pixel drawn just before.
    CScreenPolygon::SpanSolid24(solid, 1, 0, 0x00FFFFFF, RECT{0, 0, 2, 1}, POINT{0, 0});
    const uint8_t expectSolid[6] = {0, 0, 0, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(solid, solid + 6), std::vector<uint8_t>(expectSolid, expectSolid + 6));
}

// The vector form of the table-driven tint and its portable form agree pixel
// for pixel, at every start, length and colour, on both layouts.
TEST(VidPolySpans, PortableTintMatchesTheVectorForm)
{
    struct Layout {
        const char* name;
        DWORD r, g, b;
        PolygonSpanCallback vector, portable;
    };
    const Layout layouts[] = {
        {"565", 0xF800, 0x07E0, 0x001F, &CScreenPolygon::SpanTint565Mmx, &CScreenPolygon::SpanTint565Portable},
        {"555", 0x7C00, 0x03E0, 0x001F, &CScreenPolygon::SpanTint555Mmx, &CScreenPolygon::SpanTint555Portable},
    };
    // A fixed seed repeats the same pixels on every run with the same C library, so a failure can
    // be reproduced.
    std::srand(7);
    for (const Layout& l : layouts) {
        for (DWORD color : {0x0000u, 0xFFFFu, 0x7BEFu, 0x1234u, 0x8010u}) {
            // Must come before the span calls: it prepares the shared tables that both forms read,
            // which is why they are passed colour 0. The mask drops bits that the layout does not
            // have, so 0xFFFF becomes 0x7FFF for 555.
            CScreenPolygon::PrepareTint16(color & (l.r | l.g | l.b), l.r, l.g, l.b);
            for (int start = 0; start < 3; ++start) {
                // Starts with the empty span, where end is start - 1, and goes up to 27 pixels.
                // The varied starts and lengths reach unaligned beginnings and odd leftovers.
                // Pixels 27 to 29 are never inside a span and show an overrun.
                for (int end = start - 1; end < 27; ++end) {
                    SCOPED_TRACE(testing::Message() << l.name << " colour " << color << " " << start << ".." << end);
                    std::vector<uint16_t> a(30);
                    for (uint16_t& p : a)
                        p = static_cast<uint16_t>(std::rand());
                    std::vector<uint16_t> b = a;
                    const std::vector<uint16_t> before = a;
                    l.vector(reinterpret_cast<uint8_t*>(a.data()), start, end, 0, RECT{0, 0, 30, 1}, POINT{0, 0});
                    l.portable(reinterpret_cast<uint8_t*>(b.data()), start, end, 0, RECT{0, 0, 30, 1}, POINT{0, 0});
                    ASSERT_EQ(a, b);
                    // Only one buffer needs this check, since the two were just found equal.
                    for (int x = 0; x < 30; ++x) {
                        if (x < start || x > end) {
                            ASSERT_EQ(a[x], before[x]) << x;
                        }
                    }
                }
            }
        }
    }
    // White tinted by a white pixel stays near white; black stays black.
    CScreenPolygon::PrepareTint16(0xFFFF, 0xF800, 0x07E0, 0x001F);
    uint16_t px[2] = {0xFFFF, 0x0000};
    CScreenPolygon::SpanTint565Portable(reinterpret_cast<uint8_t*>(px), 0, 1, 0, RECT{0, 0, 2, 1}, POINT{0, 0});
    // The table is indexed by the pixel value itself, and white gives 250 rather than 255 or 256.
    // This is why a white tint darkens slightly.
    EXPECT_EQ(CScreenPolygon::s_pBrightnessTable[0xFFFF], 250);
    // 31 * 250 >> 8 is 30 and 63 * 250 >> 8 is 61, so white 0xFFFF turns into 0xF7BE.
    EXPECT_EQ(px[0], ((31 * 250 >> 8) << 11) | ((63 * 250 >> 8) << 5) | (31 * 250 >> 8));
    EXPECT_EQ(px[1], 0);
}

TEST(VidPolySpans, GenericTintFollowsTheTableFormUpToRounding)
{
    CScreenPolygon::PrepareTint16(0xFFFF, 0xF800, 0x07E0, 0x001F);
    std::srand(3);
    for (int i = 0; i < 500; ++i) {
        uint16_t a = static_cast<uint16_t>(std::rand());
        uint16_t b = a;
        // This form gets the tint colour as an argument, while the table form below is passed 0
        // and relies on the tables prepared above.
        CScreenPolygon::SpanTint16(reinterpret_cast<uint8_t*>(&a), 0, 0, 0xFFFF, RECT{0, 0, 1, 1}, POINT{0, 0});
        CScreenPolygon::SpanTint565Portable(reinterpret_cast<uint8_t*>(&b), 0, 0, 0, RECT{0, 0, 1, 1}, POINT{0, 0});
        // Red and blue have 32 levels and may differ by 1. Green has 64 levels, so its limit of 2
        // is about the same share of the range.
        EXPECT_LE(std::abs((a >> 11) - (b >> 11)), 1);
        EXPECT_LE(std::abs(((a >> 5) & 63) - ((b >> 5) & 63)), 2);
        EXPECT_LE(std::abs((a & 31) - (b & 31)), 1);
    }
}

TEST(VidPolyPointTest, PointsOnEdgesVerticesInsideAndOutside)
{
    // y grows downwards, so this triangle has its flat edge on top and its apex at the bottom.
    const POINT tri[] = {{0, 0}, {10, 0}, {5, 10}};
    struct Case {
        POINT p;
        BOOL inside;
    };
    // Edge points count as inside, but a corner does not when both its neighbours lie to the same
    // side in x. The apex at x 5 has neighbours at 0 and 10 and so counts. The right edge climbs 2
    // rows per pixel from (10, 0), which puts x 7 at y 6.
    const Case cases[] = {
        {{5, 0}, 1},   // top edge
        {{3, 6}, 1},   // left edge: crossing at x 3 is y 6
        {{7, 6}, 1},   // right edge
        {{5, 10}, 1},  // apex
        {{5, 5}, 1},   // inside
        {{2, 1}, 1},   // inside near the corner
        {{5, 11}, 0},  // below the apex
        {{11, 0}, 0},  // right of the top edge
        {{-1, 0}, 0},  // left of it
        {{1, 5}, 0},   // outside the left edge
        {{0, 0}, 0},   // left corner: both neighbours right of it
        {{10, 0}, 0},  // right corner: both neighbours left of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(IsPointInPolygon(tri, 3, c.p), c.inside);
    }
    // A square: every corner's neighbours lie on both sides or on its line.
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // Besides the corners, this tries a point on the vertical right edge and one on the bottom
    // edge; both count as inside.
    for (POINT p : {POINT{0, 0}, POINT{4, 0}, POINT{4, 4}, POINT{0, 4}, POINT{4, 2}, POINT{2, 4}})
        EXPECT_TRUE(IsPointInPolygon(square, 4, p)) << p.x << "," << p.y;
    EXPECT_FALSE(IsPointInPolygon(square, 4, POINT{5, 2}));
}

TEST(VidPolyPointTest, OneAndTwoPointPolygons)
{
    const POINT one[] = {{3, 4}};
    EXPECT_TRUE(IsPointInPolygon(one, 1, POINT{3, 4}));
    EXPECT_FALSE(IsPointInPolygon(one, 1, POINT{3, 5}));
    // At x 4 the line is at y 2, so (4, 2) is a hit and (4, 3), one row lower, is not.
    const POINT seg[] = {{0, 0}, {10, 5}};
    EXPECT_TRUE(IsPointInPolygon(seg, 2, POINT{4, 2}));
    EXPECT_FALSE(IsPointInPolygon(seg, 2, POINT{4, 3}));
    EXPECT_FALSE(IsPointInPolygon(seg, 2, POINT{10, 5})) << "the far end is not strictly between";
    const POINT vertical[] = {{2, 1}, {2, 8}};
    EXPECT_TRUE(IsPointInPolygon(vertical, 2, POINT{2, 1})) << "the first end";
    // Both points have x 2, so no x lies strictly between them. The first end matches, and a point
    // further down the line is reported as outside.
    EXPECT_FALSE(IsPointInPolygon(vertical, 2, POINT{2, 5}));
}

TEST(VidPolyPointDeathTest, MissingArrayOrNoPointsIsAnAssertionFailure)
{
    const POINT one[] = {{0, 0}};
    // Each call breaks one precondition only: a null array with a valid count, then a valid array
    // with a count of 0.
    EXPECT_EXIT(IsPointInPolygon(nullptr, 3, POINT{0, 0}), ::testing::ExitedWithCode(3), "DkVidPoly");
    EXPECT_EXIT(IsPointInPolygon(one, 0, POINT{0, 0}), ::testing::ExitedWithCode(3), "DkVidPoly");
}

} // namespace
