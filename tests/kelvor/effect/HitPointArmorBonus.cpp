// The hit point and armour bonus: the amount by dice and luck or by caster
// level, the one heal, one effect acting per pass, the source-area cases of
// the two watched spells with their warning sound, and the flag word a copy
// keeps.
#include "kelvor/effect/EffectHarness.h"

#include <cstdlib>
#include <memory>

namespace hitpointbonustest {

constexpr uint32_t kStart = 1000;
constexpr uint16_t kMaximum = 12;
constexpr uint16_t kWounded = 10;
constexpr uint32_t kActedState = 0x40000000;

} // namespace hitpointbonustest

using namespace hitpointbonustest;

class HitPointArmorBonusTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(kStart);
    }

    // A single-class mage of level 7 in the area, at 10 of 12 hit points.
    CGameSprite* Target(uint16_t hitPoints = kWounded, POINT at = {200, 150})
    {
        CGameSprite* pCreature = NewCreatureAt(at);
        if (pCreature == nullptr)
            return nullptr;
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, kMaximum);
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, hitPoints);
        SetBase8(pCreature, CGameSprite::OFS_LEVEL1, 7);
        for (CAIObjectType* pType : {&pCreature->m_typeAI, &pCreature->m_baseTypeAI, &pCreature->m_startTypeAI}) {
            pType->m_class = CComputedStats::CLASS_MAGE;
            pType->m_allegiance = 128;
        }
        pCreature->ApplyEffects();
        m_baseArmor = Stats(pCreature).m_armorClass;
        return pCreature;
    }
    // An opcode-206 effect of the given time in seconds, as the factory
    // makes it, from a source and a spell.
    static CGameEffectHitPointArmorBonus* Bonus(int32_t param2, int32_t seconds = 60, int32_t sourceId = -1,
                                                const char* spell = "")
    {
        CGameEffect* pEffect =
            Make(Record(CGameEffect::OPCODE_HIT_POINT_ARMOR_BONUS, 0, param2, CGameEffect::TIMING_DURATION, seconds));
        auto* pBonus = dynamic_cast<CGameEffectHitPointArmorBonus*>(pEffect);
        EXPECT_NE(pBonus, nullptr);
        if (pBonus == nullptr) {
            delete pEffect;
            return nullptr;
        }
        pBonus->sourceId = sourceId;
        pBonus->sourceResource = CResourceName(spell);
        return pBonus;
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    std::vector<CMessagePlaySound*> Warnings()
    {
        std::vector<CMessagePlaySound*> found;
        for (CMessagePlaySound* pSound : QueuedOf<CMessagePlaySound>())
            if (pSound->m_name == CResourceName("MAGIC02"))
                found.push_back(pSound);
        return found;
    }

    int16_t m_baseArmor = 0;
};

// The amount: two four-sided dice moved by the target's saved luck, or twice
// the caster level for "SPWI205"; the armour class improves by 1 or 2. A
// wounded target is healed by the amount once, past its own maximum; the
// raised maximum holds on every pass and goes with the effect, the heal
// stays.
TEST_F(HitPointArmorBonusTest, TheBonusRaisesTheMaximumAndHealsOnce)
{
    struct Case {
        int32_t param2;
        int8_t luck;
        uint16_t hitPoints;
        int32_t amount;
        int16_t armorStep;
        int32_t healed;
    };
    const Case cases[] = {
        {0, 3, kWounded, 8, 1, 18},
        {0, -3, kWounded, 2, 1, 12},
        {1, 0, kWounded, 14, 2, 24},
        // At its maximum the target is not healed.
        {0, 3, kMaximum, 8, 1, kMaximum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "param2 " << c.param2 << " luck " << int{c.luck});
        SetClock(kStart);
        CGameSprite* pTarget = Target(c.hitPoints);
        ASSERT_NE(pTarget, nullptr);
        pTarget->m_previousStats.m_luck = c.luck;
        CGameEffectHitPointArmorBonus* pBonus = Bonus(c.param2, 10);
        ASSERT_NE(pBonus, nullptr);
        pTarget->m_effects.AddTail(pBonus);

        for (int pass = 0; pass < 2; ++pass) {
            pTarget->ApplyEffects();
            EXPECT_EQ(pBonus->special, c.amount);
            EXPECT_EQ(Stats(pTarget).m_maxHitPoints, kMaximum + c.amount) << "pass " << pass;
            EXPECT_EQ(Stats(pTarget).m_armorClass, m_baseArmor - c.armorStep) << "pass " << pass;
            EXPECT_NE(Stats(pTarget).m_stateFlags & kActedState, 0u);
            EXPECT_EQ(HitPoints(pTarget), c.healed) << "pass " << pass;
        }

        SetClock(kStart + 10 * 15 + 1);
        pTarget->ApplyEffects();
        EXPECT_TRUE(pTarget->m_effects.IsEmpty());
        EXPECT_EQ(Stats(pTarget).m_maxHitPoints, kMaximum);
        EXPECT_EQ(Stats(pTarget).m_armorClass, m_baseArmor);
        EXPECT_EQ(HitPoints(pTarget), c.healed);
    }
}

// With no luck the two dice give 2 to 8, and over many rolls every total.
TEST_F(HitPointArmorBonusTest, PlainDiceGiveTwoToEight)
{
    std::srand(7);
    CGameSprite* pTarget = Target();
    ASSERT_NE(pTarget, nullptr);
    std::vector<int> seen(9, 0);
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<CGameEffectHitPointArmorBonus> pBonus(Bonus(0));
        ASSERT_NE(pBonus, nullptr);
        Reload(pTarget);
        pBonus->ApplyEffect(pTarget);
        ASSERT_GE(pBonus->special, 2);
        ASSERT_LE(pBonus->special, 8);
        ++seen[pBonus->special];
    }
    for (int amount = 2; amount <= 8; ++amount)
        EXPECT_GT(seen[amount], 0) << amount;
}

// Only the first such effect in list order acts in a pass. A second one waits
// untouched (no amount, no heal) until it comes first, and then makes them.
TEST_F(HitPointArmorBonusTest, OnlyTheFirstInAPassActs)
{
    CGameSprite* pTarget = Target();
    ASSERT_NE(pTarget, nullptr);
    pTarget->m_previousStats.m_luck = 3;
    CGameEffectHitPointArmorBonus* pFirst = Bonus(0, 10);
    CGameEffectHitPointArmorBonus* pSecond = Bonus(1, 20);
    ASSERT_NE(pSecond, nullptr);
    pTarget->m_effects.AddTail(pFirst);
    pTarget->m_effects.AddTail(pSecond);

    pTarget->ApplyEffects();
    pTarget->ApplyEffects();
    EXPECT_EQ(Stats(pTarget).m_maxHitPoints, kMaximum + 8);
    EXPECT_EQ(Stats(pTarget).m_armorClass, m_baseArmor - 1);
    EXPECT_EQ(HitPoints(pTarget), 18);
    EXPECT_EQ(pSecond->firstApply, 1);
    EXPECT_EQ(pSecond->flags, 0u);
    EXPECT_EQ(pSecond->special, 0);

    // The first ends; the second now fixes its amount and acts, but 18 is
    // not below the target's own maximum of 12, so it heals nothing.
    SetClock(kStart + 10 * 15 + 1);
    pTarget->ApplyEffects();
    EXPECT_EQ(pTarget->m_effects.GetCount(), 1);
    EXPECT_EQ(pSecond->firstApply, 0);
    EXPECT_EQ(Stats(pTarget).m_maxHitPoints, kMaximum + 14);
    EXPECT_EQ(Stats(pTarget).m_armorClass, m_baseArmor - 2);
    EXPECT_EQ(HitPoints(pTarget), 18);

    // A third pass: the heal of the second is not made again.
    pTarget->ApplyEffects();
    EXPECT_EQ(HitPoints(pTarget), 18);
}

// From "SPWI103" or "SPWI205" the source's area cuts the amount: to 1 in the
// AR1200 group, by half in the AR0900 group, each with "MAGIC02" from the
// target to the source. Other spells, and a source the registry cannot
// give, keep the amount and stay silent.
TEST_F(HitPointArmorBonusTest, TheSourceAreaCutsTheAmountOfTwoSpells)
{
    struct Case {
        const char* area;
        const char* spell;
        bool knownSource;
        int32_t amount;
        bool warned;
    };
    const Case cases[] = {
        {"AR1203", "SPWI205", true, 1, true},   {"AR0902", "SPWI103", true, 4, true},
        {"AR3016", "spwi205", true, 4, true},   {"AR1203", "SPWI104", true, 8, false},
        {"AR1203", "SPWI205", false, 8, false}, {"AR0100", "SPWI205", true, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + c.spell);
        m_area->resourceName = CResourceName(c.area);
        CGameSprite* pSource = NewCreatureAt({100, 100});
        CGameSprite* pTarget = Target();
        ASSERT_NE(pSource, nullptr);
        ASSERT_NE(pTarget, nullptr);
        pTarget->m_previousStats.m_luck = 3;
        ClearQueue();
        std::unique_ptr<CGameEffectHitPointArmorBonus> pBonus(
            Bonus(0, 60, c.knownSource ? pSource->m_id : 99999, c.spell));
        ASSERT_NE(pBonus, nullptr);
        pBonus->targetId = 4242;
        Reload(pTarget);
        EXPECT_EQ(pBonus->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pBonus->special, c.amount);
        EXPECT_EQ(pBonus->done, 0);
        EXPECT_EQ(HitPoints(pTarget), kWounded + c.amount);
        const std::vector<CMessagePlaySound*> warnings = Warnings();
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(warnings[0]->m_callerId, 4242);
            EXPECT_EQ(warnings[0]->m_targetId, pSource->m_id);
        }
        pSource->RemoveFromArea();
        pTarget->RemoveFromArea();
    }
}

// From the AR1000 group the target gets one save against spells (all rolls
// 1..20): made, the effect gives nothing, warns and ends; failed, it works in
// full. Magic resistance above 20 always resists a dispellable one. The check
// runs once: a later pass neither rolls nor warns again.
TEST_F(HitPointArmorBonusTest, ASourceInTheAr1000GroupGivesTheTargetASave)
{
    struct Case {
        int8_t saveVsSpell;
        int8_t resistance;
        uint16_t timing;
        bool resisted;
    };
    const Case cases[] = {
        {0, 0, CGameEffect::TIMING_DURATION, true},
        {20, 0, CGameEffect::TIMING_DURATION, false},
        {20, 21, CGameEffect::TIMING_DURATION | CGameEffect::TIMING_DISPELLABLE, true},
        {20, 21, CGameEffect::TIMING_DURATION, false},
    };
    m_area->resourceName = CResourceName("AR1001");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "save " << int{c.saveVsSpell} << " resistance " << int{c.resistance});
        CGameSprite* pSource = NewCreatureAt({100, 100});
        CGameSprite* pTarget = Target();
        ASSERT_NE(pTarget, nullptr);
        pTarget->m_previousStats.m_luck = 3;
        std::unique_ptr<CGameEffectHitPointArmorBonus> pBonus(Bonus(0, 60, pSource->m_id, "SPWI205"));
        ASSERT_NE(pBonus, nullptr);
        pBonus->timing = c.timing;
        ClearQueue();
        Reload(pTarget);
        Stats(pTarget).m_saveVsSpell = c.saveVsSpell;
        Stats(pTarget).m_resistMagic = c.resistance;
        const uint16_t maximum = Stats(pTarget).m_maxHitPoints;

        EXPECT_EQ(pBonus->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pBonus->saveType, 0);
        EXPECT_EQ(pBonus->flags & CGameEffectHitPointArmorBonus::FLAG_AREA_CHECK_DONE, 2u);
        EXPECT_EQ(Warnings().size(), c.resisted ? 1u : 0u);
        if (c.resisted) {
            EXPECT_EQ(pBonus->flags & CGameEffectHitPointArmorBonus::FLAG_RESISTED, 1u);
            EXPECT_EQ(pBonus->done, 1);
            EXPECT_EQ(Stats(pTarget).m_maxHitPoints, maximum);
            EXPECT_EQ(Stats(pTarget).m_stateFlags & kActedState, 0u);
            EXPECT_EQ(HitPoints(pTarget), kWounded);
        } else {
            EXPECT_EQ(pBonus->done, 0);
            EXPECT_EQ(Stats(pTarget).m_maxHitPoints, maximum + 8);
            EXPECT_EQ(HitPoints(pTarget), kWounded + 8);
            // Later passes skip the check even where a save would now succeed.
            Reload(pTarget);
            Stats(pTarget).m_saveVsSpell = 0;
            ClearQueue();
            pBonus->ApplyEffect(pTarget);
            EXPECT_EQ(pBonus->done, 0);
            EXPECT_TRUE(Warnings().empty());
            EXPECT_EQ(Stats(pTarget).m_maxHitPoints, maximum + 8);
        }
        pSource->RemoveFromArea();
        pTarget->RemoveFromArea();
    }
}

// The factory starts the flag word clear; a copy keeps it, so a copy of a
// resisted effect ends at once and one whose check ran does not check again.
// The flags are no part of the stored record.
TEST_F(HitPointArmorBonusTest, ACopyKeepsTheFlagWord)
{
    std::unique_ptr<CGameEffectHitPointArmorBonus> pBonus(Bonus(0));
    ASSERT_NE(pBonus, nullptr);
    EXPECT_EQ(pBonus->flags, 0u);
    EXPECT_EQ(pBonus->HasProperty(), 0);

    pBonus->flags = CGameEffectHitPointArmorBonus::FLAG_RESISTED | CGameEffectHitPointArmorBonus::FLAG_AREA_CHECK_DONE;
    std::unique_ptr<CGameEffect> pCopy(pBonus->Copy());
    auto* pCopied = dynamic_cast<CGameEffectHitPointArmorBonus*>(pCopy.get());
    ASSERT_NE(pCopied, nullptr);
    EXPECT_EQ(pCopied->flags, 3u);
    EXPECT_EQ(pCopied->firstApply, 1);

    CGameSprite* pTarget = Target();
    ASSERT_NE(pTarget, nullptr);
    Reload(pTarget);
    const uint16_t maximum = Stats(pTarget).m_maxHitPoints;
    EXPECT_EQ(pCopied->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pCopied->done, 1);
    EXPECT_EQ(Stats(pTarget).m_maxHitPoints, maximum);
    EXPECT_EQ(HitPoints(pTarget), kWounded);

    std::unique_ptr<CGameEffectRecord> pRecord(pBonus->GetRecord());
    CGameEffectRecord record = *pRecord;
    std::unique_ptr<CGameEffect> pRebuilt(Make(record));
    auto* pFresh = dynamic_cast<CGameEffectHitPointArmorBonus*>(pRebuilt.get());
    ASSERT_NE(pFresh, nullptr);
    EXPECT_EQ(pFresh->flags, 0u);
}
