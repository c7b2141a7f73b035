// The creature AI's hot paths.
//
// BM_AttackTimingLookup: the timing code of a combat round as the attack step
// reads it, one cell per call from the animation's lookup bitmaps (each call
// demands the bitmap, reads the pixel and releases the demand), walking the
// tables, rows and ticks of the round as fighting creatures do. The counter
// per_lookup is the time of one call.
//
// BM_AreaUpdate200: 200 creatures in one area over 2,048 ticks: a third
// idle, a third walking to the far end of their rows and back (their path
// searches served on the tick), a third fighting in pairs with one or two
// attacks a round. Each tick every creature due is updated (its AI, its
// action, its walking step) and the tick's messages run. The counter
// per_tick is the time of one tick of the whole area; at 30 ticks a second
// a tick has 33 ms for everything.
//
// BM_RunActionStep: one step of the action runner for a creature whose
// current action is nothing (0), the move to a point (23) or the attack (3).
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "resource/DkDimm.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LookupBitmap.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::LookupBitmap;

constexpr int32_t kRoundTicks = 51;

struct LookupBench {
    LookupBench()
    {
        for (const auto& [name, bytes] : fixtures::LookupBitmap::AllTables())
            dir.WriteFile("override/" + name + ".bmp", bytes);
        benchscene::UseOverrideFolder(dir, app->m_dimm);
        // The type names its lookup bitmaps when it is made.
        type = std::make_unique<CGameAnimationType>();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CGameAnimationType> type;
};

void BM_AttackTimingLookup(benchmark::State& state)
{
    LookupBench bench;
    if (bench.type->GetRandomBaseValue(2, 3, 4) != fixtures::LookupBitmap::Pattern(2, 3, 4)) {
        state.SkipWithError("the lookup bitmaps were not found");
        return;
    }
    uint8_t table = 1;
    uint8_t row = 0;
    uint8_t column = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        sum += bench.type->GetRandomBaseValue(table, row, column);
        if (++column == kRoundTicks) {
            column = 0;
            row = static_cast<uint8_t>((row + 1) % 11);
            table = static_cast<uint8_t>(table % 5 + 1);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttackTimingLookup);

// ---- Creatures in an area ----

constexpr int32_t kMapWidth = 80;
constexpr int32_t kMapHeight = 110;
// Walkers walk their own rows between these cells; fighters stand in pairs
// and the idle to the right of them.
constexpr int32_t kWalkLeft = 2;
constexpr int32_t kWalkRight = 40;
constexpr int32_t kFightLeft = 46;
constexpr int32_t kIdleLeft = 60;
constexpr int16_t kActionMove = 23;
constexpr int16_t kActionAttack = 3;

// One attack a round begins on tick 3 and strikes on tick 6; with two, the
// second begins on 20 and strikes on 23.
LookupBitmap TimingTable(int table)
{
    if (table > 2)
        return LookupBitmap(table);
    return LookupBitmap::AttackTiming(
        table, {{3, LookupBitmap::CodeFirstAttack}, {4, LookupBitmap::CodeSwing}, {5, LookupBitmap::CodeWindUp},
                {6, LookupBitmap::CodeStrike}, {7, LookupBitmap::CodeRecover},
                {20, LookupBitmap::CodeFirstAttack + 1}, {23, LookupBitmap::CodeStrike}});
}

// A blade that strikes in melee for no damage, so that nobody falls.
std::string BladeItem()
{
    fixtures::AbilityFileWriter::ItemHeader header;
    header.itemType = 20;
    fixtures::AbilityFileWriter::ItemAbility blade;
    blade.type = 1;
    blade.range = 1;
    blade.damageType = 3;
    return fixtures::AbilityFileWriter::Item().SetItemHeader(header).AddItemAbility(blade).Bytes();
}

struct AreaBench {
    explicit AreaBench(int32_t idle, int32_t walkers, int32_t fighters)
    {
        WriteFiles();
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        area->loaded = 1;
        area->searchMap.Load(area.get(), "AIBENCSR");
        area->viewport.worldWidth = kMapWidth * 16;
        area->viewport.worldHeight = kMapHeight * 12;
        // The view shows the whole area: every creature is on screen and so
        // fully updated on each of its ticks.
        area->viewport.viewRect = {0, 0, kMapWidth * 16, kMapHeight * 12};
        // Everything explored and in sight.
        area->visibility.width = kMapWidth * 16 / 32;
        area->visibility.height = kMapHeight * 12 / 32 + 1;
        area->visibility.cells = new uint8_t[size_t(area->visibility.width) * area->visibility.height];
        std::fill_n(area->visibility.cells, size_t(area->visibility.width) * area->visibility.height, uint8_t(0xFF));
        game->m_areaSlots[0] = area.get();
        game->m_visibleAreaIndex = 0;
        game->m_clock.m_running = 1;
        game->m_clock.m_gameTime = 50000;

        for (int32_t i = 0; i < walkers; ++i)
            walking.push_back(Place({kWalkLeft, i}, 128));
        for (int32_t i = 0; i < fighters; ++i) {
            CGameSprite* pCreature = Place({kFightLeft + (i % 2) * 2, (i / 2) * 2}, i % 2 == 0 ? 2 : 255);
            pCreature->m_derivedStats.m_numberOfAttacks = static_cast<uint8_t>(1 + (i / 2) % 2);
            Arm(*pCreature);
            fighting.push_back(pCreature);
        }
        for (int32_t i = 0; i < idle; ++i)
            standing.push_back(Place({kIdleLeft + (i % 8) * 2, (i / 8) * 2}, 128));
        area->RefreshObjectLists();
        for (size_t i = 0; i + 1 < fighting.size(); i += 2) {
            Fight(*fighting[i], *fighting[i + 1]);
            Fight(*fighting[i + 1], *fighting[i]);
        }
    }
    ~AreaBench()
    {
        DropRequests();
        app->m_cMessageQueue.RemoveAll();
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    void WriteFiles()
    {
        fixtures::BitmapWriter bmp(kMapWidth, kMapHeight, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x)
                bmp.SetPixel(x, y, 1);
        dir.WriteFile("override/AIBENCSR.bmp", bmp.Bytes());
        for (int table = 1; table <= LookupBitmap::Tables; ++table)
            dir.WriteFile("override/" + LookupBitmap::Name(table) + ".bmp", TimingTable(table).Bytes());
        dir.WriteFile("override/BLADE.itm", BladeItem());
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        tlk.WriteTo(dir / "dialog.tlk");
    }

    // A creature of personal space 1 that walks 4 pixels a tick, standing
    // in the cell.
    CGameSprite* Place(POINT cell, uint8_t allegiance)
    {
        static const std::string kImage = [] {
            fixtures::CreatureWriter w;
            w.hitPoints = 100;
            w.maxHitPoints = 100;
            return w.Bytes();
        }();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        auto* pType = new CGameAnimationType;
        pType->m_personalSpace = 1;
        pType->m_baseMoveScale = pType->m_currentMoveScale = 4.0;
        delete pCreature->GetAnimation().m_animationType;
        pCreature->GetAnimation().m_animationType = pType;
        pCreature->m_typeAI.m_allegiance = allegiance;
        pCreature->AddToArea(area.get(), {cell.x * 16 + 8, cell.y * 12 + 6}, 0, CGameObject::LIST_SORTED);
        pCreature->m_updateMask = 0;
        pCreature->m_reducedPhase = 0;
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_aiActive = TRUE;
        pCreature->m_renderActive = TRUE;
        pCreature->m_animationRunning = TRUE;
        pCreature->m_visibleCountdown = 1000;
        creatures.push_back(pCreature);
        return pCreature;
    }
    void Arm(CGameSprite& creature)
    {
        constexpr int32_t kSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
        creature.m_equipment.m_items[kSlot] = new CItem(CResourceName("BLADE"), 1, 1, 1, 0, 0);
        creature.m_equipment.m_selectedWeapon = kSlot;
        creature.m_equipment.m_selectedAbility = 0;
    }
    static void Fight(CGameSprite& self, const CGameSprite& target)
    {
        self.SetCurrentAction(
            CScriptAction(kActionAttack, CAIObjectType(0, 0, 0, 0, 0, 0, 0, target.GetId()), 0, 0, 0));
    }
    // A walker with nothing to do walks to the other end of its row.
    static void OrderWalk(CGameSprite& walker)
    {
        if (walker.m_curAction.m_id != 0 || !walker.m_actionQueue.IsEmpty())
            return;
        const int32_t x = walker.GetPos().x / 16 < (kWalkLeft + kWalkRight) / 2 ? kWalkRight : kWalkLeft;
        walker.SetCurrentAction(CScriptAction(kActionMove, POINT{x * 16 + 8, walker.GetPos().y}, 0, 0));
    }

    // The path-search thread's part, on the tick: the snapshot without the
    // walker's own square, the search to its goal point, the path handed
    // back.
    void ServeRequests()
    {
        CSingleLock lock(&game->searchLock, TRUE);
        while (!game->priorityRequests.IsEmpty() || !game->normalRequests.IsEmpty()) {
            CSearchRequest* pRequest = !game->priorityRequests.IsEmpty() ? game->priorityRequests.RemoveHead()
                                                                         : game->normalRequests.RemoveHead();
            CGameObject* pSource = nullptr;
            if (pRequest->state == CSearchRequest::StateCancelled || pRequest->goalPointCount == 0 ||
                game->m_objectRegistry.GetShareFast(pRequest->sourceId, &pSource) != CGameObjectRegistry::kDone) {
                if (pRequest->state == CSearchRequest::StateCancelled)
                    delete pRequest;
                else
                    pRequest->state = CSearchRequest::StateNoGoal;
                continue;
            }
            const POINT here = {pSource->GetPos().x / 16, pSource->GetPos().y / 12};
            CSearchBitmap* pMap = pRequest->searchMap;
            pMap->TakeSnapshot(pRequest->terrainTable, snapshot.data(), pRequest->allegiance, 1);
            pMap->RemoveSnapshotObject(here, 1);
            const POINT goal = {pRequest->goalPoints[0].x / 16, pRequest->goalPoints[0].y / 12};
            const RECT bounds = {0, 0, pMap->width - 1, pMap->height - 1};
            const POINT start = pRequest->priority != 0 ? here : POINT{pRequest->start[0], pRequest->start[1]};
            pRequest->result = search.Search(start, &goal, 1, 4000, 4000, pMap, pRequest, &bounds);
            delete[] pRequest->path;
            pRequest->path = search.TakePath(pRequest->pathLength);
            pRequest->state = CSearchRequest::StateDone;
        }
    }
    // Requests still queued at the end belong to nobody once their
    // creatures go.
    void DropRequests()
    {
        CSingleLock lock(&game->searchLock, TRUE);
        for (auto* pList : {&game->priorityRequests, &game->normalRequests})
            while (!pList->IsEmpty()) {
                CSearchRequest* pRequest = pList->RemoveHead();
                bool bHeld = false;
                for (CGameSprite* pCreature : creatures)
                    bHeld = bHeld || pCreature->m_pathRequest == pRequest;
                if (!bHeld)
                    delete pRequest;
            }
    }

    void Tick()
    {
        ServeRequests();
        app->m_cMessageQueue.RunMessages();
        for (CGameSprite* pWalker : walking)
            OrderWalk(*pWalker);
        for (CGameSprite* pCreature : creatures)
            if (pCreature->IsUpdateDue(TRUE, tick))
                pCreature->Update();
        ++tick;
        ++app->m_tickCount;
        ++game->m_clock.m_gameTime;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CPathNode*> nodes = std::vector<CPathNode*>(CPathSearch::NodeTableSize);
    CPathSearch search{nodes.data()};
    std::vector<uint8_t> snapshot = std::vector<uint8_t>(CPathSearch::NodeTableSize);
    std::vector<CGameSprite*> creatures;
    std::vector<CGameSprite*> standing;
    std::vector<CGameSprite*> walking;
    std::vector<CGameSprite*> fighting;
    uint32_t tick = 0;
};

constexpr int32_t kAreaTicks = 2048;

void BM_AreaUpdate200(benchmark::State& state)
{
    AreaBench bench(66, 67, 67);
    for (auto _ : state) {
        for (int32_t i = 0; i < kAreaTicks; ++i)
            bench.Tick();
        benchmark::ClobberMemory();
    }
    state.counters["per_tick"] = benchmark::Counter(static_cast<double>(kAreaTicks),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    int32_t moved = 0, rounds = 0;
    for (CGameSprite* pWalker : bench.walking)
        moved += pWalker->GetPos().x != kWalkLeft * 16 + 8 ? 1 : 0;
    for (CGameSprite* pFighter : bench.fighting)
        rounds += pFighter->m_attackStep >= 0 ? 1 : 0;
    state.counters["walkers_away"] = moved;
    state.counters["fighters_in_round"] = rounds;
}
BENCHMARK(BM_AreaUpdate200)->Unit(benchmark::kMillisecond)->Iterations(1);

// One runner step of a creature with the action current; a finished action
// is made current again. The move's searches are served every 64 steps.
void BM_RunActionStep(benchmark::State& state)
{
    const auto id = static_cast<int16_t>(state.range(0));
    AreaBench bench(1, 1, 2);
    CGameSprite* pSelf = id == kActionMove ? bench.walking[0] : id == kActionAttack ? bench.fighting[0]
                                                                                    : bench.standing[0];
    int64_t n = 0;
    for (auto _ : state) {
        pSelf->RunActionStep(0);
        if (pSelf->m_curAction.m_id != id) {
            if (id == kActionAttack)
                AreaBench::Fight(*pSelf, *bench.fighting[1]);
            else if (id == kActionMove)
                AreaBench::OrderWalk(*pSelf);
        }
        if (++n % 64 == 0) {
            state.PauseTiming();
            bench.ServeRequests();
            bench.app->m_cMessageQueue.RunMessages();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunActionStep)->Arg(0)->Arg(kActionMove)->Arg(kActionAttack);

} // namespace
