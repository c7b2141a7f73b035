// Morale and fatigue: the clamp, the drift towards neutral on the recovery
// period, the break point, allegiance 2 and cut scenes; fatigue effects and
// the table's luck change as the hours since the rest grow, the tired line
// from seven points on, and a rest time moved back to match the fatigue.
#include "creature/ObjCreature.h"

#include "effect/CGameEffect.h"

#include "fixtures/TwoDaWriter.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets its own creature, already placed in the area and with an empty message queue. The
// accessors reach straight into its base stats, so a test sets an input and reads the result
// through the same byte.
class MoraleFatigueTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        // Luck changes by fatigue points 0..9: 0, 0, -1, -1, -2, ...
        fixtures::TwoDaWriter fatigue("0");
        fatigue.Columns({"LUCK"});
        // The integer division pairs the rows: 6 and 7 both give -3, so the luck alone cannot tell
        // six points from seven.
        for (int row = 0; row < 10; ++row)
            fatigue.Row(std::to_string(row), {std::to_string(-(row / 2))});
        Game().m_ruleTables.FATIGMOD.Parse(fatigue.Text().c_str());
        m_creature = NewCreature();
        m_creature->AddToArea(m_area, {100, 100}, 0, 0);
        // Dropped so that the message counts in the tests cover only what their own calls queue.
        m_app->m_cMessageQueue.RemoveAll();
    }
    // The OFS constants count from a start that lies BASE_STATS_OFFSET before m_baseStats, so the
    // difference is the index into the array.
    uint8_t& Morale() { return m_creature->m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET]; }
    uint8_t& Fatigue() { return m_creature->m_baseStats[CGameSprite::OFS_FATIGUE - CGameSprite::BASE_STATS_OFFSET]; }
    // The list holds icon numbers cast to pointers. They are compared by value and must not be
    // dereferenced.
    bool HasFatigueIcon() { return m_creature->m_portraitIcons.Find(reinterpret_cast<void*>(39)) != nullptr; }

    CGameSprite* m_creature = nullptr;
};

TEST_F(MoraleFatigueTest, MoraleDriftsOnTheRecoveryPeriodAndBreaksAtTheBreakPoint)
{
    // The counter decides whether a step is due: at 61 the clamp alone takes 25 to 20, while at
    // 120 morale 3 steps to 4 and is still under the break point 5, so it does not hold. The
    // allegiance 2 row has a step due at 60, yet its morale stays 0.
    struct Case {
        const char* name;
        uint8_t morale;
        uint32_t recovery;
        uint32_t counter;
        uint32_t breakPoint;
        uint8_t allegiance;
        int32_t cutScene;
        uint8_t after;
        BOOL holds;
    } cases[] = {
        {"above 20 is clamped", 25, 4, 61, 5, 0, 0, 20, TRUE},
        {"a multiple of 60 steps down", 14, 4, 60, 5, 0, 0, 13, TRUE},
        {"between multiples no step", 14, 4, 59, 5, 0, 0, 14, TRUE},
        {"below neutral steps up", 3, 4, 120, 5, 0, 0, 4, FALSE},
        {"neutral stays", 10, 4, 60, 5, 0, 0, 10, TRUE},
        {"no recovery time: neutral at once", 18, 0, 7, 5, 0, 0, 10, TRUE},
        {"equal to the break point is broken", 6, 4, 7, 6, 0, 0, 6, FALSE},
        {"one above holds", 7, 4, 7, 6, 0, 0, 7, TRUE},
        {"allegiance 2 always holds", 0, 4, 60, 6, 2, 0, 0, TRUE},
        {"a cut scene holds", 2, 4, 7, 6, 0, 1, 2, TRUE},
    };
    // One creature runs through all rows, so every row sets every input again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morale() = c.morale;
        m_creature->m_derivedStats.m_moraleRecoveryTime = c.recovery;
        m_creature->m_derivedStats.m_moraleBreak = c.breakPoint;
        m_creature->m_aiUpdateCounter = c.counter;
        m_creature->m_typeAI.m_allegiance = c.allegiance;
        Game().cutSceneMode = c.cutScene;
        EXPECT_EQ(m_creature->UpdateMorale(), c.holds);
        EXPECT_EQ(Morale(), c.after);
    }
    // The last row leaves the mode at 1, and it belongs to the game, not to the creature.
    Game().cutSceneMode = 0;
}

TEST_F(MoraleFatigueTest, BitZeroOfTheCurrentActionsLastIntegerMakesTheCreatureUninterruptible)
{
    EXPECT_TRUE(m_creature->IsInterruptible());
    m_creature->m_curAction = CScriptAction(3, CAIObjectType(), 0, 0, 1);
    EXPECT_FALSE(m_creature->IsInterruptible());
    // The last integer 2 has bit 0 clear. The two before it are odd, which shows that they do not
    // count.
    m_creature->m_curAction = CScriptAction(3, CAIObjectType(), 1, 1, 2);
    EXPECT_TRUE(m_creature->IsInterruptible());
    // The action is still the interruptible one, so the refusal comes from the cut scene alone.
    Game().cutSceneMode = 1;
    EXPECT_FALSE(m_creature->IsInterruptible());
    Game().cutSceneMode = 0;
}

TEST_F(MoraleFatigueTest, HoursSinceTheRestBringAFatigueEffectTheTablesLuckAndFromSevenTheTiredLine)
{
    // A point is due for each full 18000 ticks since the rest: 36000 gives 2, 35999 only 1. With
    // fatigue already at 2 nothing is new at 36000, so effect, luck and icon all stay away.
    struct Case {
        uint32_t now;
        uint8_t fatigue;
        int32_t points;   // of the effect; 0 none
        int luck;
        bool icon;
        bool tired;
    } cases[] = {
        {36000, 0, 2, -1, true, false},
        {35999, 0, 1, 0, false, false},
        {36000, 2, 0, 0, false, false},
        {7 * 18000, 0, 7, -3, true, true},
        {6 * 18000, 0, 6, -3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        m_app->m_cMessageQueue.RemoveAll();
        m_creature->m_portraitIcons.RemoveAll();
        // Luck and icons would otherwise carry over from the row before, and the expected values
        // count from zero.
        m_creature->m_derivedStats.m_luck = 0;
        m_creature->m_restTime = 0;
        Fatigue() = c.fatigue;
        Game().m_clock.m_gameTime = c.now;
        m_creature->UpdateFatigue();
        const std::vector<CMessageAddEffect*> effects = QueuedOf<CMessageAddEffect>();
        // This has to be an ASSERT: it leaves the test before effects[0] is read from an empty
        // vector.
        ASSERT_EQ(effects.size(), c.points != 0 ? 1u : 0u);
        if (c.points != 0) {
            const CGameEffect& effect = *effects[0]->m_pEffect;
            EXPECT_EQ(effect.opcode, 93);
            EXPECT_EQ(effect.param1, c.points);
            EXPECT_EQ(effect.param2, 1);
            EXPECT_EQ(effect.timing, CGameEffect::TIMING_PERMANENT);
            EXPECT_EQ(effect.sourceId, m_creature->GetId());
            EXPECT_EQ(effects[0]->m_targetId, m_creature->GetId());
        }
        EXPECT_EQ(m_creature->m_derivedStats.m_luck, c.luck);
        EXPECT_EQ(HasFatigueIcon(), c.icon);
        const std::vector<CMessagePlaySoundSetEntry*> lines = QueuedOf<CMessagePlaySoundSetEntry>();
        ASSERT_EQ(lines.size(), c.tired ? 1u : 0u);
        if (c.tired) {
            EXPECT_EQ(lines[0]->m_entry, 8);
            EXPECT_EQ(lines[0]->m_targetId, m_creature->GetId());
        }
        // Time that brings new fatigue leaves the rest time alone; it moves only when the fatigue
        // is ahead of the time.
        EXPECT_EQ(m_creature->m_restTime, 0u);
    }
    // The icon is shown once however often the rule finds fatigue.
    m_creature->UpdateFatigue();
    m_creature->UpdateFatigue();
    int nIcons = 0;
    // Find stops at the first match, so the whole list is walked to catch a second entry. GetNext
    // returns the entry and moves pos on, to null after the last.
    for (POSITION pos = m_creature->m_portraitIcons.GetHeadPosition(); pos != nullptr;)
        nIcons += m_creature->m_portraitIcons.GetNext(pos) == reinterpret_cast<void*>(39);
    EXPECT_EQ(nIcons, 1);
}

TEST_F(MoraleFatigueTest, ARecentRestWithFatigueMovesTheRestTimeBack)
{
    // The new rest time is now less 18000 for each fatigue point: 200000 - 5 * 18000 = 110000, and
    // 200000 - 8 * 18000 = 56000. For 50000 the result would fall below zero, which the unsigned
    // time cannot hold.
    struct Case {
        uint8_t fatigue;
        uint32_t now;
        uint32_t rest;
        uint32_t restAfter;
        bool tired;
    } cases[] = {
        {5, 200000, 190000, 110000, false},
        {8, 200000, 195000, 56000, true},
        {5, 50000, 49000, 0, false},          // early in a game it stops at 0
        {5, 100000, 150000, 10000, false},    // a rest time in the future is now first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        m_app->m_cMessageQueue.RemoveAll();
        Fatigue() = c.fatigue;
        Game().m_clock.m_gameTime = c.now;
        m_creature->m_restTime = c.rest;
        m_creature->UpdateFatigue();
        EXPECT_EQ(m_creature->m_restTime, c.restAfter);
        // The time since the rest accounts for fewer points than the creature has, so no effect is
        // added. The tired line still comes at 8 points, as it follows the fatigue and not a new
        // effect.
        EXPECT_TRUE(QueuedOf<CMessageAddEffect>().empty());
        EXPECT_EQ(QueuedOf<CMessagePlaySoundSetEntry>().size(), c.tired ? 1u : 0u);
    }
}

TEST_F(MoraleFatigueTest, TheAiPassRunsMoraleAndFatigue)
{
    Morale() = 25;
    m_creature->m_derivedStats.m_moraleRecoveryTime = 4;
    // Far from a multiple of 60, so the 20 expected below is the clamp alone, without a step down
    // to 19.
    m_creature->m_aiUpdateCounter = 1;
    Fatigue() = 0;
    m_creature->m_restTime = 0;
    // Two points' worth of time since a rest at 0, enough for the one effect counted below.
    Game().m_clock.m_gameTime = 36000;
    // Morale and fatigue belong to the full pass: time runs and the
    // creature is present.
    Game().m_clock.m_running = 1;
    m_creature->m_scheduleActive = TRUE;
    m_creature->AIUpdate();
    EXPECT_EQ(Morale(), 20);
    EXPECT_EQ(QueuedOf<CMessageAddEffect>().size(), 1u);
}

} // namespace
