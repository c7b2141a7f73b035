// Projectiles, particles and spell visuals under load:
//  - BM_ParticleFrame/<mode>/<depth>: 10,000 particles, each moved by
//    CParticle::Update and drawn by CParticle::Render into a locked buffer
//    of 640 x 480 pixels (modes 0 streak, 1 point, 2 plus; 16, 24 and 32
//    bits); a finished particle starts again from its first state.
//    BM_ParticleUpdate: the same particles moved without drawing.
//  - BM_CellTrail/<projectiles>: the demo area with 200 cell projectiles
//    (or none, the area's own cost) kept flying with their sparkle trails
//    (one that lands is replaced), the area updated and drawn (32 bits,
//    1280 x 800 view) on every tick, every cell of the area in sight so that
//    nothing is skipped as unseen. The population of projectiles and
//    sparkles is let settle (untimed, settle_ticks), then 300 ticks are
//    timed. Counters: update_us, draw_us and tick_draw_us (the two
//    together) per tick; early_ and late_tick_draw_us over the first and the
//    last 50 timed ticks; live_objects (projectiles and sparkles, mean per
//    tick), early_ and late_live_objects; early_ and late_ns_per_object, a
//    tick's cost over the live objects, and late_over_early, their ratio (1
//    when the cost per object is flat); the projectiles fired (warm-up
//    included), still flying and sparkles alive at the end, the flyers on
//    cells in sight at the end; new_ids, the ids first seen in the timed
//    ticks, and ids_reused, those given again after their object was gone.
//  - BM_CellGroupBurst/<newcomersOnly>: one area burst over 200 creatures in
//    its radius: every creature gets a child (0), or all of them are known
//    already and only the newcomer test runs (1). Counters: the objects in
//    the burst's range and the children that registered per burst.
//  - BM_SpellVisualModeEnterLeave: the spell-visual mode entered and left
//    over 1,000 creatures of the area.
//  - BM_SpellVisualCellRenderTiled/<depth>: one draw of a spell visual whose
//    frame is 320 x 320 (drawn in tiles). Counters, from one draw into a
//    cleared back buffer before the timing: the 160 x 160 tiles fully drawn
//    and the pixels drawn in the whole view.
//  - BM_FireballFlight: one fireball crossing the demo area, each tick one
//    area update (the fireball's step with its three smoke puffs) and one
//    draw (32 bits, 1280 x 800 view, everything in sight). Counters:
//    tick_draw_us per tick and the objects registered per tick (the puffs).
//  - BM_RippleBlit16: one rippled copy of a 1280 x 800 24-bit picture into
//    a 16-bit buffer with the tint, grey and brighten effects applying (the
//    ripple image's transformed blit).
//  - BM_CreateProjectileAllTypes: the factory asked for every type 1..289,
//    each result deleted. Counters: the projectiles made per pass and the
//    classes among them.
//
// The scenes are built as the projectile tests build theirs: the demo data
// written into an override folder, the game object, a world screen and the
// demo area loaded as the game loads it.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchRatio.h"
#include "BenchScene.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace projectilebench {

constexpr const char* kMissileCell = "BENCHMIS";   // 1 sequence of 5 frames, 16 x 16
constexpr const char* kLargeCell = "BENCH320";     // 1 sequence of 1 frame, 320 x 320

// The bench's plain cells (one colour index throughout), drawn in red.
std::string CellFile(int sequences, int frames, uint16_t width, uint16_t height)
{
    return benchscene::CellFile(sequences, frames, width, height, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
}

// A portrait control that does nothing when asked to redraw.
class QuietControl : public CUIControl {
public:
    QuietControl(CUILayoutPanel* pPanel, uint32_t nId) : CUIControl(pPanel, nullptr, FALSE) { m_nID = nId; }
    void Invalidate() override {}
    void Render(BOOL) override {}
};

// The application in a folder of its own with the demo data and the bench's
// cells in its override folder, its key table and talk table loaded, and a
// world screen with a portrait panel of twelve controls as the current
// screen. Lives as long as one benchmark run.
struct Workspace {
    Workspace()
    {
        dir.WriteFile(std::string("override/") + kMissileCell + ".BAM", CellFile(1, 5, 16, 16));
        dir.WriteFile(std::string("override/") + kLargeCell + ".BAM", CellFile(1, 1, 320, 320));
        ok = fixtures::DemoArea::Write(dir.Path()) && fixtures::DemoArea::WriteAnimationData(dir.Path());
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;

        using fixtures::DemoArea;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                      {DemoArea::InfoStrRef, DemoArea::InfoText},
                      {DemoArea::TrapStrRef, DemoArea::TrapText},
                      {DemoArea::GoblinSounds[0].strRef, DemoArea::GoblinSounds[0].text}});
        ok = ok && tlk.WriteTo(dir / "dialog.tlk") &&
             app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);

        app->m_pScreenWorld = new CZvVtxScreenWorld;
        CUIManager& manager = app->m_pScreenWorld->m_manager;
        const std::string record = fixtures::LayoutPanel(1, 0, 0, 400, 100).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
        manager.AddPanel(pPanel);
        manager.m_bLoaded = TRUE;
        for (uint32_t i = 0; i < 12; ++i)
            pPanel->AppendControl(new QuietControl(pPanel, i));
    }
    ~Workspace() { app->m_pCurrentScreen.store(nullptr); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    bool ok = false;
};

// A game with the demo area loaded and visible, its clock running. A new
// world starts a new registry: the registry hands out 32767 ids in one
// game, so the benchmarks that register many objects build a new world
// before it runs out.
struct World {
    explicit World(Workspace& ws) : app(*ws.app)
    {
        area = benchscene::StartDemoGame(app, game);
        if (area == nullptr)
            return;
        crt::srand(1);
        ok = true;
    }
    ~World()
    {
        if (area != nullptr)
            area->viewport.displayMode = nullptr;
        app.m_pCurrentScreen.store(nullptr);
        app.m_display.SetCurrentDisplayMode(nullptr);
        if (app.m_pScreenWorld != nullptr)
            app.m_pScreenWorld->m_videoMode = nullptr;
        app.m_cMessageQueue.RemoveAll();
        benchscene::FreeLoadedGame(app, game);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    CGameObjectRegistry& Registry() { return game->m_objectRegistry; }

    // A registered creature standing in the area, of the EA given; the
    // caller refreshes the area's lists once all are placed.
    CGameSprite* NewCreature(POINT at, uint8_t ea)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        if (pCreature == nullptr)
            return nullptr;
        pCreature->m_typeAI.m_allegiance = ea;
        pCreature->AddToArea(area, at, 0, CGameObject::LIST_SORTED);
        return pCreature;
    }

    // A display mode of the depth made current, the area's view showing
    // width x height pixels from the world point origin.
    void UseMode(benchsupport::BenchMode& mode, int depth, POINT origin, int width, int height)
    {
        app.m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        app.m_display.SetCurrentDisplayMode(&mode);
        CVantorix& view = area->viewport;
        view.displayMode = &mode;
        ok = ok && view.InitViewport({0, 0, width, height}) && view.SetViewPosition(origin.x, origin.y, TRUE);
    }

    // Every cell of the area seen by a party member and explored, so that
    // what the area draws (creatures, projectiles, sparkles) is not skipped
    // as out of sight. The demo's actors stand where nobody of the party
    // looks, and the bench's creatures belong to no party.
    void SeeEverything()
    {
        benchscene::SeeWholeArea(*area);
    }

    // How many of the registered objects that the predicate picks stand on
    // a cell in sight.
    template <class Pred>
    int32_t InSight(Pred pick)
    {
        int32_t count = 0;
        for (int32_t id : Ids(pick)) {
            CGameObject* pObject = nullptr;
            if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            const POINT at = pObject->m_pos;
            Registry().ReleaseShareFast(id);
            if ((area->visibility.GetCell(at.x / 32, at.y / 32) & CVisibility::ViewerBits) != 0)
                ++count;
        }
        return count;
    }

    // One game tick of the area, as the game runs it.
    void Tick()
    {
        ++app.m_tickCount;
        ++game->m_clock.m_gameTime;
        area->Update();
    }

    // The registered objects that the predicate picks.
    template <class Pred>
    std::vector<int32_t> Ids(Pred pick)
    {
        std::vector<int32_t> ids;
        CGameObjectRegistry& r = Registry();
        for (int32_t slot = 0; slot <= r.m_highestIndex; ++slot) {
            const CGameObjectRegistry::CEntry& e = r.m_entries[slot];
            if (e.m_check != -1 && pick(e.m_object))
                ids.push_back((slot << 16) | e.m_check);
        }
        return ids;
    }

    // Every projectile and sparkle but the one kept leaves its area,
    // unregisters and is deleted.
    void RemoveFlyers(int32_t keepId = -1)
    {
        const std::vector<int32_t> ids = Ids([](CGameObject* p) {
            return dynamic_cast<CProjectile*>(p) != nullptr || dynamic_cast<CGameSparkle*>(p) != nullptr;
        });
        for (int32_t id : ids) {
            if (id == keepId)
                continue;
            CGameObject* pObject = nullptr;
            if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            Registry().ReleaseShareFast(id);
            pObject->RemoveFromArea();
            if (Registry().Delete(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                CGameObjectRegistry::kDone)
                delete pObject;
        }
    }

    int32_t IdsLeft() const { return CGameObjectRegistry::kMaxCheck - game->m_objectRegistry.m_checkCounter; }

    CKelvorDravek& app;
    std::unique_ptr<CVtxGame> game;
    CGameArea* area = nullptr;
    bool ok = false;
};

// ---- Particles ----------------------------------------------------------------------------

constexpr int kParticles = 10000;
constexpr int kBufferWidth = 640;
constexpr int kBufferHeight = 480;

// A small deterministic generator, so that every run moves the same
// particles.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo)); }
};

// Sparks thrown up over the buffer: they rise, fall, land, linger for
// their trail and start again. Made after the display mode is current (the
// colour's pixels are taken in its format).
std::vector<CParticle> MakeParticles()
{
    Lcg rng{12345};
    std::vector<CParticle> particles;
    particles.reserve(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        const int32_t x = rng.Range(0, kBufferWidth) << 10;
        const int32_t row = rng.Range(40, kBufferHeight);
        const int32_t y = (row * 4096 + 2) / 3;
        const int32_t height = rng.Range(0, 40) << 10;
        const COLORREF colour = RGB(rng.Range(64, 256), rng.Range(64, 256), rng.Range(64, 256));
        CParticle p(x, y, height, rng.Range(-2048, 2048), rng.Range(-2048, 2048), rng.Range(0, 6144), colour,
                    static_cast<int16_t>(rng.Range(0, 4)), rng.Range(100, 400), 0);
        p.SetLifetime(rng.Range(20, 200));
        particles.push_back(p);
    }
    return particles;
}

struct ParticleScene {
    explicit ParticleScene(int depth) : mode(depth)
    {
        app->m_display.SetCurrentDisplayMode(&mode);
        pitch = kBufferWidth * (depth / 8) + 8;
        buffer.assign(static_cast<size_t>(pitch) * kBufferHeight, 0);
        start = MakeParticles();
        particles = start;
    }
    ~ParticleScene() { app->m_display.SetCurrentDisplayMode(nullptr); }

    // One tick of every particle; a finished one starts again.
    void Update(size_t i)
    {
        if (particles[i].Update() == 2)
            particles[i] = start[i];
    }

    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    dravektest::TestDisplayMode mode;
    int32_t pitch = 0;
    std::vector<uint8_t> buffer;
    std::vector<CParticle> start;
    std::vector<CParticle> particles;
};

void BM_ParticleFrame(benchmark::State& state)
{
    const auto drawMode = static_cast<int32_t>(state.range(0));
    const auto depth = static_cast<int>(state.range(1));
    ParticleScene scene(depth);
    const RECT rect{0, 0, kBufferWidth, kBufferHeight};
    for (auto _ : state) {
        for (size_t i = 0; i < scene.particles.size(); ++i) {
            scene.Update(i);
            scene.particles[i].Render(scene.buffer.data(), scene.pitch, rect, drawMode, 3);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleFrame)->ArgsProduct({{0, 1, 2}, {16, 24, 32}})->ArgNames({"mode", "bits"});

void BM_ParticleUpdate(benchmark::State& state)
{
    ParticleScene scene(32);
    for (auto _ : state) {
        for (size_t i = 0; i < scene.particles.size(); ++i)
            scene.Update(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleUpdate);

// ---- Cell projectiles with sparkle trails -------------------------------------------------

constexpr int kTrailTicks = 300;
constexpr int kLanes = 10;
// From the west edge to the east edge: 1,152 pixels at 7 pixels an update
// (update mask 1), about 330 ticks of flight.
constexpr int16_t kTrailSpeed = 7;
constexpr int32_t kWestX = 64;
constexpr int32_t kEastX = 1216;
// The first and the last ticks of the timed run: at a steady population a
// tick costs the same at both ends.
constexpr int kLateTicks = 50;
// The ticks of one flight, west edge to east edge (an update every other
// tick). The first projectiles leave spread over one flight time, so that
// they land as spread out and those fired in their place keep the count,
// the ages of the flyers and the sparkles made a tick steady.
constexpr int kFlightTicks = 2 * (kEastX - kWestX) / kTrailSpeed;
// Projectiles fired a tick at most.
constexpr int kFiredPerTick = 2;
// The warm-up before the timing: in steps of kSettleStep ticks until the
// live objects (projectiles and sparkles) changed by under 3 % over a step,
// at least kSettleMin and at most kSettleMax ticks.
constexpr int kSettleStep = 50;
constexpr int kSettleMin = 2 * kFlightTicks;
constexpr int kSettleMax = 6 * kFlightTicks;

// The cell projectiles of BM_CellTrail: kLanes lanes from a source at the
// west edge to a target at the east edge; Fly keeps `count` in flight.
struct TrailScene {
    TrailScene(World& w, int n) : world(w), count(n)
    {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int32_t y = 96 + lane * 64;
            CGameSprite* pSource = world.NewCreature({kWestX, y}, fixtures::DemoArea::PartyMemberAllegiance);
            CGameSprite* pTarget = world.NewCreature({kEastX, y + 32}, fixtures::DemoArea::HostileAllegiance);
            if (pSource == nullptr || pTarget == nullptr) {
                world.ok = false;
                continue;
            }
            sources.push_back(pSource->GetId());
            targets.push_back(pTarget->GetId());
        }
        world.area->RefreshObjectLists();
        world.SeeEverything();
    }

    static bool IsFlyer(CGameObject* p)
    {
        return dynamic_cast<CProjectile*>(p) != nullptr || dynamic_cast<CGameSparkle*>(p) != nullptr;
    }
    static bool IsProjectile(CGameObject* p) { return dynamic_cast<CProjectile*>(p) != nullptr; }

    // Fires up to kFiredPerTick projectiles while fewer fly than the count
    // (over the first flight time, than its share of the ticks so far).
    void TopUp()
    {
        const int64_t share = std::min<int64_t>(count, int64_t{count} * (++ticks) / kFlightTicks);
        const int flying = static_cast<int>(world.Ids(IsProjectile).size());
        for (int k = 0; k < kFiredPerTick && flying + k < share; ++k) {
            auto* pProjectile = new CProjectileCell(CResourceName(kMissileCell));
            pProjectile->SetSpeed(kTrailSpeed);
            pProjectile->SetDirectionCount(1);
            pProjectile->SetSparkleTrail(1);
            pProjectile->SetSparkleColour(static_cast<int16_t>(1 + fired % 12));
            const size_t lane = static_cast<size_t>(fired) % targets.size();
            POINT at{};
            CProjectile::GetObjectPosition(targets[lane], &at, 0);
            fired += pProjectile->Fire(world.area, sources[lane], targets[lane], at.x, at.y, 0, 0) ? 1 : 0;
        }
    }

    // The live projectiles and sparkles; counts an id that comes back after
    // it was gone as reused.
    size_t Census()
    {
        const std::vector<int32_t> live = world.Ids(IsFlyer);
        std::set<int32_t> now(live.begin(), live.end());
        for (int32_t id : now) {
            if (before.count(id) != 0)
                continue;
            if (!seen.insert(id).second)
                ++reused;
        }
        before = std::move(now);
        return live.size();
    }

    World& world;
    const int count;
    std::vector<int32_t> sources, targets;
    int64_t ticks = 0;
    int64_t fired = 0;
    int64_t reused = 0;
    std::set<int32_t> before, seen;
};

// The demo area with `count` cell projectiles in flight with their sparkle
// trails (those that land replaced by new ones), the area updated and drawn
// on every tick. The population is let settle first (untimed), then 300
// ticks are timed one by one, in the thread's CPU time (a loaded machine's
// waits for a core do not count); the live projectiles and sparkles are
// counted after every tick, outside the time.
void BM_CellTrail(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    double updateSeconds = 0, drawSeconds = 0, earlySeconds = 0, lateSeconds = 0;
    double earlyObjects = 0, lateObjects = 0, objects = 0, fired = 0, left = 0, sparkles = 0, inSight = 0;
    double reused = 0, newIds = 0, settleTicks = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(ws);
        benchsupport::BenchMode mode(32, false);
        world->UseMode(mode, 32, {0, 0}, ScreenWidth, ScreenHeight);
        TrailScene scene(*world, count);
        if (!world->ok || !mode.m_ok) {
            state.ResumeTiming();
            state.SkipWithError("scene not built");
            break;
        }
        auto step = [&] {
            scene.TopUp();
            world->Tick();
            world->area->Render(&mode, 0);
        };
        int settled = 0;
        double population = static_cast<double>(scene.Census());
        while (settled < kSettleMax) {
            for (int t = 0; t < kSettleStep; ++t)
                step();
            settled += kSettleStep;
            const double now = static_cast<double>(scene.Census());
            const bool steady = std::fabs(now - population) <= 0.03 * std::max(now, 1.0);
            population = now;
            if (settled >= kSettleMin && steady)
                break;
        }
        scene.Census();
        const size_t seenBefore = scene.seen.size();
        const int64_t reusedBefore = scene.reused;
        state.ResumeTiming();

        for (int t = 0; t < kTrailTicks; ++t) {
            state.PauseTiming();
            scene.TopUp();
            state.ResumeTiming();
            const double t0 = benchratio::ThreadNs();
            world->Tick();
            const double t1 = benchratio::ThreadNs();
            world->area->Render(&mode, 0);
            const double t2 = benchratio::ThreadNs();
            updateSeconds += (t1 - t0) * 1e-9;
            drawSeconds += (t2 - t1) * 1e-9;
            state.PauseTiming();
            const auto live = static_cast<double>(scene.Census());
            state.ResumeTiming();
            objects += live;
            if (t < kLateTicks) {
                earlySeconds += (t2 - t0) * 1e-9;
                earlyObjects += live;
            }
            if (t >= kTrailTicks - kLateTicks) {
                lateSeconds += (t2 - t0) * 1e-9;
                lateObjects += live;
            }
        }

        state.PauseTiming();
        fired += static_cast<double>(scene.fired);
        reused += static_cast<double>(scene.reused - reusedBefore);
        newIds += static_cast<double>(scene.seen.size() - seenBefore);
        settleTicks += settled;
        left += static_cast<double>(world->Ids(TrailScene::IsProjectile).size());
        sparkles += static_cast<double>(
            world->Ids([](CGameObject* p) { return dynamic_cast<CGameSparkle*>(p) != nullptr; }).size());
        inSight += world->InSight(TrailScene::IsFlyer);
        ++runs;
        world.reset();
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    const double n = static_cast<double>(runs);
    state.counters["update_us"] = updateSeconds * 1e6 / (n * kTrailTicks);
    state.counters["draw_us"] = drawSeconds * 1e6 / (n * kTrailTicks);
    state.counters["tick_draw_us"] = (updateSeconds + drawSeconds) * 1e6 / (n * kTrailTicks);
    state.counters["early_tick_draw_us"] = earlySeconds * 1e6 / (n * kLateTicks);
    state.counters["late_tick_draw_us"] = lateSeconds * 1e6 / (n * kLateTicks);
    state.counters["live_objects"] = objects / (n * kTrailTicks);
    state.counters["early_live_objects"] = earlyObjects / (n * kLateTicks);
    state.counters["late_live_objects"] = lateObjects / (n * kLateTicks);
    if (count > 0 && earlyObjects > 0 && lateObjects > 0) {
        const double earlyPer = earlySeconds * 1e9 / earlyObjects;
        const double latePer = lateSeconds * 1e9 / lateObjects;
        state.counters["early_ns_per_object"] = earlyPer;
        state.counters["late_ns_per_object"] = latePer;
        state.counters["late_over_early"] = earlyPer > 0 ? latePer / earlyPer : 0;
    }
    state.counters["settle_ticks"] = settleTicks / n;
    state.counters["fired"] = fired / n;
    state.counters["still_flying"] = left / n;
    state.counters["sparkles"] = sparkles / n;
    state.counters["in_sight"] = inSight / n;
    state.counters["new_ids"] = newIds / n;
    state.counters["ids_reused"] = reused / n;
    if (count > 0 && left / n < 0.9 * count)
        state.SkipWithError("fewer projectiles flew than were kept in flight");
}
BENCHMARK(BM_CellTrail)->Arg(0)->Arg(200)->ArgName("projectiles")->Unit(benchmark::kMillisecond);

// ---- Area burst ---------------------------------------------------------------------------

constexpr int kBurstCreatures = 200;
// Open ground east of the door, whose cells block the line of sight.
constexpr POINT kBurstCentre = {1050, 560};
// The children: the unseen area burst, a class that registers and enters
// the area as a real child does (the plain instant projectile that the
// factory still builds for several child types ends inside Fire and would
// leave no trace to count).
constexpr uint16_t kBurstChildType = 94;

// Creature i of the burst: four rings of 50 around the centre (ground-plane
// radii 60 to 225, angles staggered from ring to ring).
POINT BurstPlace(int i)
{
    const int ring = i / 50;
    const double radius = 60.0 + 55.0 * ring;
    const double angle = (i % 50 + 0.5 * (ring % 2)) * (2.0 * 3.14159265358979 / 50.0);
    return {kBurstCentre.x + static_cast<LONG>(radius * std::cos(angle)),
            kBurstCentre.y + static_cast<LONG>(radius * std::sin(angle) * 0.75)};
}

// A burst standing exploded at its point, its caster to the west, and 200
// creatures in its radius.
struct BurstScene {
    explicit BurstScene(Workspace& ws) : world(ws)
    {
        if (!world.ok)
            return;
        CGameSprite* pCaster = world.NewCreature({500, 560}, fixtures::DemoArea::PartyMemberAllegiance);
        for (int i = 0; i < kBurstCreatures; ++i) {
            const POINT at = BurstPlace(i);
            if (world.NewCreature(at, fixtures::DemoArea::HostileAllegiance) == nullptr)
                world.ok = false;
        }
        if (pCaster == nullptr || !world.ok) {
            world.ok = false;
            return;
        }
        group = new CProjectileCellGroup(CResourceName(kMissileCell));
        group->SetBurstRadius(256);
        group->SetChildType(kBurstChildType - 1);
        group->SetBurstCount(1000);
        group->SetVisible(0);
        group->m_sourceId = pCaster->GetId();
        group->m_targetId = -1;
        group->m_area = world.area;
        group->m_destination = kBurstCentre;
        group->m_fixedPosition = {kBurstCentre.x << 10, ((kBurstCentre.y << 10) * 4) / 3};
        group->m_exploded = 1;
        if (world.Registry().Add(&group->m_id, group, INFINITE) != CGameObjectRegistry::kDone) {
            delete group;
            group = nullptr;
            world.ok = false;
            return;
        }
        group->AddToArea(world.area, kBurstCentre, 0, CGameObject::LIST_SORTED);
        world.area->RefreshObjectLists();
        // What the burst's own range query finds (every object type).
        CPtrList ids(10);
        world.area->GetAllInRangeFromNode(group->GetListPosition(), kBurstCentre, group->GetIncludeSelector(),
                                          group->m_burstRadius, group->m_terrainTable, ids, TRUE,
                                          group->GetMatchUntyped());
        world.area->GetAllInRangeBackList(kBurstCentre, group->GetIncludeSelector(), group->m_burstRadius,
                                          group->m_terrainTable, ids, TRUE, FALSE, group->GetMatchUntyped());
        inRange = static_cast<int32_t>(ids.GetCount());
        // The first burst notes where everybody stands.
        group->Burst(false);
        world.RemoveFlyers(group->GetId());
    }

    World world;
    CProjectileCellGroup* group = nullptr;   // the area's and the registry's
    int32_t inRange = 0;
};

void BM_CellGroupBurst(benchmark::State& state)
{
    const bool newcomersOnly = state.range(0) != 0;
    Workspace ws;
    auto scene = std::make_unique<BurstScene>(ws);
    if (!ws.ok || !scene->world.ok) {
        state.SkipWithError("scene not built");
        return;
    }
    int64_t children = 0, wentAhead = 0;
    for (auto _ : state) {
        const int32_t before = scene->world.Registry().m_checkCounter;
        wentAhead += scene->group->Burst(newcomersOnly) ? 1 : 0;
        state.PauseTiming();
        children += scene->world.Registry().m_checkCounter - before;
        scene->world.RemoveFlyers(scene->group->GetId());
        // Each child takes an id: a new game before the registry runs out.
        if (scene->world.IdsLeft() < 4 * kBurstCreatures) {
            scene.reset();
            scene = std::make_unique<BurstScene>(ws);
            if (!scene->world.ok) {
                state.ResumeTiming();
                state.SkipWithError("scene not rebuilt");
                break;
            }
        }
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["creatures"] = kBurstCreatures;
    state.counters["in_range"] = scene->inRange;
    state.counters["children"] = static_cast<double>(children) / n;
    state.counters["went_ahead"] = static_cast<double>(wentAhead) / n;
    state.SetItemsProcessed(state.iterations() * kBurstCreatures);
}
BENCHMARK(BM_CellGroupBurst)->Arg(0)->Arg(1)->ArgName("newcomers")->Unit(benchmark::kMicrosecond);

// ---- Spell-visual mode --------------------------------------------------------------------

constexpr int kModeCreatures = 1000;
constexpr int32_t kModeOwner = 0x00420042;

void BM_SpellVisualModeEnterLeave(benchmark::State& state)
{
    Workspace ws;
    World world(ws);
    for (int i = 0; world.ok && i < kModeCreatures; ++i) {
        const POINT at{48 + (i % 50) * 26, 48 + (i / 50) * 36};
        if (world.NewCreature(at, static_cast<uint8_t>(i % 2 == 0 ? 2 : 255)) == nullptr)
            world.ok = false;
    }
    if (!ws.ok || !world.ok || g_pSpellVisualMode == nullptr) {
        state.SkipWithError("scene not built");
        return;
    }
    world.area->RefreshObjectLists();
    CSpellVisualMode& visualMode = *g_pSpellVisualMode;
    int64_t entered = 0;
    double frozen = 0;
    for (auto _ : state) {
        visualMode.SetMode(world.area, 1, 0, kModeOwner);
        entered += visualMode.m_activeFlag;
        frozen += static_cast<double>(visualMode.m_savedActions.GetCount());
        visualMode.SetMode(world.area, 0, 0, kModeOwner);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["entered"] = static_cast<double>(entered) / n;
    state.counters["frozen"] = frozen / n;
    state.SetItemsProcessed(state.iterations() * kModeCreatures);
}
BENCHMARK(BM_SpellVisualModeEnterLeave)->Unit(benchmark::kMicrosecond);

// ---- Spell visual cell ------------------------------------------------------------------

constexpr LONG kLargeSide = 320;
constexpr POINT kTiledAt = {400, 300};
constexpr LONG kTiledViewWidth = 640;
constexpr LONG kTiledViewHeight = 480;

// The pixels of the back buffer (surface 0) of the mode: cleared, or
// counted where they are not 0 inside each rectangle given.
struct BackBuffer {
    explicit BackBuffer(benchsupport::BenchMode& mode, int depth) : surface(mode.m_table[0]), bytes(depth / 8) {}

    bool Clear()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return false;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memset(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, 0, desc.dwWidth * bytes);
        surface->Unlock(nullptr);
        return true;
    }

    std::vector<int64_t> Inked(const std::vector<RECT>& rects)
    {
        std::vector<int64_t> counts(rects.size(), 0);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return counts;
        for (size_t i = 0; i < rects.size(); ++i)
            for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
                for (LONG x = rects[i].left; x < rects[i].right; ++x) {
                    const BYTE* p = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes;
                    uint32_t value = 0;
                    std::memcpy(&value, p, static_cast<size_t>(bytes));
                    counts[i] += value != 0 ? 1 : 0;
                }
        surface->Unlock(nullptr);
        return counts;
    }

    LPDIRECTDRAWSURFACE surface;
    int bytes;
};

void BM_SpellVisualCellRenderTiled(benchmark::State& state)
{
    const auto depth = static_cast<int>(state.range(0));
    Workspace ws;
    // The mode outlives the world, whose end lets go of it.
    benchsupport::BenchMode mode(depth, false);
    World world(ws);
    if (world.ok)
        world.UseMode(mode, depth, {0, 0}, kTiledViewWidth, kTiledViewHeight);
    if (!ws.ok || !world.ok || !mode.m_ok) {
        state.SkipWithError("scene not built");
        return;
    }
    // Wall occlusion 0, draw flags 0, blit flags 0, blend 0, play mode 0.
    auto* pVisual = new CSpellVisualCell(CResourceName(kLargeCell), 0, 0, 0, 0, 0);
    // The whole 320 x 320 frame in view: (240, 140) to (560, 460).
    if (!pVisual->PlaceInArea(world.area, kTiledAt, 0, CGameObject::LIST_SORTED, CResourceName(), 0, 0, 1)) {
        // A visual that cannot be placed deletes itself.
        state.SkipWithError("visual not placed");
        return;
    }
    world.area->RefreshObjectLists();

    // One draw into a cleared back buffer: every tile of the frame must be
    // inked, and nothing outside the frame.
    const LONG left = kTiledAt.x - kLargeSide / 2, top = kTiledAt.y - kLargeSide / 2, half = kLargeSide / 2;
    std::vector<RECT> rects;
    for (LONG r = 0; r < 2; ++r)
        for (LONG c = 0; c < 2; ++c)
            rects.push_back({left + c * half, top + r * half, left + (c + 1) * half, top + (r + 1) * half});
    rects.push_back({0, 0, kTiledViewWidth, kTiledViewHeight});
    BackBuffer back(mode, depth);
    if (!back.Clear()) {
        state.SkipWithError("back buffer not locked");
        return;
    }
    pVisual->Render(world.area, &mode, 0);
    const std::vector<int64_t> inked = back.Inked(rects);
    int tilesDrawn = 0;
    for (size_t i = 0; i < 4; ++i)
        tilesDrawn += inked[i] == int64_t{half} * half ? 1 : 0;

    for (auto _ : state) {
        pVisual->Render(world.area, &mode, 0);
        benchmark::ClobberMemory();
    }
    state.counters["tiles_drawn"] = tilesDrawn;
    state.counters["pixels_drawn"] = static_cast<double>(inked[4]);
    state.SetItemsProcessed(state.iterations() * kLargeSide * kLargeSide);
}
BENCHMARK(BM_SpellVisualCellRenderTiled)->Arg(16)->Arg(32)->ArgName("bits")->Unit(benchmark::kMicrosecond);

// ---- Factory ------------------------------------------------------------------------------

void BM_RippleBlit16(benchmark::State& state)
{
    constexpr int kWidth = 1280, kHeight = 800;
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    World world(ws);
    benchsupport::BenchMode mode(16, false);
    world.app.m_display.m_currentBitDepth = 16;
    world.app.m_display.SetCurrentDisplayMode(&mode);
    // The pixel routines take the mode of the current screen first.
    CEngineScreen* pScreen = world.app.GetCurrentScreen();
    CDisplayMode* pKept = pScreen != nullptr ? pScreen->m_videoMode : nullptr;
    if (pScreen != nullptr)
        pScreen->m_videoMode = &mode;
    if (!world.ok || !mode.m_ok || CColorPalette::GetCurrentDisplayMode() != &mode) {
        if (pScreen != nullptr)
            pScreen->m_videoMode = pKept;
        state.SkipWithError("no 16-bit mode");
        return;
    }
    const int pad = (4 - (kWidth * 3) % 4) % 4;
    std::vector<BYTE> picture(static_cast<size_t>(kWidth * 3 + pad) * kHeight);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> out(static_cast<size_t>(kWidth) * kHeight * 2);
    CBitmapImageRipple image(CResourceName("RIPPLE"));
    image.m_imageState.SetTintColor(RGB(200, 150, 100));
    CBitmapImageRipple::s_amplitude = 6;
    CBitmapImageRipple::s_step = 1;
    const DWORD flags = ImageFlagTint | ImageFlagGrey | ImageFlagBrighten;
    for (auto _ : state) {
        image.Render24To16Effects(out.data(), kWidth * 2, picture.data(), kWidth, kHeight, pad, flags);
        benchmark::DoNotOptimize(out.data());
    }
    if (pScreen != nullptr)
        pScreen->m_videoMode = pKept;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RippleBlit16)->Unit(benchmark::kMillisecond);

constexpr int kFireballTicks = 60;

void BM_FireballFlight(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    std::unique_ptr<World> world;
    benchsupport::BenchMode mode(32, false);
    int32_t sourceId = -1, targetId = -1;
    // A fresh game with the caster in the west and its target in the east.
    const auto build = [&] {
        world = std::make_unique<World>(ws);
        world->UseMode(mode, 32, {0, 0}, ScreenWidth, ScreenHeight);
        CGameSprite* pSource = world->NewCreature({kWestX, 400}, fixtures::DemoArea::PartyMemberAllegiance);
        CGameSprite* pTarget = world->NewCreature({kEastX, 430}, fixtures::DemoArea::HostileAllegiance);
        if (pSource == nullptr || pTarget == nullptr)
            return false;
        sourceId = pSource->GetId();
        targetId = pTarget->GetId();
        world->area->RefreshObjectLists();
        world->SeeEverything();
        return world->ok && mode.m_ok;
    };
    if (!build()) {
        state.SkipWithError("scene not built");
        return;
    }
    double seconds = 0, puffs = 0;
    int64_t flights = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* pFireball = new CProjectileFireball;
        pFireball->SetSpeed(kTrailSpeed);
        POINT at{};
        CProjectile::GetObjectPosition(targetId, &at, 0);
        pFireball->Fire(world->area, sourceId, targetId, at.x, at.y, 0, 0);
        const int32_t checksBefore = world->Registry().m_checkCounter;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < kFireballTicks; ++t) {
            world->Tick();
            world->area->Render(&mode, 0);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        puffs += world->Registry().m_checkCounter - checksBefore;
        ++flights;
        // Every flight leaves its puffs behind: a new game before the ids
        // run out.
        world->RemoveFlyers();
        if (world->IdsLeft() < 1000 && !build()) {
            state.ResumeTiming();
            state.SkipWithError("scene not rebuilt");
            break;
        }
        state.ResumeTiming();
    }
    if (flights == 0)
        return;
    state.counters["tick_draw_us"] = seconds * 1e6 / (static_cast<double>(flights) * kFireballTicks);
    state.counters["registered_per_tick"] = puffs / (static_cast<double>(flights) * kFireballTicks);
}
BENCHMARK(BM_FireballFlight)->Unit(benchmark::kMillisecond);

void BM_CreateProjectileAllTypes(benchmark::State& state)
{
    Workspace ws;
    World world(ws);
    CGameSprite* pSource = world.ok ? world.NewCreature({700, 420}, fixtures::DemoArea::PartyMemberAllegiance)
                                    : nullptr;
    if (!ws.ok || pSource == nullptr) {
        state.SkipWithError("scene not built");
        return;
    }
    world.area->RefreshObjectLists();
    // The spell being cast, as a script cast passes it (only one type reads it).
    CSpell spell{CResourceName(fixtures::DemoArea::MageSpell)};
    // One pass before the timing: the classes the factory builds.
    std::set<std::type_index> classes;
    for (uint16_t type = 1; type <= CProjectile::TYPE_COUNT; ++type) {
        CProjectile* pProjectile = CProjectile::CreateProjectile(type, pSource, 1, &spell);
        if (pProjectile != nullptr)
            classes.insert(std::type_index(typeid(*pProjectile)));
        delete pProjectile;
    }
    int64_t made = 0;
    for (auto _ : state) {
        for (uint16_t type = 1; type <= CProjectile::TYPE_COUNT; ++type) {
            CProjectile* pProjectile = CProjectile::CreateProjectile(type, pSource, 1, &spell);
            made += pProjectile != nullptr ? 1 : 0;
            delete pProjectile;
        }
        benchmark::ClobberMemory();
    }
    state.counters["made_per_pass"] = static_cast<double>(made) / static_cast<double>(state.iterations());
    state.counters["classes"] = static_cast<double>(classes.size());
    state.SetItemsProcessed(state.iterations() * CProjectile::TYPE_COUNT);
}
BENCHMARK(BM_CreateProjectileAllTypes)->Unit(benchmark::kMicrosecond);

} // namespace projectilebench

// ---- Homing missile volley ----------------------------------------------------------------

// BM_MmissVolley: a volley of 10 homing missiles (projectile type 215) fired
// from a caster in the west of the demo area at a creature in the east; the
// missiles wobble and drop one sparkle each per tick. 100 game ticks, each
// an area update and a draw (32 bits, 1280 x 800 view, everything in
// sight). Counters: update_us, draw_us and tick_draw_us per tick, the
// missiles launched, those still flying and the sparkles alive at the end.
#include "visual/SpellVisualSequences.h"

namespace mmissbench {

using projectilebench::World;
using projectilebench::Workspace;

constexpr uint16_t kVolleyOfTen = 215;
constexpr int kVolleyTicks = 100;
constexpr int32_t kCasterX = 64;
constexpr int32_t kTargetX = 1216;

void BM_MmissVolley(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    double updateSeconds = 0, drawSeconds = 0, launched = 0, flying = 0, sparkles = 0;
    int64_t runs = 0;
    const auto isMissile = [](CGameObject* p) { return dynamic_cast<CSpellVisualMmiss*>(p) != nullptr; };
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(ws);
        benchsupport::BenchMode mode(32, false);
        world->UseMode(mode, 32, {0, 0}, ScreenWidth, ScreenHeight);
        CGameSprite* pSource =
            world->NewCreature({kCasterX, 400}, fixtures::DemoArea::PartyMemberAllegiance);
        CGameSprite* pTarget =
            world->NewCreature({kTargetX, 430}, fixtures::DemoArea::HostileAllegiance);
        world->area->RefreshObjectLists();
        world->SeeEverything();
        CProjectile* pVolley = pSource != nullptr && pTarget != nullptr
                                   ? CProjectile::CreateProjectile(kVolleyOfTen, pSource, 1, nullptr)
                                   : nullptr;
        if (!world->ok || !mode.m_ok || pVolley == nullptr) {
            delete pVolley;
            state.ResumeTiming();
            state.SkipWithError("scene not built");
            break;
        }
        // The volley is gone after Fire, its missiles in the area.
        pVolley->Fire(world->area, pSource->GetId(), pTarget->GetId(), kTargetX, 430, 0, 0);
        launched += static_cast<double>(world->Ids(isMissile).size());
        state.ResumeTiming();

        for (int t = 0; t < kVolleyTicks; ++t) {
            const auto t0 = std::chrono::steady_clock::now();
            world->Tick();
            const auto t1 = std::chrono::steady_clock::now();
            world->area->Render(&mode, 0);
            const auto t2 = std::chrono::steady_clock::now();
            updateSeconds += std::chrono::duration<double>(t1 - t0).count();
            drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        }

        state.PauseTiming();
        flying += static_cast<double>(world->Ids(isMissile).size());
        sparkles += static_cast<double>(
            world->Ids([](CGameObject* p) { return dynamic_cast<CGameSparkle*>(p) != nullptr; }).size());
        ++runs;
        world.reset();
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    const double n = static_cast<double>(runs);
    state.counters["update_us"] = updateSeconds * 1e6 / (n * kVolleyTicks);
    state.counters["draw_us"] = drawSeconds * 1e6 / (n * kVolleyTicks);
    state.counters["tick_draw_us"] = (updateSeconds + drawSeconds) * 1e6 / (n * kVolleyTicks);
    state.counters["launched"] = launched / n;
    state.counters["still_flying"] = flying / n;
    state.counters["sparkles"] = sparkles / n;
}
BENCHMARK(BM_MmissVolley)->Unit(benchmark::kMillisecond);

} // namespace mmissbench

// (end of homing missile volley)

// ---- Attached visuals ----------------------------------------------------------------------
//  - BM_AttachedVisualsTick: one tick's step of the attached visuals
//    (each creature's UpdateOverlays, as its update calls it) in the demo
//    area for 20 creatures standing 160 x 150 pixels apart, each carrying 10
//    attached visuals of kinds 8 (effect aura, radius 200), 10 (orbit,
//    radius 40) and 13 (damage aura) in turn, so that the auras pulse as in
//    play: the effect auras reach the neighbours, the damage auras reach
//    nobody but their own creature (by message). The messages the pulses
//    post are dropped between ticks, outside the timing. Counters: the
//    attached and the shown visuals per creature at the end, and the
//    messages posted per tick.
namespace attachedbench {

constexpr int kCreatures = 20;
constexpr int kColumns = 5;
constexpr int kVisualsEach = 10;
constexpr uint8_t kKinds[3] = {CSpellVisualCellOffset::KIND_EFFECT_AURA, CSpellVisualCellOffset::KIND_ORBIT,
                               CSpellVisualCellOffset::KIND_DAMAGE_AURA};
constexpr int16_t kAuraRadius = 200;
constexpr int16_t kOrbitRadius = 40;

void BM_AttachedVisualsTick(benchmark::State& state)
{
    using namespace projectilebench;
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    World world(ws);
    std::vector<CGameSprite*> creatures;
    for (int i = 0; i < kCreatures && world.ok; ++i) {
        const POINT at = {200 + 160 * (i % kColumns), 200 + 150 * (i / kColumns)};
        CGameSprite* pCreature = world.NewCreature(at, fixtures::DemoArea::HostileAllegiance);
        if (pCreature == nullptr) {
            world.ok = false;
            break;
        }
        creatures.push_back(pCreature);
    }
    if (!world.ok) {
        state.SkipWithError("scene not built");
        return;
    }
    world.area->RefreshObjectLists();
    for (CGameSprite* pCreature : creatures) {
        for (int v = 0; v < kVisualsEach; ++v) {
            // A creature keeps one visual of a kind: each is attached
            // without one and given its kind afterwards, so that ten of
            // three kinds stay on one creature.
            auto* pVisual = new CSpellVisualCellOffset(CResourceName(kMissileCell), 0, 0, 2,
                                                       CSpellVisualCellOffset::NO_KIND, 0);
            pVisual->m_sourceId = pCreature->GetId();
            const uint8_t kind = kKinds[v % 3];
            pVisual->SetSparkleColour(kind == CSpellVisualCellOffset::KIND_ORBIT ? kOrbitRadius : kAuraRadius);
            pCreature->AttachVisualEffect(pVisual);
            pVisual->kind = kind;
        }
    }
    double messages = 0;
    for (auto _ : state) {
        for (CGameSprite* pCreature : creatures)
            pCreature->UpdateOverlays();
        state.PauseTiming();
        ++ws.app->m_tickCount;
        ++world.game->m_clock.m_gameTime;
        messages += static_cast<double>(ws.app->m_cMessageQueue.m_list.GetCount());
        ws.app->m_cMessageQueue.RemoveAll();
        state.ResumeTiming();
    }
    double attached = 0, shown = 0;
    for (CGameSprite* pCreature : creatures) {
        attached += pCreature->m_attachedEffectCount;
        shown += pCreature->m_attachedEffectsMarked;
    }
    state.counters["attached_each"] = attached / kCreatures;
    state.counters["shown_each"] = shown / kCreatures;
    state.counters["messages_per_tick"] = messages / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AttachedVisualsTick)->Unit(benchmark::kMicrosecond);

} // namespace attachedbench

// (end of attached visuals)

// ---- Cloud sweep target ordering ---------------------------------------------------------

// BM_CkllSweepTargetOrdering: the cloud sweep's picking of its targets as
// its first running update does it: the range query (radius 400, the
// caster's enemies, line of sight) around the point, then the ordered
// insertion of every living creature found, nearest first by Manhattan
// distance from the sweep's start, over 100 hostile creatures standing on a
// 10 x 10 grid round the point, placed in a scrambled order. Counters: the
// objects the query found and the entries listed.
#include "visual/SpellVisualSequences.h"

namespace ckllsweepbench {

using projectilebench::World;
using projectilebench::Workspace;

constexpr uint16_t kCloudSweep = 230;
constexpr int kCreatures = 100;
constexpr int kGridSide = 10;
constexpr int kScramble = 37;                // prime to 100: each grid cell once
const POINT kPoint = {800, 450};
constexpr int32_t kGridStepX = 60;
constexpr int32_t kGridStepY = 40;
const POINT kCaster = {200, 150};

void BM_CkllSweepTargetOrdering(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    World world(ws);
    CGameSprite* pCaster = world.NewCreature(kCaster, fixtures::DemoArea::PartyMemberAllegiance);
    bool placed = pCaster != nullptr;
    for (int i = 0; i < kCreatures && placed; ++i) {
        const int cell = (i * kScramble) % kCreatures;
        const POINT at = {kPoint.x + (cell % kGridSide - kGridSide / 2) * kGridStepX + kGridStepX / 2,
                          kPoint.y + (cell / kGridSide - kGridSide / 2) * kGridStepY + kGridStepY / 2};
        placed = world.NewCreature(at, fixtures::DemoArea::HostileAllegiance) != nullptr;
    }
    world.area->RefreshObjectLists();
    CProjectile* pMade = placed && world.ok ? CProjectile::CreateProjectile(kCloudSweep, pCaster, 0, nullptr) : nullptr;
    auto* pSweep = dynamic_cast<CSpellVisualCkllSweep*>(pMade);
    if (pSweep == nullptr) {
        delete pMade;
        state.SkipWithError("scene not built");
        return;
    }
    // Registered and standing at its start; it is never updated here.
    if (!pSweep->Fire(world.area, pCaster->GetId(), -1, kPoint.x, kPoint.y, 0, 0)) {
        state.SkipWithError("sweep not fired");
        return;
    }
    double found = 0;
    double listed = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        CPtrList ids;
        world.area->GetAllInRange(pSweep->targetPoint, pSweep->m_includeSelector,
                                  CSpellVisualCkllSweep::TARGET_RADIUS, pSweep->m_terrainTable, ids, TRUE, FALSE);
        pSweep->OrderTargets(ids);
        found += ids.GetCount();
        listed += pSweep->targets.GetCount();
        ++runs;
        benchmark::DoNotOptimize(pSweep->nextTarget);
    }
    if (runs == 0)
        return;
    state.counters["found"] = found / static_cast<double>(runs);
    state.counters["listed"] = listed / static_cast<double>(runs);
}
BENCHMARK(BM_CkllSweepTargetOrdering)->Unit(benchmark::kMicrosecond);

} // namespace ckllsweepbench

// (end of cloud sweep target ordering)

// ---- Blade storm ---------------------------------------------------------------------------

// BM_BladeStormTick: the blade storm (projectile type 232) in its storm
// phase, its picture (1280 x 800, 24 bits) and its 8 blades up, over 30
// creatures of the caster's enemies within its reach. Each iteration is one
// game tick in which the storm updates (it strikes its nearest entry with an
// attack roll and steps its ring, the dearest pass) and one draw of the area
// (32 bits, 1280 x 800 view, everything in sight). Before each iteration,
// untimed, the ring goes back to 190 pixels, the strikes to the nearest
// entry and the creatures to their hit points, so that every tick does the
// same work. Counters: update_us, draw_us and tick_draw_us per tick, the
// entries the storm took (in_range) and its blades.
#include "fixtures/BitmapWriter.h"
#include "util/ByteOrder.h"

namespace bladestormbench {

using projectilebench::World;
using projectilebench::Workspace;

constexpr uint16_t kBladeStormType = 232;
constexpr int kCreatures = 30;
constexpr int16_t kLevel = 1;
constexpr int16_t kHitPoints = 30000;
const POINT kPoint = {1000, 600};
constexpr int32_t kResetRadius = 190;
constexpr int kMaxSetUpTicks = 3000;

// The storm's blade cell (8 facings of 8 frames, 48 x 48) and its
// full-screen picture, written into the override folder (the resource
// manager looks there when a name is first asked for).
void AddStormResources(Workspace& ws)
{
    ws.dir.WriteFile("override/S057BLAD.BAM", projectilebench::CellFile(8, 8, 48, 48));
    fixtures::BitmapWriter picture(ScreenWidth, ScreenHeight, 24);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            picture.SetPixel(x, y, static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40));
    ws.dir.WriteFile("override/S057BACK.BMP", picture.Bytes());
}

// A registered creature of the side with plenty of hit points; the caller
// refreshes the area's lists.
CGameSprite* NewSturdyCreature(World& world, POINT at, uint8_t ea)
{
    static const std::string kImage = [] {
        fixtures::CreatureWriter writer;
        writer.hitPoints = kHitPoints;
        writer.maxHitPoints = static_cast<uint16_t>(kHitPoints);
        return writer.Bytes();
    }();
    CGameSprite* pCreature =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
    if (pCreature == nullptr)
        return nullptr;
    CAIObjectType selector = pCreature->m_typeAI;
    selector.m_allegiance = ea;
    pCreature->SetSelectors(selector, TRUE, TRUE);
    pCreature->AddToArea(world.area, at, 0, CGameObject::LIST_SORTED);
    return pCreature;
}

void SetHitPoints(CGameSprite& creature, int16_t hitPoints)
{
    platform::WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                        static_cast<uint16_t>(hitPoints));
}

void BM_BladeStormTick(benchmark::State& state)
{
    Workspace ws;
    if (!ws.ok) {
        state.SkipWithError("demo data not written");
        return;
    }
    AddStormResources(ws);
    World world(ws);
    benchsupport::BenchMode mode(32, false);
    world.UseMode(mode, 32, {0, 0}, ScreenWidth, ScreenHeight);
    CGameSprite* pCaster = world.ok ? NewSturdyCreature(world, {kPoint.x - 300, kPoint.y},
                                                        fixtures::DemoArea::PartyMemberAllegiance)
                                    : nullptr;
    // A spiral of enemies from 60 to 350 pixels out.
    std::vector<CGameSprite*> creatures;
    for (int i = 0; world.ok && i < kCreatures; ++i) {
        const double angle = i * 12.0 * 3.14159265358979 / 180.0;
        const double r = 60.0 + i * 10.0;
        const POINT at = {kPoint.x + static_cast<LONG>(r * std::cos(angle)),
                          kPoint.y + static_cast<LONG>(r * 0.5 * std::sin(angle))};
        if (CGameSprite* pCreature = NewSturdyCreature(world, at, fixtures::DemoArea::HostileAllegiance))
            creatures.push_back(pCreature);
    }
    if (world.ok)
        world.area->RefreshObjectLists();
    world.SeeEverything();
    CProjectile* pProjectile =
        pCaster != nullptr ? CProjectile::CreateProjectile(kBladeStormType, pCaster, kLevel, nullptr) : nullptr;
    auto* pStorm = dynamic_cast<CSpellVisualBlade*>(pProjectile);
    if (!world.ok || !mode.m_ok || pStorm == nullptr || creatures.size() != kCreatures) {
        delete pProjectile;
        state.SkipWithError("scene not built");
        return;
    }
    if (!pStorm->Fire(world.area, pCaster->GetId(), -1, kPoint.x, kPoint.y, 0, 0)) {
        state.SkipWithError("storm not fired");
        return;
    }
    const int32_t stormId = pStorm->GetId();
    world.area->RefreshObjectLists();
    const auto stormAlive = [&world, stormId] {
        CGameObject* pObject = nullptr;
        if (world.Registry().GetShareFast(stormId, &pObject) != CGameObjectRegistry::kDone)
            return false;
        world.Registry().ReleaseShareFast(stormId);
        return true;
    };
    // Mode, fade out, picture and blades, fade in.
    for (int t = 0; t < kMaxSetUpTicks && stormAlive() && pStorm->phase != CSpellVisualBlade::STORM; ++t) {
        world.Tick();
        world.area->Render(&mode, 0);
    }
    if (!stormAlive() || pStorm->phase != CSpellVisualBlade::STORM) {
        state.SkipWithError("storm phase not reached");
        return;
    }
    const int inRange = pStorm->targets.GetCount();
    const int blades = pStorm->blades.GetCount();

    double updateSeconds = 0, drawSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pStorm->ringRadius = kResetRadius;
        pStorm->stepCountdown = 0;
        pStorm->holdDistance = -1;
        pStorm->nextTarget = pStorm->targets.GetHeadPosition();
        for (CGameSprite* pCreature : creatures)
            SetHitPoints(*pCreature, kHitPoints);
        // The storm updates on the ticks its mask lets through: the next one
        // is made such a tick.
        while (((world.app.m_tickCount + 1) & pStorm->m_updateMask) !=
               (static_cast<uint32_t>(stormId) & pStorm->m_updateMask))
            ++world.app.m_tickCount;
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        world.Tick();
        const auto t1 = std::chrono::steady_clock::now();
        world.area->Render(&mode, 0);
        const auto t2 = std::chrono::steady_clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["update_us"] = updateSeconds * 1e6 / n;
        state.counters["draw_us"] = drawSeconds * 1e6 / n;
        state.counters["tick_draw_us"] = (updateSeconds + drawSeconds) * 1e6 / n;
    }
    state.counters["in_range"] = inRange;
    state.counters["blades"] = blades;
}
BENCHMARK(BM_BladeStormTick)->Unit(benchmark::kMicrosecond);

} // namespace bladestormbench

// (end of blade storm)
