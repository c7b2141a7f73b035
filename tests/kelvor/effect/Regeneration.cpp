// Regeneration: the equipped form that counts its own time and hands out
// heals, the timed form that leaves the work to one step, a long effect
// whose step keeps its whole time, bad data, and the copy starting over.
#include "kelvor/effect/EffectHarness.h"

#include <memory>

namespace regenerationtest {

// The heals the creature was handed.
std::vector<NotingCreature::Handed> Heals(const NotingCreature* pCreature)
{
    std::vector<NotingCreature::Handed> heals;
    for (const NotingCreature::Handed& h : pCreature->handed)
        if (h.opcode == CGameEffect::OPCODE_HEAL)
            heals.push_back(h);
    return heals;
}

constexpr uint16_t kTimed = CGameEffect::TIMING_DURATION;
constexpr uint16_t kEquipped = CGameEffect::TIMING_WHILE_EQUIPPED;
constexpr uint32_t kStart = 1000;

} // namespace regenerationtest

using namespace regenerationtest;

class RegenerationTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(kStart);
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

    // A creature in the area with its maximum and current hit points, its
    // statistics evaluated.
    NotingCreature* Creature(uint16_t maximum, uint16_t hitPoints)
    {
        NotingCreature* pCreature = NewNotingCreature(true);
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        pCreature->AddToArea(m_area, {200, 150}, 0, 0);
        m_creatures.push_back(pCreature);
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, maximum);
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, hitPoints);
        pCreature->ApplyEffects();
        pCreature->m_previousStats = pCreature->m_derivedStats;
        return pCreature;
    }
    static CGameEffect* Regeneration(int32_t param1, int32_t param2, uint16_t timing, int32_t duration = 0)
    {
        return Make(Record(CGameEffect::OPCODE_REGENERATION, param1, param2, timing, duration));
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    std::vector<CGameSprite*> m_creatures;
};

// While its item is worn the effect heals at each of its intervals while
// the creature is below its maximum, and hands out no heal at the maximum.
TEST_F(RegenerationTest, WhileWornItHealsAtEachIntervalBelowTheMaximum)
{
    struct Case {
        int32_t param2;
        int32_t param1;
        uint16_t hitPoints;
        std::vector<uint32_t> healTicks;
        int32_t healed;       // hit points per heal
        int32_t finalHitPoints;
    };
    // Maximum 20, ticks 1000 to 1125.
    const Case cases[] = {
        {2, 3, 10, {1015, 1030, 1045, 1060}, 3, 20},
        {0, 0, 5, {1015}, 20, 20},
        {1, 50, 5, {1015, 1030}, 10, 20},
        {3, 4, 5, {1060, 1120}, 1, 7},
    };
    for (const Case& c : cases) {
        SetClock(kStart);
        NotingCreature* pCreature = Creature(20, c.hitPoints);
        ASSERT_NE(pCreature, nullptr);
        pCreature->AddEffect(Regeneration(c.param1, c.param2, kEquipped), 2, 1);
        ASSERT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
        for (uint32_t tick = kStart; tick <= kStart + 125; ++tick) {
            SetClock(tick);
            pCreature->m_effectsDirty = FALSE;
            pCreature->ApplyEffects();
            // The effect keeps the evaluation coming back.
            EXPECT_EQ(pCreature->m_effectsDirty, TRUE);
        }
        const std::string label = "param2 " + std::to_string(c.param2);
        std::vector<uint32_t> ticks;
        for (const NotingCreature::Handed& heal : Heals(pCreature)) {
            ticks.push_back(heal.tick);
            EXPECT_EQ(heal.param1, c.healed) << label;
            EXPECT_EQ(heal.param2, 0) << label;
            EXPECT_EQ(heal.timing, kTimed) << label;
            EXPECT_EQ(heal.listKind, 1) << label;
            EXPECT_EQ(heal.noSave, 1) << label;
        }
        EXPECT_EQ(ticks, c.healTicks) << label;
        EXPECT_EQ(HitPoints(pCreature), c.finalHitPoints) << label;
        EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty()) << label;
        EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1) << label;
    }
}

// Any other timing leaves the work to one regeneration step of the
// effect's time: it heals every 16 calls, and the effect itself only
// waits for its end tick.
TEST_F(RegenerationTest, ATimedEffectHandsItsWorkToOneStep)
{
    NotingCreature* pCreature = Creature(20, 1);
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Regeneration(3, 2, kTimed, 60), 1, 1);
    for (int i = 0; i < 3; ++i)
        pCreature->ApplyEffects();
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    auto* pStep = dynamic_cast<CEffectStepRegeneration*>(pCreature->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->mode, 2);
    EXPECT_EQ(pStep->damage, 3);
    EXPECT_EQ(pStep->interval, 15);
    EXPECT_EQ(pStep->remaining, 900);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);

    for (uint32_t tick = kStart + 1; tick <= kStart + 900; ++tick) {
        SetClock(tick);
        pCreature->ApplyEffects();
        pCreature->UpdateTimedEffectObjects(1);
    }
    std::vector<uint32_t> ticks;
    for (const NotingCreature::Handed& heal : Heals(pCreature))
        ticks.push_back(heal.tick);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{1016, 1032, 1048, 1064, 1080, 1096, 1112}));
    EXPECT_EQ(HitPoints(pCreature), 20);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
}

// A regeneration of more than 32767 ticks hands its step every tick it
// has: the step does not end at its first call.
TEST_F(RegenerationTest, ALongRegenerationKeepsItsWholeTime)
{
    NotingCreature* pCreature = Creature(20, 1);
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Regeneration(3, 2, kTimed, 3000), 1, 1);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(static_cast<CEffectStepCounter*>(pCreature->m_effectTimers.GetHead())->remaining, 45000);
    for (uint32_t tick = kStart + 1; tick <= kStart + 20; ++tick) {
        SetClock(tick);
        pCreature->UpdateTimedEffectObjects(1);
    }
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(static_cast<CEffectStepCounter*>(pCreature->m_effectTimers.GetHead())->remaining, 44980);
    EXPECT_EQ(Heals(pCreature).size(), 1u);
}

// A param2 outside 0..3 is bad data: no step, and a worn effect keeps its
// amount and interval at 0.
TEST_F(RegenerationTest, AnUnknownRateDoesNothing)
{
    NotingCreature* pCreature = Creature(20, 1);
    ASSERT_NE(pCreature, nullptr);
    for (int32_t param2 : {4, -1}) {
        std::unique_ptr<CGameEffect> pTimed(Regeneration(3, param2, CGameEffect::TIMING_RUNNING, kStart + 900));
        pTimed->ApplyEffect(pCreature);
        EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty()) << param2;
        EXPECT_EQ(pTimed->done, 0) << param2;

        std::unique_ptr<CGameEffect> pWorn(Regeneration(3, param2, kEquipped));
        pWorn->ApplyEffect(pCreature);
        auto* pRegeneration = dynamic_cast<CGameEffectRegeneration*>(pWorn.get());
        ASSERT_NE(pRegeneration, nullptr);
        EXPECT_EQ(pRegeneration->amount, 0) << param2;
        EXPECT_EQ(pRegeneration->interval, 0) << param2;
    }
    EXPECT_EQ(HitPoints(pCreature), 1);
}

// The factory's object and a copy start with their counters at 0 and do
// their first application afresh.
TEST_F(RegenerationTest, ACopyStartsCountingAfresh)
{
    NotingCreature* pCreature = Creature(20, 1);
    ASSERT_NE(pCreature, nullptr);
    std::unique_ptr<CGameEffect> pEffect(Regeneration(3, 2, kEquipped));
    auto* pWorn = dynamic_cast<CGameEffectRegeneration*>(pEffect.get());
    ASSERT_NE(pWorn, nullptr);
    EXPECT_EQ(pWorn->amount, 0);
    EXPECT_EQ(pWorn->interval, 0);
    EXPECT_EQ(pWorn->nextHealTime, 0u);
    pWorn->ApplyEffect(pCreature);
    EXPECT_EQ(pWorn->amount, 3);
    EXPECT_EQ(pWorn->interval, 15);
    EXPECT_EQ(pWorn->nextHealTime, kStart + 15);

    std::unique_ptr<CGameEffect> pCopied(pWorn->Copy());
    auto* pCopy = dynamic_cast<CGameEffectRegeneration*>(pCopied.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->amount, 0);
    EXPECT_EQ(pCopy->interval, 0);
    EXPECT_EQ(pCopy->nextHealTime, 0u);
    EXPECT_EQ(pCopy->firstApply, 1);
    EXPECT_EQ(pCopy->param1, 3);
    EXPECT_EQ(pCopy->timing, kEquipped);
}
