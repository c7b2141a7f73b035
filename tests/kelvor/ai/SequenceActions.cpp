// The sequence actions: playing a sequence once (on the creature or on a
// target), repeating it for a number of seconds or while a variable holds,
// the hit sequence to its end, sequence 6 for a number of ticks and the
// pattern-driven stand-and-attack loop. Ticks and the game clock are driven
// by hand: each tick runs the action once and moves the animation one frame.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;

// The test animation with a frame count for any code and pattern-bitmap
// answers by column; it records what the pattern was asked for.
class SequenceAnimation : public creaturetest::TestAnimationType {
public:
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override
    {
        TestAnimationType::SetSequence(nCode, nObjectId);
        started.push_back(nCode);
        return nCode;
    }
    BOOL IsSequenceEnd() override { return frame + 1 >= Frames(); }
    void NextFrame() override { frame = static_cast<int16_t>(IsSequenceEnd() ? 0 : frame + 1); }
    uint8_t GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn) override
    {
        patternAsked.emplace_back(nTable, nRow, nColumn);
        return pattern;
    }

    int16_t Frames() const
    {
        auto found = frames.find(sequence);
        return found != frames.end() ? found->second : 1;
    }

    std::map<int16_t, int16_t> frames;
    std::vector<int16_t> started;
    uint8_t pattern = 0;
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> patternAsked;
};

class SequenceActionsTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_actor = NewCreature();
        delete m_actor->m_animation.m_animationType;
        m_anim = new SequenceAnimation;
        m_actor->m_animation.m_animationType = m_anim;
        m_actor->m_pArea = m_area;
        m_actor->m_pos = {100, 100};
        SetHitPoints(*m_actor, 20);
    }

    static void SetHitPoints(CGameSprite& creature, int16_t n)
    {
        platform::WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                            static_cast<uint16_t>(n));
    }
    // The creature shows a sequence (its animation at the first frame).
    void Show(int16_t nSequence)
    {
        m_anim->SetSequence(nSequence, m_actor->GetId());
        m_anim->started.clear();
        m_actor->m_sequence = nSequence;
    }
    // A new action (which stands the creature ready, sequence 8).
    void Begin(int16_t nId, int32_t int1, int32_t int2 = 0)
    {
        CScriptAction action;
        action.m_id = nId;
        action.m_int1 = int1;
        action.m_int2 = int2;
        m_actor->SetCurrentAction(action);
        m_actor->m_actionTicks = 0;
    }
    // One tick: the executor runs the current action, then the animation
    // moves on a frame and the clock a tick.
    int16_t Tick()
    {
        const int16_t nResult = m_actor->ExecuteAction();
        ++m_actor->m_actionTicks;
        m_anim->NextFrame();
        ++Game().m_clock.m_gameTime;
        return nResult;
    }
    // Ticks until the action ends (at most nLimit); the number of ticks run.
    int TicksUntilDone(int nLimit)
    {
        for (int n = 1; n <= nLimit; ++n)
            if (Tick() == kDone)
                return n;
        return -1;
    }
    std::vector<int> QueuedSequences()
    {
        std::vector<int> codes;
        for (CMessageSetSequence* pMessage : QueuedOf<CMessageSetSequence>())
            codes.push_back(pMessage->m_sequence);
        return codes;
    }
    bool Idle() const { return m_actor->m_sequenceActionStarted == 0 && m_actor->m_oneShotSequence == -1; }

    CGameSprite* m_actor = nullptr;
    SequenceAnimation* m_anim = nullptr;
};

// Action 218 plays its sequence once, through the animation, and is back at
// the idle values when it ends; one of the lying-down sequences 23..26 is
// not asked for while another of them shows.
TEST_F(SequenceActionsTest, PlayOnceRunsTheSequenceToItsEnd)
{
    struct Case {
        const char* name;
        int16_t showing;
        int32_t wanted;
        int ticks;  // until the action ends; a sequence of 3 frames ends on the third
    };
    const Case cases[] = {
        {"24 over 3", 3, 24, 3},
        {"24 over 25", 25, 24, 1},
        {"23 over 26", 26, 23, 1},
        {"22 over 25", 25, 22, 3},
        {"3 over 24", 24, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_anim->frames = {{3, 3}, {22, 3}, {23, 3}, {24, 3}};
        Begin(kActionPlaySequenceOnce, c.wanted);
        Show(c.showing);
        EXPECT_EQ(TicksUntilDone(10), c.ticks);
        EXPECT_TRUE(Idle());
        if (c.ticks == 1) {
            EXPECT_TRUE(m_anim->started.empty());
            EXPECT_EQ(m_actor->m_sequence, c.showing);
        } else {
            EXPECT_EQ(m_anim->started, std::vector<int16_t>{static_cast<int16_t>(c.wanted)});
            EXPECT_EQ(m_actor->m_sequence, c.wanted);
        }
    }
}

// When something else changes the creature's sequence, the action ends on
// its next tick.
TEST_F(SequenceActionsTest, PlayOnceEndsWhenTheSequenceIsChangedElsewhere)
{
    m_anim->frames = {{5, 30}};
    Begin(kActionPlaySequenceOnce, 5);
    Show(3);
    EXPECT_NE(Tick(), kDone);
    EXPECT_NE(Tick(), kDone);
    m_actor->m_sequence = 8;
    EXPECT_EQ(Tick(), kDone);
    EXPECT_TRUE(Idle());
}

// The end test: sequence 1 is over when back at its start; sequence 11 too
// while the walk is short or the creature turns on the spot, else at its
// last frame like every other code.
TEST_F(SequenceActionsTest, TheEndOfASequenceDependsOnItsCode)
{
    struct Case {
        const char* name;
        int16_t code;
        int32_t shortPath;
        BOOL turning;
        int16_t frame;  // of 3
        bool done;
    };
    const Case cases[] = {
        {"1 at start", 1, 0, FALSE, 0, true},        {"1 at end", 1, 0, FALSE, 2, false},
        {"11 at start", 11, 0, FALSE, 0, false},     {"11 at end", 11, 0, FALSE, 2, true},
        {"11 short at start", 11, 1, FALSE, 0, true}, {"11 turning at start", 11, 0, TRUE, 0, true},
        {"11 short at end", 11, 1, FALSE, 2, false}, {"7 at end", 7, 1, TRUE, 2, true},
        {"7 at start", 7, 1, TRUE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_anim->frames = {{c.code, 3}};
        Show(c.code);
        m_anim->frame = c.frame;
        m_actor->m_oneShotSequence = c.code;
        m_actor->m_shortPath = c.shortPath;
        m_actor->m_turningInPlace = c.turning;
        EXPECT_EQ(m_actor->IsOneShotSequenceDone() != FALSE, c.done);
    }
    // Another sequence than the one started: done, whatever the frame.
    m_actor->m_oneShotSequence = 2;
    m_actor->m_shortPath = 0;
    m_actor->m_turningInPlace = FALSE;
    m_anim->frame = 0;
    EXPECT_TRUE(m_actor->IsOneShotSequenceDone());
}

// Action 263 with int2 0 plays the sequence once; with int2 4 it restarts
// the sequence each time it ends until at least 60 ticks have passed since
// the start, and ends at the first end after that.
TEST_F(SequenceActionsTest, PlayForSecondsRepeatsUntilTheTimeHasPassed)
{
    m_anim->frames = {{5, 7}};
    Game().m_clock.m_gameTime = 1000;
    Begin(kActionPlaySequenceForSeconds, 5, 0);
    Show(3);
    EXPECT_EQ(TicksUntilDone(100), 7);
    EXPECT_EQ(m_anim->started.size(), 1u);
    EXPECT_TRUE(Idle());

    Game().m_clock.m_gameTime = 5000;
    Begin(kActionPlaySequenceForSeconds, 5, 4);
    Show(3);
    const int ticks = TicksUntilDone(200);
    EXPECT_EQ(m_actor->m_curAction.m_int3, 5000);
    // The first end is on tick 7; a restart shows its first frame on the tick
    // it is made, so the later ends fall on ticks 13, 19, ..., 61, the first
    // at 60 ticks after the start.
    EXPECT_EQ(ticks, 61);
    EXPECT_EQ(m_anim->started.size(), 10u);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(m_actor->m_sequence, 5);
}

// The variable-driven repeat: while the variable is not 0 the sequence
// restarts; once it is 0 the action becomes action 218 with int2's sequence,
// or ends when int2 is negative. A missing variable counts as 0.
TEST_F(SequenceActionsTest, PlayWhileVariableHandsOverToPlayOnce)
{
    CVariableHash& globals = Game().m_globalVariables;
    CGameVariable variable;
    variable.SetName("SINGING");
    variable.m_intValue = 1;
    globals.AddVariable(variable);
    m_anim->frames = {{5, 2}, {6, 2}};
    Show(3);
    CScriptAction action(kActionNone, CString("SINGING"), CString("GLOBAL"));
    action.m_int1 = 5;
    action.m_int2 = 6;
    m_actor->SetCurrentAction(action);
    auto step = [&] {
        const int16_t n = m_actor->PlaySequenceWhileVariable();
        m_anim->NextFrame();
        return n;
    };
    // Two frames each: the sequence starts, then ends on every later step.
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), 1); // ended: the variable holds, so 5 again
    EXPECT_EQ(m_anim->started, (std::vector<int16_t>{5, 5}));
    globals.FindVariable("SINGING")->m_intValue = 0;
    EXPECT_EQ(step(), 1); // ended: 6 starts at once as action 218
    EXPECT_EQ(m_actor->m_curAction.m_id, kActionPlaySequenceOnce);
    EXPECT_EQ(m_actor->m_curAction.m_int1, 6);
    EXPECT_EQ(m_actor->m_curAction.m_int2, 0);
    EXPECT_EQ(m_anim->started, (std::vector<int16_t>{5, 5, 6}));
    EXPECT_EQ(m_actor->PlaySequenceOnce(), kDone);
    EXPECT_TRUE(Idle());

    CScriptAction missing(kActionNone, CString("NOSUCH"), CString("GLOBAL"));
    missing.m_int1 = 5;
    missing.m_int2 = -1;
    m_actor->SetCurrentAction(missing);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), kDone);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(m_anim->started, (std::vector<int16_t>{5, 5, 6, 5}));
}

// Action 200: the target plays the sequence and keeps the action's state;
// without a target the action ends.
TEST_F(SequenceActionsTest, PlayOnTargetRunsOnTheTarget)
{
    CGameSprite* pTarget = NewCreature();
    auto* pTargetAnim = new SequenceAnimation;
    delete pTarget->m_animation.m_animationType;
    pTarget->m_animation.m_animationType = pTargetAnim;
    pTargetAnim->frames = {{9, 2}};

    CScriptAction action(kActionPlaySequenceOnTarget, CAIObjectType(0, 0, 0, 0, 0, 0, 0, pTarget->GetId()), 9, 0,
                         0);
    m_actor->SetCurrentAction(action);
    Show(3);
    EXPECT_EQ(m_actor->ExecuteAction(), 1);
    EXPECT_EQ(pTarget->m_sequence, 9);
    EXPECT_EQ(pTarget->m_sequenceActionStarted, 1);
    EXPECT_EQ(m_actor->m_sequenceActionStarted, 0);
    EXPECT_TRUE(m_anim->started.empty());
    pTargetAnim->NextFrame();
    EXPECT_EQ(m_actor->ExecuteAction(), kDone);
    EXPECT_EQ(pTarget->m_oneShotSequence, -1);

    m_actor->SetCurrentAction(CScriptAction(kActionPlaySequenceOnTarget, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 999999),
                                            9, 0, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), kDone);
}

// Action 40 holds sequence 6 for int1 ticks more than the first: with 0 it
// ends on its first tick (after the sound), with 3 on its fourth; the sound
// is asked for on the first tick only.
TEST_F(SequenceActionsTest, HoldSequenceSixCountsItsTicks)
{
    struct Case {
        int32_t ticks;
        int expected;
    };
    for (const Case c : {Case{0, 1}, Case{3, 4}}) {
        SCOPED_TRACE(c.ticks);
        m_app->m_cMessageQueue.RemoveAll();
        Begin(kActionSequence6ForTicks, c.ticks);
        Show(3);
        m_actor->m_lastSoundSetEntry = -1;
        ASSERT_NE(Tick(), c.expected == 1 ? 0 : kDone);
        EXPECT_EQ(m_actor->m_lastSoundSetEntry, 13);
        m_actor->m_lastSoundSetEntry = -1;
        int n = 1;
        if (c.expected > 1)
            n += TicksUntilDone(10);
        EXPECT_EQ(n, c.expected);
        EXPECT_EQ(m_actor->m_lastSoundSetEntry, -1);
        // Sequence 6 is asked for on each tick while it does not show, then 8.
        std::vector<int> expected(c.expected, 6);
        expected.push_back(8);
        EXPECT_EQ(QueuedSequences(), expected);
    }
    // Showing 6 or the dying sequence already: only the closing 8.
    for (int16_t showing : {6, 10}) {
        m_app->m_cMessageQueue.RemoveAll();
        Begin(kActionSequence6ForTicks, 0);
        Show(showing);
        EXPECT_EQ(Tick(), kDone);
        EXPECT_EQ(QueuedSequences(), std::vector<int>{8});
    }
}

// Action 39 asks for the hit sequence until the update reports its end,
// then for the ready sequence; a creature without hit points ends at once.
TEST_F(SequenceActionsTest, HitSequenceRunsUntilTheUpdateReportsItsEnd)
{
    SetHitPoints(*m_actor, 0);
    Begin(kActionSequence4Once, 0);
    Show(3);
    m_actor->m_sequenceEnded = 1;
    EXPECT_EQ(Tick(), kDone);
    EXPECT_EQ(m_actor->m_sequenceEnded, 0);
    EXPECT_TRUE(QueuedSequences().empty());

    SetHitPoints(*m_actor, 5);
    Begin(kActionSequence4Once, 0);
    EXPECT_EQ(Tick(), 0);
    m_actor->m_sequence = 4; // the message ran
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(m_actor->m_holdTicks, 2);
    // Losing the hit points once running does not end it early.
    SetHitPoints(*m_actor, 0);
    EXPECT_EQ(Tick(), 0);
    m_actor->m_sequenceEnded = 1;
    EXPECT_EQ(Tick(), kDone);
    EXPECT_EQ(m_actor->m_sequenceEnded, 0);
    EXPECT_EQ(m_actor->m_holdTicks, 0);
    EXPECT_EQ(QueuedSequences(), (std::vector<int>{4, 8}));
}

// Action 39 given by a script: the hit sequence plays through the creature's
// own update (its sequence messages delivered, its action step, its
// sequence step) and the action ends within the sequence's length plus two
// ticks; the next queued action takes its place.
TEST_F(SequenceActionsTest, HitSequenceEndsWithItsAnimationAndTheNextActionStarts)
{
    constexpr int16_t kFrames = 5;
    m_anim->frames = {{4, kFrames}};
    Show(8);
    CScriptAction hit;
    hit.m_id = kActionSequence4Once;
    m_actor->SetCurrentAction(hit);
    CScriptAction next;
    next.m_id = kActionSequence6ForTicks;
    next.m_int1 = 30;
    m_actor->AddAction(next);
    int ticks = 0;
    bool sawHit = false;
    while (m_actor->m_curAction.m_id == kActionSequence4Once && ticks < 3 * kFrames) {
        for (CMessageSetSequence* pMessage : QueuedOf<CMessageSetSequence>())
            pMessage->Run();
        m_app->m_cMessageQueue.RemoveAll();
        m_actor->RunActionStep(0);
        m_actor->StepSequence();
        sawHit = sawHit || m_actor->m_sequence == 4;
        ++ticks;
    }
    EXPECT_TRUE(sawHit);
    EXPECT_LE(ticks, kFrames + 2);
    EXPECT_EQ(m_actor->m_curAction.m_id, kActionSequence6ForTicks);
    EXPECT_EQ(m_actor->m_sequenceEnded, 0);
}

// Action 38: without attacks the creature stands ready and the action keeps
// running; otherwise the pattern bitmap of its number of attacks decides,
// read at column 0 (the executor resets the step) and a row of 2 to 7.
TEST_F(SequenceActionsTest, PatternSequenceFollowsThePatternBitmap)
{
    Begin(kActionPatternSequence, 0);
    Show(3);
    m_actor->m_derivedStats.m_numberOfAttacks = 0;
    m_actor->m_attackStep = 17;
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Tick(), 1);
    EXPECT_TRUE(m_anim->patternAsked.empty());
    EXPECT_EQ(QueuedSequences(), (std::vector<int>{8, 8, 8}));

    struct Case {
        uint8_t pattern;
        int16_t showing;
        int16_t result;
        std::vector<int> sequences;
    };
    const Case cases[] = {
        {0, 8, 1, {}},  {6, 3, 0, {0}},  {7, 0, 0, {}}, {9, 8, 0, {0}},
        {15, 3, kDone, {}}, {3, 3, 0, {}},
    };
    m_actor->m_derivedStats.m_numberOfAttacks = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pattern));
        m_app->m_cMessageQueue.RemoveAll();
        m_anim->patternAsked.clear();
        m_anim->pattern = c.pattern;
        Show(c.showing);
        m_actor->m_attackStep = 30;
        EXPECT_EQ(m_actor->ExecuteAction(), c.result);
        EXPECT_EQ(QueuedSequences(), c.sequences);
        ASSERT_EQ(m_anim->patternAsked.size(), 1u);
        const auto [table, row, column] = m_anim->patternAsked[0];
        EXPECT_EQ(table, 2);
        EXPECT_GE(row, 2);
        EXPECT_LE(row, 7);
        EXPECT_EQ(column, 0);
    }
}

} // namespace
