// Healing, the maximum hit points and poison: the modes of each opcode, the
// floating gain text, the raising of the dead, the dice, and the poison step
// the creature is handed.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "crt/Crt.h"

#include <memory>

namespace {

class HealTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        World().m_hitPointGainText.m_text = "Healed";
    }
    void TearDown() override
    {
        // The creatures' step lists do not own their steps.
        for (CGameSprite* pCreature : m_creatures) {
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        }
        EffectHarness::TearDown();
    }

    // A creature outside the party with its saved maximum, permanent and
    // active maximum and current hit points.
    CGameSprite* Creature(int32_t maximum, int32_t hitPoints)
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature == nullptr)
            return nullptr;
        pCreature->m_previousStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        pCreature->m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, static_cast<uint16_t>(maximum));
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(hitPoints));
        pCreature->GetAIType().m_allegiance = 128;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    static int32_t PermanentMaximum(CGameSprite* pCreature)
    {
        return Base16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS);
    }
    // The factory's object of the opcode, owned by the test.
    static CEffectStepPoison* OnlyPoisonStep(CGameSprite* pCreature)
    {
        if (pCreature->m_effectTimers.GetCount() != 1)
            return nullptr;
        return dynamic_cast<CEffectStepPoison*>(pCreature->m_effectTimers.GetHead());
    }

    std::vector<CGameSprite*> m_creatures;
};

// Each mode of the heal against the saved maximum; an add of 0x7FFFFFFF
// (the "heal fully" a long absence hands over) fills up instead of wrapping.
TEST_F(HealTest, HealModesMeasureAgainstTheSavedMaximum)
{
    struct Case {
        int32_t param1;
        int32_t mode;
        int32_t maximum;
        int32_t hitPoints;
        int32_t expected;
    };
    const Case cases[] = {
        {10, 0, 12, 5, 12},
        {3, 0, 12, 5, 8},
        {0x7FFFFFFF, 0, 30, 5, 30},
        {8, 1, 12, 5, 8},
        {50, 1, 12, 5, 12},
        {50, 2, 30, 20, 30},
        {10, 2, 30, 20, 23},
        {10, 3, 30, 20, 20},
        {0, 4, 30, 20, 30},
        {10, 9, 30, 20, 20},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature(c.maximum, c.hitPoints);
        ASSERT_NE(pCreature, nullptr);
        auto pHeal = Effect(CGameEffectHeal::OPCODE, c.param1, c.mode);
        ASSERT_NE(dynamic_cast<CGameEffectHeal*>(pHeal.get()), nullptr);
        EXPECT_EQ(pHeal->ApplyEffect(pCreature), 1);
        EXPECT_EQ(HitPoints(pCreature), c.expected) << c.param1 << " mode " << c.mode;
        EXPECT_EQ(pHeal->done, 1);
    }
}

// A creature at or above its saved maximum is not healed: no dice are
// rolled and nothing is announced.
TEST_F(HealTest, HealAtTheMaximumDoesNothing)
{
    CGameSprite* pCreature = Creature(12, 12);
    ASSERT_NE(pCreature, nullptr);
    ClearQueue();
    auto pHeal = Effect(CGameEffectHeal::OPCODE, 5, 0);
    pHeal->diceCount = 2;
    pHeal->diceSides = 6;
    pHeal->ApplyEffect(pCreature);
    EXPECT_EQ(HitPoints(pCreature), 12);
    EXPECT_EQ(pHeal->param1, 5);
    EXPECT_EQ(pHeal->firstApply, 1);
    EXPECT_EQ(pHeal->done, 1);
    EXPECT_EQ(QueuedCount(), 0u);
}

// The dice are added to param1 once, shifted by the saved luck: with luck
// 9 every die of 4 faces shows 4.
TEST_F(HealTest, HealAddsItsDiceOnce)
{
    CGameSprite* pCreature = Creature(30, 1);
    ASSERT_NE(pCreature, nullptr);
    pCreature->m_previousStats.m_luck = 9;
    auto pHeal = Effect(CGameEffectHeal::OPCODE, 1, 0);
    pHeal->diceCount = 2;
    pHeal->diceSides = 4;
    pHeal->ApplyEffect(pCreature);
    EXPECT_EQ(pHeal->param1, 9);
    EXPECT_EQ(pHeal->firstApply, 0);
    EXPECT_EQ(HitPoints(pCreature), 10);
    pHeal->ApplyEffect(pCreature);
    EXPECT_EQ(pHeal->param1, 9);
    EXPECT_EQ(HitPoints(pCreature), 19);
}

// On the world screen the gain floats over a player character as the gain
// text and the number; over any other creature, or on another screen,
// nothing floats.
TEST_F(HealTest, TheGainFloatsOverAPlayerCharacterOnTheWorldScreen)
{
    CGameSprite* pCreature = Creature(12, 5);
    ASSERT_NE(pCreature, nullptr);
    pCreature->GetAIType().m_allegiance = 2;
    Effect(CGameEffectHeal::OPCODE, 10, 0)->ApplyEffect(pCreature);
    ASSERT_EQ(m_area->floatingTexts.GetCount(), 1);
    const CFloatMessage* pText = m_area->floatingTexts.GetHead();
    EXPECT_STREQ(static_cast<LPCSTR>(pText->m_text), "Healed 7");
    EXPECT_EQ(pText->m_colour, 0xFA00u);
    EXPECT_EQ(pText->m_objectId, pCreature->GetId());
    EXPECT_EQ(pText->m_kind, 0);
    EXPECT_EQ(pText->m_flags, 7);

    CGameSprite* pOther = Creature(12, 5);
    ASSERT_NE(pOther, nullptr);
    Effect(CGameEffectHeal::OPCODE, 10, 0)->ApplyEffect(pOther);
    EXPECT_EQ(HitPoints(pOther), 12);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 1);

    m_app->m_pCurrentScreen.store(nullptr);
    SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 5);
    Effect(CGameEffectHeal::OPCODE, 10, 0)->ApplyEffect(pCreature);
    EXPECT_EQ(HitPoints(pCreature), 12);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 1);
}

// The dead are healed only when the high half of param2 is exactly 1, and
// then the resurrection raises them first (to 1 hit point) and the mode
// heals on from there.
TEST_F(HealTest, HealRaisesTheDeadOnlyWhenAsked)
{
    CGameSprite* pCreature = Creature(30, 0);
    ASSERT_NE(pCreature, nullptr);
    SetDead(pCreature);
    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, CComputedStats::STATE_DEAD);
    for (int32_t flags : {0x00000, 0x20000, 0x30000}) {
        auto pHeal = Effect(CGameEffectHeal::OPCODE, 10, flags);
        pHeal->ApplyEffect(pCreature);
        EXPECT_EQ(HitPoints(pCreature), 0) << std::hex << flags;
        EXPECT_EQ(pHeal->done, 1);
    }

    Effect(CGameEffectHeal::OPCODE, 5, 0x10000 | CGameEffectHeal::MODE_ADD)->ApplyEffect(pCreature);
    EXPECT_EQ(HitPoints(pCreature), 6);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & CComputedStats::STATE_DEAD, 0u);
    EXPECT_EQ(Base16(pCreature, CGameSprite::OFS_STATE_FLAGS) & CComputedStats::STATE_DEAD, 0u);
}

// The maximum hit points by mode: a permanent effect changes the base
// record once and asks for a new evaluation; any other timing changes the
// active maximum and stays.
TEST_F(HealTest, HitPointsModes)
{
    struct Case {
        const char* name;
        int32_t param1;
        int32_t mode;
        uint16_t timing;
        int32_t permanentMaximum;   // before and (second line) after
        int32_t expectedPermanent;
        int32_t expectedActive;
        int32_t expectedHitPoints;  // from 10
    };
    constexpr uint16_t P = CGameEffect::TIMING_PERMANENT;
    constexpr uint16_t T = CGameEffect::TIMING_RUNNING;
    const Case cases[] = {
        {"add permanent", 5, 0, P, 20, 25, 25, 15},
        {"add temporary", 5, 0, T, 20, 20, 25, 15},
        {"add negative", -3, 0, P, 20, 17, 17, 7},
        {"set low byte", 300, 1, P, 20, 44, 20, 10},
        {"set temporary", 300, 1, T, 20, 20, 44, 10},
        {"set as mode 4", 300, 4, P, 20, 44, 20, 10},
        {"percent healing", 200, 2, P, 20, 40, 20, 30},
        {"percent healing temporary", 200, 2, T, 20, 20, 40, 30},
        {"percent at least 1", 50, 2, T, 1, 1, 1, 10},
        {"percent without healing", 200, 5, P, 20, 40, 20, 10},
        {"add to the maximum only", 5, 3, P, 20, 25, 25, 10},
        {"add to the maximum only, temporary", 5, 3, T, 20, 20, 25, 10},
        {"unknown mode", 5, 7, P, 20, 20, 20, 10},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature(20, 10);
        ASSERT_NE(pCreature, nullptr);
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, static_cast<uint16_t>(c.permanentMaximum));
        auto pEffect = Effect(CGameEffectHitPoints::OPCODE, c.param1, c.mode, c.timing);
        ASSERT_NE(dynamic_cast<CGameEffectHitPoints*>(pEffect.get()), nullptr);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(PermanentMaximum(pCreature), c.expectedPermanent) << c.name;
        EXPECT_EQ(Stats(pCreature).m_maxHitPoints, c.expectedActive) << c.name;
        EXPECT_EQ(HitPoints(pCreature), c.expectedHitPoints) << c.name;
        const bool bChanged = c.mode <= 5;
        EXPECT_EQ(pEffect->done, c.timing == P && bChanged ? 1 : 0) << c.name;
        EXPECT_EQ(pEffect->permanentApplied, c.timing == P && bChanged ? 1 : 0) << c.name;
        EXPECT_EQ(pEffect->firstApply, 0) << c.name;
    }
}

// A temporary add heals only on its first application; each evaluation adds
// to the active maximum again. The dead, the stone and the frozen, and a
// creature below -9 hit points, keep their maximum.
TEST_F(HealTest, HitPointsLeavesTheDeadAndHealsOnce)
{
    CGameSprite* pCreature = Creature(20, 10);
    ASSERT_NE(pCreature, nullptr);
    auto pEffect = Effect(CGameEffectHitPoints::OPCODE, 5, 0, CGameEffect::TIMING_RUNNING);
    pEffect->ApplyEffect(pCreature);
    Stats(pCreature).m_maxHitPoints = 20;
    pEffect->ApplyEffect(pCreature);
    EXPECT_EQ(Stats(pCreature).m_maxHitPoints, 25);
    EXPECT_EQ(HitPoints(pCreature), 15);

    for (uint32_t state : {0x800u, 0x200u, 0x80u, 0x40u}) {
        CGameSprite* pGone = Creature(20, 10);
        ASSERT_NE(pGone, nullptr);
        SetBase32(pGone, CGameSprite::OFS_STATE_FLAGS, state);
        auto pAdd = Effect(CGameEffectHitPoints::OPCODE, 5, 0);
        pAdd->ApplyEffect(pGone);
        EXPECT_EQ(PermanentMaximum(pGone), 20) << std::hex << state;
        EXPECT_EQ(pAdd->done, 1);
        EXPECT_EQ(pAdd->permanentApplied, 0);
    }
    CGameSprite* pDying = Creature(20, -10);
    ASSERT_NE(pDying, nullptr);
    Effect(CGameEffectHitPoints::OPCODE, 5, 0)->ApplyEffect(pDying);
    EXPECT_EQ(PermanentMaximum(pDying), 20);
    EXPECT_EQ(HitPoints(pDying), -10);
}

// Through the creature's lists: a temporary add counts once per
// evaluation (the active maximum starts again from the base record), a
// permanent one changes the base record once and is in the statistics after
// one evaluation.
TEST_F(HealTest, HitPointsThroughTheEvaluation)
{
    SetClock(1000);
    CGameSprite* pCreature = Creature(20, 10);
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Make(Record(CGameEffectHitPoints::OPCODE, 5, 0, CGameEffect::TIMING_DURATION, 60)), 1, 1);
    ASSERT_EQ(pCreature->m_effects.GetCount(), 1);
    pCreature->ApplyEffects();
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_maxHitPoints, 25);
    EXPECT_EQ(PermanentMaximum(pCreature), 20);
    EXPECT_EQ(HitPoints(pCreature), 15);

    pCreature->m_effects.AddTail(Make(Record(CGameEffectHitPoints::OPCODE, 300, 1, CGameEffect::TIMING_PERMANENT)));
    pCreature->ApplyEffects();
    EXPECT_EQ(PermanentMaximum(pCreature), 44);
    EXPECT_EQ(Stats(pCreature).m_maxHitPoints, 49);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);
}

// Each poison mode's step: what param1 means in it, the effect's source, and
// the poisoned state at once.
TEST_F(HealTest, PoisonHandsOverAStepAndPoisonsAtOnce)
{
    struct Case {
        int32_t mode;
        int16_t stepMode;
        int16_t amount;
        int16_t damage;
        int16_t interval;
    };
    const Case cases[] = {
        {0, 0, 12, 1, 1},
        {1, 0, 10, 1, 1},   // 25 % of 40 hit points
        {2, 2, 1, 25, 1},
        {3, 3, 1, 1, 25},
    };
    SetClock(1000);
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature(50, 40);
        ASSERT_NE(pCreature, nullptr);
        auto pPoison = Effect(CGameEffectPoison::OPCODE, c.mode == 0 ? 12 : 25, c.mode, CGameEffect::TIMING_RUNNING);
        ASSERT_NE(dynamic_cast<CGameEffectPoison*>(pPoison.get()), nullptr);
        pPoison->duration = 1450;
        pPoison->sourceId = 77;
        EXPECT_EQ(pPoison->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pPoison->done, 1);
        EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x4000u, 0x4000u) << c.mode;
        CEffectStepPoison* pStep = OnlyPoisonStep(pCreature);
        ASSERT_NE(pStep, nullptr) << c.mode;
        EXPECT_EQ(pStep->kind, CEffectStep::KIND_POISON);
        EXPECT_EQ(pStep->sourceId, 77);
        EXPECT_EQ(pStep->mode, c.stepMode) << c.mode;
        EXPECT_EQ(pStep->amount, c.amount) << c.mode;
        EXPECT_EQ(pStep->damage, c.damage) << c.mode;
        EXPECT_EQ(pStep->interval, c.interval) << c.mode;
        EXPECT_EQ(pStep->remaining, 450) << c.mode;
    }

    CGameSprite* pCreature = Creature(50, 40);
    ASSERT_NE(pCreature, nullptr);
    auto pUnknown = Effect(CGameEffectPoison::OPCODE, 3, 4);
    pUnknown->ApplyEffect(pCreature);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 0);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x4000u, 0u);
}

// A poison handed over through the creature's list for 3000 seconds keeps
// its 45000 ticks: a cut to 16 bits would have ended it on its first step.
TEST_F(HealTest, ALongPoisonKeepsItsWholeTime)
{
    SetClock(1000);
    CGameSprite* pCreature = Creature(50, 40);
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Make(Record(CGameEffectPoison::OPCODE, 1, 2, CGameEffect::TIMING_DURATION, 3000)), 1, 1);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x4000u, 0x4000u);
    CEffectStepPoison* pStep = OnlyPoisonStep(pCreature);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->remaining, 45000);
    EXPECT_EQ(pStep->damage, 1);
    pCreature->UpdateTimedEffectObjects(1);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(pStep->done, 0);
}

} // namespace
