// The creature's state-change pass: calls folded into extra passes,
// regeneration, the load a party member carries, the animation rebuilt
// from the factory (also while the drawing thread draws the old one), the
// result, the end of a panic, and the pass that effect intake runs while
// the clock stands.
#include "creature/ObjCreature.h"

#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "video/DkVideo.h"

#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using fixtures::TwoDaWriter;

// Counts the portrait redraws the pass asks of the current screen: one per
// pass that runs.
struct PortraitCountingWorld : CZvVtxScreenWorld {
    void InvalidatePortrait(int32_t nObjectId) override { redrawn.push_back(nObjectId); }
    std::vector<int32_t> redrawn;
};

// An effect that stays, counts its steps and answers a chosen result.
class StepCountingEffect : public CGameEffect {
public:
    explicit StepCountingEffect(int& steps, int32_t result = 1)
        : CGameEffect(0, 0, 0, TIMING_PERMANENT, 0, POINT{-1, -1}, -1, 1, 100, 0, CResourceName(), 0, 0, 0, 0, 0),
          m_steps(steps), m_result(result)
    {
    }
    int32_t ProcessTiming(CGameSprite*) override
    {
        ++m_steps;
        return m_result;
    }
    int32_t CheckSave(CGameSprite*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*) override { return 1; }

    int& m_steps;
    int32_t m_result;
};

// A creature that records the effects handed to it instead of taking them;
// the first one makes it call the state-change pass a number of times, as
// an effect applied during a pass would.
class EffectRecordingSprite : public CGameSprite {
public:
    EffectRecordingSprite(const BYTE* pImage, uint32_t nSize) : CGameSprite(pImage, nSize) {}

    void AddEffect(CGameEffect* effect, uint8_t, uint8_t) override
    {
        healed.push_back(effect->opcode == 17 ? effect->param1 : -1);
        delete effect;
        for (; reentries > 0; --reentries)
            EXPECT_TRUE(ProcessStateChanges());
    }

    std::vector<int32_t> healed;
    int reentries = 0;
};

class StateChangeTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_world = new PortraitCountingWorld;
        ReplaceWorldScreen(m_world);
        Game().m_clock.m_gameTime = 1000;
        Game().m_clock.m_running = 1;
    }

    // A registered creature of the test image that records effects.
    EffectRecordingSprite& NewRecordingCreature()
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        auto* pCreature =
            new EffectRecordingSprite(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        int32_t nId = -1;
        EXPECT_EQ(Game().m_objectRegistry.Add(&nId, pCreature, INFINITE), CGameObjectRegistry::kDone);
        pCreature->m_id = nId;
        pCreature->m_typeAI.m_instanceId = nId;
        Settle(*pCreature);
        return *pCreature;
    }
    // Nothing asks for a re-evaluation, and the next pass falls on the
    // creature's phase.
    static void Settle(CGameSprite& creature)
    {
        creature.m_effectsDirty = FALSE;
        creature.m_forceStateEvaluation = 0;
        OnPhase(creature);
    }
    static void OnPhase(CGameSprite& creature) { creature.m_aiUpdateCounter = static_cast<uint32_t>(creature.GetId()) % 15; }
    static void OffPhase(CGameSprite& creature) { creature.m_aiUpdateCounter = static_cast<uint32_t>(creature.GetId()) % 15 + 1; }
    static uint8_t* Field(CGameSprite& creature, uint32_t offset)
    {
        return creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
    }

    // Regeneration periods by constitution: rows 1..20 (row index
    // constitution - 1), the slow period in column 3 and the fast one in 4.
    void RegenerationTable(const char* slow, const char* fast)
    {
        TwoDaWriter table("0");
        table.Columns({"A", "B", "C", "SLOW", "FAST"});
        for (int i = 1; i <= 20; ++i)
            table.Row(std::to_string(i), {"0", "0", "0", slow, fast});
        Game().m_ruleTables.HPCONBon.Parse(table.Text().c_str());
    }

    PortraitCountingWorld* m_world = nullptr;
};

// Calls that arrive while a pass runs return at once and each gives one
// more pass after it, up to six.
TEST_F(StateChangeTest, CallsDuringAPassBecomeExtraPassesUpToSix)
{
    RegenerationTable("1", "1");
    const struct {
        int calls;
        size_t passes;
    } cases[] = {{0, 1}, {1, 2}, {5, 6}, {6, 7}, {7, 7}, {12, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        EffectRecordingSprite& creature = NewRecordingCreature();
        creature.m_derivedStats.m_constitution = 10;
        creature.m_lastRegeneration = 0;
        creature.reentries = c.calls;
        m_world->redrawn.clear();

        EXPECT_TRUE(creature.ProcessStateChanges());
        // Only the first pass heals: it moves the regeneration time on.
        EXPECT_EQ(creature.healed.size(), 1u);
        EXPECT_EQ(m_world->redrawn.size(), c.passes);
        EXPECT_EQ(creature.m_deferredStateChanges, 0);
        EXPECT_EQ(creature.m_stateChangesIdle, 1);
    }
}

// Hit points come back one per period of the constitution's cell (in 15-tick
// units on the slow column); a cell of 0 never heals and keeps the time
// moving, and elapsed time short of a point keeps counting.
TEST_F(StateChangeTest, RegenerationFollowsTheConstitutionCell)
{
    const struct {
        const char* what;
        const char* slow;
        const char* fast;
        uint32_t fastStat;
        uint32_t last, now;
        std::vector<int32_t> healed;
        uint32_t lastAfter;
    } cases[] = {
        {"cell 0", "0", "0", 0, 1000, 5000, {}, 5000},
        {"slow cell 2, 60 ticks", "2", "0", 0, 1000, 1060, {2}, 1060},
        {"slow cell 2, 20 ticks", "2", "0", 0, 1000, 1020, {}, 1000},
        {"fast cell 3, 9 ticks", "0", "3", 1, 1000, 1009, {3}, 1009},
        {"time before the last step", "2", "0", 0, 5000, 1000, {}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegenerationTable(c.slow, c.fast);
        EffectRecordingSprite& creature = NewRecordingCreature();
        creature.m_derivedStats.m_constitution = 12;
        creature.m_derivedStats.m_fastRegeneration = c.fastStat;
        creature.m_lastRegeneration = c.last;
        Game().m_clock.m_gameTime = c.now;
        creature.ProcessStateChanges();
        EXPECT_EQ(creature.healed, c.healed);
        EXPECT_EQ(creature.m_lastRegeneration, c.lastAfter);
    }
}

// A party member over 120 % of its allowance is overloaded outside a
// cut-scene: it walks, cannot move, and a walking one stops with the empty
// action. Leaving the load gives back the game's run option, in a cut-scene
// too.
TEST_F(StateChangeTest, APartyMemberOverItsAllowanceIsOverloadedAndStops)
{
    // An allowance of 40 whatever the strength.
    Game().m_ruleTables.STRMOD.Parse(TwoDaWriter("40").Columns({"A", "B", "C", "D"}).Row("0", {"40", "40", "40", "40"}).Text().c_str());
    Game().m_ruleTables.STRMODEX.Parse(TwoDaWriter("0").Columns({"A", "B", "C", "D"}).Row("0", {"0", "0", "0", "0"}).Text().c_str());
    fixtures::AbilityFileWriter::ItemHeader header;
    header.weight = 50;
    InstallFiles("itm", {{"ROCK", fixtures::AbilityFileWriter::Item().SetItemHeader(header).Bytes()}});

    CGameSprite* pCreature = NewCreature();
    MakePartyMember(pCreature);
    auto& animation = static_cast<creaturetest::TestAnimationType&>(*pCreature->m_animation.m_animationType);
    animation.m_runFlag = 1;
    pCreature->m_equipment.m_items[22] = new CItem(CResourceName("ROCK"), 0, 0, 0, 0, 0);
    pCreature->m_sequence = 11;
    pCreature->m_curAction = CScriptAction(23, POINT{200, 100}, 0, 0);
    pCreature->AddAction(CScriptAction(23, POINT{300, 100}, 0, 0));

    Game().m_gameMode = CVtxGame::kGameModeCutScene;
    Settle(*pCreature);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->m_derivedStats.m_encumbrance, 0) << "no overload during a cut-scene";
    EXPECT_EQ(pCreature->m_curAction.m_id, 23);

    Game().m_gameMode = CVtxGame::kGameModeNormal;
    Settle(*pCreature);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->m_derivedStats.m_encumbrance, 2);
    EXPECT_EQ(animation.m_runFlag, 0);
    EXPECT_EQ(pCreature->m_animation.GetMoveScale(), 0.0);
    EXPECT_EQ(pCreature->m_curAction.m_id, 0);
    EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());

    delete pCreature->m_equipment.m_items[22];
    pCreature->m_equipment.m_items[22] = nullptr;
    Game().m_options.alwaysRun = 1;
    Game().m_gameMode = CVtxGame::kGameModeCutScene;
    Settle(*pCreature);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->m_derivedStats.m_encumbrance, 0);
    EXPECT_EQ(animation.m_runFlag, 1);
}

// A changed animation is rebuilt through the factory: the footprint is
// lifted and put back (not for a flying creature), the new type faces the
// creature's way, and a dying or dead creature starts that sequence anew.
TEST_F(StateChangeTest, AChangedAnimationIsRebuiltThroughTheFactory)
{
    const struct {
        uint8_t movementKind;
        int16_t sequence;
        POINT at;
    } cases[] = {{0, 6, {104, 66}}, {0, 10, {152, 90}}, {2, 7, {200, 126}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movementKind * 100 + c.sequence);
        CGameSprite* pCreature = NewCreature();
        auto* pOld = static_cast<creaturetest::TestAnimationType*>(pCreature->m_animation.m_animationType);
        pOld->movementKind = c.movementKind;
        pCreature->AddToArea(m_area, c.at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        const int nFootprint = SearchCount(c.at);
        // A bare root type: the factory's class for ids 0xD000 to 0xDFFF.
        platform::WriteLE16(Field(*pCreature, CGameSprite::OFS_ANIMATION_ID), 0xD001);
        pCreature->m_direction = 5;
        pCreature->m_sequence = c.sequence;
        Settle(*pCreature);
        // As an effect that changes the look asks.
        pCreature->m_animationChanged = 1;
        pCreature->m_effectsDirty = TRUE;

        pCreature->ProcessStateChanges();

        CGameAnimationType* pNew = pCreature->m_animation.m_animationType;
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(typeid(*pNew), typeid(CGameAnimationType));
        // Lifted and put back once, or left alone.
        EXPECT_EQ(SearchCount(c.at), nFootprint);
        EXPECT_EQ(pCreature->m_animationChanged, 0);
        if (c.sequence != 7)
            EXPECT_EQ(pCreature->m_animation.m_sequenceCode, c.sequence);
    }
}

// The result is FALSE only when a full re-evaluation ran and applying the
// effect lists failed.
TEST_F(StateChangeTest, OnlyAFailedReevaluationAnswersFalse)
{
    const struct {
        const char* what;
        bool dirty;
        bool onPhase;
        int32_t effectResult;
        BOOL result;
        int steps;
    } cases[] = {
        {"re-evaluation, effect fails", true, false, 0, FALSE, 1},
        {"re-evaluation, effect holds", true, false, 1, TRUE, 1},
        {"pass without re-evaluation", false, true, 0, TRUE, 0},
        {"off the phase", false, false, 0, TRUE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pCreature = NewCreature();
        int steps = 0;
        pCreature->m_effects.AddTail(new StepCountingEffect(steps, c.effectResult));
        Settle(*pCreature);
        if (!c.onPhase)
            OffPhase(*pCreature);
        pCreature->m_effectsDirty = c.dirty;
        EXPECT_EQ(pCreature->ProcessStateChanges(), c.result);
        EXPECT_EQ(steps, c.steps);
    }
}

// A panic that the state alone caused ends when the state bit goes; one
// the morale started (m_outOfControl) keeps its action until the AI pass
// ends it.
TEST_F(StateChangeTest, APanicOfTheMoraleOutlastsItsStateBit)
{
    for (const bool bOutOfControl : {false, true}) {
        SCOPED_TRACE(bOutOfControl);
        CGameSprite* pCreature = NewCreature();
        pCreature->m_derivedStats.m_stateFlags |= 0x4;
        pCreature->m_outOfControl = bOutOfControl;
        pCreature->m_curAction = CScriptAction(24, POINT{-1, -1}, 0, 0);
        Settle(*pCreature);
        pCreature->m_effectsDirty = TRUE;
        m_app->m_cMessageQueue.RemoveAll();

        pCreature->ProcessStateChanges();

        EXPECT_EQ(pCreature->m_derivedStats.m_stateFlags & 0x4, 0u);
        EXPECT_EQ(pCreature->m_curAction.m_id, bOutOfControl ? 24 : 0);
        EXPECT_EQ(QueuedOf<CMessageClearPath>().size(), bOutOfControl ? 0u : 1u);
    }
}

// While the game clock stands the effect intake runs the state-change pass
// at once, off the creature's phase too; while it runs the re-evaluation
// waits for the pass.
TEST_F(StateChangeTest, WhileTheClockStandsAnEffectIsAppliedAtOnce)
{
    for (const int running : {0, 1}) {
        SCOPED_TRACE(running);
        Game().m_clock.m_running = running;
        CGameSprite* pCreature = NewCreature();
        Settle(*pCreature);
        OffPhase(*pCreature);
        int steps = 0;
        pCreature->AddEffect(new StepCountingEffect(steps), 1, 1);
        // The intake's own step, and the re-evaluation's.
        EXPECT_EQ(steps, running ? 1 : 2);
        EXPECT_EQ(pCreature->m_effectsDirty, running ? TRUE : FALSE);
        EXPECT_EQ(pCreature->m_effectsApplied, running ? 0 : 1);
    }
}

// ---- The animation swap and the drawing thread ----

// One draw's hold on a type: the draw stops in the type's rebuild check
// until the test lets it go, and the type notes whether it was still drawn
// when it was deleted.
struct DrawGate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<bool> deleted{false};
    std::atomic<bool> deletedWhileDrawn{false};

    void Enter()
    {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait(hold, [this] { return released; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
};

class GatedAnimationType : public creaturetest::TestAnimationType {
public:
    explicit GatedAnimationType(DrawGate& gate) : m_gate(gate) {}
    ~GatedAnimationType() override
    {
        m_gate.deletedWhileDrawn = IsDrawing() != 0;
        m_gate.deleted = true;
    }
    // The draw asks this first thing after taking the type; answering TRUE
    // ends the draw.
    BOOL IsRebuilding() override
    {
        m_gate.Enter();
        return TRUE;
    }

    DrawGate& m_gate;
};

// The state-change pass swaps in the new type while the drawing thread is
// in the middle of drawing the old one: the old type is deleted only after
// that draw let go of it.
TEST_F(StateChangeTest, TheOldAnimationOutlivesTheDrawThatTookIt)
{
    CGameSprite* pCreature = NewCreature();
    DrawGate gate;
    delete pCreature->m_animation.m_animationType;
    auto* pGated = new GatedAnimationType(gate);
    pCreature->m_animation.m_animationType = pGated;
    pCreature->AddToArea(m_area, POINT{104, 66}, 0, CGameObject::LIST_SORTED);
    m_area->RefreshObjectLists();
    pCreature->m_scheduleActive = TRUE;
    pCreature->m_renderActive = TRUE;
    platform::WriteLE16(Field(*pCreature, CGameSprite::OFS_ANIMATION_ID), 0xD001);
    Settle(*pCreature);
    pCreature->m_animationChanged = 1;
    pCreature->m_effectsDirty = TRUE;
    CEmptyDisplayMode mode;

    std::thread drawing([&] { pCreature->Render(m_area, &mode, 0); });
    gate.WaitEntered();
    std::thread tick([&] { pCreature->ProcessStateChanges(); });

    // Until the new type is in place (or, were the swap wrong, the old one
    // gone), the draw keeps the old type.
    for (;;) {
        {
            CSingleLock hold(&pCreature->m_animation.m_swapLock, TRUE);
            if (pCreature->m_animation.m_animationType != pGated)
                break;
        }
        if (gate.deleted)
            break;
        std::this_thread::yield();
    }
    EXPECT_FALSE(gate.deleted) << "the old type went while it was drawn";
    gate.Release();
    drawing.join();
    tick.join();

    EXPECT_TRUE(gate.deleted);
    EXPECT_FALSE(gate.deletedWhileDrawn);
    ASSERT_NE(pCreature->m_animation.m_animationType, nullptr);
    EXPECT_EQ(typeid(*pCreature->m_animation.m_animationType), typeid(CGameAnimationType));
}

} // namespace
