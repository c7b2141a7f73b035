// A companion's remark on the protagonist's standing: its kind follows the
// reputation value, a remark-due flag bypasses the random draw once, and
// the protagonist never remarks.
#include "creature/ObjCreature.h"

#include "kelvor/area/AreaGameTest.h"

#include <gtest/gtest.h>

namespace {

class CreatureReputationRemarksTest : public AreaGameTest {
protected:
    void TearDown() override
    {
        ClearQueue();
        AreaGameTest::TearDown();
    }
    // A party member on the player's side that nothing holds back.
    CGameSprite& Companion(int16_t nSlot)
    {
        CGameSprite& c = *Creature(MakeCreature());
        c.m_typeAI.m_allegiance = 2;
        c.GetDerivedStats().m_stateFlags = 0;
        Game().m_partyIds[nSlot] = c.GetId();
        Game().m_partyCount = std::max<int16_t>(Game().m_partyCount, nSlot + 1);
        return c;
    }
    CReactionRecordList& Queue() { return m_app->m_pScreenWorld->m_reactionQueue; }
    void ClearQueue()
    {
        while (!Queue().IsEmpty()) {
            CReactionRecord* pRecord = Queue().RemoveHead();
            delete pRecord->m_trigger;
            delete pRecord;
        }
    }
};

TEST_F(CreatureReputationRemarksTest, KindFollowsTheReputationValue)
{
    Companion(0);
    CGameSprite& c = Companion(1);
    struct Case {
        int16_t value;
        int kind; // 0 none
    };
    const Case cases[] = {{-300, 6}, {-1000, 6}, {-299, 5}, {-160, 5}, {-159, 4}, {-80, 4},
                          {-79, 0},  {0, 0},     {79, 0},   {80, 3},   {400, 3}};
    for (const Case& k : cases) {
        ClearQueue();
        c.m_reputation = k.value;
        c.m_remarkDue = 1;
        c.QueueReputationRemark();
        EXPECT_EQ(c.m_remarkDue, 0) << k.value;
        if (k.kind == 0) {
            EXPECT_TRUE(Queue().IsEmpty()) << k.value;
            continue;
        }
        ASSERT_EQ(Queue().GetCount(), 1) << k.value;
        const CReactionRecord& record = *Queue().GetHead();
        EXPECT_EQ(record.m_speaker, c.GetId());
        EXPECT_EQ(record.m_played, 0);
        EXPECT_GE(record.m_delay, 0);
        EXPECT_LT(record.m_delay, 300) << "the entry has no sound: only the random spread";
        if (k.kind == 6) {
            ASSERT_NE(record.m_trigger, nullptr);
            EXPECT_EQ(record.m_trigger->m_id, 92);
            EXPECT_EQ(record.m_trigger->m_int1, 0);
        } else {
            EXPECT_EQ(record.m_trigger, nullptr) << k.value;
        }
    }
}

// After a reputation message every eligible companion remarks on the next
// call; the protagonist, a companion barred by flag 0x800 and one that is
// not controllable do not.
TEST_F(CreatureReputationRemarksTest, ADueRemarkComesFromEveryEligibleCompanion)
{
    CGameSprite& protagonist = Companion(0);
    CGameSprite& first = Companion(1);
    CGameSprite& second = Companion(2);
    CGameSprite& barred = Companion(3);
    CGameSprite& locked = Companion(4);
    platform::WriteLE32(barred.m_baseStats + (0x010 - CGameSprite::BASE_STATS_OFFSET), 0x800);
    locked.m_controlLockCount = 5;
    for (CGameSprite* p : {&protagonist, &first, &second, &barred, &locked}) {
        p->m_reputation = -200;
        p->m_remarkDue = 1;
        p->QueueReputationRemark();
    }
    ASSERT_EQ(Queue().GetCount(), 2);
    EXPECT_EQ(Queue().GetHead()->m_speaker, first.GetId());
    EXPECT_EQ(Queue().GetTail()->m_speaker, second.GetId());
    EXPECT_EQ(protagonist.m_remarkDue, 1) << "left untouched";
    EXPECT_EQ(first.m_remarkDue, 0);
}

} // namespace
