// The effect system's hot paths.
//
// BM_ApplyEffects200: one re-evaluation (CGameSprite::ApplyEffects) of a
// creature carrying 200 effects: 20 item effects (timing 2) and 180 running
// effects (timing 0x1000, none near its end), a mix of the add and set forms
// of armour class, attacks per round, charisma, constitution, maximum hit
// points, dexterity, strength, a save, two resistances, THAC0 and a skill,
// with a colour glow, a state flag, an effect immunity, a weapon immunity,
// AID, BLESS, LUCK and the hit-point bonus.
//
// BM_AuraPulse100: one pulse of a blessing aura over 100 creatures within
// its reach (each handed its blessing; the handed effects are cleared
// between iterations, outside the timing). BM_BeamPulse100: one pulse of an
// evil-seeking beam over 100 evil creatures in its band, each already
// marked, so that a pulse finds them all and hands each a glow but fires no
// visual (the handed glows are cleared between iterations, outside the
// timing). Its baseline is the least such a pass can cost: a copy of a
// 150-byte statistics image and one virtual call per effect, each adding to
// a field, over 200 objects in a std::vector. Counters: apply_ns (one
// re-evaluation), baseline_ns and x_baseline (their ratio).
//
// BM_ApplyEffectsPolymorphed: one re-evaluation of a creature carrying the
// same 200 effects and a running POLYMORPH, whose form is built from its
// creature resource (held in the resource cache) at every evaluation.
//
// BM_DueCheck200: HasDueEffects of 200 creatures carrying 50 running effects
// each, none due, so that every list is walked to its end; one iteration
// is the check of all 200. BM_DueCheck200Summoned: the same creatures
// summoned, each with the UNSUMMON its summoning left waiting (a delayed
// effect, not due).
//
// BM_CreateCopyDelete/<opcode>: the factory's object for a record of the
// opcode, its copy, and both deleted.
//
// BM_Marshal100 and BM_Unmarshal100: the stored form of a list of 100
// effects, written, and read back into an empty list (which is emptied
// again).
//
// BM_DamageHit: one 5-point hit on a creature standing in the visible area,
// with the messages and floating text it leaves (the hit points are put back,
// and the message queue and the area's floating texts emptied, in each
// iteration).
//
// BM_TimedSteps200: UpdateTimedEffectObjects of 200 creatures carrying 5
// regeneration steps each (at full health, so the steps count and heal
// nobody); one iteration is the 200 calls.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "effect/EffectOpcodes.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kClock = 50000;
// Far enough that no running effect or step ends while a benchmark runs.
constexpr uint32_t kFarTicks = 100000000;

constexpr int32_t kMapCellsX = 40;
constexpr int32_t kMapCellsY = 30;

// A game with one visible area and a world screen, and creatures made from a
// creature file with 100 hit points.
struct EffectWorld {
    EffectWorld()
    {
        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        tlk.WriteTo(dir / "dialog.tlk");
        app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        app->m_pCurrentScreen.store(app->m_pScreenWorld);

        area = new CGameArea(0);
        area->resourceName = "AR0100";
        area->game = game.get();
        game->m_areaSlots[0] = area;
        area->loaded = 1;
        CSearchBitmap& map = area->searchMap;
        map.width = kMapCellsX;
        map.height = kMapCellsY;
        map.cellFlags = new uint8_t[kMapCellsX * kMapCellsY]();
        area->occupancy = new uint8_t[kMapCellsX * kMapCellsY / 2]();
        area->viewport.worldWidth = kMapCellsX * 16;
        area->viewport.worldHeight = kMapCellsY * 12;
        area->viewport.viewRect = {0, 0, 320, 200};
        area->visibility.Init(area);
        area->markerObject = CGameItemList::Create();
        game->m_visibleAreaIndex = 0;
        game->m_clock.m_gameTime = kClock;
        // A running clock keeps the creatures from evaluating themselves
        // while effects are handed to them.
        game->m_clock.m_running = 1;
    }
    ~EffectWorld()
    {
        app->m_pCurrentScreen.store(nullptr);
        app->m_cMessageQueue.RemoveAll();
        game->m_objectRegistry.Clear();
        area->loaded = 0;
        game->m_areaSlots[0] = nullptr;
        delete area;
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    // A registered creature with a plain animation, standing in the area
    // when placed.
    CGameSprite* NewCreature(bool placed, POINT at = {200, 150})
    {
        static const std::string kImage = [] {
            fixtures::CreatureWriter w;
            w.hitPoints = 100;
            w.maxHitPoints = 100;
            return w.Bytes();
        }();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->GetAnimation().m_animationType;
        pCreature->GetAnimation().m_animationType = new CGameAnimationType;
        if (placed)
            pCreature->AddToArea(area, at, 0, CGameObject::LIST_SORTED);
        return pCreature;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    CGameArea* area = nullptr;
};

CGameEffectRecord Record(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, int32_t duration)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, param1, param2, timing, duration);
    return record;
}

CGameEffect* Make(CGameEffectRecord record)
{
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

// The effects of the mix, each with its add (or only) form and its set
// form: the statistic changes, ability, skill and resistance changes, a
// colour glow, a state flag, an effect immunity and a weapon immunity.
struct MixEntry {
    uint16_t opcode;
    int32_t addParam1, addParam2;
    int32_t setParam1, setParam2;
};
constexpr MixEntry kMix[] = {
    {CGameEffect::OPCODE_AC, 1, 0, 12, 16},
    {CGameEffect::OPCODE_ATTACKNO, 1, 0, 2, 1},
    {CGameEffect::OPCODE_CHR, 1, 0, 12, 1},
    {CGameEffect::OPCODE_CON, 1, 0, 12, 1},
    {CGameEffect::OPCODE_HITPOINTS, 1, 0, 80, 1},
    {CGameEffect::OPCODE_DEX, 1, 0, 12, 1},
    {CGameEffect::OPCODE_STR, 1, 0, 12, 1},
    {CGameEffect::OPCODE_SAVEVSSPELL, 1, 0, 10, 1},
    {CGameEffect::OPCODE_RESISTFIRE, 5, 0, 20, 1},
    {CGameEffect::OPCODE_THAC0, 1, 0, 15, 1},
    {CGameEffect::OPCODE_SKILLLOCKPICKING, 5, 0, 20, 1},
    {CGameEffect::OPCODE_RESISTSLASHING, 5, 0, 20, 1},
    {CGameEffect::OPCODE_COLORGLOW_SOLID, 0x00FF0000, 2, 0x0000FF00, 3},
    {CGameEffect::OPCODE_STATE_FLAGS, 1, 0x10, 1, 0x20},
    {CGameEffect::OPCODE_IMMUNITYTOEFFECT, 0, 61, 0, 176},
    {CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 2, 0, 1, 5},
    // Of the non-cumulative kinds and the hit-point bonus only the first of
    // each acts; the others return at once.
    {CGameEffect::OPCODE_NON_CUMULATIVE_AID, 2, 0, 2, 0},
    {CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, 1, 0, 1, 0},
    {CGameEffect::OPCODE_NON_CUMULATIVE_LUCK, 1, 0, 1, 0},
    {CGameEffect::OPCODE_HIT_POINT_ARMOR_BONUS, 5, 0, 5, 0},
};
constexpr int kMixSize = static_cast<int>(sizeof(kMix) / sizeof(kMix[0]));

// The i-th effect of the mix: entry by i, add and set form in turn.
// Already past its first timing step: a running effect carries its
// absolute end tick.
CGameEffect* StatEffect(int i, uint16_t timing)
{
    const MixEntry& entry = kMix[i % kMixSize];
    const bool bSet = (i / kMixSize) % 2 != 0;
    const int32_t duration = timing == CGameEffect::TIMING_RUNNING ? static_cast<int32_t>(kClock + kFarTicks) : 0;
    return Make(Record(entry.opcode, bSet ? entry.setParam1 : entry.addParam1, bSet ? entry.setParam2 : entry.addParam2,
                       timing, duration));
}

// ---- Re-evaluation against its baseline ----

// The baseline's objects: each adds to one field of the image.
struct FieldAdd {
    virtual ~FieldAdd() = default;
    virtual void Apply(std::array<uint8_t, 150>& image) const = 0;
};
template <size_t Field>
struct FieldAddAt : FieldAdd {
    void Apply(std::array<uint8_t, 150>& image) const override { image[Field] += 1; }
};

void BM_ApplyEffects200(benchmark::State& state)
{
    EffectWorld world;
    CGameSprite* pCreature = world.NewCreature(false);
    if (pCreature == nullptr) {
        state.SkipWithError("no creature");
        return;
    }
    for (int i = 0; i < 20; ++i)
        pCreature->m_equippedEffects.AddTail(StatEffect(i, CGameEffect::TIMING_WHILE_EQUIPPED));
    for (int i = 0; i < 180; ++i)
        pCreature->m_effects.AddTail(StatEffect(i, CGameEffect::TIMING_RUNNING));
    pCreature->ApplyEffects();
    // A blessing hands out its glow at its first evaluation: the lists may
    // grow, but nothing of the mix ends.
    if (pCreature->m_effects.GetCount() < 180 || pCreature->m_equippedEffects.GetCount() < 20) {
        state.SkipWithError("an effect ended during the evaluation");
        return;
    }

    std::array<uint8_t, 150> source{};
    std::array<uint8_t, 150> image{};
    std::vector<std::unique_ptr<FieldAdd>> objects;
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
        case 0: objects.push_back(std::make_unique<FieldAddAt<3>>()); break;
        case 1: objects.push_back(std::make_unique<FieldAddAt<17>>()); break;
        case 2: objects.push_back(std::make_unique<FieldAddAt<40>>()); break;
        case 3: objects.push_back(std::make_unique<FieldAddAt<77>>()); break;
        default: objects.push_back(std::make_unique<FieldAddAt<120>>()); break;
        }
    }
    auto subject = [&] { benchmark::DoNotOptimize(pCreature->ApplyEffects()); };
    auto baseline = [&] {
        benchmark::DoNotOptimize(source.data());
        std::memcpy(image.data(), source.data(), image.size());
        for (const auto& pObject : objects)
            pObject->Apply(image);
        benchmark::DoNotOptimize(image.data());
    };

    benchratio::Result result;
    for (auto _ : state)
        result = benchratio::Measure(subject, baseline);
    benchratio::Report(state, result);
    state.counters["apply_ns"] = result.subjectNs;
}
BENCHMARK(BM_ApplyEffects200)->Iterations(1)->Unit(benchmark::kMicrosecond);

// The form's creature file in the override folder, found through the key
// table as the game finds it.
void InstallForm(EffectWorld& world)
{
    fixtures::CreatureWriter form;
    form.hitPoints = 60;
    form.maxHitPoints = 60;
    world.dir.WriteFile("override/FORM.CRE", form.Bytes());
    world.dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                          .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                          .Bytes());
    CDimm& dimm = world.app->m_dimm;
    dimm.AddIndexedFolder(".\\override\\", FALSE);
    dimm.LoadKeyTable(".\\Dravek.key");
    dimm.SetMemoryBudget(100000000);
}

void BM_ApplyEffectsPolymorphed(benchmark::State& state)
{
    EffectWorld world;
    InstallForm(world);
    CGameSprite* pCreature = world.NewCreature(false);
    if (pCreature == nullptr) {
        state.SkipWithError("no creature");
        return;
    }
    for (int i = 0; i < 20; ++i)
        pCreature->m_equippedEffects.AddTail(StatEffect(i, CGameEffect::TIMING_WHILE_EQUIPPED));
    for (int i = 0; i < 180; ++i)
        pCreature->m_effects.AddTail(StatEffect(i, CGameEffect::TIMING_RUNNING));
    CGameEffectRecord record =
        Record(CGameEffect::OPCODE_POLYMORPH, 0, 0, CGameEffect::TIMING_RUNNING, static_cast<int32_t>(kClock + kFarTicks));
    CResourceName("FORM").CopyTo(record.resource);
    pCreature->m_effects.AddTail(Make(record));
    pCreature->ApplyEffects();
    if (pCreature->m_effects.GetCount() != 181) {
        state.SkipWithError("the polymorph ended during the evaluation");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pCreature->ApplyEffects());
}
BENCHMARK(BM_ApplyEffectsPolymorphed)->Unit(benchmark::kMicrosecond);

// ---- Aura and beam pulses ----

// A holder at (200, 150) and 100 creatures: within the aura's reach, or in
// the beam's band straight ahead (facing 0 runs down the screen).
std::vector<CGameSprite*> PulseTargets(EffectWorld& world, bool bInBand)
{
    std::vector<CGameSprite*> targets;
    for (int i = 0; i < 100; ++i) {
        const POINT at = bInBand ? POINT{200 + (i % 5) * 4 - 8, 200 + (i / 5) * 12} : POINT{100 + (i % 10) * 20, 60 + (i / 10) * 20};
        CGameSprite* pCreature = world.NewCreature(true, at);
        if (pCreature == nullptr)
            return {};
        if (bInBand)
            pCreature->GetAIType().m_alignment = 0x33;   // evil
        targets.push_back(pCreature);
    }
    world.area->RefreshObjectLists();
    return targets;
}

void BM_AuraPulse100(benchmark::State& state)
{
    EffectWorld world;
    CGameSprite* pHolder = world.NewCreature(true);
    std::vector<CGameSprite*> targets = PulseTargets(world, false);
    if (pHolder == nullptr || targets.size() != 100) {
        state.SkipWithError("no creatures");
        return;
    }
    CEffectStepAura step;
    step.remaining = static_cast<int32_t>(kFarTicks);
    step.param1 = 1;
    auto clear = [&] {
        for (CGameSprite* pCreature : targets)
            pCreature->m_effects.Clear();
        pHolder->m_effects.Clear();
    };
    step.countdown = 0;
    step.Step(pHolder, 1);
    if (targets.back()->m_effects.GetCount() == 0) {
        state.SkipWithError("a creature out of the aura's reach");
        return;
    }
    clear();
    for (auto _ : state) {
        step.countdown = 0;
        benchmark::DoNotOptimize(step.Step(pHolder, 1));
        state.PauseTiming();
        clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AuraPulse100)->Unit(benchmark::kMicrosecond);

void BM_BeamPulse100(benchmark::State& state)
{
    EffectWorld world;
    CGameSprite* pHolder = world.NewCreature(true);
    std::vector<CGameSprite*> targets = PulseTargets(world, true);
    if (pHolder == nullptr || targets.size() != 100) {
        state.SkipWithError("no creatures");
        return;
    }
    pHolder->m_direction = 0;
    CEffectStepEvilBeam step;
    step.remaining = static_cast<int32_t>(kFarTicks);
    step.PrepareGlow(pHolder);
    // The first pulse marks every creature in the band.
    step.countdown = 0;
    step.Step(pHolder, 1);
    for (CGameSprite* pCreature : targets) {
        if (pCreature->m_effects.GetCount() == 0) {
            state.SkipWithError("a creature outside the beam's band");
            return;
        }
    }
    // Every pulse hands each a copy of the glow: the copies of this
    // iteration, the colour steps and colour entries they add and the
    // messages they post go again, outside the timing, so each list keeps
    // its one glow.
    for (auto _ : state) {
        step.countdown = 0;
        benchmark::DoNotOptimize(step.Step(pHolder, 1));
        state.PauseTiming();
        for (CGameSprite* pCreature : targets) {
            while (pCreature->m_effects.GetCount() > 1)
                delete pCreature->m_effects.RemoveTail();
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
            pCreature->GetDerivedStats().m_colorEffects.Clear();
        }
        world.app->m_cMessageQueue.RemoveAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BeamPulse100)->Unit(benchmark::kMicrosecond);

// ---- The due check ----

void BM_DueCheck200(benchmark::State& state)
{
    const bool bSummoned = state.range(0) != 0;
    EffectWorld world;
    std::vector<CGameSprite*> creatures;
    for (int c = 0; c < 200; ++c) {
        CGameSprite* pCreature = world.NewCreature(false);
        if (pCreature == nullptr) {
            state.SkipWithError("no creature");
            return;
        }
        for (int i = 0; i < 50; ++i)
            pCreature->m_effects.AddTail(StatEffect(i, CGameEffect::TIMING_RUNNING));
        if (bSummoned)
            pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_UNSUMMON, 0, 0,
                                                     CGameEffect::TIMING_DELAY_PERMANENT,
                                                     static_cast<int32_t>(kClock + kFarTicks))));
        creatures.push_back(pCreature);
    }
    int32_t due = 0;
    for (auto _ : state) {
        for (CGameSprite* pCreature : creatures)
            due += pCreature->HasDueEffects();
        benchmark::DoNotOptimize(due);
    }
    if (due != 0)
        state.SkipWithError("an effect was due");
}
BENCHMARK(BM_DueCheck200)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DueCheck200)->Arg(1)->Name("BM_DueCheck200Summoned")->Unit(benchmark::kMicrosecond);

// ---- Factory, copy and stored form ----

void BM_CreateCopyDelete(benchmark::State& state)
{
    EffectWorld world;
    const auto opcode = static_cast<uint16_t>(state.range(0));
    const CGameEffectRecord record = Record(opcode, 3, 0, CGameEffect::TIMING_DURATION, 10);
    for (auto _ : state) {
        CGameEffectRecord copy = record;
        CGameEffect* pEffect = CGameEffect::CreateEffect(copy, {-1, -1}, -1, {-1, -1});
        CGameEffect* pCopy = pEffect->Copy();
        benchmark::DoNotOptimize(pCopy);
        delete pCopy;
        delete pEffect;
    }
}
// Every opcode that has a class of its own.
BENCHMARK(BM_CreateCopyDelete)->Apply([](benchmark::internal::Benchmark* pBench) {
    for (int opcode = 0; opcode < CGameEffect::OPCODE_COUNT; ++opcode)
        if (CGameEffect::HasOwnClass(static_cast<uint16_t>(opcode)))
            pBench->Arg(opcode);
});

// A list of 100 running effects of the statistic mix.
void Fill100(CEffectList& list)
{
    for (int i = 0; i < 100; ++i)
        list.AddTail(StatEffect(i, CGameEffect::TIMING_RUNNING));
}

void BM_Marshal100(benchmark::State& state)
{
    EffectWorld world;
    CEffectList list;
    Fill100(list);
    for (auto _ : state) {
        uint8_t* pData = nullptr;
        benchmark::DoNotOptimize(list.Marshal(&pData));
        delete[] pData;
    }
}
BENCHMARK(BM_Marshal100);

void BM_Unmarshal100(benchmark::State& state)
{
    EffectWorld world;
    CEffectList source;
    Fill100(source);
    uint8_t* pData = nullptr;
    const uint32_t nSize = source.Marshal(&pData);
    std::unique_ptr<uint8_t[]> data(pData);
    CEffectList list;
    for (auto _ : state) {
        list.Unmarshal(data.get(), nSize);
        benchmark::DoNotOptimize(list.GetCount());
        list.Clear();
    }
}
BENCHMARK(BM_Unmarshal100);

// ---- A hit ----

void BM_DamageHit(benchmark::State& state)
{
    EffectWorld world;
    CGameSprite* pVictim = world.NewCreature(true);
    if (pVictim == nullptr) {
        state.SkipWithError("no creature");
        return;
    }
    pVictim->m_previousStats.m_maxHitPoints = 100;
    pVictim->m_derivedStats.m_maxHitPoints = 100;
    pVictim->GetAIType().m_allegiance = 128;
    uint8_t* pHitPoints = pVictim->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    for (auto _ : state) {
        pHitPoints[0] = 100;
        pHitPoints[1] = 0;
        CGameEffect* pHit = Make(Record(CGameEffectDamage::OPCODE, 5, 0, CGameEffect::TIMING_DURATION, 0));
        benchmark::DoNotOptimize(pHit->ApplyEffect(pVictim));
        delete pHit;
        world.app->m_cMessageQueue.RemoveAll();
        while (!world.area->floatingTexts.IsEmpty())
            delete world.area->floatingTexts.RemoveHead();
    }
    if (pHitPoints[0] != 95)
        state.SkipWithError("the hit did not land");
}
BENCHMARK(BM_DamageHit);

// ---- Per-tick steps ----

void BM_TimedSteps200(benchmark::State& state)
{
    EffectWorld world;
    std::vector<CGameSprite*> creatures;
    for (int c = 0; c < 200; ++c) {
        CGameSprite* pCreature = world.NewCreature(false);
        if (pCreature == nullptr) {
            state.SkipWithError("no creature");
            return;
        }
        pCreature->m_previousStats.m_maxHitPoints = 100;
        for (int i = 0; i < 5; ++i) {
            auto* pStep = new CEffectStepRegeneration;
            pStep->damage = 1;
            pStep->interval = static_cast<int16_t>(i);
            pStep->remaining = static_cast<int32_t>(kFarTicks);
            pCreature->m_effectTimers.AddTail(pStep);
        }
        creatures.push_back(pCreature);
    }
    for (auto _ : state) {
        for (CGameSprite* pCreature : creatures)
            benchmark::DoNotOptimize(pCreature->UpdateTimedEffectObjects(1));
    }
    if (creatures.front()->m_effectTimers.GetCount() != 5)
        state.SkipWithError("a step ended");
}
BENCHMARK(BM_TimedSteps200)->Unit(benchmark::kMicrosecond);

} // namespace
