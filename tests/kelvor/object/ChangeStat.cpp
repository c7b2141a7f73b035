// The stat change by id: the clamped fields of the base record, the hit
// points, the dice-coded amounts, the rebuilt computed statistics, the
// level change as an experience effect and the creature's remark.
#include "object/CGameAIBase.h"

#include "effect/CGameEffect.h"
#include "message/CMessage.h"

#include "CreatureActionTest.h"

namespace {

class ChangeStatTest : public CreatureActionTest {
protected:
    // The experience effects handed to the queue: their first parameters.
    std::vector<int32_t> QueuedAwards()
    {
        std::vector<int32_t> awards;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            awards.push_back(pMessage->m_pEffect->param1);
        return awards;
    }
};

TEST_F(ChangeStatTest, FieldsAreChangedAndHeldInTheirRange)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    struct Case {
        int32_t stat, mode, amount;
        uint32_t offset;
        int32_t before, after;
    };
    const Case cases[] = {
        {9, 0, 5, 0x54, 18, 20},      {9, 1, 5, 0x54, 2, 0},       {13, 3, 7, 0x58, 0, 7},
        {14, 0, 50, 0x59, 100, 127},  {24, 1, 50, 0x63, -100, -128}, {25, 0, 10, 0x66, 250, 255},
        {29, 1, 3, 0x6A, 10, 7},      {32, 0, 10, 0x6D, 15, 20},    {32, 1, 30, 0x6D, 0, -20},
        {36, 3, 30, 0x238, 10, 25},   {37, 3, 120, 0x239, 0, 100},  {42, 3, 0, 0x23E, 9, 1},
        {40, 0, 2, 0x23C, 12, 14},
    };
    for (const Case& c : cases) {
        *Field(creature, c.offset) = static_cast<uint8_t>(c.before);
        const int32_t nResult = runner.ChangeStat(&creature, c.stat, c.mode, c.amount, nullptr);
        const uint8_t nByte = *Field(creature, c.offset);
        const int32_t nRead = (c.stat >= 14 && c.stat <= 24) || c.stat == 32 ? static_cast<int8_t>(nByte) : nByte;
        EXPECT_EQ(nRead, c.after) << "stat " << c.stat;
        EXPECT_EQ(nResult, c.mode == 1 ? -c.amount : c.amount) << "stat " << c.stat;
    }
    // Stat 48 is a 16-bit field held within 10..200.
    Put16(creature, 0x44, 150);
    runner.ChangeStat(&creature, 48, 0, 100, nullptr);
    EXPECT_EQ(Unsigned16(creature, 0x44), 200u);
    runner.ChangeStat(&creature, 48, 3, 5, nullptr);
    EXPECT_EQ(Unsigned16(creature, 0x44), 10u);
}

TEST_F(ChangeStatTest, MaximumHitPointsMoveTheCurrentOnesByTheRealChange)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    DWORD nName = 0;

    SetHitPoints(creature, 4, 10);
    EXPECT_EQ(runner.ChangeStat(&creature, 1, 1, 20, &nName), -20);
    EXPECT_EQ(Unsigned16(creature, CGameSprite::OFS_MAX_HIT_POINTS), 1u);
    EXPECT_EQ(HitPoints(creature), 1);
    EXPECT_EQ(nName, 34235u);

    SetHitPoints(creature, 40, 40);
    runner.ChangeStat(&creature, 1, 3, 50, nullptr);
    EXPECT_EQ(Unsigned16(creature, CGameSprite::OFS_MAX_HIT_POINTS), 50u);
    EXPECT_EQ(HitPoints(creature), 50);

    // The maximum is unsigned and goes up to 65535; the current hit points
    // are signed and stop at 32767 instead of turning negative.
    SetHitPoints(creature, 32000, 40000);
    runner.ChangeStat(&creature, 1, 0, 1000, nullptr);
    EXPECT_EQ(Unsigned16(creature, CGameSprite::OFS_MAX_HIT_POINTS), 41000u);
    EXPECT_EQ(HitPoints(creature), 32767);
    // 0x10064 has bits 12 to 15 clear: no dice code.
    runner.ChangeStat(&creature, 1, 3, 0x10064, nullptr);
    EXPECT_EQ(Unsigned16(creature, CGameSprite::OFS_MAX_HIT_POINTS), 65535u);
    EXPECT_EQ(HitPoints(creature), 32767);
}

TEST_F(ChangeStatTest, ArmorClassChangesBothValues)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    Put16(creature, CGameSprite::OFS_ARMOR_CLASS, 5);
    Put16(creature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5);
    DWORD nName = 0;
    runner.ChangeStat(&creature, 2, 0, 8, &nName);
    EXPECT_EQ(Signed16(creature, CGameSprite::OFS_ARMOR_CLASS), 10);
    EXPECT_EQ(Signed16(creature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE), 10);
    EXPECT_EQ(nName, 34242u);
    runner.ChangeStat(&creature, 2, 1, 30, nullptr);
    EXPECT_EQ(Signed16(creature, CGameSprite::OFS_ARMOR_CLASS), -10);
    EXPECT_EQ(Signed16(creature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE), -10);
}

TEST_F(ChangeStatTest, DiceCodedAmountsAreRolledFirst)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // One die of 38 sides plus 4, negated by mode 1.
    for (int i = 0; i < 50; ++i) {
        const int32_t nResult = runner.ChangeStat(&creature, 3, 1, 0x1264, nullptr);
        EXPECT_GE(nResult, -42);
        EXPECT_LE(nResult, -5);
    }
    // Set to the roll: the field holds what was returned.
    const int32_t nRoll = runner.ChangeStat(&creature, 37, 3, 0x1264, nullptr);
    EXPECT_EQ(*Field(creature, CGameSprite::OFS_STRENGTH_EXTRA), nRoll);
}

TEST_F(ChangeStatTest, AnUnknownStatChangesNothingButRebuildsTheStatistics)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    *Field(creature, CGameSprite::OFS_STRENGTH) = 17;
    Put16(creature, CGameSprite::OFS_MAX_HIT_POINTS, 33);
    creature.GetDerivedStats().m_strength = 3;
    std::vector<uint8_t> before(creature.m_baseStats, creature.m_baseStats + CGameSprite::BASE_STATS_SIZE);
    for (int32_t nStat : {3, 0, 30, 43, 49, -1}) {
        DWORD nName = 0;
        EXPECT_EQ(runner.ChangeStat(&creature, nStat, 0, 6, &nName), 6);
        EXPECT_EQ(nName, 0xFFFFFFFFu);
    }
    EXPECT_EQ(std::vector<uint8_t>(creature.m_baseStats, creature.m_baseStats + CGameSprite::BASE_STATS_SIZE),
              before);
    EXPECT_EQ(creature.GetDerivedStats().m_strength, 17);
    EXPECT_EQ(creature.GetDerivedStats().m_maxHitPoints, 33);
    EXPECT_TRUE(Floating().empty());
    EXPECT_TRUE(m_screen->lines.empty());
}

TEST_F(ChangeStatTest, LevelChangeBecomesAnExperienceEffect)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    creature.m_typeAI.m_class = 2;
    *Field(creature, CGameSprite::OFS_LEVEL1) = 4;
    Put32(creature, CGameSprite::OFS_EXPERIENCE, 3500);

    // Setting the level does nothing but rebuild the statistics.
    creature.GetDerivedStats().m_level1 = 9;
    DWORD nName = 0;
    EXPECT_EQ(runner.ChangeStat(&creature, 34, 3, 1, &nName), 1);
    EXPECT_TRUE(QueuedAwards().empty());
    EXPECT_EQ(creature.GetDerivedStats().m_level1, 4);
    EXPECT_EQ(nName, 0xFFFFFFFFu);

    // Level 5 needs 4000.
    runner.ChangeStat(&creature, 34, 0, 1, nullptr);
    ASSERT_EQ(QueuedAwards(), std::vector<int32_t>{500});
    CMessageAddEffect* pMessage = Queued<CMessageAddEffect>().front();
    EXPECT_EQ(pMessage->GetMsgSubType(), 'B');
    EXPECT_EQ(pMessage->m_pEffect->opcode, 104);
    EXPECT_EQ(pMessage->m_pEffect->param2, 1);
    EXPECT_EQ(pMessage->m_pEffect->sourceId, creature.GetId());
    EXPECT_EQ(pMessage->m_pEffect->targetId, creature.GetId());
    EXPECT_EQ(pMessage->m_targetId, creature.GetId());
    m_app->m_cMessageQueue.RemoveAll();

    // Experience past level 5 already: the search moves on to level 6.
    Put32(creature, CGameSprite::OFS_EXPERIENCE, 4200);
    runner.ChangeStat(&creature, 34, 0, 1, nullptr);
    // Down from 3500 at level 4: back to what level 3 needs.
    Put32(creature, CGameSprite::OFS_EXPERIENCE, 3500);
    runner.ChangeStat(&creature, 34, 1, 1, nullptr);
    EXPECT_EQ(QueuedAwards(), (std::vector<int32_t>{800, -1500}));
}

TEST_F(ChangeStatTest, LevelChangeOfSharedAndSeparatePools)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        uint8_t cls;
        uint32_t perClass;
        uint8_t levels[3];
        uint32_t experience, thiefPool;
        int32_t award;
    };
    const Case cases[] = {
        // Fighter and thief share 6000 (3000 each): the fighter needs 7000
        // for the level after the one 6000 reaches, the thief 6400; the
        // smaller step counts once per class.
        {9, 0, {5, 6, 0}, 6000, 0, (6400 - 3000) * 2},
        // Separate pools: the thief's level is the third byte.
        {4, 1, {9, 9, 3}, 50000, 1000, 2400 - 1000},
        // No such class: an award of 0, sent all the same.
        {19, 0, {5, 5, 5}, 6000, 0, 0},
        {5, 1, {5, 5, 5}, 6000, 0, 0},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = NewCreature();
        creature.m_typeAI.m_class = c.cls;
        creature.GetDerivedStats().m_perClassProgress = c.perClass;
        for (uint32_t i = 0; i < 3; ++i)
            *Field(creature, CGameSprite::OFS_LEVEL1 + i) = c.levels[i];
        Put32(creature, CGameSprite::OFS_EXPERIENCE, c.experience);
        Put32(creature, CGameSprite::OFS_EXPERIENCE_THIEF, c.thiefPool);
        runner.ChangeStat(&creature, 34, 0, 1, nullptr);
        EXPECT_EQ(QueuedAwards(), std::vector<int32_t>{c.award}) << "class " << int(c.cls);
        m_app->m_cMessageQueue.RemoveAll();
    }
}

TEST_F(ChangeStatTest, TheCreatureRemarksOnTheChange)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature("STRANGER");
    *Field(creature, CGameSprite::OFS_STRENGTH) = 12;
    DWORD nName = 0;
    EXPECT_EQ(runner.ChangeStat(&creature, 36, 1, 2, &nName), -2);
    EXPECT_EQ(nName, 34236u);
    EXPECT_EQ(*Field(creature, CGameSprite::OFS_STRENGTH), 10);
    ASSERT_EQ(m_screen->lines.size(), 1u);
    EXPECT_EQ(m_screen->lines[0].name, "");
    EXPECT_EQ(m_screen->lines[0].text, "I feel weaker");
    EXPECT_EQ(m_screen->lines[0].nameColor, 0u);
    EXPECT_EQ(m_screen->lines[0].textColor, 0xC8FFC8u);
    const auto texts = Floating();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->m_text, "I feel weaker");
    EXPECT_EQ(texts[0]->m_objectId, creature.GetId());
    EXPECT_EQ(texts[0]->m_colour, 0xBED7D7u);
    EXPECT_EQ(texts[0]->m_flags, 7);
    EXPECT_EQ(texts[0]->m_pendingFontName, "VSHRFONT");
    EXPECT_EQ(texts[0]->m_expiryTime, 1052u);

    // A raise has no remark for a stranger: an empty panel line and nothing
    // floating. Without the panel nothing is shown there.
    runner.ChangeStat(&creature, 36, 0, 2, nullptr);
    ASSERT_EQ(m_screen->lines.size(), 2u);
    EXPECT_EQ(m_screen->lines[1].text, "");
    EXPECT_EQ(Floating().size(), 1u);
    m_screen->SetPanelShown(false);
    runner.ChangeStat(&creature, 36, 1, 2, nullptr);
    EXPECT_EQ(m_screen->lines.size(), 2u);
    EXPECT_EQ(Floating().size(), 2u);
}

} // namespace
