// A creature across a jump of game time: the one-minute threshold, expiry,
// intoxication and morale worn off by the hours, landing and facing, the
// actions that survive, the schedule, the return home after eight hours,
// the removal of the dead, and a party member's portrait.
#include "creature/ObjCreature.h"

#include "effect/CGameEffect.h"
#include "object/CGameAIBase.h"
#include "util/ByteOrder.h"

#include "fixtures/TwoDaWriter.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a creature into an area, prepares the state a case depends on, calls SkipTime with a number
// of ticks and checks what is left. The clock counts 4500 ticks to the hour, and many rows sit on
// either side of a threshold such as 900, 4500 or 36000 ticks. The helpers write directly into the
// creature, so a case must finish its setup before the jump. SkipTime returns FALSE when the
// creature has been removed, and its pointer must not be used after that.
class SkipTimeTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        // Constitution rows 1..25: the hourly recovery is 10 points.
        fixtures::TwoDaWriter intoxication("0");
        // The expected values follow REC. It is twice INC here, so a mix-up of the two columns
        // would show in the intoxication test.
        intoxication.Columns({"INC", "REC", "MAX"});
        for (int row = 1; row <= 25; ++row)
            intoxication.Row(std::to_string(row), {"5", "10", "100"});
        Game().m_ruleTables.IntoxCON.Parse(intoxication.Text().c_str());
        // Noon, 54000 ticks. The schedule test replaces this with hours of its own.
        Game().m_clock.m_gameTime = 12 * 4500;
    }
    // A creature outside the party at (100, 100) whose home is there too.
    CGameSprite* Placed()
    {
        CGameSprite* pCreature = NewCreature();
        // Home equals the starting point, so a test of the return home must move one of them, or a
        // creature that went home would look like one that never moved.
        pCreature->m_homePoint = {100, 100};
        // Selects row 12 of the intoxication table; it has to lie within the rows 1 to 25 filled
        // in SetUp.
        pCreature->m_derivedStats.m_constitution = 12;
        pCreature->AddToArea(m_area, {100, 100}, 0, 0);
        return pCreature;
    }
    // The OFS_ constants count from the start of a larger layout, while m_baseStats begins at
    // BASE_STATS_OFFSET within it, hence the subtraction. Returning a reference lets the tests
    // both set and read the byte.
    static uint8_t& Byte(CGameSprite* pCreature, uint32_t nOffset)
    {
        return pCreature->m_baseStats[nOffset - CGameSprite::BASE_STATS_OFFSET];
    }
    static void SetFlags(CGameSprite* pCreature, uint32_t nFlags)
    {
        // The flags are four bytes within a byte array, so they are written explicitly in
        // little-endian order instead of through a casted pointer.
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                            nFlags);
    }
    // Returns the timer so that a test can read the seconds left after the jump.
    static CScriptTimer* AddTimer(CGameSprite* pCreature, int32_t nSeconds)
    {
        auto* pTimer = new CScriptTimer;
        pTimer->m_secondsLeft = nSeconds;
        pCreature->m_timers.AddTail(pTimer);
        return pTimer;
    }
};

TEST_F(SkipTimeTest, AJumpOfAMinuteOnlyRunsTheTimersDown)
{
    // The threshold is exclusive: 900 ticks is still the short jump, 901 the first to do
    // everything else.
    for (const int32_t nTicks : {900, 901}) {
        SCOPED_TRACE(nTicks);
        CGameSprite* pCreature = Placed();
        CScriptTimer* pTimer = AddTimer(pCreature, 100);
        Byte(pCreature, CGameSprite::OFS_INTOXICATION) = 50;
        pCreature->m_hitOverlayTicks = 5;
        pCreature->m_effectsDirty = FALSE;
        pCreature->m_height = -4;
        pCreature->m_desiredDirection = 6;
        pCreature->m_curAction.m_id = 23;
        EXPECT_TRUE(pCreature->SkipTime(nTicks));
        // At 15 ticks a second, 900 ticks are 60 seconds, and 100 - 60 = 40. The extra tick of 901
        // makes no whole second, so both rows expect the same.
        EXPECT_EQ(pTimer->m_secondsLeft, 40);
        const bool bAll = nTicks > 900;
        EXPECT_EQ(pCreature->m_hitOverlayTicks, bAll ? 0 : 5);
        EXPECT_EQ(pCreature->m_effectsDirty, bAll ? TRUE : FALSE);
        EXPECT_EQ(pCreature->m_height, bAll ? 0 : -4);
        EXPECT_EQ(pCreature->m_direction, bAll ? 6 : 0);
        EXPECT_EQ(pCreature->m_curAction.m_id, bAll ? 0 : 23);
        // Each row places a new creature at the same point, so the old one leaves the area first.
        pCreature->RemoveFromArea();
    }
}

TEST_F(SkipTimeTest, IntoxicationWearsOffByTheTablesValueForEveryWholeHour)
{
    // Only whole hours count, at 10 points each: 13500 ticks are 3 hours, so 50 - 30 = 20, while
    // 4499 ticks change nothing. 50000 ticks are 11 hours, and the 110 points stop at 0 instead of
    // wrapping the unsigned byte.
    struct Case {
        uint8_t before;
        int32_t ticks;
        uint8_t after;
    } cases[] = {
        {50, 13500, 20},
        {50, 50000, 0},
        {50, 4499, 50},
        {50, 4500, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        CGameSprite* pCreature = Placed();
        Byte(pCreature, CGameSprite::OFS_INTOXICATION) = c.before;
        ASSERT_TRUE(pCreature->SkipTime(c.ticks));
        EXPECT_EQ(Byte(pCreature, CGameSprite::OFS_INTOXICATION), c.after);
        pCreature->RemoveFromArea();
    }
}

// The drift is one step for every recovery period in half the jump; the
// jumps of the first two rows are too short to reach SkipTime's morale
// step, so the rule is also checked on its own.
TEST_F(SkipTimeTest, MoraleDriftsTowardsNeutralByTheRecoveryTime)
{
    // Recovery is in seconds of 15 ticks. For 1200 ticks and recovery 20, half the jump is 600
    // ticks and a period 300, so morale moves 2 steps: 15 to 13, or 4 to 6. It stops at 10 and
    // never passes it. A recovery of 0 gives 10 at once, with no division, and so does allegiance
    // 2, where 3 would otherwise only reach 5.
    struct Case {
        uint8_t morale;
        uint32_t recovery;
        uint8_t allegiance;
        uint32_t ticks;
        uint8_t after;
    } cases[] = {
        {15, 2, 0, 300, 10},
        {15, 2, 0, 120, 13},
        {15, 20, 0, 1200, 13},
        {4, 20, 0, 1200, 6},
        {4, 2, 0, 3000, 10},
        {10, 2, 0, 3000, 10},
        {15, 0, 0, 1200, 10},
        {3, 20, 2, 1200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.morale) << " " << c.recovery << " " << c.ticks);
        EXPECT_EQ(CGameSprite::GetMoraleAfterJump(c.morale, c.recovery, c.allegiance, c.ticks), c.after);
        if (c.ticks <= 900)
            continue;
        CGameSprite* pCreature = Placed();
        Byte(pCreature, CGameSprite::OFS_MORALE) = c.morale;
        pCreature->m_derivedStats.m_moraleRecoveryTime = c.recovery;
        pCreature->m_typeAI.m_allegiance = c.allegiance;
        ASSERT_TRUE(pCreature->SkipTime(static_cast<int32_t>(c.ticks)));
        EXPECT_EQ(Byte(pCreature, CGameSprite::OFS_MORALE), c.after);
        pCreature->RemoveFromArea();
    }
}

TEST_F(SkipTimeTest, OnlyAnAction96SurvivesAJump)
{
    // The walk stands for an ordinary action that a jump drops.
    const CScriptAction walk(23, POINT{5, 5}, 0, 0);
    const CScriptAction kept(96, 7);
    struct Case {
        const char* name;
        std::vector<CScriptAction> queue;   // the first becomes current
        BOOL interruptible;
        std::vector<int16_t> after;         // current, then the queue
    } cases[] = {
        {"walk then 96", {walk, kept}, TRUE, {0, 96}},
        {"96 then walk", {kept, walk}, TRUE, {0, 96}},
        {"96 then 96", {kept, kept}, TRUE, {0, 96, 96}},
        {"walk only", {walk}, TRUE, {0}},
        {"in a cut scene", {walk, kept}, FALSE, {0, 23, 96}},
    };
    // The current action always ends as 0. A 96 that was current goes back into the queue, which
    // is why two of them both appear there. In a cut scene nothing is dropped: the interrupted
    // walk returns to the head of the queue, ahead of the 96.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pCreature = Placed();
        for (const CScriptAction& action : c.queue)
            pCreature->AddAction(action);
        pCreature->SetPath(new int32_t[2]{1, 2}, 2);
        Game().cutSceneMode = c.interruptible ? 0 : 1;
        ASSERT_TRUE(pCreature->SkipTime(1000));
        std::vector<int16_t> after = {pCreature->m_curAction.m_id};
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            after.push_back(pCreature->m_actionQueue.GetNext(pos)->m_id);
        EXPECT_EQ(after, c.after);
        // The path goes together with the dropped actions and stays when a cut scene protects
        // them.
        EXPECT_EQ(pCreature->m_path == nullptr, c.interruptible == TRUE);
        Game().cutSceneMode = 0;
        pCreature->RemoveFromArea();
    }
}

TEST_F(SkipTimeTest, AfterEightHoursACreatureIsBackHomeHealedWithItsSpellsReady)
{
    // Eight hours are 8 * 4500 = 36000 ticks, and the jump has to be longer than that.
    for (const int32_t nTicks : {36000, 36001}) {
        SCOPED_TRACE(nTicks);
        // The heal is counted in the message queue, so messages from the previous row must be
        // gone.
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite* pCreature = Placed();
        pCreature->m_homePoint = {300, 200};
        pCreature->m_visibleCountdown = 9;
        pCreature->m_orbitStepCount = 4.0;
        pCreature->m_derivedStats.m_maxHitPoints = 30;
        platform::WriteLE16(pCreature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                            12);
        // A new memorized spell starts without its ready flag, as the 36000 row confirms, so a set
        // flag can only come from the jump.
        auto* pSpell = new CMemorizedSpell;
        pCreature->m_memorizedMage[2].AddTail(pSpell);
        auto* pInnate = new CMemorizedSpell;
        pCreature->m_memorizedInnate.AddTail(pInnate);
        ASSERT_TRUE(pCreature->SkipTime(nTicks));
        const bool bHome = nTicks > 36000;
        EXPECT_EQ(pCreature->m_pos.x, bHome ? 300 : 100);
        EXPECT_EQ(pCreature->m_visibleCountdown, bHome ? 0 : 9);
        EXPECT_EQ(pCreature->m_orbitStepCount, bHome ? 0.0 : 4.0);
        EXPECT_EQ(pSpell->m_flags & CMemorizedSpell::FLAG_READY, bHome ? 1u : 0u);
        EXPECT_EQ(pInnate->m_flags & CMemorizedSpell::FLAG_READY, bHome ? 1u : 0u);
        // Healing is sent as a message to the creature itself, not written into its hit points, so
        // the test looks for the effect and not for 30 points.
        const std::vector<CMessageAddEffect*> heals = QueuedOf<CMessageAddEffect>();
        ASSERT_EQ(heals.size(), bHome ? 1u : 0u);
        if (bHome) {
            const CGameEffect& heal = *heals[0]->m_pEffect;
            EXPECT_EQ(heal.opcode, 17);
            // The largest 32-bit amount, far above the maximum of 30 hit points.
            EXPECT_EQ(heal.param1, 0x7FFFFFFF);
            EXPECT_EQ(heal.probability, 100);
            EXPECT_EQ(heal.sourceId, pCreature->GetId());
            EXPECT_EQ(heal.targetId, pCreature->GetId());
            EXPECT_EQ(heals[0]->m_targetId, pCreature->GetId());
        }
        pCreature->RemoveFromArea();
    }
}

TEST_F(SkipTimeTest, TheDeadAreRemovedAfterAnHourUnlessTheirBodyStays)
{
    // Exactly one hour still leaves the body; one tick more removes it. Flag 0x4 keeps it however
    // long the jump.
    struct Case {
        int32_t ticks;
        uint32_t flags;
        bool removed;
    } cases[] = {
        {4500, 0, false},
        {4501, 0, true},
        {4501, 0x4, false},
        {50000, 0x4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ticks << " flags " << c.flags);
        CGameSprite* pCreature = Placed();
        // Read before the jump, because a removed creature can no longer be asked for its id.
        const int32_t id = pCreature->GetId();
        SetDead(pCreature);
        SetFlags(pCreature, c.flags);
        EXPECT_EQ(pCreature->SkipTime(c.ticks), c.removed ? FALSE : TRUE);
        EXPECT_EQ(Registered(id), !c.removed);
        if (!c.removed)
            pCreature->RemoveFromArea();
    }
}

TEST_F(SkipTimeTest, AnExpiredCreatureLeavesAndAPartyMemberStaysWhateverHappened)
{
    CGameSprite* pExpired = Placed();
    const int32_t id = pExpired->GetId();
    // Already in the past, and 901 ticks is just enough for the jump to look at it.
    pExpired->m_expiryTime = Game().m_clock.m_gameTime - 1;
    EXPECT_FALSE(pExpired->SkipTime(901));
    EXPECT_FALSE(Registered(id));

    CGameSprite* pMember = NewCreature();
    MakePartyMember(pMember);
    pMember->AddToArea(m_area, {100, 100}, 0, 0);
    SetDead(pMember);
    // 50000 ticks pass both the one-hour limit for the dead and the eight hours for going home, so
    // an unchanged position shows that a party member is exempt from both.
    pMember->m_homePoint = {300, 200};
    EXPECT_TRUE(pMember->SkipTime(50000));
    EXPECT_TRUE(Registered(pMember->GetId()));
    EXPECT_EQ(pMember->m_pos.x, 100);
    EXPECT_EQ(pMember->m_pArea, m_area);
}

TEST_F(SkipTimeTest, TheJumpAppliesTheScheduleWhoeverWatches)
{
    CGameSprite* pCreature = Placed();
    // Bit n stands for hour n. Hour 21 is outside the set bits, so the creature has to vanish;
    // hour 9, used further down, is inside and brings it back.
    pCreature->m_scheduleHours = 0x000FFF00;   // hours 8..19
    // A creature still counted as visible is taken off all the same.
    pCreature->m_visibleCountdown = 32;
    Game().m_clock.m_gameTime = 21 * 4500;
    pCreature->SetPath(new int32_t[2]{1, 2}, 2);
    Game().cutSceneMode = 1;   // keeps the path through the action step
    ASSERT_TRUE(pCreature->SkipTime(1000));
    Game().cutSceneMode = 0;
    EXPECT_FALSE(pCreature->m_scheduleActive);
    // Off schedule, the creature no longer occupies its place in the search map, and its return
    // has to add it exactly once.
    EXPECT_EQ(SearchCount({100, 100}), 0);
    EXPECT_FALSE(Listed(pCreature->GetId()));
    EXPECT_NE(pCreature->m_path, nullptr);   // vanishing in a jump keeps the path

    // A dead one comes back onto the id list with the jump.
    SetDead(pCreature);
    SetFlags(pCreature, 0x4);
    Game().m_clock.m_gameTime = 9 * 4500;
    ASSERT_TRUE(pCreature->SkipTime(1000));
    EXPECT_TRUE(pCreature->m_scheduleActive);
    EXPECT_EQ(SearchCount({100, 100}), 1);
    EXPECT_TRUE(Listed(pCreature->GetId()));
}

} // namespace
