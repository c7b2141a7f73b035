// Conditions and their cures: the state bits in the computed and the base
// state word, the penalties of blindness, feeblemindedness and deafness,
// cures that take the effects out of both lists (also from inside a pass),
// disease steps and ability losses, and holding creatures by selector.
#include "kelvor/effect/EffectHarness.h"

#include "script/CAIObjectType.h"

#include <memory>
#include <typeinfo>

namespace conditiontest {

constexpr uint32_t kStunned = 0x8;
constexpr uint32_t kHeld = 0x20;
constexpr uint32_t kSilenced = 0x1000;
constexpr uint32_t kInfravision = 0x20000;
constexpr uint32_t kBlind = 0x40000;
constexpr uint32_t kDiseased = 0x80000;
constexpr uint32_t kFeebleminded = 0x100000;
constexpr uint32_t kNondetection = 0x200000;
constexpr uint32_t kInvisible = 0x2000000;
// A bit no condition here touches, to show the others stay.
constexpr uint32_t kBystanderBit = 0x4;

constexpr uint32_t kOfsThac0 = 0x052;
constexpr uint16_t kTimed = CGameEffect::TIMING_DURATION;
constexpr uint16_t kPermanent = CGameEffect::TIMING_PERMANENT;

} // namespace conditiontest

using namespace conditiontest;

class ConditionTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(1000);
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

    CGameSprite* Creature()
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature != nullptr) {
            m_creatures.push_back(pCreature);
            pCreature->ApplyEffects();
        }
        return pCreature;
    }
    // Hands the creature a new effect as any source does.
    static void Give(CGameSprite* pCreature, uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0,
                     uint16_t timing = kPermanent, int32_t duration = 0)
    {
        pCreature->AddEffect(Make(Record(opcode, param1, param2, timing, duration)), 1, 1);
    }
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        const uint8_t* p = BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static uint32_t State(CGameSprite* pCreature) { return Stats(pCreature).m_stateFlags; }
    static bool Holds(CEffectList& list, uint16_t opcode)
    {
        for (uint16_t held : Opcodes(list))
            if (held == opcode)
                return true;
        return false;
    }

    std::vector<CGameSprite*> m_creatures;
};

// Every condition and cure opcode has its class, and its copy keeps it.
TEST_F(ConditionTest, EachOpcodeBuildsItsClassAndCopiesIt)
{
    const uint16_t opcodes[] = {46, 47, 48, 63, 64, 69, 70, 74, 75, 76, 77, 78, 79, 80, 81, 109, 116, 136};
    for (uint16_t opcode : opcodes) {
        auto pEffect = Effect(opcode);
        ASSERT_NE(pEffect, nullptr) << opcode;
        EXPECT_TRUE(CGameEffect::HasOwnClass(opcode)) << opcode;
        std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
        const CGameEffect& effect = *pEffect;
        const CGameEffect& copy = *pCopy;
        EXPECT_EQ(typeid(copy), typeid(effect)) << opcode;
        EXPECT_NE(typeid(effect), typeid(CGameEffect)) << opcode;
        EXPECT_EQ(pEffect->HasProperty(), 0) << opcode;
    }
}

// A condition sets its bit in the computed word; a permanent one also in the
// base word (with its penalties) and ends, any other stays. Deafness has no
// permanent form.
TEST_F(ConditionTest, ConditionsByTiming)
{
    struct Case {
        uint16_t opcode;
        uint16_t timing;
        uint32_t bit;
        bool baseBit;
        int32_t done;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_INFRAVISION, kTimed, kInfravision, false, 0},
        {CGameEffect::OPCODE_INFRAVISION, kPermanent, kInfravision, true, 1},
        {CGameEffect::OPCODE_NONDETECTION, kTimed, kNondetection, false, 0},
        {CGameEffect::OPCODE_NONDETECTION, kPermanent | CGameEffect::TIMING_DISPELLABLE, kNondetection, true, 1},
        {CGameEffect::OPCODE_BLINDNESS, kTimed, kBlind, false, 0},
        {CGameEffect::OPCODE_BLINDNESS, kPermanent, kBlind, true, 1},
        {CGameEffect::OPCODE_FEEBLEMINDEDNESS, kTimed, kFeebleminded, false, 0},
        {CGameEffect::OPCODE_FEEBLEMINDEDNESS, kPermanent, kFeebleminded, true, 1},
        {CGameEffect::OPCODE_DEAFNESS, kTimed, 0, false, 0},
        {CGameEffect::OPCODE_DEAFNESS, kPermanent, 0, false, 0},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        SetBase8(pCreature, kOfsThac0, 15);
        SetBase16(pCreature, CGameSprite::OFS_ARMOR_CLASS, 6);
        SetBase16(pCreature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5);
        SetBase8(pCreature, CGameSprite::OFS_INTELLIGENCE, 14);
        pCreature->ApplyEffects();
        Stats(pCreature).m_spellFailureMage = 10;
        Stats(pCreature).m_spellFailurePriest = 220;
        const uint32_t nStateBefore = State(pCreature) | kBystanderBit;
        Stats(pCreature).m_stateFlags = nStateBefore;

        auto pEffect = Effect(c.opcode, 0, 0, c.timing);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        const std::string label = std::to_string(c.opcode) + " timing " + std::to_string(c.timing);
        EXPECT_EQ(State(pCreature), nStateBefore | c.bit) << label;
        EXPECT_EQ(BaseState(pCreature), c.baseBit ? c.bit : 0u) << label;
        EXPECT_EQ(pEffect->done, c.done) << label;

        const bool bPermanent = c.baseBit;
        if (c.opcode == CGameEffect::OPCODE_BLINDNESS) {
            EXPECT_EQ(Stats(pCreature).m_thac0, 19) << label;
            EXPECT_EQ(Stats(pCreature).m_armorClass, 9) << label;
            EXPECT_EQ(Base8(pCreature, kOfsThac0), bPermanent ? 19 : 15) << label;
            EXPECT_EQ(Base16(pCreature, CGameSprite::OFS_ARMOR_CLASS), bPermanent ? 10 : 6) << label;
            EXPECT_EQ(Base16(pCreature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE), bPermanent ? 9 : 5) << label;
        }
        if (c.opcode == CGameEffect::OPCODE_FEEBLEMINDEDNESS) {
            EXPECT_EQ(Stats(pCreature).m_intelligence, 3) << label;
            EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_INTELLIGENCE), bPermanent ? 3 : 14) << label;
        }
        if (c.opcode == CGameEffect::OPCODE_DEAFNESS) {
            // Plain byte sums: 220 + 50 wraps.
            EXPECT_EQ(Stats(pCreature).m_spellFailureMage, 60) << label;
            EXPECT_EQ(Stats(pCreature).m_spellFailurePriest, 14) << label;
        }
    }
}

// A temporary blindness makes THAC0 and armour class 4 worse at every
// evaluation, never more; it goes with its time.
TEST_F(ConditionTest, TemporaryBlindnessActsOncePerEvaluation)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsThac0, 15);
    SetBase16(pCreature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5);
    Give(pCreature, CGameEffect::OPCODE_BLINDNESS, 0, 0, kTimed, 10);
    for (int i = 0; i < 3; ++i) {
        pCreature->ApplyEffects();
        EXPECT_EQ(Stats(pCreature).m_thac0, 19);
        EXPECT_EQ(Stats(pCreature).m_armorClass, 9);
        EXPECT_NE(State(pCreature) & kBlind, 0u);
    }
    SetClock(1000 + 150);
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_thac0, 15);
    EXPECT_EQ(Stats(pCreature).m_armorClass, 5);
    EXPECT_EQ(State(pCreature) & kBlind, 0u);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// The cure takes the blindness away but not what a permanent one did to
// the base THAC0 and armour class.
TEST_F(ConditionTest, CureOfPermanentBlindnessKeepsItsPenalties)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsThac0, 15);
    SetBase16(pCreature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5);
    Give(pCreature, CGameEffect::OPCODE_BLINDNESS);
    pCreature->ApplyEffects();
    EXPECT_NE(BaseState(pCreature) & kBlind, 0u);
    EXPECT_NE(State(pCreature) & kBlind, 0u);
    EXPECT_EQ(Stats(pCreature).m_thac0, 19);

    Give(pCreature, CGameEffect::OPCODE_CUREBLINDESS);
    pCreature->ApplyEffects();
    EXPECT_EQ(BaseState(pCreature) & kBlind, 0u);
    EXPECT_EQ(State(pCreature) & kBlind, 0u);
    EXPECT_EQ(Stats(pCreature).m_thac0, 19);
    EXPECT_EQ(Stats(pCreature).m_armorClass, 9);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// Each cure clears its bit in both words, keeps the other bits, and deletes
// the effects of its opcode from both lists while others stay; it ends.
TEST_F(ConditionTest, CuresClearTheirBitAndDeleteTheirEffects)
{
    struct Case {
        uint16_t cure;
        uint32_t bit;
        std::vector<uint16_t> cured;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_UNSTUN, kStunned, {CGameEffect::OPCODE_STUN, CGameEffect::OPCODE_HOLD_CREATURE}},
        {CGameEffect::OPCODE_VOCALIZE, kSilenced, {CGameEffect::OPCODE_SILENCE}},
        {CGameEffect::OPCODE_INFRAVISIONOFF, kInfravision, {CGameEffect::OPCODE_INFRAVISION}},
        {CGameEffect::OPCODE_ENDNONDETECTION, kNondetection, {CGameEffect::OPCODE_NONDETECTION}},
        {CGameEffect::OPCODE_CUREBLINDESS, kBlind, {CGameEffect::OPCODE_BLINDNESS}},
        {CGameEffect::OPCODE_CUREFEEBLEMINDEDNESS, kFeebleminded, {CGameEffect::OPCODE_FEEBLEMINDEDNESS}},
        {CGameEffect::OPCODE_CUREDISEASE, kDiseased, {CGameEffect::OPCODE_DISEASE}},
        {CGameEffect::OPCODE_CUREDEAFNESS, 0, {CGameEffect::OPCODE_DEAFNESS}},
    };
    const uint16_t kOther = CGameEffect::OPCODE_LUCK;
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        for (uint16_t cured : c.cured) {
            pCreature->m_effects.AddTail(Make(Record(cured, 0, 0, kTimed)));
            pCreature->m_equippedEffects.AddTail(Make(Record(cured, 0, 7, CGameEffect::TIMING_WHILE_EQUIPPED)));
        }
        pCreature->m_effects.AddTail(Make(Record(kOther)));
        pCreature->m_equippedEffects.AddTail(Make(Record(kOther)));
        const uint32_t nState = c.bit | kBystanderBit | kHeld;
        Stats(pCreature).m_stateFlags = nState;
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, nState);

        auto pCure = Effect(c.cure);
        EXPECT_EQ(pCure->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pCure->done, 1) << c.cure;
        EXPECT_EQ(State(pCreature), nState & ~c.bit) << c.cure;
        EXPECT_EQ(BaseState(pCreature), nState & ~c.bit) << c.cure;
        EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{kOther}) << c.cure;
        EXPECT_EQ(Opcodes(pCreature->m_equippedEffects), std::vector<uint16_t>{kOther}) << c.cure;
    }
}

// Unstunning lets go of a held creature at once, but the held bit waits
// for the next evaluation, which no longer finds the hold.
TEST_F(ConditionTest, UnstunEndsTheHoldAndLeavesTheBitToTheNextEvaluation)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    Give(pCreature, CGameEffect::OPCODE_HOLD_CREATURE, 0, 2, kTimed, 30);
    pCreature->ApplyEffects();
    ASSERT_EQ(Stats(pCreature).m_held, 1u);
    ASSERT_NE(State(pCreature) & kHeld, 0u);

    Effect(CGameEffect::OPCODE_UNSTUN)->ApplyEffect(pCreature);
    EXPECT_EQ(Stats(pCreature).m_held, 0u);
    EXPECT_NE(State(pCreature) & kHeld, 0u);
    EXPECT_FALSE(Holds(pCreature->m_effects, CGameEffect::OPCODE_HOLD_CREATURE));

    pCreature->ApplyEffects();
    EXPECT_EQ(State(pCreature) & kHeld, 0u);
}

// VISIBLE and DISPEL_INVISIBLE spare a creature that had nondetection at
// its last evaluation (and still end); FORCE_VISIBLE does not.
TEST_F(ConditionTest, VisibilityCuresAndNondetection)
{
    struct Case {
        uint16_t cure;
        bool nondetection;
        bool visible;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_VISIBLE, false, true},
        {CGameEffect::OPCODE_VISIBLE, true, false},
        {CGameEffect::OPCODE_DISPEL_INVISIBLE, false, true},
        {CGameEffect::OPCODE_DISPEL_INVISIBLE, true, false},
        {CGameEffect::OPCODE_FORCE_VISIBLE, false, true},
        {CGameEffect::OPCODE_FORCE_VISIBLE, true, true},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_INVISIBLE, 0, 0, kTimed)));
        pCreature->m_equippedEffects.AddTail(
            Make(Record(CGameEffect::OPCODE_INVISIBLE, 0, 0, CGameEffect::TIMING_WHILE_EQUIPPED)));
        Stats(pCreature).m_stateFlags = kInvisible;
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, kInvisible);
        pCreature->m_previousStats.m_stateFlags = c.nondetection ? kNondetection : 0;

        auto pCure = Effect(c.cure);
        pCure->ApplyEffect(pCreature);
        const std::string label = std::to_string(c.cure) + (c.nondetection ? " undetectable" : "");
        EXPECT_EQ(pCure->done, 1) << label;
        EXPECT_EQ(State(pCreature), c.visible ? 0u : kInvisible) << label;
        EXPECT_EQ(BaseState(pCreature), c.visible ? 0u : kInvisible) << label;
        EXPECT_EQ(pCreature->m_effects.IsEmpty(), c.visible) << label;
        EXPECT_EQ(pCreature->m_equippedEffects.IsEmpty(), c.visible) << label;
    }
}

// A cure inside the timed list's pass deletes the conditions before and
// after it, in that list and in the equipment's, and the pass goes on
// with what follows: the penalties already made in this evaluation stay
// for it, the next evaluation has none.
TEST_F(ConditionTest, CureInsideAPassKeepsThePassValid)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsThac0, 10);
    pCreature->m_equippedEffects.AddTail(
        Make(Record(CGameEffect::OPCODE_BLINDNESS, 0, 0, CGameEffect::TIMING_WHILE_EQUIPPED)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_BLINDNESS, 0, 0, kTimed, 30)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_CUREBLINDESS, 0, 0, kTimed, 30)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_BLINDNESS, 0, 0, kTimed, 30)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_DEAFNESS, 0, 0, kTimed, 30)));

    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(Stats(pCreature).m_thac0, 18);
    EXPECT_EQ(State(pCreature) & kBlind, 0u);
    EXPECT_EQ(Stats(pCreature).m_spellFailureMage, 50);
    EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_DEAFNESS});
    EXPECT_TRUE(pCreature->m_equippedEffects.IsEmpty());

    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_thac0, 10);
}

// The cure of disease also stops the disease steps, and no others.
TEST_F(ConditionTest, CureDiseaseStopsOnlyDiseaseSteps)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    auto* pDisease = new CEffectStepDisease;
    auto* pPoison = new CEffectStepPoison;
    auto* pRegeneration = new CEffectStepRegeneration;
    pCreature->m_effectTimers.AddTail(pDisease);
    pCreature->m_effectTimers.AddTail(pPoison);
    pCreature->m_effectTimers.AddTail(pRegeneration);
    Effect(CGameEffect::OPCODE_CUREDISEASE)->ApplyEffect(pCreature);
    EXPECT_EQ(pDisease->stopRequested, 1);
    EXPECT_EQ(pPoison->stopRequested, 0);
    EXPECT_EQ(pRegeneration->stopRequested, 0);
}

// ---- Disease ----

// Kinds 0 to 3 hand the creature one disease step for the effect's time
// and end; the step keeps every tick of a long disease (a 16-bit count
// would start it over already).
TEST_F(ConditionTest, DiseaseKindsHandOverAStepForTheTimeLeft)
{
    struct Case {
        int32_t kind;
        int16_t mode;
        int16_t amount;
        int16_t damage;
        int16_t interval;
    };
    // param1 6 on a creature of 40 hit points.
    const Case cases[] = {
        {0, 0, 6, 1, 1},
        {1, 0, 2, 1, 1},
        {2, 2, 1, 6, 1},
        {3, 3, 1, 1, 6},
    };
    for (int32_t ticksLeft : {300, 40000}) {
        for (const Case& c : cases) {
            CGameSprite* pCreature = Creature();
            ASSERT_NE(pCreature, nullptr);
            SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 40);
            auto pDisease = Effect(CGameEffect::OPCODE_DISEASE, 6, 0x30000 | c.kind,
                                   CGameEffect::TIMING_RUNNING, static_cast<int32_t>(Clock()) + ticksLeft);
            pDisease->sourceId = 77;
            EXPECT_EQ(pDisease->ApplyEffect(pCreature), 1);
            EXPECT_EQ(pDisease->done, 1);
            EXPECT_NE(State(pCreature) & kDiseased, 0u);
            ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1) << c.kind;
            auto* pStep = dynamic_cast<CEffectStepDisease*>(pCreature->m_effectTimers.GetHead());
            ASSERT_NE(pStep, nullptr) << c.kind;
            const std::string label = "kind " + std::to_string(c.kind) + " for " + std::to_string(ticksLeft);
            EXPECT_EQ(pStep->mode, c.mode) << label;
            EXPECT_EQ(pStep->amount, c.amount) << label;
            EXPECT_EQ(pStep->damage, c.damage) << label;
            EXPECT_EQ(pStep->interval, c.interval) << label;
            EXPECT_EQ(pStep->remaining, ticksLeft) << label;
            EXPECT_EQ(pStep->sourceId, 77) << label;
            pStep->Step(pCreature, 1);
            EXPECT_EQ(pStep->done, 0) << label;
        }
    }
}

// Kinds 4 to 9 lower an ability while the effect lasts and keep the
// diseased bit; the ability comes back when the time is up.
TEST_F(ConditionTest, DiseaseLowersAnAbilityWhileItLasts)
{
    struct Case {
        int32_t kind;
        int8_t CComputedStats::*ability;
    };
    const Case cases[] = {
        {4, &CComputedStats::m_strength},     {5, &CComputedStats::m_dexterity},
        {6, &CComputedStats::m_constitution}, {7, &CComputedStats::m_intelligence},
        {8, &CComputedStats::m_wisdom},       {9, &CComputedStats::m_charisma},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        for (uint32_t offset = CGameSprite::OFS_STRENGTH; offset <= CGameSprite::OFS_CHARISMA; ++offset)
            SetBase8(pCreature, offset, 12);
        pCreature->ApplyEffects();
        const int8_t nBefore = Stats(pCreature).*c.ability;
        Give(pCreature, CGameEffect::OPCODE_DISEASE, 2, c.kind, kTimed, 10);
        for (int i = 0; i < 2; ++i) {
            pCreature->ApplyEffects();
            EXPECT_EQ(Stats(pCreature).*c.ability, nBefore - 2) << c.kind;
            EXPECT_NE(State(pCreature) & kDiseased, 0u) << c.kind;
        }
        EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
        SetClock(Clock() + 150);
        pCreature->ApplyEffects();
        EXPECT_EQ(Stats(pCreature).*c.ability, nBefore) << c.kind;
        EXPECT_EQ(State(pCreature) & kDiseased, 0u) << c.kind;
        SetClock(1000);
    }
}

// A kind the opcode does not know still sets the bit, and the effect stays.
TEST_F(ConditionTest, DiseaseOfUnknownKindOnlySetsTheBit)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    const uint32_t nStateBefore = State(pCreature);
    auto pDisease = Effect(CGameEffect::OPCODE_DISEASE, 2, 10, kTimed);
    pDisease->ApplyEffect(pCreature);
    EXPECT_EQ(pDisease->done, 0);
    EXPECT_EQ(State(pCreature), nStateBefore | kDiseased);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
    EXPECT_EQ(pCreature->m_bonusStats.m_strength, 0);
    EXPECT_EQ(pCreature->m_bonusStats.m_charisma, 0);
}

// ---- Holding ----

// The hold compares the selector byte param2 names with param1's low
// byte; param1 0 holds anybody, a param2 outside 2..8 nobody.
TEST_F(ConditionTest, HoldBySelectorByte)
{
    struct Case {
        int32_t param2;
        int32_t param1;
        bool held;
    };
    // The creature: allegiance 255, general 1, race 2, class 3, specific
    // 4, gender 5, alignment 0x11.
    const Case cases[] = {
        {2, 255, true}, {2, 128, false}, {2, 0, true},   {3, 1, true},      {3, 2, false},
        {4, 2, true},   {5, 3, true},    {5, 4, false},  {6, 4, true},      {7, 5, true},
        {8, 0x11, true}, {8, 0x12, false}, {2, 0x1FF, true}, {9, 0, false}, {1, 0, false},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        CAIObjectType& type = pCreature->GetAIType();
        type.m_allegiance = 255;
        type.m_general = 1;
        type.m_race = 2;
        type.m_class = 3;
        type.m_specific = 4;
        type.m_gender = 5;
        type.m_alignment = 0x11;
        auto pHold = Effect(CGameEffect::OPCODE_HOLD_CREATURE, c.param1, c.param2, kPermanent);
        EXPECT_EQ(pHold->ApplyEffect(pCreature), 1);
        const std::string label = std::to_string(c.param2) + "/" + std::to_string(c.param1);
        EXPECT_EQ(Stats(pCreature).m_held, c.held ? 1u : 0u) << label;
        EXPECT_EQ(State(pCreature) & kHeld, c.held ? kHeld : 0u) << label;
        EXPECT_EQ(pHold->done, 0) << label;
    }
}

// A creature of two classes whose earlier class does not count yet is
// held by its current class; once it counts, by its class combination.
TEST_F(ConditionTest, HoldTakesATwoClassCreatureByItsCurrentClassUntilTheEarlierCounts)
{
    constexpr uint8_t kFighterMage = 7;
    constexpr uint8_t kMage = 1;
    constexpr uint8_t kFighter = 2;
    struct Case {
        uint8_t mageLevel;
        int32_t param1;
        bool held;
    };
    // Fighter level 5, changed to mage (creature flag 0x8).
    const Case cases[] = {
        {3, kMage, true},
        {3, kFighterMage, false},
        {6, kMage, false},
        {6, kFighterMage, true},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        SetBase32(pCreature, CGameSprite::OFS_FLAGS, 0x8);
        pCreature->GetAIType().m_class = kFighterMage;
        Stats(pCreature).SetClassLevel(kFighterMage, kMage, c.mageLevel);
        Stats(pCreature).SetClassLevel(kFighterMage, kFighter, 5);
        Effect(CGameEffect::OPCODE_HOLD_CREATURE, c.param1, 5)->ApplyEffect(pCreature);
        EXPECT_EQ(Stats(pCreature).m_held, c.held ? 1u : 0u) << int(c.mageLevel) << "/" << c.param1;
    }
}

// A dead creature is not held, and the hold waits (its one-time work
// not done) in case the creature comes back.
TEST_F(ConditionTest, HoldLeavesTheDeadAlone)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, CComputedStats::STATE_DEAD);
    pCreature->m_actionQueue.AddTail(new CScriptAction());
    auto pHold = Effect(CGameEffect::OPCODE_HOLD_CREATURE, 0, 2, kPermanent);
    pHold->ApplyEffect(pCreature);
    EXPECT_EQ(Stats(pCreature).m_held, 0u);
    EXPECT_EQ(pHold->firstApply, 1);
    EXPECT_EQ(pCreature->m_actionQueue.GetCount(), 1);
}

// A timed hold hands the creature, once, an end of the hold (opcode 162)
// that waits until the hold's end tick; the hold itself never ends by
// itself. A permanent hold empties the action queue once and hands over
// no end.
TEST_F(ConditionTest, HoldSchedulesItsEndOrEmptiesTheQueueOnce)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    // The selector as the creature file gives it survives the evaluations.
    pCreature->m_startTypeAI.m_allegiance = 255;
    pCreature->GetAIType().m_allegiance = 255;
    // The end arrives while the hold takes its first step, before the hold
    // itself is kept.
    Give(pCreature, CGameEffect::OPCODE_HOLD_CREATURE, 255, 2, kTimed, 30);
    for (int i = 0; i < 2; ++i) {
        SetClock(1000 + 100 * i);
        pCreature->ApplyEffects();
    }
    EXPECT_EQ(Stats(pCreature).m_held, 1u);
    std::vector<CGameEffect*> effects = Elements(pCreature->m_effects);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->opcode, CGameEffect::OPCODE_REMOVE_HOLD);
    EXPECT_EQ(effects[1]->opcode, CGameEffect::OPCODE_HOLD_CREATURE);
    EXPECT_EQ(effects[1]->done, 0);
    const uint32_t nHoldEnd = effects[1]->duration;
    EXPECT_EQ(nHoldEnd, 1000u + 30 * 15);
    // It waits out the ticks the hold had left.
    EXPECT_EQ(effects[0]->timing, CGameEffect::TIMING_DELAY_PERMANENT);
    EXPECT_EQ(effects[0]->duration, nHoldEnd);

    CGameSprite* pOther = Creature();
    ASSERT_NE(pOther, nullptr);
    for (int i = 0; i < 2; ++i)
        pOther->m_actionQueue.AddTail(new CScriptAction());
    auto pHold = Effect(CGameEffect::OPCODE_HOLD_CREATURE, 0, 2, kPermanent);
    pHold->ApplyEffect(pOther);
    EXPECT_EQ(pOther->m_actionQueue.GetCount(), 0);
    pOther->m_actionQueue.AddTail(new CScriptAction());
    pHold->ApplyEffect(pOther);
    EXPECT_EQ(pOther->m_actionQueue.GetCount(), 1);
    EXPECT_EQ(Stats(pOther).m_held, 1u);
    EXPECT_TRUE(pOther->m_effects.IsEmpty());
}
