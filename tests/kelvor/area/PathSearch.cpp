// The path search: the routes and keys it finds, its budgets and the
// extended-search flag, cancellation, bounds, the open heap's order, the
// straightening pass and the path hand-over.
#include "area/CPathSearch.h"

#include "game/CVtxGame.h"

#include "PathSearchTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using pathtest::Key;
using pathtest::Keys;

class PathSearchTest : public PathMapTest {
protected:
    // Searches from start to the goals with both budgets n over the whole map.
    int16_t Search(CSearchBitmap& map, POINT start, std::vector<POINT> goals, int16_t budget = 4000,
                   int16_t maxBudget = 4000, CSearchRequest* pRequest = nullptr, const RECT* pBounds = nullptr)
    {
        const RECT whole = {0, 0, map.width - 1, map.height - 1};
        return m_search.Search(start, goals.data(), static_cast<int16_t>(goals.size()), budget, maxBudget, &map,
                               pRequest, pBounds != nullptr ? pBounds : &whole);
    }
    std::vector<int32_t> Path()
    {
        int16_t length = -1;
        int32_t* pPath = m_search.TakePath(length);
        std::vector<int32_t> keys(pPath, pPath + length);
        delete[] pPath;
        return keys;
    }

    std::vector<CPathNode*> m_nodeTable = std::vector<CPathNode*>(CPathSearch::NodeTableSize);
    CPathSearch m_search{m_nodeTable.data()};
};

TEST_F(PathSearchTest, WalksRoundAWallThroughItsGap)
{
    CSearchBitmap& map = Snapshot({".....", "####.", "....."});
    EXPECT_EQ(Search(map, {0, 2}, {{0, 0}}), 1);
    EXPECT_EQ(Path(), (std::vector<int32_t>{101440, 101441, 101442, 101443, 101764, 102083, 102082, 102081, 102080}));
    EXPECT_EQ(m_search.pathLength, 0);
    EXPECT_EQ(m_search.path, nullptr);
}

TEST_F(PathSearchTest, StraighteningKeepsOnlyTheEndsOfAnOpenRoute)
{
    CSearchBitmap& map = Snapshot({"........", "........", "........", "........"});
    m_search.straighten = 0;
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}), 1);
    EXPECT_EQ(Path(), Keys({{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));

    m_search.straighten = 1;
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}), 1);
    EXPECT_EQ(m_search.pathLength, 7);
    // The cursor steps over the dropped cells.
    const POINT first = m_search.GetNextCell();
    const POINT second = m_search.GetNextCell();
    EXPECT_EQ(first.x * 1000 + first.y, 0);
    EXPECT_EQ(second.x * 1000 + second.y, 6002);
    EXPECT_EQ(m_search.GetNextCell().x, -1);
    EXPECT_EQ(Path(), (std::vector<int32_t>{102080, 101446}));
}

TEST_F(PathSearchTest, StraighteningStopsAtCellsOfAnotherCostClass)
{
    // Terrain 3 costs 2: the straight line from (0, 0) to (6, 2) crosses it,
    // so the route keeps its turning point.
    CSearchBitmap& map = Snapshot({"........", "...3....", "........", "........"});
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}), 1);
    const std::vector<int32_t> path = Path();
    EXPECT_GT(path.size(), 2u);
    EXPECT_EQ(path.front(), Key(0, 0));
    EXPECT_EQ(path.back(), Key(6, 2));
}

TEST_F(PathSearchTest, ShortPathsAreNotStraightened)
{
    CSearchBitmap& map = Snapshot({"........", "........", "........", "........"});
    EXPECT_EQ(Search(map, {0, 0}, {{3, 1}}), 1);
    EXPECT_EQ(Path(), Keys({{0, 0}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(PathSearchTest, BudgetsAndTheExtendedSearchFlag)
{
    CSearchBitmap& map = Snapshot({"........", "........", "........", "........"});
    // Only the start is expanded and no neighbour is recorded.
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}, 1, 4000), 0);
    EXPECT_EQ(Path(), Keys({{0, 0}}));

    // With the game state's flag set the search may go on to its maximum.
    auto game = std::make_unique<CVtxGame>();
    m_area->game = game.get();
    game->extendedSearch.store(1);
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}, 1, 4000), 1);
    game->extendedSearch.store(0);
    EXPECT_EQ(Search(map, {0, 0}, {{6, 2}}, 1, 4000), 0);
    m_area->game = nullptr;
}

TEST_F(PathSearchTest, StartOnAGoalIsThatOneCell)
{
    CSearchBitmap& map = Snapshot({"....", "...."});
    EXPECT_EQ(Search(map, {2, 1}, {{-1, -1}, {2, 1}}), 1);
    EXPECT_EQ(Path(), Keys({{2, 1}}));
}

TEST_F(PathSearchTest, AnEnclosedGoalGivesAPartialPathToTheNearestCell)
{
    CSearchBitmap& map = Snapshot({".......", "....###", "....#.#", "....###"});
    m_search.straighten = 0;
    EXPECT_EQ(Search(map, {0, 2}, {{5, 2}}), 0);
    // The heap empties; the path ends on the expanded cell nearest the goal
    // by the estimate, two cells west of it (the first found of its ties).
    const std::vector<int32_t> path = Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), Key(0, 2));
    EXPECT_EQ(path.back(), Key(3, 2));
}

TEST_F(PathSearchTest, NoValidGoalEndsWithAPartialPath)
{
    CSearchBitmap& map = Snapshot({"....", "...."});
    EXPECT_EQ(Search(map, {1, 1}, {{-1, -1}, {3, -1}}), 0);
    const std::vector<int32_t> path = Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), Key(1, 1));
}

TEST_F(PathSearchTest, ACancelledRequestStopsTheLoopWithAPartialPath)
{
    CSearchBitmap& map = Snapshot({"........", "........"});
    CSearchRequest request;
    request.state = CSearchRequest::StateCancelled;
    EXPECT_EQ(Search(map, {0, 0}, {{7, 1}}, 4000, 4000, &request), 0);
    EXPECT_EQ(Path(), Keys({{0, 0}}));
}

TEST_F(PathSearchTest, NoNeighbourOutsideTheBounds)
{
    // The direct line runs through row 0; bounds of rows 1 to 2 force the
    // route below it.
    CSearchBitmap& map = Snapshot({"........", "........", "........"});
    const RECT bounds = {0, 1, 7, 2};
    m_search.straighten = 0;
    EXPECT_EQ(Search(map, {0, 1}, {{7, 0}}, 4000, 4000, nullptr, &bounds), 0);
    for (int32_t key : Path())
        EXPECT_GE(319 - key / 320, 1);
}

TEST_F(PathSearchTest, ASmallerPoolIsReplacedBeforeTheSearch)
{
    CSearchBitmap& map = Snapshot({"........", "........"});
    const int32_t before = CPathSearch::s_nodePoolCapacity;
    const auto grown = static_cast<int16_t>(before + 100);
    EXPECT_EQ(Search(map, {0, 0}, {{7, 1}}, grown, grown), 1);
    EXPECT_EQ(CPathSearch::s_nodePoolCapacity, before + 100);
    Path();
}

TEST_F(PathSearchTest, AFailedPathIsRebuiltAfterClearPath)
{
    CSearchBitmap& map = Snapshot({"....", "...."});
    EXPECT_EQ(Search(map, {0, 0}, {{3, 1}}), 1);
    m_search.ClearPath();
    EXPECT_EQ(m_search.GetNextCell().x, -1);
    int16_t length = 7;
    EXPECT_EQ(m_search.TakePath(length), nullptr);
    EXPECT_EQ(length, 0);
}

// The heap hands nodes out by estimate; among equal estimates the one with
// the larger cost first; it holds its shape through many pushes and pops.
TEST_F(PathSearchTest, TheOpenHeapOrdersByEstimateThenByCost)
{
    std::mt19937 random(7);
    std::vector<CPathNode> nodes(600);
    for (int round = 0; round < 3; ++round) {
        std::vector<CPathNode*> expected;
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i] = CPathNode{};
            nodes[i].estimate = static_cast<int32_t>(random() % 40);
            nodes[i].cost = static_cast<int32_t>(random() % 1000);
            m_search.PushOpen(&nodes[i]);
            expected.push_back(&nodes[i]);
            // Pop a few on the way to mix the shapes.
            if (i % 7 == 6) {
                CPathNode* pMin = *std::min_element(expected.begin(), expected.end(),
                                                    [](auto* a, auto* b) { return a->estimate < b->estimate; });
                CPathNode* pPopped = m_search.PopOpen();
                EXPECT_EQ(pPopped->estimate, pMin->estimate);
                expected.erase(std::find(expected.begin(), expected.end(), pPopped));
            }
        }
        EXPECT_EQ(m_search.heapCount, static_cast<int16_t>(expected.size()));
        int32_t last = -1;
        size_t popped = 0;
        while (CPathNode* pNode = m_search.PopOpen()) {
            EXPECT_GE(pNode->estimate, last);
            last = pNode->estimate;
            ++popped;
        }
        EXPECT_EQ(popped, expected.size());
        EXPECT_EQ(m_search.heapCount, 0);
        EXPECT_EQ(m_search.heapRoot, nullptr);
    }
    // Ties: pushed in rising cost, the larger cost comes out first.
    CPathNode a, b, c;
    a.estimate = b.estimate = c.estimate = 10;
    a.cost = 1;
    b.cost = 5;
    c.cost = 3;
    m_search.PushOpen(&a);
    m_search.PushOpen(&b);
    m_search.PushOpen(&c);
    EXPECT_EQ(m_search.heapDepth, 2);
    EXPECT_EQ(m_search.PopOpen(), &b);
    EXPECT_EQ(m_search.heapCount, 2);
    EXPECT_EQ(m_search.PopOpen(), &c);
    EXPECT_EQ(m_search.PopOpen(), &a);
    EXPECT_EQ(m_search.heapDepth, 0);
}

TEST_F(PathSearchTest, EstimateCountsStraightAndDiagonalCells)
{
    const int32_t goals[3] = {-1, Key(10, 10), Key(3, 2)};
    EXPECT_EQ(m_search.EstimateCost(static_cast<uint32_t>(Key(0, 0)), goals, 1), 2147483645);
    EXPECT_EQ(m_search.EstimateCost(static_cast<uint32_t>(Key(3, 2)), goals, 3), 0);
    // (0, 0) to (3, 2): one straight and two diagonal cells.
    EXPECT_EQ(m_search.EstimateCost(static_cast<uint32_t>(Key(0, 0)), goals, 3), 5 * (5 * 1 + 7 * 2));
}

} // namespace
