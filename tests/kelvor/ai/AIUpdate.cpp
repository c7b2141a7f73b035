// The creature's per-tick AI pass: the order hold, the last script pass of
// the dead, the paused pass in a dialogue, the reduced pass of an inactive
// creature, cut-scene mode, the morale break, listening to a speaker and the
// walking step.
#include "creature/ObjCreature.h"

#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "script/CCompiledScript.h"

#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr uint32_t kStateSilenced = 0x1000;

// A creature whose executor answers chosen results for chosen ids and
// records them; every other id runs the creature's own executor.
class ActionRecordingSprite : public CGameSprite {
public:
    ActionRecordingSprite(const BYTE* pImage, uint32_t nSize) : CGameSprite(pImage, nSize) {}

    int16_t ExecuteAction() override
    {
        auto found = results.find(m_curAction.m_id);
        if (found == results.end())
            return CGameSprite::ExecuteAction();
        ran.push_back(m_curAction.m_id);
        return found->second;
    }

    std::map<int16_t, int16_t> results;
    std::vector<int16_t> ran;
};

class CreatureAIPassTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        Game().m_clock.m_gameTime = 1000;
        Game().m_clock.m_running = 1;
    }

    // An active creature of the test image in the area, idle, its morale
    // holding and its effects settled.
    ActionRecordingSprite& NewActor(POINT at = {104, 66})
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        auto* pCreature =
            new ActionRecordingSprite(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        int32_t nId = -1;
        EXPECT_EQ(Game().m_objectRegistry.Add(&nId, pCreature, INFINITE), CGameObjectRegistry::kDone);
        pCreature->m_id = nId;
        pCreature->m_typeAI = CAIObjectType(128, 1, 1, 2, 0, 1, 0, nId);
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_effectsDirty = FALSE;
        // Without the trigger every new object starts with.
        pCreature->ClearTriggers();
        return *pCreature;
    }
    static void Run(CGameSprite& creature, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            creature.AIUpdate();
    }
    static CScriptAction Action(int16_t id)
    {
        CScriptAction action;
        action.m_id = id;
        return action;
    }
    void MakeInstant(int32_t id)
    {
        auto* pSymbol = new CIdsSymbol;
        pSymbol->m_id = id;
        Game().m_ruleTables.Instant.m_symbols.AddTail(pSymbol);
    }
};

// After a player order no script pass runs for the hold's 75 ticks, and
// triggers that arrive meanwhile are handled and dropped; then an idle
// creature's scripts run again.
TEST_F(CreatureAIPassTest, NoScriptPassDuringTheOrderHold)
{
    ActionRecordingSprite& creature = NewActor();
    creature.m_orderTimer = 75;
    for (int tick = 1; tick <= 74; ++tick) {
        if (tick == 10)
            creature.AddTrigger(CScriptTrigger(2, CAIObjectType::EMPTY, 0));
        creature.AIUpdate();
        EXPECT_TRUE(creature.m_pendingTriggers.IsEmpty()) << tick;
    }
    EXPECT_EQ(creature.m_scriptPassCounter, 0);
    Run(creature, 17);
    EXPECT_EQ(creature.m_scriptPassCounter, 1);
    EXPECT_EQ(creature.m_skippedPasses, 0);
}

// A creature that dies gets one more script pass, on the first phase on
// which a pass runs, and then none.
TEST_F(CreatureAIPassTest, TheDeadGetOneMoreScriptPass)
{
    ActionRecordingSprite& creature = NewActor();
    Run(creature, 32);
    EXPECT_EQ(creature.m_scriptPassCounter, 2);
    EXPECT_EQ(creature.m_deadScriptPass, 1);

    creature.m_derivedStats.m_stateFlags |= CComputedStats::STATE_DEAD;
    Run(creature, 64);
    EXPECT_EQ(creature.m_scriptPassCounter, 3);
    EXPECT_EQ(creature.m_deadScriptPass, 0);
    EXPECT_EQ(creature.m_sequence, 10);
}

// While the clock stands a dialogue participant advances its action once a
// tick; the others run only instant actions.
TEST_F(CreatureAIPassTest, WhileTheClockStandsOnlyDialogueParticipantsAct)
{
    Game().m_clock.m_running = 0;
    ActionRecordingSprite& talker = NewActor({104, 66});
    ActionRecordingSprite& bystander = NewActor({152, 90});
    ActionRecordingSprite& waiter = NewActor({200, 126});
    for (ActionRecordingSprite* pCreature : {&talker, &bystander, &waiter})
        pCreature->results = {{40, 0}, {83, -1}};
    talker.m_curAction = Action(40);
    bystander.m_curAction = Action(40);
    // Waits run at once while a dialogue is in progress.
    waiter.m_curAction = Action(83);
    m_app->m_pScreenWorld->m_dialog.m_participants.AddTail(talker.GetId());

    for (ActionRecordingSprite* pCreature : {&talker, &bystander, &waiter})
        Run(*pCreature, 3);

    EXPECT_EQ(talker.ran, (std::vector<int16_t>{40, 40, 40}));
    EXPECT_TRUE(bystander.ran.empty());
    EXPECT_EQ(bystander.m_curAction.m_id, 40);
    EXPECT_EQ(waiter.ran, std::vector<int16_t>{83});
    m_app->m_pScreenWorld->m_dialog.m_participants.RemoveAll();
}

// An inactive creature still counts its timers and runs scripts when
// triggers wait, and drops one queued ordinary action a pass unrun.
TEST_F(CreatureAIPassTest, AnInactiveCreatureDropsItsQueuedActions)
{
    ActionRecordingSprite& creature = NewActor();
    creature.m_scheduleActive = FALSE;
    creature.results = {{40, 0}, {41, 0}, {42, 0}};
    for (int16_t id : {40, 41, 42})
        creature.AddAction(Action(id));
    auto* pTimer = new CScriptTimer;
    pTimer->m_secondsLeft = 1;
    pTimer->m_timerId = 9;
    creature.m_timers.AddTail(pTimer);

    creature.AIUpdate();
    EXPECT_EQ(creature.m_curAction.m_id, 41);
    creature.AIUpdate();
    EXPECT_EQ(creature.m_curAction.m_id, 42);
    creature.AIUpdate();
    EXPECT_EQ(creature.m_curAction.m_id, 0);
    EXPECT_TRUE(creature.ran.empty());

    // Within 32 passes the timer runs out on its phase, and a script phase
    // after it wakes the scripts, which take its trigger.
    Run(creature, 29);
    EXPECT_TRUE(creature.m_timers.IsEmpty());
    EXPECT_TRUE(creature.m_pendingTriggers.IsEmpty());
    EXPECT_EQ(creature.m_scriptPassCounter, 2);

    // Without triggers a phase passes without scripts.
    const int16_t nSkipped = creature.m_skippedPasses;
    Run(creature, 16);
    EXPECT_EQ(creature.m_scriptPassCounter, 3);
    EXPECT_EQ(creature.m_skippedPasses, nSkipped + 1);
}

// In cut-scene mode a living creature that can move runs no action, not
// even an instant one, unless it is one of the cut-scene's actors.
TEST_F(CreatureAIPassTest, InACutSceneOnlyActorsAct)
{
    MakeInstant(7);
    Game().m_gameMode = CVtxGame::kGameModeCutScene;
    for (const int actor : {0, 1}) {
        SCOPED_TRACE(actor);
        ActionRecordingSprite& creature = NewActor();
        creature.results = {{7, -1}, {40, 0}};
        creature.m_curAction = Action(7);
        creature.AddAction(Action(40));
        creature.m_scriptsHeld = actor;
        creature.AIUpdate();
        // An actor runs the instant action and takes the next, which waits
        // for the next tick.
        EXPECT_EQ(creature.ran, actor ? std::vector<int16_t>{7} : std::vector<int16_t>{});
        EXPECT_EQ(creature.m_curAction.m_id, actor ? 40 : 7);
    }
    Game().m_gameMode = CVtxGame::kGameModeNormal;
}

// A broken morale starts a panic by a roll of 0..99: below 10 the panic
// action, below 90 running away, else an attack on whoever is near.
TEST_F(CreatureAIPassTest, AMoraleBreakPicksItsActionByTheRoll)
{
    const struct {
        int32_t roll;
        int16_t action;
        bool panicBit;
        bool enemyInSight;
    } cases[] = {{9, 24, true, false}, {10, 184, true, false}, {90, 124, false, true}};
    // The break is announced over the creature: its line needs a talk table.
    FeedbackProbe feedback(*m_app, Game(), m_dir / "feedback.tlk");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        ActionRecordingSprite& creature = NewActor();
        creature.results = {{24, 0}, {184, 0}, {124, 0}};
        // Morale returns to 10 at once and breaks at 10; a silenced
        // creature cries out without drawing a roll for it.
        creature.m_derivedStats.m_moraleRecoveryTime = 0;
        creature.m_derivedStats.m_moraleBreak = 10;
        creature.m_derivedStats.m_stateFlags |= kStateSilenced;
        // Off the state-change phase: the re-evaluation would rebuild the
        // statistics set here.
        creature.m_aiUpdateCounter = static_cast<uint32_t>(creature.GetId()) % 15 + 1;
        // The pass draws its random value, then the roll.
        unsigned seed = 1;
        for (;; ++seed) {
            crt::srand(seed);
            GetRandomInRange(32767, 0);
            if (GetRandomInRange(100, 0) == c.roll)
                break;
        }
        crt::srand(seed);

        creature.AIUpdate();

        EXPECT_TRUE(creature.m_outOfControl);
        // The panic replaced the queue; the idle creature took it up.
        EXPECT_EQ(creature.m_curAction.m_id, c.action);
        EXPECT_TRUE(creature.m_actionQueue.IsEmpty());
        const uint32_t nRecordState =
            platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
        EXPECT_EQ((nRecordState & 0x4) != 0, c.panicBit);
        EXPECT_EQ(creature.m_enemyInSight != 0, c.enemyInSight);
    }
}

// A listener faces its speaker and shows sequence 8; its action waits until
// the countdown ends, or until an attack cancels the listening.
TEST_F(CreatureAIPassTest, AListenerWaitsForItsSpeaker)
{
    for (const bool attacked : {false, true}) {
        SCOPED_TRACE(attacked);
        ActionRecordingSprite& speaker = NewActor({300, 66});
        ActionRecordingSprite& listener = NewActor({104, 66});
        listener.results = {{40, 0}};
        listener.m_curAction = Action(40);
        listener.m_sequence = 7;
        listener.m_direction = 0;
        listener.m_talkerWaitTicks = 3;
        listener.m_listenSpeakerId = speaker.GetId();
        listener.m_speechEnabled = 1;
        m_app->m_cMessageQueue.RemoveAll();

        if (attacked)
            listener.AddTrigger(CScriptTrigger(2, CAIObjectType::EMPTY, 0));
        Run(listener, 2);
        if (attacked) {
            EXPECT_EQ(listener.m_talkerWaitTicks, 0);
            EXPECT_EQ(listener.ran.size(), 2u);
            continue;
        }
        EXPECT_TRUE(listener.ran.empty());
        const auto turns = QueuedOf<CMessageTurnTowards>();
        ASSERT_EQ(turns.size(), 2u);
        EXPECT_EQ(turns[0]->m_point.x, 300);
        const auto sequences = QueuedOf<CMessageSetSequence>();
        ASSERT_FALSE(sequences.empty());
        EXPECT_EQ(sequences[0]->m_sequence, 8);
        // The third tick ends the countdown, and the action runs again.
        Run(listener, 1);
        EXPECT_EQ(listener.ran, std::vector<int16_t>{40});
    }
}

// The step toward the waypoint counts vertical pixels 4/3 and has 10
// fraction bits; standing on the waypoint it is (0, 0).
TEST_F(CreatureAIPassTest, TheWalkingStepPointsAtTheWaypoint)
{
    const struct {
        POINT pos, waypoint;
        double scale;
        POINT step;
    } cases[] = {
        {{100, 60}, {100, 60}, 2.0, {0, 0}},
        {{100, 60}, {130, 60}, 2.0, {2048, 0}},
        {{100, 60}, {100, 90}, 2.0, {0, 2048}},
        {{100, 60}, {70, 60}, 1.5, {-1536, 0}},
    };
    ActionRecordingSprite& creature = NewActor();
    for (const auto& c : cases) {
        creature.m_pos = c.pos;
        creature.m_waypoint = c.waypoint;
        creature.m_moveStep = {7, 7};
        creature.m_animation.SetMoveScale(c.scale);
        creature.RecomputeStepVector();
        EXPECT_EQ(creature.m_moveStep.x, c.step.x);
        EXPECT_EQ(creature.m_moveStep.y, c.step.y);
    }
}

} // namespace
