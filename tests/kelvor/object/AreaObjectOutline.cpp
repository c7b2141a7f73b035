// The outline code that doors, containers and trigger regions share: the
// reduction of an outline, the cutting of a box into pieces of at most 160
// by 160 pixels and the polygon filler's vertex array.
#include "object/AreaObjectOutline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(AreaObjectOutline, ReductionDropsTheMiddleOfStraightRunsButNeverTestsTheClosingEdge)
{
    struct Case {
        std::vector<POINT> in;
        std::vector<POINT> out;
    } cases[] = {
        {{{0, 0}, {10, 5}, {20, 10}}, {{0, 0}, {20, 10}}},                     // one slope
        {{{5, 0}, {5, 7}, {5, 20}, {9, 20}}, {{5, 0}, {5, 20}, {9, 20}}},      // vertical run
        {{{0, 3}, {4, 3}, {9, 3}, {9, 8}}, {{0, 3}, {9, 3}, {9, 8}}},          // horizontal run
        {{{0, 0}, {10, 5}}, {{0, 0}, {10, 5}}},                                // two vertices
        // The last, first and second vertex are on one line; nothing drops.
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<POINT> outline = c.in;
        areaobject::ReduceOutline(outline);
        ASSERT_EQ(outline.size(), c.out.size());
        for (size_t n = 0; n < outline.size(); ++n) {
            EXPECT_EQ(outline[n].x, c.out[n].x);
            EXPECT_EQ(outline[n].y, c.out[n].y);
        }
    }
}

TEST(AreaObjectOutline, BoxesAreCutIntoPiecesOfAtMost160Pixels)
{
    const RECT square = {16, 24, 176, 184};
    const std::vector<RECT> one = areaobject::SplitBoundingBox(square);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(Same(one[0], square));

    const std::vector<RECT> two = areaobject::SplitBoundingBox(RECT{0, 0, 161, 10});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(Same(two[0], RECT{0, 0, 160, 10}));
    EXPECT_TRUE(Same(two[1], RECT{160, 0, 161, 10}));

    // An exact multiple of 160 ends in an empty column.
    const std::vector<RECT> three = areaobject::SplitBoundingBox(RECT{10, 0, 330, 20});
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(Same(three[1], RECT{170, 0, 330, 20}));
    EXPECT_EQ(three[2].right - three[2].left, 0);

    // Rows and columns together, row by row.
    const std::vector<RECT> grid = areaobject::SplitBoundingBox(RECT{0, 0, 200, 300});
    ASSERT_EQ(grid.size(), 4u);
    EXPECT_TRUE(Same(grid[1], RECT{160, 0, 200, 160}));
    EXPECT_TRUE(Same(grid[2], RECT{0, 160, 160, 300}));
}

TEST(AreaObjectOutline, TheVertexArrayCopiesTheOutline)
{
    const std::vector<CPolygonVertex> vertices = areaobject::BuildVertexArray({{3, 4}, {500, 60}, {7, 900}});
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].x, 500);
    EXPECT_EQ(vertices[2].y, 900);
    EXPECT_TRUE(areaobject::BuildVertexArray({}).empty());
}

} // namespace
