// Spell visual sequences at their busiest:
//  - BM_MeteorRain: the meteor (projectile type 249) with 60 rocks, from the
//    update that lets its rocks fall until the last has landed. Each tick is
//    one area update (the meteor, its falling rocks with their large cells,
//    the splashes and shakes of the landings) and one draw of the area (32
//    bits, 1280 x 800 view, everything in sight). Counters: tick_draw_us,
//    update_us and draw_us per tick, the rain's ticks and the rocks that
//    fell (60).
//  - BM_GateProcessionDrops: the gate procession (projectile type 254) while
//    its sun climbs through the falling light of its 64 drops. One iteration
//    is one area update (the procession, its sun and the drops drifting and
//    re-entering the view) and one draw of the area as above. Counters:
//    update_us and draw_us per tick, and the drops still falling (64).
//
// The scene is built as the projectile benchmarks build theirs: the demo
// data written into an override folder with the sequences' cells, the game
// object, a world screen and the demo area loaded as the game loads it.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/ScreenSequence.h"
#include "visual/SpellVisualSequences.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spellsequencebench {

// The sequences' plain cells (one colour index throughout), in warm colours.
const std::vector<uint32_t> kCellPalette = {0x000000, 0xC08040, 0xFFE0A0, 0x804020};

std::string CellFile(int sequences, int frames, uint16_t width, uint16_t height)
{
    return benchscene::CellFile(sequences, frames, width, height, kCellPalette);
}

constexpr uint16_t kMeteorType = 249;
constexpr int kRocks = 60;
const POINT kPoint = {1000, 600};
const POINT kCasterAt = {1300, 300};
constexpr int kMostRainTicks = 2000;
// The meteor's state once the light is back, and the updates it waits there
// before the rocks fall.
constexpr uint8_t kLightBackState = 4;
constexpr uint16_t kLightBackUpdates = 45;
constexpr RECT kWholeScreen = {0, 0, ScreenWidth, ScreenHeight};
constexpr uint16_t kGateType = 254;
// The procession's state before the sun rises (with no darkness to wait for,
// its next update raises the sun and lets the drops fall), and the state of
// the climb.
constexpr uint8_t kBeforeSunState = 15;
constexpr uint8_t kSunClimbsState = 16;
// The climb ends when the sun has come this far (four pixels an update);
// the benchmark puts the sun back well before.
constexpr int32_t kSunClimb = 320;
constexpr int32_t kSunPutBackAt = 240;

// The application in a folder of its own with the demo data and the
// meteor's cells (its rock, four sequences of 8 frames of 96 x 96, its
// beam and its splash) and the gate procession's (its sun, its arrows, and
// the approach and glory it builds with the sun) in its override folder, its
// key table and talk table loaded, and a world screen as the current screen.
struct Workspace {
    Workspace()
    {
        dir.WriteFile("override/S061ROCK.BAM", CellFile(4, 8, 96, 96));
        dir.WriteFile("override/S061BEAM.BAM", CellFile(3, 4, 64, 256));
        dir.WriteFile("override/S061SMLB.BAM", CellFile(1, 8, 64, 48));
        dir.WriteFile("override/S091ASUN.BAM", CellFile(1, 2, 192, 192));
        dir.WriteFile("override/S091ARRS.BAM", CellFile(1, 20, 128, 128));
        dir.WriteFile("override/S091APPR.BAM", CellFile(1, 45, 64, 64));
        dir.WriteFile("override/S091GRLY.BAM", CellFile(1, 125, 64, 64));
        ok = fixtures::DemoArea::Write(dir.Path()) && fixtures::DemoArea::WriteAnimationData(dir.Path());
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        using fixtures::DemoArea;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText}});
        ok = ok && tlk.WriteTo(dir / "dialog.tlk") &&
             app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        app->m_pScreenWorld = new CZvVtxScreenWorld;
    }
    ~Workspace() { app->m_pCurrentScreen.store(nullptr); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    bool ok = false;
};

// A game with the demo area loaded and visible, its clock running, shown
// through the display mode given, everything in sight. A new world starts a
// new registry: the registry hands out 32767 ids in one game, and every
// rain registers its rocks and their splashes.
struct World {
    World(Workspace& ws, benchsupport::BenchMode& mode) : app(*ws.app)
    {
        area = benchscene::StartDemoGame(app, game);
        if (area == nullptr)
            return;
        app.m_display.m_currentBitDepth = 32;
        app.m_display.SetCurrentDisplayMode(&mode);
        CVantorix& view = area->viewport;
        view.displayMode = &mode;
        if (!view.InitViewport({0, 0, ScreenWidth, ScreenHeight}) ||
            !view.SetViewPosition(kPoint.x - ScreenWidth / 2, kPoint.y - ScreenHeight / 2, TRUE))
            return;
        benchscene::SeeWholeArea(*area);
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        caster = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                     static_cast<uint32_t>(kImage.size()));
        if (caster == nullptr)
            return;
        caster->m_typeAI.m_allegiance = fixtures::DemoArea::PartyMemberAllegiance;
        caster->AddToArea(area, kCasterAt, 0, CGameObject::LIST_SORTED);
        area->RefreshObjectLists();
        ok = true;
    }
    ~World()
    {
        if (area != nullptr)
            area->viewport.displayMode = nullptr;
        app.m_pCurrentScreen.store(nullptr);
        app.m_display.SetCurrentDisplayMode(nullptr);
        app.m_cMessageQueue.RemoveAll();
        benchscene::FreeLoadedGame(app, game);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        game->m_objectRegistry.ReleaseShareFast(id);
        return true;
    }

    void Tick()
    {
        ++app.m_tickCount;
        ++game->m_clock.m_gameTime;
        area->Update();
        app.m_cMessageQueue.RunMessages();
    }

    int32_t IdsLeft() const { return CGameObjectRegistry::kMaxCheck - game->m_objectRegistry.m_checkCounter; }

    CKelvorDravek& app;
    std::unique_ptr<CVtxGame> game;
    CGameArea* area = nullptr;
    CGameSprite* caster = nullptr;
    bool ok = false;
};

// The seed whose first draw makes the meteor's rock count 60.
unsigned SeedForFullRain()
{
    for (unsigned seed = 1;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % CSpellVisualMeteo::ROCK_SPREAD + CSpellVisualMeteo::MIN_ROCKS == kRocks)
            return seed;
    }
}

void BM_MeteorRain(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    benchsupport::BenchMode mode(32, false);
    std::unique_ptr<World> world = std::make_unique<World>(ws, mode);
    if (!world->ok || !mode.m_ok) {
        state.SkipWithError("scene not built");
        return;
    }
    const unsigned seed = SeedForFullRain();
    double updateSeconds = 0, drawSeconds = 0;
    int64_t ticks = 0, rains = 0, fell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (world->IdsLeft() < 2000) {
            world.reset();
            world = std::make_unique<World>(ws, mode);
            if (!world->ok) {
                state.ResumeTiming();
                state.SkipWithError("scene not rebuilt");
                break;
            }
        }
        crt::srand(seed);
        CProjectile* pProjectile = CProjectile::CreateProjectile(kMeteorType, world->caster, 1, nullptr);
        auto* pMeteo = dynamic_cast<CSpellVisualMeteo*>(pProjectile);
        if (pMeteo == nullptr || pMeteo->rockCount != kRocks ||
            !pMeteo->Fire(world->area, world->caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0)) {
            if (pMeteo == nullptr)
                delete pProjectile;
            state.ResumeTiming();
            state.SkipWithError("meteor not fired");
            break;
        }
        const int32_t meteoId = pMeteo->GetId();
        world->area->RefreshObjectLists();
        // The light has come back: the meteor holds the whole screen and
        // runs at its own pace, and the next update lets the rocks fall.
        world->area->viewport.SetViewRect(kWholeScreen);
        pMeteo->m_updateMask = screensequence::RUN_MASK;
        pMeteo->state = kLightBackState;
        pMeteo->phaseTicks = kLightBackUpdates;
        pMeteo->Update();
        const int rocks = pMeteo->rocks.GetCount();
        state.ResumeTiming();

        int t = 0;
        for (; t < kMostRainTicks && world->Registered(meteoId) && pMeteo->rocksLanded < pMeteo->rockCount; ++t) {
            const auto t0 = std::chrono::steady_clock::now();
            world->Tick();
            const auto t1 = std::chrono::steady_clock::now();
            world->area->Render(&mode, 0);
            const auto t2 = std::chrono::steady_clock::now();
            updateSeconds += std::chrono::duration<double>(t1 - t0).count();
            drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        }

        state.PauseTiming();
        ticks += t;
        ++rains;
        fell += rocks;
        // The meteor's abort (the protagonist's death countdown) takes its
        // rocks with it and gives back the corrections.
        if (world->Registered(meteoId)) {
            world->game->m_countdownWords[0] = 1;
            pMeteo->Update();
            world->game->m_countdownWords[0] = 0;
        }
        for (int k = 0; k < 4; ++k)
            world->Tick();
        state.ResumeTiming();
    }
    if (ticks > 0) {
        const auto n = static_cast<double>(ticks);
        state.counters["update_us"] = updateSeconds * 1e6 / n;
        state.counters["draw_us"] = drawSeconds * 1e6 / n;
        state.counters["tick_draw_us"] = (updateSeconds + drawSeconds) * 1e6 / n;
        state.counters["rain_ticks"] = n / static_cast<double>(rains);
        state.counters["rocks"] = static_cast<double>(fell) / static_cast<double>(rains);
    }
}
BENCHMARK(BM_MeteorRain)->Unit(benchmark::kMillisecond);

// The procession's drops that are still registered and falling.
int FallingDrops(World& world, CSpellVisualCelh& celh)
{
    int falling = 0;
    for (int i = 0; i < CSpellVisualCelh::DROP_COUNT; ++i)
        if (celh.drops[i] != nullptr && world.Registered(celh.dropIds[i]) && celh.drops[i]->m_active != 0)
            ++falling;
    return falling;
}

void BM_GateProcessionDrops(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    benchsupport::BenchMode mode(32, false);
    World world(ws, mode);
    if (!world.ok || !mode.m_ok) {
        state.SkipWithError("scene not built");
        return;
    }
    CProjectile* pProjectile = CProjectile::CreateProjectile(kGateType, world.caster, 1, nullptr);
    auto* pCelh = dynamic_cast<CSpellVisualCelh*>(pProjectile);
    if (pCelh == nullptr || !pCelh->Fire(world.area, world.caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0)) {
        if (pCelh == nullptr)
            delete pProjectile;
        state.SkipWithError("procession not fired");
        return;
    }
    const int32_t celhId = pCelh->GetId();
    world.area->RefreshObjectLists();
    // The light is gone and the view is the whole screen: the next update
    // raises the sun and lets the drops fall, on every tick from then on.
    world.area->viewport.SetViewRect(kWholeScreen);
    pCelh->m_updateMask = 0;
    pCelh->state = kBeforeSunState;
    pCelh->Update();
    CSpellVisualCell* pSun = pCelh->sun;
    if (pCelh->state != kSunClimbsState || pSun == nullptr || !world.Registered(pCelh->sunId)) {
        state.SkipWithError("the sun did not rise");
        return;
    }
    const POINT sunStart = pSun->m_pos;
    world.area->RefreshObjectLists();
    const int dropsAtStart = FallingDrops(world, *pCelh);

    double updateSeconds = 0, drawSeconds = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        if (pSun->m_pos.x - sunStart.x >= kSunPutBackAt) {
            // Back to the foot of its climb, so that the drops keep falling.
            state.PauseTiming();
            pSun->m_pos = sunStart;
            pSun->m_fixedPosition = CProjectile::ToFixedPoint(sunStart);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        world.Tick();
        const auto t1 = std::chrono::steady_clock::now();
        world.area->Render(&mode, 0);
        const auto t2 = std::chrono::steady_clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++ticks;
    }
    const bool stillClimbing = world.Registered(celhId) && pCelh->state == kSunClimbsState;
    const int dropsAtEnd = stillClimbing ? FallingDrops(world, *pCelh) : 0;
    // The abort (the protagonist's death countdown) takes the procession's
    // children with it and gives back the sight range.
    if (world.Registered(celhId)) {
        world.game->m_countdownWords[0] = 1;
        pCelh->Update();
        world.game->m_countdownWords[0] = 0;
    }
    if (!stillClimbing) {
        state.SkipWithError("the climb ended");
        return;
    }
    static_assert(kSunPutBackAt < kSunClimb);
    if (ticks > 0) {
        const auto n = static_cast<double>(ticks);
        state.counters["update_us"] = updateSeconds * 1e6 / n;
        state.counters["draw_us"] = drawSeconds * 1e6 / n;
        state.counters["tick_draw_us"] = (updateSeconds + drawSeconds) * 1e6 / n;
        state.counters["drops"] = static_cast<double>(std::min(dropsAtStart, dropsAtEnd));
    }
}
BENCHMARK(BM_GateProcessionDrops)->Unit(benchmark::kMillisecond);

} // namespace spellsequencebench
