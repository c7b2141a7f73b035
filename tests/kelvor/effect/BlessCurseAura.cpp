// The blessing and curse aura: the opcode that starts its step once, and the
// step's pulses (who is blessed and who cursed, what each pulse effect
// carries, the pulse rhythm, a catch-up call that uses up the time, and a
// holder in no area).
#include "kelvor/effect/EffectHarness.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace auratest {

constexpr uint32_t kStart = 5000;
constexpr uint8_t kAlly = 2;        // the party's side
constexpr uint8_t kNeutral = 128;
constexpr uint8_t kEnemy = 255;

} // namespace auratest

using namespace auratest;

class BlessCurseAuraTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(kStart);
    }
    void TearDown() override
    {
        for (CGameSprite* pCreature : m_creatures) {
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        }
        EffectHarness::TearDown();
    }

    // A creature in the area of the allegiance, noting what it is handed.
    NotingCreature* Creature(POINT at, uint8_t allegiance)
    {
        NotingCreature* pCreature = NewNotingCreature();
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        pCreature->AddToArea(m_area, at, 0, 0);
        pCreature->m_typeAI.m_allegiance = allegiance;
        m_creatures.push_back(pCreature);
        m_area->RefreshObjectLists();   // the range search walks the sorted list
        return pCreature;
    }
    // The holder's aura step, as opcode 204 starts it.
    CEffectStepAura* StartAura(CGameSprite* pHolder, int32_t param1, uint32_t endTick)
    {
        auto effect = Effect(CGameEffect::OPCODE_BLESS_CURSE_AURA, param1, 0, CGameEffect::TIMING_DURATION);
        effect->duration = endTick;
        effect->sourceId = 77;
        EXPECT_EQ(effect->ApplyEffect(pHolder), 1);
        if (pHolder->m_effectTimers.GetCount() != 1)
            return nullptr;
        return static_cast<CEffectStepAura*>(pHolder->m_effectTimers.GetHead());
    }
    // The opcodes handed to each creature, in creation order; cleared.
    std::vector<std::vector<uint16_t>> TakeHanded()
    {
        std::vector<std::vector<uint16_t>> all;
        for (CGameSprite* pCreature : m_creatures) {
            auto* pNoting = static_cast<NotingCreature*>(pCreature);
            std::vector<uint16_t> opcodes;
            for (const NotingCreature::Handed& h : pNoting->handed)
                opcodes.push_back(h.opcode);
            pNoting->handed.clear();
            all.push_back(opcodes);
        }
        return all;
    }

    std::vector<CGameSprite*> m_creatures;
};

// The opcode starts one step for the time the effect has left, carrying its
// amount and source; later passes add nothing and the effect stays.
TEST_F(BlessCurseAuraTest, OpcodeStartsOneStep)
{
    NotingCreature* pHolder = Creature({100, 100}, kAlly);
    ASSERT_NE(pHolder, nullptr);
    auto effect = Effect(CGameEffect::OPCODE_BLESS_CURSE_AURA, 2, 0, CGameEffect::TIMING_DURATION);
    effect->duration = kStart + 300;
    effect->sourceId = 77;
    for (int pass = 0; pass < 3; ++pass) {
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(pHolder), 1);
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(effect->firstApply, 0);
    }
    ASSERT_EQ(pHolder->m_effectTimers.GetCount(), 1);
    auto* pStep = dynamic_cast<CEffectStepAura*>(pHolder->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_AURA);
    EXPECT_EQ(pStep->countdown, 0);
    EXPECT_EQ(pStep->radius, 720);
    EXPECT_EQ(pStep->period, 75);
    EXPECT_EQ(pStep->remaining, 300);
    EXPECT_EQ(pStep->param1, 2);
    EXPECT_EQ(pStep->sourceId, 77);
}

// A pulse blesses every object in reach that is not the holder's enemy,
// the holder and the neutral included, and curses its enemies.
TEST_F(BlessCurseAuraTest, PulseBlessesFriendsAndCursesEnemies)
{
    constexpr uint16_t kBless = CGameEffect::OPCODE_NON_CUMULATIVE_BLESS;
    constexpr uint16_t kCurse = CGameEffect::OPCODE_NON_CUMULATIVE_CURSE;
    struct Case {
        uint8_t holder;
        std::vector<std::vector<uint16_t>> expected;   // the holder, a friend, a neutral, an enemy
    };
    const Case cases[] = {
        {kAlly, {{kBless}, {kBless}, {kBless}, {kCurse}}},
        {kEnemy, {{kBless}, {kCurse}, {kBless}, {kBless}}},
        {kNeutral, {{kBless}, {kBless}, {kBless}, {kBless}}},   // a neutral has no enemies
    };
    NotingCreature* pHolder = Creature({300, 200}, kAlly);
    ASSERT_NE(pHolder, nullptr);
    ASSERT_NE(Creature({500, 200}, kAlly), nullptr);
    ASSERT_NE(Creature({100, 300}, kNeutral), nullptr);
    ASSERT_NE(Creature({600, 50}, kEnemy), nullptr);
    CEffectStepAura* pStep = StartAura(pHolder, 3, kStart + 1000);
    ASSERT_NE(pStep, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("holder allegiance " + std::to_string(c.holder));
        pHolder->m_typeAI.m_allegiance = c.holder;
        pStep->countdown = 0;
        pStep->Step(pHolder, 1);
        EXPECT_EQ(TakeHanded(), c.expected);
    }
}

// Every pulse effect carries the step's amount for six seconds, can be
// dispelled, has power 3 and skips the saving throw; only objects within the
// radius take one.
TEST_F(BlessCurseAuraTest, PulseEffectsAndReach)
{
    NotingCreature* pHolder = Creature({100, 100}, kAlly);
    NotingCreature* pNear = Creature({250, 100}, kEnemy);
    NotingCreature* pFar = Creature({600, 100}, kAlly);
    ASSERT_TRUE(pHolder != nullptr && pNear != nullptr && pFar != nullptr);
    CEffectStepAura* pStep = StartAura(pHolder, -2, kStart + 1000);
    ASSERT_NE(pStep, nullptr);
    pStep->radius = 200;

    pStep->Step(pHolder, 1);
    EXPECT_TRUE(pFar->handed.empty());
    for (NotingCreature* pTaker : {pHolder, pNear}) {
        ASSERT_EQ(pTaker->handed.size(), 1u);
        const NotingCreature::Handed& h = pTaker->handed[0];
        EXPECT_EQ(h.param1, -2);
        EXPECT_EQ(h.timing, CGameEffect::TIMING_DURATION | CGameEffect::TIMING_DISPELLABLE);
        EXPECT_EQ(h.sourceId, -1);
        EXPECT_EQ(h.listKind, 1);
        EXPECT_EQ(h.noSave, 1);
        ASSERT_NE(h.effect, nullptr);
        EXPECT_EQ(h.effect->durationSeconds, 6);
        EXPECT_EQ(h.effect->power, 3);
    }
    EXPECT_EQ(pNear->handed[0].opcode, CGameEffect::OPCODE_NON_CUMULATIVE_CURSE);
}

// Pulses come at the first call and then every 76 calls, while the step
// counts its time down and ends when it is used up.
TEST_F(BlessCurseAuraTest, PulsesEverySeventySixCalls)
{
    NotingCreature* pHolder = Creature({100, 100}, kAlly);
    ASSERT_NE(pHolder, nullptr);
    CEffectStepAura* pStep = StartAura(pHolder, 1, kStart + 200);
    ASSERT_NE(pStep, nullptr);
    std::vector<int> pulses;
    for (int call = 1; call <= 200; ++call) {
        pStep->Step(pHolder, 1);
        if (!pHolder->handed.empty())
            pulses.push_back(call);
        pHolder->handed.clear();
        EXPECT_EQ(pStep->done, call >= 200 ? 1 : 0) << call;
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 77, 153}));
}

// A catch-up call that uses up the time still pulses when one is due; an
// aura that had no time left at its start pulses once; a holder in no area
// keeps counting but hands nothing out.
TEST_F(BlessCurseAuraTest, CatchUpExpiryAndNoArea)
{
    struct Case {
        const char* name;
        uint32_t endTick;
        uint16_t countdown;
        int32_t elapsed;
        bool inArea;
        bool pulses;
        uint16_t countdownAfter;
    };
    const Case cases[] = {
        {"catch-up with a pulse due", kStart + 10, 0, 500, true, true, 75},
        {"catch-up between pulses", kStart + 10, 5, 500, true, false, 4},
        {"no time at the start", kStart - 5, 0, 1, true, true, 75},
        {"holder in no area", kStart + 1000, 0, 1, false, false, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingCreature* pHolder = c.inArea ? Creature({100, 100}, kAlly) : NewNotingCreature();
        ASSERT_NE(pHolder, nullptr);
        if (!c.inArea)
            m_creatures.push_back(pHolder);
        CEffectStepAura* pStep = StartAura(pHolder, 1, c.endTick);
        ASSERT_NE(pStep, nullptr);
        pStep->countdown = c.countdown;
        pStep->Step(pHolder, c.elapsed);
        EXPECT_EQ(pHolder->handed.empty(), !c.pulses);
        EXPECT_EQ(pStep->countdown, c.countdownAfter);
        EXPECT_EQ(pStep->done, c.inArea ? 1 : 0);
    }
}

// Through the holder's own statistics pass: the aura's pulses bless the
// holder, and two overlapping blessings count once.
TEST_F(BlessCurseAuraTest, HolderIsBlessedThroughItsOwnPulse)
{
    NotingCreature* pHolder = Creature({100, 100}, kAlly);
    ASSERT_NE(pHolder, nullptr);
    pHolder->passOn = true;
    SetBase8(pHolder, 0x052, 15);   // THAC0, away from its bounds
    EXPECT_EQ(pHolder->ApplyEffects(), 1);
    const int32_t plainThac0 = Stats(pHolder).m_thac0;
    CEffectStepAura* pStep = StartAura(pHolder, 2, kStart + 1000);
    ASSERT_NE(pStep, nullptr);
    pStep->Step(pHolder, 1);
    pStep->countdown = 0;
    pStep->Step(pHolder, 1);   // a second pulse overlapping the first

    EXPECT_EQ(pHolder->ApplyEffects(), 1);
    const std::vector<uint16_t> opcodes = Opcodes(pHolder->m_effects);
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), CGameEffect::OPCODE_NON_CUMULATIVE_BLESS), 2);
    EXPECT_NE(Stats(pHolder).m_stateFlags & 0x800000u, 0u);
    EXPECT_EQ(Stats(pHolder).m_thac0, plainThac0 - 2);
}
