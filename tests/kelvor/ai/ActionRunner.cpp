// The creature's action runner and executor: results and interruptions, the
// hold-back flag, the repeat cast, dead and lying creatures, the empty
// queue and the placeholder action, and the rows with work of their own.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include "kelvor/OverrideFolderTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace creatureai;

// Ids of the "Instant" list the tests install.
constexpr int16_t kInstantId = 7;

// A creature whose executor answers chosen results for chosen ids and
// records what it ran; every other id runs the creature's own executor.
class ProbeSprite : public CGameSprite {
public:
    ProbeSprite() : CGameSprite(nullptr, 0) {}

    // Stands in for the executor only where a test has listed results for the current id. An id
    // listed with no results falls through to the creature's own executor as well, so front()
    // below is not called on an empty vector.
    int16_t ExecuteAction() override
    {
        auto found = results.find(m_curAction.m_id);
        if (found == results.end() || found->second.empty())
            return CGameSprite::ExecuteAction();
        // Id and int1 are copied before the result is handed out, so the record keeps the values
        // this run saw even if the runner then changes the current action.
        ran.push_back({m_curAction.m_id, m_curAction.m_int1});
        const int16_t nResult = found->second.front();
        // Erases only while another result remains. {1, 1, -1} therefore answers 1, 1, -1 and then
        // -1 on every further run.
        if (found->second.size() > 1)
            found->second.erase(found->second.begin());
        return nResult;
    }

    // Results by id, used in order; the last one stays.
    std::map<int16_t, std::vector<int16_t>> results;
    struct Ran {
        int16_t id;
        int32_t int1;
        bool operator==(const Ran& o) const { return id == o.id && int1 == o.int1; }
    };
    std::vector<Ran> ran;
};

CScriptAction Action(int16_t id, int32_t int1 = 0)
{
    CScriptAction action;
    action.m_id = id;
    action.m_int1 = int1;
    return action;
}

// Gives each test its own game, with action 7 on the "Instant" list. Tests either drive a probe
// through RunActionStep, which covers the queue and the counters, or call
// CGameSprite::ExecuteAction by its qualified name, which skips the probe's override and checks
// one action's own work.
class ActionRunnerTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        InstallFiles("ids", {{"INSTANT", "IDS\n7 Instant\n"}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    // The order matters: queued messages go first, then the creatures while the game they belong
    // to still exists, then the game. The application keeps its game pointer until the game's
    // destructor is done, and the area goes last, so it outlives the creatures.
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_game->m_objectRegistry.Clear();
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
        m_area.reset();
    }

    // A probe the registry holds (and deletes with the game).
    ProbeSprite& NewProbe()
    {
        auto* pCreature = new ProbeSprite;
        Register(*pCreature);
        return *pCreature;
    }
    // Returns void because ASSERT_EQ can only be used in a function that does. A failed assertion
    // leaves this function but not its caller, so NewProbe still returns the probe.
    void Register(CGameSprite& creature)
    {
        creature.GetAnimation().m_animationType = new creaturetest::TestAnimationType;
        int32_t nId = -1;
        ASSERT_EQ(m_game->m_objectRegistry.Add(&nId, &creature, INFINITE), CGameObjectRegistry::kDone);
        creature.m_id = nId;
        // With the id in its type, a selector copied from GetAIType() names this one creature,
        // which is how the morale test picks its target.
        creature.m_typeAI.m_instanceId = nId;
    }
    // Collects the waiting messages of one class in queue order without removing them. The
    // pointers still belong to the queue, so use them before it is emptied or run.
    template <class T>
    std::vector<T*> Queued()
    {
        std::vector<T*> out;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on whether or not the cast succeeds, so messages of other classes
            // are passed over and the loop still ends.
            if (auto* p = dynamic_cast<T*>(list.GetNext(pos)))
                out.push_back(p);
        }
        return out;
    }
    // Reads the flags from the creature's base record, not from the derived statistics. OFS_FLAGS
    // counts from the start of the whole record while m_baseStats begins at BASE_STATS_OFFSET,
    // hence the subtraction.
    static uint32_t CreatureFlags(CGameSprite& creature)
    {
        return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    }

    // Members are destroyed in reverse order, which would take the area before the game. TearDown
    // resets both by hand to get the opposite order.
    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};

// With an order pending, result 1 lets action 41 replace 40 and clears the order flag. Results 0
// and 2 keep 40 running and leave the flag set for a later step.
TEST_F(ActionRunnerTest, OnlyResultOneGivesWayToAPendingOrder)
{
    const struct {
        int16_t result;
        bool walking;
        bool replaced;
    } cases[] = {{1, false, true}, {1, true, true}, {0, true, false}, {2, true, false}};
    for (const auto& c : cases) {
        ProbeSprite& probe = NewProbe();
        probe.results[40] = {c.result};
        probe.m_curAction = Action(40);
        probe.AddAction(Action(41));
        if (c.walking) {
            // One path entry is enough for the creature to count as walking.
            probe.m_path = new int32_t[1]{0};
            probe.m_pathLength = 1;
        }
        probe.m_orderGiven = 1;
        // Empties the queue right before the step, so that the path messages counted below come
        // from this step alone.
        m_app->m_cMessageQueue.RemoveAll();
        probe.RunActionStep(0);
        EXPECT_EQ(probe.m_curAction.m_id, c.replaced ? 41 : 40) << c.result;
        EXPECT_EQ(probe.m_orderGiven, c.replaced ? 0 : 1) << c.result;
        // Only the replaced action of a walking creature drops the path.
        const std::vector<CMessageClearPath*> clears = Queued<CMessageClearPath>();
        ASSERT_EQ(clears.size(), c.replaced && c.walking ? 1u : 0u) << c.result;
        if (!clears.empty())
            EXPECT_EQ(clears[0]->m_targetId, probe.GetId());
        if (!c.replaced)
            EXPECT_EQ(probe.m_actionTicks, 1);
    }
}

// Step one runs the flag action and takes up 40 without running it. Steps two to four then use up
// 40's results 1, 1 and -1, which is why its tick count is 2 after the third step.
TEST_F(ActionRunnerTest, Action86HoldsInterruptionsBackUntilTheActionEnds)
{
    ProbeSprite& probe = NewProbe();
    probe.m_curAction = Action(kActionSetInterruptible, 0);
    probe.AddAction(Action(40));
    probe.AddAction(Action(41));
    probe.results[40] = {1, 1, -1};
    probe.results[41] = {1};
    probe.RunActionStep(0);
    EXPECT_NE(probe.m_behaviourFlags & CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE, 0u);
    ASSERT_EQ(probe.m_curAction.m_id, 40);

    // The order is pending and 40 answers 1, which would normally give way to 41. Only the
    // behaviour flag keeps 40 in place here.
    probe.m_orderGiven = 1;
    probe.RunActionStep(0);
    probe.RunActionStep(0);
    EXPECT_EQ(probe.m_curAction.m_id, 40);
    EXPECT_EQ(probe.m_actionTicks, 2);
    probe.RunActionStep(0);   // 40 ends by itself
    EXPECT_EQ(probe.m_curAction.m_id, 41);

    // Any other value of int1 lets the order through again.
    probe.m_curAction = Action(kActionSetInterruptible, 1);
    probe.RunActionStep(0);
    EXPECT_EQ(probe.m_behaviourFlags & CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE, 0u);
}

TEST_F(ActionRunnerTest, RepeatCastRunsTheSpellOnceMoreAtTheCasterLevel)
{
    ProbeSprite& probe = NewProbe();
    // This bit in the derived state asks for the repeat. The same bit value read through
    // CreatureFlags is a different field, the mark that the repeat is under way.
    probe.m_derivedStats.m_stateFlags |= 0x400000;
    CScriptAction cast = Action(kActionCastSpell, 77);
    cast.m_string1 = "SPWI112";
    probe.m_curAction = cast;
    probe.results[kActionCastSpell] = {-1};
    probe.results[kActionForceCastSpell] = {1, -1};

    probe.RunActionStep(0);
    // Cast, then at once the forced cast with the caster level (1 with no
    // spell in hand), still running.
    const std::vector<ProbeSprite::Ran> first = {{kActionCastSpell, 77}, {kActionForceCastSpell, 1}};
    EXPECT_EQ(probe.ran, first);
    EXPECT_EQ(probe.m_curAction.m_id, kActionForceCastSpell);
    EXPECT_STREQ(static_cast<LPCSTR>(probe.m_curAction.m_string1), "SPWI112");
    EXPECT_NE(CreatureFlags(probe) & 0x400000, 0u);

    // The second completion ends the action and clears the mark.
    probe.RunActionStep(0);
    // The three runs are the cast, the forced cast that went on, and the forced cast that ended.
    // The state bit is still set at the end, so it is the mark that prevents another repeat.
    EXPECT_EQ(probe.ran.size(), 3u);
    EXPECT_EQ(probe.m_curAction.m_id, 0);
    EXPECT_EQ(CreatureFlags(probe) & 0x400000, 0u);
}

TEST_F(ActionRunnerTest, NoRepeatCastWithoutTheStateOrForTheExcludedSpell)
{
    const struct {
        uint32_t state;
        const char* spell;
        int16_t id;
    } cases[] = {{0x400000, "SPWI504", kActionCastSpell},
                 {0, "SPWI112", kActionCastSpell},
                 // Not a cast.
                 {0x400000, "SPWI112", 40}};
    for (const auto& c : cases) {
        ProbeSprite& probe = NewProbe();
        probe.m_derivedStats.m_stateFlags = c.state;
        CScriptAction action = Action(c.id);
        action.m_string1 = c.spell;
        probe.m_curAction = action;
        probe.results[c.id] = {-1};
        // Gives a wrongly started repeat a result to take, so it would show up as a second entry
        // in ran.
        probe.results[kActionForceCastSpell] = {-1};
        probe.RunActionStep(0);
        EXPECT_EQ(probe.ran.size(), 1u) << c.spell << " " << c.state;
        EXPECT_EQ(probe.m_curAction.m_id, 0);
        EXPECT_EQ(CreatureFlags(probe) & 0x400000, 0u);
    }
}

TEST_F(ActionRunnerTest, ADeadOrLyingCreatureOnlyKeepsCountingUnlessItsActionIsInstant)
{
    for (uint32_t state : {0x800u, 0x1u}) {
        ProbeSprite& probe = NewProbe();
        probe.m_derivedStats.m_stateFlags = state;
        probe.results[40] = {-1};
        probe.results[kInstantId] = {-1};
        probe.m_curAction = Action(40);
        // Start values for counters that must move although action 40 does not run: the cast ticks
        // go from 0 to 1 and the attack step from -1 to 0.
        probe.m_castTicks = 0;
        probe.m_attackStep = -1;
        probe.m_pendingFrontMoves = 2;
        probe.RunActionStep(0);
        EXPECT_TRUE(probe.ran.empty()) << state;
        EXPECT_EQ(probe.m_curAction.m_id, 40);
        EXPECT_EQ(probe.m_castTicks, 1);
        EXPECT_EQ(probe.m_attackStep, 0);
        // The creature already stands on the sorted list: the retry is
        // used up.
        EXPECT_EQ(probe.m_pendingFrontMoves, 1);

        // The state bit is still set, so this run is owed only to the action being on the
        // "Instant" list.
        probe.m_curAction = Action(kInstantId);
        probe.RunActionStep(0);
        EXPECT_EQ(probe.ran.size(), 1u) << state;
    }
}

TEST_F(ActionRunnerTest, CountersEndAfterOneRound)
{
    ProbeSprite& probe = NewProbe();
    // A cast that goes on: a new action would stop the counting.
    probe.results[40] = {0, 0, 0};
    probe.m_curAction = Action(40);
    probe.m_castTicks = 49;
    probe.m_attackStep = 49;
    // While this is set the cast ticks run on past 50, from 49 to 51 in two steps. Once it is
    // cleared, the next step puts them at -1. The attack step has no such hold and is already at
    // -2 after the same two steps.
    probe.m_castCounting = 1;
    probe.RunActionStep(0);
    probe.RunActionStep(0);
    EXPECT_EQ(probe.m_castTicks, 51);   // still counted by its action
    EXPECT_EQ(probe.m_attackStep, -2);
    probe.m_castCounting = 0;
    probe.RunActionStep(0);
    EXPECT_EQ(probe.m_castTicks, -1);
}

TEST_F(ActionRunnerTest, PlaceholderIsSkippedAndTheEmptyQueueEndsTheResponse)
{
    ProbeSprite& probe = NewProbe();
    probe.m_curAction = Action(kActionNextAction);
    probe.AddAction(Action(kActionLockControl, 2));
    // The three response fields get distinct values other than -1, so the reset by the emptied
    // queue can be seen in each of them.
    probe.m_runningResponseNumber = 3;
    probe.m_runningResponseBlock = 4;
    probe.m_runningResponseSlot = 5;
    probe.RunActionStep(0);
    // 182 ran in the same step and ended; nothing is left.
    EXPECT_EQ(probe.m_controlLockCount, 30);
    EXPECT_EQ(probe.m_curAction.m_id, 0);
    EXPECT_EQ(probe.m_runningResponseNumber, -1);
    EXPECT_EQ(probe.m_runningResponseBlock, -1);
    EXPECT_EQ(probe.m_runningResponseSlot, -1);
}

// All three actions send the same effect and differ in its parameters. For an int1 of 5, increase
// sends 5 with param2 1, set sends 5 with param2 0, and decrease sends the negated -5 with param2
// 0.
TEST_F(ActionRunnerTest, MoraleActionsHandTheTargetAPermanentEffect)
{
    const struct {
        int16_t id;
        int32_t param1;
        int32_t param2;
    } cases[] = {{kActionMoraleIncrease, 5, 1}, {kActionMoraleSet, 5, 0}, {kActionMoraleDecrease, -5, 0}};
    ProbeSprite& actor = NewProbe();
    ProbeSprite& target = NewProbe();
    actor.m_pos = {100, 200};
    for (const auto& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        actor.m_curAction = Action(c.id, 5);
        actor.m_curAction.m_selector2 = target.GetAIType();
        EXPECT_EQ(actor.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
        const std::vector<CMessageAddEffect*> effects = Queued<CMessageAddEffect>();
        ASSERT_EQ(effects.size(), 1u) << c.id;
        EXPECT_EQ(effects[0]->m_targetId, target.GetId());
        const CGameEffect& effect = *effects[0]->m_pEffect;
        EXPECT_EQ(effect.opcode, 23);
        EXPECT_EQ(effect.param1, c.param1) << c.id;
        EXPECT_EQ(effect.param2, c.param2) << c.id;
        EXPECT_EQ(effect.timing, CGameEffect::TIMING_PERMANENT);
        EXPECT_EQ(effect.sourceId, actor.GetId());
        EXPECT_EQ(effect.source.x, 100);
        EXPECT_EQ(effect.targetPoint.x, -1);
    }
    // Without a target nothing is sent.
    m_app->m_cMessageQueue.RemoveAll();
    actor.m_curAction = Action(kActionMoraleSet, 5);
    // A selector that matches nobody is no error: the action still reports done, so the queue can
    // go on.
    actor.m_curAction.m_selector2 = CAIObjectType::NOTHING;
    EXPECT_EQ(actor.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_TRUE(Queued<CMessageAddEffect>().empty());
}

// The action itself only queues a message addressed to its own creature. The count stays 2 until
// the queue is run and becomes 9 then.
TEST_F(ActionRunnerTest, TalkCountChangesOnlyThroughTheMessageToItself)
{
    ProbeSprite& probe = NewProbe();
    probe.m_talkCount = 2;
    probe.m_curAction = Action(kActionSetTalkCount, 9);
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(probe.m_talkCount, 2);
    const std::vector<CMessageSetTalkCount*> messages = Queued<CMessageSetTalkCount>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->m_targetId, probe.GetId());
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(probe.m_talkCount, 9);
}

TEST_F(ActionRunnerTest, AreaTintNeedsAnArea)
{
    ProbeSprite& probe = NewProbe();
    // The tint packs one byte from each integer, int1 lowest: 0x11, then 0x122 cut to 0x22, then
    // 0x33 give 0x332211. The oversized int2 shows that its extra bit does not spill into the next
    // byte.
    CScriptAction tint = Action(kActionAreaTint, 0x11);
    tint.m_int2 = 0x122;
    tint.m_int3 = 0x33;
    probe.m_curAction = tint;
    // A creature in no area only finishes the action.
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);

    m_area = std::make_unique<CGameArea>(0);
    probe.m_pArea = m_area.get();
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(m_area->viewport.lightingOverride, 0x332211u);
    // The probe was only pointed at the area and not added to it, so the link is undone before
    // teardown deletes the probe.
    probe.m_pArea = nullptr;
}

TEST_F(ActionRunnerTest, OwnWorkRows)
{
    ProbeSprite& probe = NewProbe();
    // 0x100 is not zero, but its low byte is. The expected 0 shows that a nonzero int1 alone does
    // not switch listening on.
    probe.m_curAction = Action(kActionSetListenEnabled, 0x100);
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(probe.m_speechEnabled, 0);

    // The action only marks the creature for removal. The object stays alive, and the rest of this
    // test goes on using it.
    probe.m_curAction = Action(kActionDestroySelf);
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_TRUE(probe.m_removePending);

    probe.m_curAction = Action(kActionNone);
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(probe.m_idleActionTicks, 1);

    CScriptAction save = Action(kActionSetSavedLocation, 7);
    save.m_point = {30, 40};
    probe.m_curAction = save;
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(probe.m_savedLocation.x, 30);
    EXPECT_EQ(probe.m_savedLocation.y, 40);
    EXPECT_EQ(probe.m_savedDirection, 7);

    CAIObjectType selector;
    selector.m_allegiance = 255;
    selector.m_race = 4;
    probe.m_curAction = Action(kActionTakeSelector);
    probe.m_curAction.m_selector2 = selector;
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    // The selector must reach the current, the base and the start type alike. Checking just one
    // would miss a copy left with the old values.
    for (const CAIObjectType* pType : {&probe.m_typeAI, &probe.m_baseTypeAI, &probe.m_startTypeAI}) {
        EXPECT_EQ(pType->m_allegiance, 255);
        EXPECT_EQ(pType->m_race, 4);
    }

    // Actions that mean nothing to a creature fail, so the queue goes on.
    for (int16_t id : {kActionUnsupported5, kActionUnsupported6, kActionUnsupported12}) {
        probe.m_curAction = Action(id);
        EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_ERROR) << id;
    }
}

TEST_F(ActionRunnerTest, PaceIsSetForCreaturesOutsideThePartyOnly)
{
    ProbeSprite& probe = NewProbe();
    CGameAnimationType* pType = probe.GetAnimation().m_animationType;
    // No door has the id: the toggle fails, after the pace was set.
    probe.m_curAction = Action(kActionToggleDoorRun, -1);
    EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_ERROR);
    EXPECT_EQ(pType->m_runFlag, 1);
    probe.m_curAction = Action(kActionToggleDoor, -1);
    probe.CGameSprite::ExecuteAction();
    EXPECT_EQ(pType->m_runFlag, 0);

    // A party member keeps the pace the player chose.
    m_game->m_partyIds[0] = probe.GetId();
    m_game->m_partyCount = 1;
    probe.m_curAction = Action(kActionToggleDoorRun, -1);
    probe.CGameSprite::ExecuteAction();
    EXPECT_EQ(pType->m_runFlag, 0);
    m_game->m_partyIds[0] = -1;
    m_game->m_partyCount = 0;
}

TEST_F(ActionRunnerTest, KillCounterCountsWithinItsRange)
{
    ProbeSprite& probe = NewProbe();
    // 49 is the last index that counts and starts at the ceiling of 65535, so one more kill must
    // leave it there and not wrap to 0. Index 3 is counted twice and ends at 2, while 50 and -1
    // lie outside the range and still finish as done.
    m_game->m_killStats.Set(49, 65535);
    for (int32_t index : {3, 3, 49, 50, -1}) {
        probe.m_curAction = Action(kActionCountKill, index);
        EXPECT_EQ(probe.CGameSprite::ExecuteAction(), CGameAIBase::ACTION_DONE);
    }
    EXPECT_EQ(m_game->m_killStats.Get(3), 2);
    EXPECT_EQ(m_game->m_killStats.Get(49), 65535);
}

} // namespace
