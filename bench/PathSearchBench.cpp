// The path search on the largest search map (320 x 320 cells) beside a
// textbook A* written here on the same snapshot: a binary heap with lazy
// deletion, a closed set, the same eight neighbours, step costs and
// estimate. Cases: an open map corner to corner, and a map of long walls
// with gaps whose route fits the budget; each with N = 4000 and N = 32000
// nodes and the extended-search flag set. The counter x_baseline is the
// search's time over the textbook one's; each side's expanded nodes and
// path cost are reported, and the N = 32000 search's time beside the frame
// period at 30 frames a second.
#include "BenchRatio.h"
#include "BenchScene.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <queue>
#include <vector>

namespace {

constexpr int32_t kSide = 320;
// Terrain 0 walls, 1 open ground of cost 5.
constexpr uint8_t kTable[16] = {255, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 5, 5, 255, 5, 5};
constexpr double kFramePeriodMs = 1000.0 / 30.0;

int32_t Key(int32_t x, int32_t y)
{
    return x + (kSide - 1 - y) * kSide;
}

// Open ground; the walled map adds long walls across the diagonal, every
// 80 rows, each open a little way to the right of the diagonal and ending
// far to its left, so that the route turns through the gaps.
bool IsWall(int32_t walled, int32_t x, int32_t y)
{
    if (walled == 0 || y % 80 != 40)
        return false;
    return x < y + 12 || x > y + 14;
}

// The textbook search: g per cell, a closed set, a priority queue of
// (f, key) with stale entries skipped.
struct CTextbookSearch {
    std::vector<int32_t> g = std::vector<int32_t>(kSide * kSide);
    std::vector<uint8_t> closed = std::vector<uint8_t>(kSide * kSide);
    int32_t expanded = 0;
    int32_t cost = -1;

    static int32_t Estimate(int32_t x, int32_t y, POINT goal)
    {
        const int32_t dx = std::abs(x - goal.x);
        const int32_t dy = std::abs(y - goal.y);
        return 5 * (5 * std::abs(dx - dy) + 7 * std::min(dx, dy));
    }
    void Run(CSearchBitmap& map, POINT start, POINT goal)
    {
        std::fill(g.begin(), g.end(), INT32_MAX);
        std::fill(closed.begin(), closed.end(), 0);
        using Entry = std::pair<int32_t, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int32_t startIndex = start.y * kSide + start.x;
        g[startIndex] = 0;
        open.push({Estimate(start.x, start.y, goal), startIndex});
        expanded = 0;
        cost = -1;
        while (!open.empty()) {
            const int32_t index = open.top().second;
            open.pop();
            if (closed[index] != 0)
                continue;
            closed[index] = 1;
            ++expanded;
            const int32_t x = index % kSide;
            const int32_t y = index / kSide;
            if (x == goal.x && y == goal.y) {
                cost = g[index];
                return;
            }
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kSide || ny >= kSide)
                        continue;
                    const uint8_t c = map.GetSnapshotCost(nx, ny);
                    if (c == CSearchBitmap::Impassable)
                        continue;
                    const int32_t next = ny * kSide + nx;
                    const int32_t ng = g[index] + (dx != 0 && dy != 0 ? 7 : 5) * c;
                    if (closed[next] == 0 && ng < g[next]) {
                        g[next] = ng;
                        open.push({ng + Estimate(nx, ny, goal), next});
                    }
                }
        }
    }
};

class CBenchWorld {
public:
    explicit CBenchWorld(int32_t walled)
    {
        m_dir.WriteFile("override/BENCHSR.bmp", benchscene::SearchMapFile(kSide, [walled](int32_t x, int32_t y) { return IsWall(walled, x, y); }));
        benchscene::UseOverrideFolder(m_dir, m_app->m_dimm);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        m_area->game = m_game.get();
        m_area->searchMap.Load(m_area.get(), "BENCHSR");
        m_area->searchMap.TakeSnapshot(kTable, m_snapshot.data(), 31, 1);
    }
    ~CBenchWorld()
    {
        m_area->searchMap.Unload();
        m_area.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
    std::vector<uint8_t> m_snapshot = std::vector<uint8_t>(kSide * kSide);
};

void BM_PathSearch(benchmark::State& state)
{
    const int32_t walled = static_cast<int32_t>(state.range(0));
    const auto nodes = static_cast<int16_t>(state.range(1));
    CBenchWorld world(walled);
    CSearchBitmap& map = world.m_area->searchMap;
    world.m_game->extendedSearch.store(1);
    std::vector<CPathNode*> table(CPathSearch::NodeTableSize);
    CPathSearch search(table.data());
    const POINT start = {0, 0};
    const POINT goal = {kSide - 1, kSide - 1};
    const RECT bounds = {0, 0, kSide - 1, kSide - 1};
    int16_t result = 0;
    auto subject = [&] {
        result = search.Search(start, &goal, 1, static_cast<int16_t>(nodes / 4), nodes, &map, nullptr, &bounds);
        search.ClearPath();
    };
    CTextbookSearch textbook;
    auto baseline = [&] { textbook.Run(map, start, goal); };

    benchratio::Result timing;
    for (auto _ : state)
        timing = benchratio::Measure(subject, baseline, 5);
    benchratio::Report(state, timing);

    subject();
    int32_t expanded = 0;
    for (CPathNode* pNode : table)
        expanded += pNode != nullptr && pNode->inOpen == 0 ? 1 : 0;
    const CPathNode* pGoal = table[Key(goal.x, goal.y)];
    state.counters["result"] = result;
    state.counters["expanded"] = expanded;
    state.counters["path_cost"] = pGoal != nullptr ? pGoal->cost : -1;
    state.counters["textbook_expanded"] = textbook.expanded;
    state.counters["textbook_path_cost"] = textbook.cost;
    state.counters["search_ms"] = timing.subjectNs / 1e6;
    state.counters["frame_ms"] = kFramePeriodMs;
}
BENCHMARK(BM_PathSearch)
    ->ArgNames({"walled", "N"})
    ->Args({0, 4000})
    ->Args({0, 32000})
    ->Args({1, 4000})
    ->Args({1, 32000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
