// The creature's per-tick update: 300 creatures in the visible area, half
// updated every tick and half every fourth, a third of them walking back
// and forth along paths given by hand, the AI as it stands; 100 ticks per
// iteration, each creature asked whether it is due and updated when it is.
// The counter per_creature_tick is the time of one creature's tick.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kCreatures = 300;
constexpr int32_t kTicks = 100;
constexpr int32_t kMapWidth = 80;
constexpr int32_t kMapHeight = 110;
// Walkers walk rows of their own between these cells; the others stand
// to the right of them.
constexpr int32_t kWalkLeft = 2;
constexpr int32_t kWalkRight = 50;
constexpr int32_t kStandLeft = 56;

int32_t Key(int32_t x, int32_t y)
{
    return x + (319 - y) * 320;
}

struct TickBench {
    TickBench()
    {
        fixtures::BitmapWriter bmp(kMapWidth, kMapHeight, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x)
                bmp.SetPixel(x, y, 1);
        dir.WriteFile("override/TICKSR.bmp", bmp.Bytes());
        benchscene::UseOverrideFolder(dir, app->m_dimm);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        area->loaded = 1;
        area->searchMap.Load(area.get(), "TICKSR");
        game->m_areaSlots[0] = area.get();
        game->m_visibleAreaIndex = 0;
        game->m_clock.m_running = 1;
        game->m_clock.m_gameTime = 50000;

        for (int32_t i = 0; i < kCreatures; ++i) {
            auto* pCreature = new CGameSprite(nullptr, 0);
            auto* pType = new CGameAnimationType;
            pType->m_personalSpace = 1;
            pType->m_baseMoveScale = pType->m_currentMoveScale = 4.0;
            pCreature->GetAnimation().m_animationType = pType;
            game->m_objectRegistry.Add(&pCreature->m_id, pCreature, INFINITE);
            pCreature->m_pArea = area.get();
            pCreature->m_updateMask = i % 2 == 0 ? 1 : 3;
            // Full updates unless the update-due test says otherwise.
            pCreature->m_reducedPhase = 0;
            pCreature->m_scheduleActive = TRUE;
            pCreature->m_animationRunning = TRUE;
            pCreature->m_typeAI.m_allegiance = 255;
            const bool bWalker = i % 3 == 0;
            const int32_t j = bWalker ? i / 3 : i - i / 3 - 1;
            const POINT cell = bWalker ? POINT{kWalkLeft, j} : POINT{kStandLeft + (j % 12) * 2, (j / 12) * 2};
            pCreature->m_pos = {cell.x * 16 + 8, cell.y * 12 + 6};
            pCreature->m_exactPos = {pCreature->m_pos.x * 1024, pCreature->m_pos.y * 4096 / 3};
            area->searchMap.AddObject(cell, 1);
            pCreature->SetSequence(7);
            creatures.push_back(pCreature);
            if (bWalker)
                walkers.push_back(pCreature);
        }
    }
    ~TickBench()
    {
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    // A walker that has arrived walks back to the other end of its row.
    void GivePaths()
    {
        for (CGameSprite* pCreature : walkers) {
            if (pCreature->m_path != nullptr)
                continue;
            const int32_t y = pCreature->m_pos.y / 12;
            const int32_t from = pCreature->m_pos.x / 16;
            const int32_t to = from < (kWalkLeft + kWalkRight) / 2 ? kWalkRight : kWalkLeft;
            const int32_t step = to > from ? 1 : -1;
            const int32_t length = (to - from) * step + 1;
            auto* pPath = new int32_t[length];
            for (int32_t k = 0; k < length; ++k)
                pPath[k] = Key(from + k * step, y);
            pCreature->SetPath(pPath, static_cast<int16_t>(length));
            // As after a search: ready, the walking step takes the path.
            pCreature->SetSequence(8);
        }
    }
    void Tick(uint32_t tick)
    {
        for (CGameSprite* pCreature : creatures)
            if (pCreature->IsUpdateDue(TRUE, tick))
                pCreature->Update();
        ++game->m_clock.m_gameTime;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CGameSprite*> creatures;
    std::vector<CGameSprite*> walkers;
};

void BM_CreatureTick300(benchmark::State& state)
{
    TickBench bench;
    uint32_t tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.GivePaths();
        state.ResumeTiming();
        for (int32_t i = 0; i < kTicks; ++i)
            bench.Tick(tick++);
        benchmark::ClobberMemory();
    }
    state.counters["per_creature_tick"] = benchmark::Counter(
        static_cast<double>(kCreatures) * kTicks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    int32_t walking = 0;
    for (CGameSprite* pCreature : bench.walkers)
        walking += pCreature->m_sequence == 11 ? 1 : 0;
    state.counters["walking_at_end"] = walking;
}
BENCHMARK(BM_CreatureTick300)->Unit(benchmark::kMicrosecond);

} // namespace
