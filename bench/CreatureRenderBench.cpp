// The creature's render decisions for 200 creatures in one area: half of
// them off the view, a quarter blurred and moving in it (four copies each), a
// quarter with three mirror images in it. The animation's own drawing is a counter,
// so the figure is the creature's share of a frame: per creature rendered.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCreatures = 200;

// A 32 x 64 frame that lands at the position less its centre; drawing it
// only counts.
class CountingAnimationType : public CGameAnimationType {
public:
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/) override
    {
        rFrame = RECT{0, 0, 32, 64};
        ptCentre = POINT{16, 60};
    }
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t /*nHeight*/,
                            int32_t nWidth, int32_t nHeight) override
    {
        rFrame = RECT{ptPosition.x - ptCentre.x, ptPosition.y - ptCentre.y, ptPosition.x - ptCentre.x + nWidth,
                      ptPosition.y - ptCentre.y + nHeight};
    }
    void Render(CVantorix* /*pViewport*/, CDisplayMode* /*pTarget*/, int32_t /*nSurface*/, const RECT& /*rFrame*/,
                const POINT& /*ptPosition*/, const POINT& /*ptCentre*/, DWORD /*dwFlags*/, COLORREF /*rgbTint*/,
                const RECT& /*rScreen*/, uint8_t /*nPolygon*/, BOOL /*bOutline*/, int32_t /*nVerticalOffset*/,
                uint8_t /*nTranslucent*/) override
    {
        ++draws;
    }

    int64_t draws = 0;
};

struct RenderBench {
    RenderBench()
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        game->m_areaSlots[0] = area.get();
        area->loaded = 1;
        CVantorix& view = area->viewport;
        view.worldWidth = 4000;
        view.worldHeight = 3000;
        view.viewRect = RECT{0, 0, 1280, 727};
        area->visibility.Init(area.get());
        area->visibility.ExploreAll();
        const std::string image = fixtures::CreatureWriter().Bytes();
        for (int i = 0; i < kCreatures; ++i) {
            CGameSprite* pCreature =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
            if (pCreature == nullptr)
                continue;
            delete pCreature->m_animation.m_animationType;
            auto* pType = new CountingAnimationType;
            pCreature->m_animation.m_animationType = pType;
            types.push_back(pType);
            // Even creatures stand in the view, odd ones far beyond it.
            const bool bInView = i % 2 == 0;
            pCreature->m_pArea = area.get();
            pCreature->m_pos = bInView ? POINT{100 + (i * 37) % 1000, 100 + (i * 53) % 560}
                                       : POINT{2000 + (i * 37) % 1800, 1000 + (i * 53) % 1800};
            pCreature->m_motionAnchor = pCreature->m_pos;
            pCreature->m_scheduleActive = TRUE;
            pCreature->m_visibleCountdown = 20;
            // In the view, a quarter of all are blurred and moving, a quarter
            // have three mirror images; off the view every other one is
            // blurred.
            if (i % 4 == 2 || i % 4 == 3) {
                pCreature->m_blurred = 1;
                pCreature->m_motionAnchor = POINT{pCreature->m_pos.x - 24, pCreature->m_pos.y - 12};
            } else if (i % 4 == 0) {
                pCreature->m_mirrorImageCount = 3;
                pCreature->m_terrainTable[0] = 5; // the ground without a search map counts as open
            }
            creatures.push_back(pCreature);
        }
    }
    ~RenderBench()
    {
        area->visibility.Free();
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CGameSprite*> creatures;
    std::vector<CountingAnimationType*> types;
    CEmptyDisplayMode mode;
};

void BM_CreatureRender(benchmark::State& state)
{
    RenderBench bench;
    for (auto _ : state) {
        for (CGameSprite* pCreature : bench.creatures)
            pCreature->Render(bench.area.get(), &bench.mode, 0);
        benchmark::ClobberMemory();
    }
    int64_t nDraws = 0;
    for (const CountingAnimationType* pType : bench.types)
        nDraws += pType->draws;
    const auto nCreatures = static_cast<double>(bench.creatures.size());
    state.counters["creatures"] = nCreatures;
    state.counters["draws_per_frame"] =
        state.iterations() > 0 ? static_cast<double>(nDraws) / static_cast<double>(state.iterations()) : 0.0;
    state.counters["per_creature"] =
        benchmark::Counter(nCreatures, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreatureRender);

} // namespace
