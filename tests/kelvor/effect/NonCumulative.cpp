// The bonuses that count once per statistics pass (aid, bless, luck and the
// curse), through the creature's evaluation: the guard bits, the aid's
// one-time heal, the blessing's morale and glow, and the curse's wrapping.
#include "kelvor/effect/EffectHarness.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace noncumulativetest {

constexpr uint16_t kTimed = CGameEffect::TIMING_DURATION;
constexpr uint32_t kStart = 3000;
constexpr uint32_t kOfsThac0 = 0x052;
constexpr uint32_t kOfsSaveVsDeath = 0x054;   // the five saves follow

struct Snapshot {
    int32_t thac0;
    int32_t damageBonus;
    int32_t saves[5];
    int32_t luck;
    int32_t maxHitPoints;
};

Snapshot Take(const CComputedStats& s)
{
    return {s.m_thac0,
            s.m_damageBonus,
            {s.m_saveVsDeath, s.m_saveVsWands, s.m_saveVsPoly, s.m_saveVsBreath, s.m_saveVsSpell},
            s.m_luck,
            s.m_maxHitPoints};
}

} // namespace noncumulativetest

using namespace noncumulativetest;

class NonCumulativeTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClock(kStart);
    }

    // A creature with its maximum and current hit points, and the active
    // statistics an evaluation without effects gives it.
    CGameSprite* Creature(uint16_t maximum, uint16_t hitPoints, Snapshot& plain)
    {
        CGameSprite* pCreature = NewNamed("BLESSED");
        if (pCreature == nullptr)
            return nullptr;
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, maximum);
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, hitPoints);
        SetBase8(pCreature, CGameSprite::OFS_MORALE, 10);
        // Away from the bounds the evaluation keeps to-hit and saves in.
        SetBase8(pCreature, kOfsThac0, 15);
        for (uint32_t ofs = kOfsSaveVsDeath; ofs < kOfsSaveVsDeath + 5; ++ofs)
            SetBase8(pCreature, ofs, 10);
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        plain = Take(Stats(pCreature));
        return pCreature;
    }
    static CGameEffect* Timed(uint16_t opcode, int32_t param1)
    {
        return Make(Record(opcode, param1, 0, kTimed, 60));
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    static void ExpectImproved(const Snapshot& plain, CGameSprite* pCreature, int32_t by)
    {
        const Snapshot now = Take(Stats(pCreature));
        EXPECT_EQ(now.thac0, plain.thac0 - by);
        EXPECT_EQ(now.damageBonus, plain.damageBonus + by);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(now.saves[i], plain.saves[i] - by) << "save " << i;
    }
};

// Of two aids only the first in list order acts, at every pass; the second
// is held back whole, its hit-point bonus never worked out. The heal of a
// wounded creature comes once while the higher maximum holds at every pass.
TEST_F(NonCumulativeTest, OnlyTheFirstAidActsAndItHealsOnce)
{
    Snapshot plain{};
    CGameSprite* pCreature = Creature(40, 30, plain);
    ASSERT_NE(pCreature, nullptr);
    CGameEffect* pFirst = Timed(CGameEffect::OPCODE_NON_CUMULATIVE_AID, 2);
    CGameEffect* pSecond = Timed(CGameEffect::OPCODE_NON_CUMULATIVE_AID, 1);
    pCreature->m_effects.AddTail(pFirst);
    pCreature->m_effects.AddTail(pSecond);

    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        ExpectImproved(plain, pCreature, 2);
        EXPECT_EQ(Stats(pCreature).m_maxHitPoints, 56);
        EXPECT_EQ(HitPoints(pCreature), 46);
        EXPECT_EQ(pFirst->param2, 16);
        EXPECT_EQ(pSecond->param2, 0);
        EXPECT_NE(pSecond->firstApply, 0);
        EXPECT_EQ(pCreature->m_effects.GetCount(), 2);
    }
}

// The hit-point bonus by the aid's amount and the creature's wounds.
TEST_F(NonCumulativeTest, AidHitPointBonus)
{
    struct Case {
        int32_t param1;
        uint16_t hitPoints;
        int32_t maximumAfter;
        int32_t hitPointsAfter;
    };
    const Case cases[] = {
        {2, 40, 56, 40},    // at the maximum: no heal
        {2, 39, 56, 55},    // wounded: heals the whole bonus once
        {0, 20, 40, 20},    // nothing to give
        {-3, 20, 40, 20},   // a negative aid gives no hit points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("aid " + std::to_string(c.param1) + " at " + std::to_string(c.hitPoints));
        Snapshot plain{};
        CGameSprite* pCreature = Creature(40, c.hitPoints, plain);
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_effects.AddTail(Timed(CGameEffect::OPCODE_NON_CUMULATIVE_AID, c.param1));
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(pCreature->ApplyEffects(), 1);
            EXPECT_EQ(Stats(pCreature).m_maxHitPoints, c.maximumAfter);
            EXPECT_EQ(HitPoints(pCreature), c.hitPointsAfter);
        }
    }
}

// The blessing lifts the base morale at every pass, kept within 0..20, and
// leaves alone that of a creature of allegiance 2; its to-hit, damage and
// saves count once per pass however many blessings there are. Each pass is
// driven by hand from freshly rebuilt statistics.
TEST_F(NonCumulativeTest, BlessingMoraleStaysInRange)
{
    struct Case {
        int32_t param1;
        uint8_t allegiance;
        uint8_t morale;
        std::vector<uint8_t> after;   // base morale after each pass
    };
    const Case cases[] = {
        {2, 5, 10, {12, 14, 16}},
        {4, 5, 15, {19, 20, 20}},
        {-3, 5, 5, {2, 0, 0}},        // must not wrap round to a high morale
        {2, 2, 10, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bless " + std::to_string(c.param1) + " allegiance " + std::to_string(c.allegiance));
        Snapshot plain{};
        CGameSprite* pCreature = Creature(40, 40, plain);
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_baseTypeAI.m_allegiance = c.allegiance;
        SetBase8(pCreature, CGameSprite::OFS_MORALE, c.morale);
        auto first = Effect(CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, c.param1, 0, kTimed, 60);
        auto second = Effect(CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, 7, 0, kTimed, 60);
        first->firstApply = 0;   // the glow is another test's
        second->firstApply = 0;
        for (uint8_t expected : c.after) {
            Reload(pCreature);
            EXPECT_EQ(first->ApplyEffect(pCreature), 1);
            EXPECT_EQ(second->ApplyEffect(pCreature), 1);
            EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_MORALE), expected);
            ExpectImproved(plain, pCreature, c.param1);
        }
    }
}

// The blessing's first application hands its target a glow lasting the
// blessing's seconds left plus 2, once.
TEST_F(NonCumulativeTest, BlessingHandsItsGlowOnce)
{
    NotingCreature* pCreature = NewNotingCreature();
    ASSERT_NE(pCreature, nullptr);
    delete pCreature->m_animation.m_animationType;
    pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
    pCreature->AddToArea(m_area, {200, 150}, 0, 0);
    pCreature->ApplyEffects();

    pCreature->handed.clear();
    pCreature->m_effects.AddTail(Timed(CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, 1));
    EXPECT_EQ(pCreature->ApplyEffects(), 1);   // 900 ticks left: 60 seconds
    SetClock(kStart + 1);
    EXPECT_EQ(pCreature->ApplyEffects(), 1);

    ASSERT_EQ(pCreature->handed.size(), 1u);
    const NotingCreature::Handed& glow = pCreature->handed[0];
    EXPECT_EQ(glow.opcode, CGameEffect::OPCODE_COLORGLOW_PULSE);
    EXPECT_EQ(static_cast<uint32_t>(glow.param1), 0xC8C8C800u);
    EXPECT_EQ(glow.param2, 0x00300018);
    EXPECT_EQ(glow.listKind, 1);
    EXPECT_EQ(glow.noSave, 1);
    EXPECT_EQ(glow.sourceId, -1);
    ASSERT_NE(glow.effect, nullptr);
    EXPECT_EQ(glow.effect->durationSeconds, 60 + 2);
    EXPECT_EQ(glow.effect->timing, CGameEffect::TIMING_DURATION);
}

// Luck and blessing keep guard bits of their own, so both act; a second
// luck does not.
TEST_F(NonCumulativeTest, LuckAndBlessingBothAct)
{
    Snapshot plain{};
    CGameSprite* pCreature = Creature(40, 40, plain);
    ASSERT_NE(pCreature, nullptr);
    pCreature->m_effects.AddTail(Timed(CGameEffect::OPCODE_NON_CUMULATIVE_LUCK, 3));
    pCreature->m_effects.AddTail(Timed(CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, 1));
    pCreature->m_effects.AddTail(Timed(CGameEffect::OPCODE_NON_CUMULATIVE_LUCK, 5));
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(Stats(pCreature).m_luck, plain.luck + 3);
    ExpectImproved(plain, pCreature, 1);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x4800000u, 0x4800000u);
}

// The chants end at their first pass; the holy might stays and changes
// nothing. Every class survives a copy.
TEST_F(NonCumulativeTest, ChantsEndAndHolyMightStays)
{
    struct Case {
        uint16_t opcode;
        bool stays;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_NON_CUMULATIVE_CHANT, false},
        {CGameEffect::OPCODE_NON_CUMULATIVE_CHANTBAD, false},
        {CGameEffect::OPCODE_NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode));
        Snapshot plain{};
        CGameSprite* pCreature = Creature(40, 40, plain);
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_effects.AddTail(Timed(c.opcode, 4));
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.stays ? 1 : 0);
        ExpectImproved(plain, pCreature, 0);
    }
    for (uint16_t opcode : {CGameEffect::OPCODE_NON_CUMULATIVE_AID, CGameEffect::OPCODE_NON_CUMULATIVE_BLESS,
                            CGameEffect::OPCODE_NON_CUMULATIVE_CHANT,
                            CGameEffect::OPCODE_NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT,
                            CGameEffect::OPCODE_NON_CUMULATIVE_LUCK, CGameEffect::OPCODE_NON_CUMULATIVE_CHANTBAD,
                            CGameEffect::OPCODE_NON_CUMULATIVE_CURSE}) {
        auto effect = Effect(opcode, 2);
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        ASSERT_NE(copy, nullptr);
        const CGameEffect& original = *effect;
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), typeid(original)) << opcode;
        EXPECT_EQ(copy->param1, 2);
    }
}

// The curse worsens to-hit, saves and damage by its amount once per pass,
// on wrapping bytes; a creature whose permanent state already holds its
// guard bit is never touched.
TEST_F(NonCumulativeTest, CurseActsOncePerPass)
{
    CGameSprite* pCreature = NewNamed("CURSED");
    ASSERT_NE(pCreature, nullptr);
    struct Case {
        int32_t param1;
        int8_t thac0, save, damage;
        int8_t thac0After, saveAfter, damageAfter;
    };
    const Case cases[] = {
        {3, 10, 8, 1, 13, 11, -2},
        {2, 15, 12, 0, 17, 14, -2},
        {0x103, 10, 8, 1, 13, 11, -2},    // only the low byte counts
        {10, 120, 125, -125, -126, -121, 121},   // the bytes wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("curse " + std::to_string(c.param1));
        Reload(pCreature);
        CComputedStats& stats = Stats(pCreature);
        stats.m_thac0 = c.thac0;
        SetSaves(pCreature, c.save, c.save, c.save, c.save, c.save);
        stats.m_damageBonus = c.damage;
        auto first = Effect(CGameEffect::OPCODE_NON_CUMULATIVE_CURSE, c.param1);
        auto second = Effect(CGameEffect::OPCODE_NON_CUMULATIVE_CURSE, c.param1);
        EXPECT_EQ(first->ApplyEffect(pCreature), 1);
        EXPECT_EQ(second->ApplyEffect(pCreature), 1);
        EXPECT_EQ(stats.m_thac0, c.thac0After);
        EXPECT_EQ(stats.m_damageBonus, c.damageAfter);
        for (int8_t save : {stats.m_saveVsDeath, stats.m_saveVsWands, stats.m_saveVsPoly, stats.m_saveVsBreath,
                            stats.m_saveVsSpell})
            EXPECT_EQ(save, c.saveAfter);
        EXPECT_EQ(first->done, 0);
    }

    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, Base32(pCreature, CGameSprite::OFS_STATE_FLAGS) | 0x10);
    Reload(pCreature);
    Stats(pCreature).m_thac0 = 10;
    auto curse = Effect(CGameEffect::OPCODE_NON_CUMULATIVE_CURSE, 3);
    EXPECT_EQ(curse->ApplyEffect(pCreature), 1);
    EXPECT_EQ(Stats(pCreature).m_thac0, 10);
}
