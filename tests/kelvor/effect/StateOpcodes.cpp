// The state opcodes: the bits they set in the derived and the base state
// word, the berserk and poison cures, the charm's choice of side and its
// life across evaluations, the blur and invisible displays, the sleeper's
// follow-up effects, the thawed and unstoned creature, the state-flag opcode
// and the opcodes that only end.
#include "kelvor/effect/EffectHarness.h"

#include "projectile/NewSpellEffects.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include <memory>
#include <typeinfo>
#include <utility>

namespace {

const std::type_info& TypeOf(const CGameEffect& effect)
{
    return typeid(effect);
}

// The test animation, also keeping the colour ranges it is given.
class ColourRecordingAnimation : public creaturetest::TestAnimationType {
public:
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override { ranges.emplace_back(nLocation, nValue); }

    std::vector<std::pair<uint8_t, uint8_t>> ranges;
};

class StateOpcodeTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClock(1000);
        SetClockRunning(true);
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

    // A creature in the area whose three selectors have the allegiance.
    CGameSprite* Creature(uint8_t allegiance = 128, const fixtures::CreatureWriter& writer = fixtures::CreatureWriter())
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150}, writer);
        if (pCreature == nullptr)
            return nullptr;
        pCreature->GetAIType().m_allegiance = allegiance;
        pCreature->m_baseTypeAI.m_allegiance = allegiance;
        pCreature->m_startTypeAI.m_allegiance = allegiance;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        return platform::ReadLE32(BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS));
    }
    static void SetBaseState(CGameSprite* pCreature, uint32_t state)
    {
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, state);
    }
    static uint32_t& DerivedState(CGameSprite* pCreature) { return Stats(pCreature).m_stateFlags; }
    static int16_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    // The factory's object of the opcode, owned by the test.
    // A timed effect handed to the creature's timed list (its first timing
    // step runs the body once).
    static void Give(CGameSprite* pCreature, uint16_t opcode, int32_t param1, int32_t param2, int32_t seconds,
                     int32_t sourceId = -1)
    {
        CGameEffectRecord record = Record(opcode, param1, param2, CGameEffect::TIMING_DURATION, seconds);
        pCreature->AddEffect(CGameEffect::CreateEffect(record, {-1, -1}, sourceId, {-1, -1}), 1, 1);
    }
    std::vector<CGameSprite*> m_creatures;
};

// ---- Classes --------------------------------------------------------------------------

// Every opcode of the family gets its own class from the factory and from
// Copy, with the copy's record fields; only the state-flag and placeholder
// opcodes are dice classes.
TEST_F(StateOpcodeTest, EachOpcodeHasItsClass)
{
    struct Case {
        uint16_t opcode;
        const std::type_info& type;
        int32_t property;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_AWAKEN, typeid(CGameEffectAwaken), 0},
        {CGameEffect::OPCODE_BERSERK, typeid(CGameEffectBerserk), 0},
        {CGameEffect::OPCODE_CALM, typeid(CGameEffectCalm), 0},
        {CGameEffect::OPCODE_CHARM, typeid(CGameEffectCharm), 0},
        {CGameEffect::OPCODE_CUREPOISON, typeid(CGameEffectCurePoison), 0},
        {CGameEffect::OPCODE_DEFROST, typeid(CGameEffectDefrost), 0},
        {CGameEffect::OPCODE_HASTE, typeid(CGameEffectHaste), 0},
        {CGameEffect::OPCODE_INVISIBLE, typeid(CGameEffectInvisible), 0},
        {CGameEffect::OPCODE_PANIC, typeid(CGameEffectPanic), 0},
        {CGameEffect::OPCODE_SILENCE, typeid(CGameEffectSilence), 0},
        {CGameEffect::OPCODE_SLEEP, typeid(CGameEffectSleep), 0},
        {CGameEffect::OPCODE_SLOW, typeid(CGameEffectSlow), 0},
        {CGameEffect::OPCODE_STONETOFLESH, typeid(CGameEffectStoneToFlesh), 0},
        {CGameEffect::OPCODE_STUN, typeid(CGameEffectStun), 0},
        {CGameEffect::OPCODE_BLUR, typeid(CGameEffectBlur), 0},
        {CGameEffect::OPCODE_STATE_FLAGS, typeid(CGameEffectStateFlags), 1},
        {CGameEffect::OPCODE_PLACEHOLDER197, typeid(CGameEffectPlaceholder197), 1},
        {CGameEffect::OPCODE_PLACEHOLDER198, typeid(CGameEffectPlaceholder198), 1},
        {CGameEffect::OPCODE_PLACEHOLDER199, typeid(CGameEffectPlaceholder199), 1},
        {CGameEffect::OPCODE_PLACEHOLDER200, typeid(CGameEffectPlaceholder200), 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGameEffect> effect = Effect(c.opcode, 7, 9);
        ASSERT_NE(effect, nullptr) << c.opcode;
        EXPECT_EQ(TypeOf(*effect), c.type) << c.opcode;
        EXPECT_EQ(effect->HasProperty(), c.property) << c.opcode;
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        EXPECT_EQ(TypeOf(*copy), c.type) << c.opcode;
        EXPECT_EQ(copy->param1, 7);
        EXPECT_EQ(copy->param2, 9);
    }
}

class WithoutBody : public CGameEffect {
public:
    using CGameEffect::CGameEffect;
};

// Stone to flesh has its class, so the base body no longer stands in for
// it: reaching the base is a programming error like for any other class.
TEST(StateOpcodeDeathTest, BaseBodyOfStoneToFleshAsserts)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_STONETOFLESH);
    WithoutBody effect(record, {-1, -1}, -1, {-1, -1});
    EXPECT_EXIT(effect.ApplyEffect(nullptr), ::testing::ExitedWithCode(3), "");
}

// The opcodes that only end leave both state words and the hit points as
// they were.
TEST_F(StateOpcodeTest, OpcodesThatOnlyEnd)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBaseState(pCreature, 0x40);
    DerivedState(pCreature) = 0x44;
    for (uint16_t opcode : {CGameEffect::OPCODE_AWAKEN, CGameEffect::OPCODE_HASTE, CGameEffect::OPCODE_SLOW,
                            CGameEffect::OPCODE_PLACEHOLDER197, CGameEffect::OPCODE_PLACEHOLDER198,
                            CGameEffect::OPCODE_PLACEHOLDER199, CGameEffect::OPCODE_PLACEHOLDER200}) {
        std::unique_ptr<CGameEffect> effect = Effect(opcode, 1, 0xFFFF, CGameEffect::TIMING_RUNNING);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1) << opcode;
        EXPECT_EQ(effect->done, 1) << opcode;
        EXPECT_EQ(effect->permanentApplied, 0) << opcode;
        EXPECT_EQ(BaseState(pCreature), 0x40u) << opcode;
        EXPECT_EQ(DerivedState(pCreature), 0x44u) << opcode;
        EXPECT_EQ(HitPoints(pCreature), 10) << opcode;
    }
    // Handed to a creature, a placeholder is gone after its first step.
    Give(pCreature, CGameEffect::OPCODE_PLACEHOLDER197, 0, 0, 60);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// ---- The state bits ---------------------------------------------------------------------

// Silence, stun, blur and party berserk: a temporary effect sets its bit in
// the derived word and stays, a permanent one sets it in both and ends.
TEST_F(StateOpcodeTest, StateBitsByPermanence)
{
    struct Case {
        uint16_t opcode;
        uint32_t bit;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_SILENCE, 0x1000},
        {CGameEffect::OPCODE_STUN, 0x8},
        {CGameEffect::OPCODE_BLUR, 0x20000000},
        {CGameEffect::OPCODE_BERSERK, 0x2},
    };
    CGameSprite* pCreature = Creature(2);
    ASSERT_NE(pCreature, nullptr);
    MakePartyMember(pCreature);
    for (const Case& c : cases) {
        for (uint16_t timing : {uint16_t{CGameEffect::TIMING_RUNNING}, uint16_t{CGameEffect::TIMING_PERMANENT},
                                uint16_t{CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE}}) {
            const bool bPermanent = (timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
            SetBaseState(pCreature, 0x10000);
            DerivedState(pCreature) = 0x10000;
            std::unique_ptr<CGameEffect> effect = Effect(c.opcode, 0, 0, timing);
            EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
            EXPECT_EQ(DerivedState(pCreature), 0x10000u | c.bit) << c.opcode << " " << timing;
            EXPECT_EQ(BaseState(pCreature), bPermanent ? (0x10000u | c.bit) : 0x10000u) << c.opcode << " " << timing;
            EXPECT_EQ(effect->done, bPermanent ? 1 : 0) << c.opcode << " " << timing;
        }
    }
}

// Berserk acts on party members only: on anybody else it changes nothing
// and waits in its list.
TEST_F(StateOpcodeTest, BerserkLeavesCreaturesOutsideThePartyAlone)
{
    CGameSprite* pCreature = Creature(255);
    ASSERT_NE(pCreature, nullptr);
    for (uint16_t timing : {CGameEffect::TIMING_RUNNING, CGameEffect::TIMING_PERMANENT}) {
        std::unique_ptr<CGameEffect> effect = Effect(CGameEffect::OPCODE_BERSERK, 0, 0, timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(DerivedState(pCreature) & 0x2, 0u);
        EXPECT_EQ(BaseState(pCreature) & 0x2, 0u);
    }
    Give(pCreature, CGameEffect::OPCODE_BERSERK, 0, 0, 60);
    EXPECT_EQ(Opcodes(pCreature->m_effects), (std::vector<uint16_t>{CGameEffect::OPCODE_BERSERK}));
}

// Calm, run inside the timed list's pass, removes every berserk effect of
// both lists (the ones before and after it) and clears the bit in both
// words; the other effects stay.
TEST_F(StateOpcodeTest, CalmRemovesEveryBerserkEffect)
{
    CGameSprite* pCreature = Creature(2);
    ASSERT_NE(pCreature, nullptr);
    MakePartyMember(pCreature);
    SetBaseState(pCreature, 0x2 | 0x8);
    DerivedState(pCreature) = 0x2 | 0x8;
    for (uint16_t opcode : {CGameEffect::OPCODE_BERSERK, CGameEffect::OPCODE_STUN})
        pCreature->m_equippedEffects.AddTail(Make(Record(opcode, 0, 0, CGameEffect::TIMING_WHILE_EQUIPPED)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_BERSERK, 0, 0, CGameEffect::TIMING_RUNNING, 9000)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_CALM)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_BERSERK, 0, 0, CGameEffect::TIMING_RUNNING, 9000)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_SILENCE, 0, 0, CGameEffect::TIMING_RUNNING, 9000)));

    EXPECT_EQ(pCreature->m_effects.ProcessEffects(pCreature), 1);
    EXPECT_EQ(Opcodes(pCreature->m_equippedEffects), (std::vector<uint16_t>{CGameEffect::OPCODE_STUN}));
    EXPECT_EQ(Opcodes(pCreature->m_effects), (std::vector<uint16_t>{CGameEffect::OPCODE_SILENCE}));
    EXPECT_EQ(BaseState(pCreature), 0x8u);
    EXPECT_EQ(DerivedState(pCreature), 0x8u | 0x1000u);
}

// Cure poison removes the poison effects of both lists, stops the poison
// steps (not other kinds) and only the poison portrait icon, and clears the
// poisoned bit in both words.
TEST_F(StateOpcodeTest, CurePoisonRemovesThePoisonAndItsIcon)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBaseState(pCreature, 0x4000 | 0x8);
    DerivedState(pCreature) = 0x4000 | 0x8;
    for (CEffectList* pList : {&pCreature->m_equippedEffects, &pCreature->m_effects}) {
        pList->AddTail(Make(Record(CGameEffect::OPCODE_POISON, 1, 2, CGameEffect::TIMING_RUNNING, 9000)));
        pList->AddTail(Make(Record(CGameEffect::OPCODE_PORTRAITICON, 0, 6, CGameEffect::TIMING_RUNNING, 9000)));
        pList->AddTail(Make(Record(CGameEffect::OPCODE_PORTRAITICON, 0, 5, CGameEffect::TIMING_RUNNING, 9000)));
        pList->AddTail(Make(Record(CGameEffect::OPCODE_POISON, 3, 0x10000, CGameEffect::TIMING_RUNNING, 9000)));
    }
    auto* pPoison = new CEffectStepPoison;
    auto* pDisease = new CEffectStepDisease;
    pCreature->m_effectTimers.AddTail(pPoison);
    pCreature->m_effectTimers.AddTail(pDisease);

    std::unique_ptr<CGameEffect> cure = Effect(CGameEffect::OPCODE_CUREPOISON);
    EXPECT_EQ(cure->ApplyEffect(pCreature), 1);
    EXPECT_EQ(cure->done, 1);
    for (CEffectList* pList : {&pCreature->m_equippedEffects, &pCreature->m_effects}) {
        const std::vector<CGameEffect*> left = Elements(*pList);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0]->opcode, CGameEffect::OPCODE_PORTRAITICON);
        EXPECT_EQ(left[0]->param2, 5);
    }
    EXPECT_EQ(pPoison->stopRequested, 1);
    EXPECT_EQ(pDisease->stopRequested, 0);
    EXPECT_EQ(BaseState(pCreature), 0x8u);
    EXPECT_EQ(DerivedState(pCreature), 0x8u);
}

// Panic drives the morale break to 20 and takes the creature out of
// control; two timed panics keep the bit while either lasts.
TEST_F(StateOpcodeTest, PanicBreaksMoraleWhileItLasts)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, CGameSprite::OFS_MORALE_BREAK, 5);

    std::unique_ptr<CGameEffect> permanent = Effect(CGameEffect::OPCODE_PANIC);
    EXPECT_EQ(permanent->ApplyEffect(pCreature), 1);
    EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_MORALE_BREAK), 20);
    EXPECT_EQ(BaseState(pCreature) & 0x4, 0x4u);
    EXPECT_EQ(permanent->done, 1);
    EXPECT_EQ(permanent->permanentApplied, 1);
    EXPECT_TRUE(pCreature->m_outOfControl);

    SetBase8(pCreature, CGameSprite::OFS_MORALE_BREAK, 5);
    SetBaseState(pCreature, 0);
    pCreature->m_outOfControl = FALSE;
    Give(pCreature, CGameEffect::OPCODE_PANIC, 0, 0, 10);
    Give(pCreature, CGameEffect::OPCODE_PANIC, 0, 0, 20);
    for (uint32_t clock : {1000u, 1000u + 12 * 15, 1000u + 25 * 15}) {
        SetClock(clock);
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        const bool bPanicking = clock < 1000u + 20 * 15;
        EXPECT_EQ(DerivedState(pCreature) & 0x4, bPanicking ? 0x4u : 0u) << clock;
        EXPECT_EQ(Stats(pCreature).m_moraleBreak, bPanicking ? 20u : 5u) << clock;
        EXPECT_EQ(BaseState(pCreature) & 0x4, 0u);
        EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_MORALE_BREAK), 5);
    }
    EXPECT_TRUE(pCreature->m_outOfControl);
}

// ---- Displays ---------------------------------------------------------------------------

// Blur asks for its ghost images, and invisibility for its shimmer, only
// while the display is off or the creature's visuals are being refreshed.
TEST_F(StateOpcodeTest, DisplaysAreAskedForOnlyWhenOffOrRefreshed)
{
    struct Case {
        uint16_t opcode;
        uint8_t kind;
        uint8_t CGameSprite::*shown;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_BLUR, 0, &CGameSprite::m_blurred},
        {CGameEffect::OPCODE_INVISIBLE, 2, &CGameSprite::m_invisible},
    };
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    for (const Case& c : cases) {
        for (int shown = 0; shown <= 1; ++shown) {
            for (int refresh = 0; refresh <= 1; ++refresh) {
                ClearQueue();
                pCreature->*c.shown = static_cast<uint8_t>(shown);
                pCreature->m_visualRefresh = refresh;
                std::unique_ptr<CGameEffect> effect = Effect(c.opcode, 0, 0, CGameEffect::TIMING_RUNNING);
                effect->ApplyEffect(pCreature);
                const std::vector<CMessageSetVisualState*> queued = QueuedOf<CMessageSetVisualState>();
                const bool bExpected = shown == 0 || refresh != 0;
                ASSERT_EQ(queued.size(), bExpected ? 1u : 0u) << c.opcode << " " << shown << refresh;
                if (bExpected) {
                    EXPECT_EQ(queued[0]->m_kind, c.kind);
                    EXPECT_EQ(queued[0]->m_value, 1);
                    EXPECT_EQ(queued[0]->m_targetId, pCreature->GetId());
                }
            }
        }
    }
}

// Invisibility's param2: 0 sets the bit (in the base word and ending when
// permanent), 1 keeps only the display for the effect's time, any other
// value ends after the display.
TEST_F(StateOpcodeTest, InvisibilityByParam2)
{
    struct Case {
        int32_t param2;
        uint16_t timing;
        uint32_t derived;
        uint32_t base;
        int32_t done;
    };
    const Case cases[] = {
        {0, CGameEffect::TIMING_RUNNING, 0x2000000, 0, 0},
        {0, CGameEffect::TIMING_PERMANENT, 0, 0x2000000, 1},
        {1, CGameEffect::TIMING_RUNNING, 0, 0, 0},
        {1, CGameEffect::TIMING_PERMANENT, 0, 0, 0},
        {2, CGameEffect::TIMING_RUNNING, 0, 0, 1},
    };
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    for (const Case& c : cases) {
        SetBaseState(pCreature, 0);
        DerivedState(pCreature) = 0;
        ClearQueue();
        std::unique_ptr<CGameEffect> effect = Effect(CGameEffect::OPCODE_INVISIBLE, 0, c.param2, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(DerivedState(pCreature), c.derived) << c.param2 << " " << c.timing;
        EXPECT_EQ(BaseState(pCreature), c.base) << c.param2 << " " << c.timing;
        EXPECT_EQ(effect->done, c.done) << c.param2 << " " << c.timing;
        EXPECT_EQ(effect->permanentApplied, c.base != 0 ? 1 : 0);
        EXPECT_EQ(QueuedOf<CMessageSetVisualState>().size(), 1u);
    }
}

// ---- Charm ----------------------------------------------------------------------------

class CharmTest : public StateOpcodeTest {
protected:
    // A charm from the source, started as the immunity test starts it.
    static std::unique_ptr<CGameEffect> Charm(int32_t kind, uint16_t timing, int32_t sourceId, int32_t generalKind = 0)
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_CHARM, generalKind, kind, timing, 0);
        std::unique_ptr<CGameEffect> charm(CGameEffect::CreateEffect(record, {-1, -1}, sourceId, {-1, -1}));
        charm->OnActivate(nullptr);
        return charm;
    }
};

// The side a charm gives by the charmer's allegiance, the kind and the
// permanence; kinds 1 and 3 leave a creature outside the party to turn on
// its charmer afterwards.
TEST_F(CharmTest, SideByCharmerKindAndPermanence)
{
    struct Case {
        const char* name;
        int32_t charmer;        // allegiance, -1 for no source
        bool bothInParty;
        int32_t kind;
        bool permanent;
        uint8_t now;            // own selector and current type
        uint8_t kept;           // the kept selector (m_startTypeAI)
        int32_t done;
    };
    const Case cases[] = {
        {"kind 0 by a party member", 2, false, 0, false, 7, 255, 0},
        {"kind 0 by a party member, permanent", 2, false, 0, true, 7, 7, 1},
        {"kind 1 by a hostile charmer", 255, false, 1, false, 254, 30, 0},
        {"kind 1 by a party member", 2, false, 1, false, 7, 200, 0},
        {"kind 1 on a fellow party member", 2, true, 1, false, 7, 255, 0},
        {"kind 1, permanent", 255, false, 1, true, 254, 254, 1},
        {"kind 2 by a party member", 2, false, 2, false, 5, 255, 0},
        {"kind 3 by a hostile charmer", 255, false, 3, false, 255, 30, 0},
        {"kind 0 without a source", -1, false, 0, false, 7, 255, 0},
        {"kind 1 without a source", -1, false, 1, false, 7, 0, 0},
        {"kind 4 changes no selector", 255, false, 4, false, 255, 255, 0},
    };
    for (const Case& c : cases) {
        CGameSprite* pTarget = Creature(255);
        ASSERT_NE(pTarget, nullptr);
        int32_t sourceId = -1;
        if (c.charmer != -1) {
            CGameSprite* pCharmer = Creature(static_cast<uint8_t>(c.charmer));
            ASSERT_NE(pCharmer, nullptr);
            sourceId = pCharmer->GetId();
            if (c.bothInParty) {
                MakePartyMember(pCharmer);
                MakePartyMember(pTarget);
            }
        }
        std::unique_ptr<CGameEffect> charm =
            Charm(c.kind, c.permanent ? CGameEffect::TIMING_PERMANENT : CGameEffect::TIMING_RUNNING, sourceId);
        EXPECT_EQ(charm->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pTarget->GetAIType().m_allegiance, c.now) << c.name;
        EXPECT_EQ(pTarget->m_baseTypeAI.m_allegiance, c.now) << c.name;
        EXPECT_EQ(pTarget->m_startTypeAI.m_allegiance, c.kept) << c.name;
        EXPECT_EQ(charm->done, c.done) << c.name;
        EXPECT_EQ(DerivedState(pTarget) & 0x2000, 0x2000u) << c.name;
        EXPECT_EQ(BaseState(pTarget) & 0x2000, c.permanent ? 0x2000u : 0u) << c.name;
        EXPECT_EQ(charm->diceSides, c.bothInParty ? 1 : 0) << c.name;
        Game().m_partyCount = 0;
    }
}

// A charm for one general kind passes over a creature of another kind.
TEST_F(CharmTest, OtherGeneralKindIsLeftAlone)
{
    CGameSprite* pTarget = Creature(255);
    CGameSprite* pCharmer = Creature(2);
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pCharmer, nullptr);
    pTarget->GetAIType().m_general = 1;
    std::unique_ptr<CGameEffect> other = Charm(0, CGameEffect::TIMING_RUNNING, pCharmer->GetId(), 4);
    EXPECT_EQ(other->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pTarget->GetAIType().m_allegiance, 255);
    EXPECT_EQ(DerivedState(pTarget) & 0x2000, 0u);
    EXPECT_EQ(other->diceCount, -1);

    pTarget->GetAIType().m_general = 4;
    std::unique_ptr<CGameEffect> same = Charm(0, CGameEffect::TIMING_RUNNING, pCharmer->GetId(), 4);
    same->ApplyEffect(pTarget);
    EXPECT_EQ(pTarget->GetAIType().m_allegiance, 7);
}

// Across evaluations the charm keeps the side of its first application,
// whatever becomes of the charmer; once it ends, the creature's selectors
// come back from the kept one and it turns on its charmer.
TEST_F(CharmTest, SideLastsTheCharmThenTurnsOnTheCharmer)
{
    CGameSprite* pTarget = Creature(128);
    CGameSprite* pCharmer = Creature(255);
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pCharmer, nullptr);
    Give(pTarget, CGameEffect::OPCODE_CHARM, 0, 1, 10, pCharmer->GetId());
    ASSERT_EQ(pTarget->m_effects.GetCount(), 1);

    pCharmer->GetAIType().m_allegiance = 2;
    SetClock(1000 + 5 * 15);
    EXPECT_EQ(pTarget->ApplyEffects(), 1);
    EXPECT_EQ(pTarget->GetAIType().m_allegiance, 254);
    EXPECT_EQ(pTarget->m_startTypeAI.m_allegiance, 30);
    EXPECT_EQ(DerivedState(pTarget) & 0x2000, 0x2000u);

    SetClock(1000 + 11 * 15);
    EXPECT_EQ(pTarget->ApplyEffects(), 1);
    EXPECT_TRUE(pTarget->m_effects.IsEmpty());
    EXPECT_EQ(pTarget->GetAIType().m_allegiance, 30);
    EXPECT_EQ(DerivedState(pTarget) & 0x2000, 0u);
}

// ---- Sleep ------------------------------------------------------------------------------

// A timed sleep of 30 seconds: the asleep bit and the held flag, and once
// only the end of the hold due with the sleep, a glow and the sleep marker
// from the creature's point; the creature drops its queued actions and lies
// down.
TEST_F(StateOpcodeTest, TimedSleepHandsOutItsWakeUpOnce)
{
    CGameSprite* pCreature = Creature();
    CGameSprite* pCaster = Creature();
    ASSERT_NE(pCreature, nullptr);
    ASSERT_NE(pCaster, nullptr);
    pCreature->m_actionQueue.AddTail(new CScriptAction());
    Give(pCreature, CGameEffect::OPCODE_SLEEP, 0, 0, 30, pCaster->GetId());

    EXPECT_EQ(DerivedState(pCreature) & 0x20, 0x20u);
    EXPECT_EQ(Stats(pCreature).m_held, 1u);
    EXPECT_EQ(BaseState(pCreature) & 0x20, 0u);
    EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());
    EXPECT_EQ(pCreature->m_castInterrupted, 1);
    EXPECT_EQ(pCreature->m_sequence, 8);

    // The marker (opcode 191, attached by its param2) shows its visual at
    // once and ends.
    const std::vector<CGameEffect*> effects = Elements(pCreature->m_effects);
    ASSERT_EQ(Opcodes(pCreature->m_effects),
              (std::vector<uint16_t>{CGameEffect::OPCODE_REMOVE_HOLD, CGameEffect::OPCODE_COLORGLOW_SOLID,
                                     CGameEffect::OPCODE_SLEEP}));
    const CGameEffect& wakeUp = *effects[0];
    EXPECT_EQ(wakeUp.timing, CGameEffect::TIMING_DELAY_PERMANENT);
    EXPECT_EQ(wakeUp.duration, 1000u + 450u);
    EXPECT_EQ(wakeUp.sourceId, -1);
    const CGameEffect& glow = *effects[1];
    EXPECT_EQ(glow.param1, 0x32003200);
    EXPECT_EQ(glow.param2, 5);
    EXPECT_EQ(glow.duration, 1000u + 450u);
    ASSERT_EQ(pCreature->m_attachedEffectCount, 1);
    const CSpellVisualCell& marker = *pCreature->m_attachedEffects[0];
    EXPECT_EQ(marker.m_cell, CResourceName("I001ZZZZ"));
    EXPECT_EQ(marker.endTime, 1000u + 450u);

    // Later evaluations set the state again and hand out nothing more.
    SetClock(1000 + 15);
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 3);
    EXPECT_EQ(pCreature->m_attachedEffectCount, 1);
    EXPECT_EQ(DerivedState(pCreature) & 0x20, 0x20u);
    EXPECT_EQ(Stats(pCreature).m_held, 1u);
}

// A dead creature does not sleep; a permanent sleep sets both words, stays
// in its list and hands out nothing.
TEST_F(StateOpcodeTest, SleepOnTheDeadAndForGood)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBaseState(pCreature, 0x800);
    DerivedState(pCreature) = 0x800;
    std::unique_ptr<CGameEffect> onDead = Effect(CGameEffect::OPCODE_SLEEP, 0, 0, CGameEffect::TIMING_RUNNING);
    onDead->duration = 1000 + 450;
    EXPECT_EQ(onDead->ApplyEffect(pCreature), 1);
    EXPECT_EQ(DerivedState(pCreature), 0x800u);
    EXPECT_EQ(Stats(pCreature).m_held, 0u);
    EXPECT_EQ(onDead->firstApply, 1);
    EXPECT_EQ(onDead->done, 0);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());

    SetBaseState(pCreature, 0);
    DerivedState(pCreature) = 0;
    std::unique_ptr<CGameEffect> forGood = Effect(CGameEffect::OPCODE_SLEEP);
    EXPECT_EQ(forGood->ApplyEffect(pCreature), 1);
    EXPECT_EQ(BaseState(pCreature), 0x20u);
    EXPECT_EQ(DerivedState(pCreature), 0x20u);
    EXPECT_EQ(Stats(pCreature).m_held, 1u);
    EXPECT_EQ(forGood->done, 0);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// ---- Defrost and stone to flesh ------------------------------------------------------------

// Defrost thaws the active state only: a creature frozen for good freezes
// again at its next evaluation. A creature that is not frozen keeps its hit
// points.
TEST_F(StateOpcodeTest, DefrostClearsOnlyTheActiveBit)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 0);
    SetBaseState(pCreature, 0x40);
    DerivedState(pCreature) = 0x40 | 0x8;
    pCreature->m_baseTypeAI.m_general = 4;
    pCreature->GetAIType().m_general = 9;

    std::unique_ptr<CGameEffect> defrost = Effect(CGameEffect::OPCODE_DEFROST);
    EXPECT_EQ(defrost->ApplyEffect(pCreature), 1);
    EXPECT_EQ(defrost->done, 1);
    EXPECT_EQ(DerivedState(pCreature), 0x8u);
    EXPECT_EQ(BaseState(pCreature), 0x40u);
    EXPECT_EQ(HitPoints(pCreature), 1);
    EXPECT_EQ(pCreature->GetAIType().m_general, 4);
    EXPECT_EQ(pCreature->m_startTypeAI.m_general, 4);
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(DerivedState(pCreature) & 0x40, 0x40u);

    SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 7);
    DerivedState(pCreature) = 0;
    std::unique_ptr<CGameEffect> again = Effect(CGameEffect::OPCODE_DEFROST);
    again->ApplyEffect(pCreature);
    EXPECT_EQ(again->done, 1);
    EXPECT_EQ(HitPoints(pCreature), 7);
}

class StoneToFleshTest : public StateOpcodeTest {
protected:
    // A creature of the file's seven colours, 0 hit points, the creature
    // flags and the stone bit in the given words.
    CGameSprite* Stone(uint32_t baseState, uint32_t derivedState, uint32_t creatureFlags)
    {
        fixtures::CreatureWriter writer;
        for (uint8_t i = 0; i < 7; ++i)
            writer.colours[i] = static_cast<uint8_t>(10 + i);
        CGameSprite* pCreature = Creature(128, writer);
        if (pCreature == nullptr)
            return nullptr;
        m_animation = new ColourRecordingAnimation;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = m_animation;
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 0);
        SetBase32(pCreature, CGameSprite::OFS_FLAGS, creatureFlags);
        SetBaseState(pCreature, baseState);
        DerivedState(pCreature) = derivedState;
        pCreature->m_baseTypeAI.m_general = 4;
        pCreature->GetAIType().m_general = 9;
        pCreature->m_colorEffectsChanged = FALSE;
        return pCreature;
    }
    static std::vector<std::pair<uint8_t, uint8_t>> FileColours()
    {
        std::vector<std::pair<uint8_t, uint8_t>> colours;
        for (uint8_t i = 0; i < 7; ++i)
            colours.emplace_back(i, static_cast<uint8_t>(10 + i));
        return colours;
    }
    // The stone creature is flesh again: colours, one hit point, both
    // words without the stone bit, the general kind back.
    void ExpectRestored(CGameSprite* pCreature)
    {
        EXPECT_EQ(m_animation->ranges, FileColours());
        EXPECT_TRUE(pCreature->m_colorEffectsChanged);
        EXPECT_EQ(HitPoints(pCreature), 1);
        EXPECT_EQ(BaseState(pCreature) & 0x80, 0u);
        EXPECT_EQ(DerivedState(pCreature) & 0x80, 0u);
        EXPECT_EQ(pCreature->GetAIType().m_general, 4);
    }

    ColourRecordingAnimation* m_animation = nullptr;
};

// The stone bit in either word is enough; a creature flagged 0x800 is
// given the shared dialogue.
TEST_F(StoneToFleshTest, StoneCreatureComesBack)
{
    struct Case {
        uint32_t base;
        uint32_t derived;
        uint32_t flags;
    };
    for (const Case& c : {Case{0x80, 0x80, 0x800}, Case{0x80, 0, 0}, Case{0, 0x80 | 0x8, 0x801}}) {
        CGameSprite* pCreature = Stone(c.base, c.derived, c.flags);
        ASSERT_NE(pCreature, nullptr);
        std::unique_ptr<CGameEffect> effect = Effect(CGameEffect::OPCODE_STONETOFLESH);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(effect->done, 1);
        ExpectRestored(pCreature);
        EXPECT_EQ(DerivedState(pCreature), c.derived & ~0x80u);
        // (The dialogue message only goes to the other machines of a
        // session, so nothing is queued here.)
        EXPECT_EQ(pCreature->m_dialog == CResourceName("MULTIJ"), (c.flags & 0x800) != 0) << c.flags;
    }
}

// A creature that is not stone keeps its hit points and colours.
TEST_F(StoneToFleshTest, CreatureOfFleshIsLeftAlone)
{
    CGameSprite* pCreature = Stone(0x40, 0x40, 0x800);
    ASSERT_NE(pCreature, nullptr);
    std::unique_ptr<CGameEffect> effect = Effect(CGameEffect::OPCODE_STONETOFLESH);
    EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(effect->done, 1);
    EXPECT_TRUE(m_animation->ranges.empty());
    EXPECT_EQ(HitPoints(pCreature), 0);
    EXPECT_EQ(pCreature->GetAIType().m_general, 9);
    EXPECT_TRUE(pCreature->m_dialog.IsEmpty());
}

// ---- State flags ---------------------------------------------------------------------------

// Set and clear by permanence; a permanent change ends the effect without
// asking for a new evaluation; any other param1 changes nothing.
TEST_F(StateOpcodeTest, StateFlagsBySignAndPermanence)
{
    struct Case {
        int32_t param1;
        bool permanent;
        uint32_t base;
        uint32_t derived;
        int32_t done;
    };
    const Case cases[] = {
        {1, true, 0x800 | 0x30, 0x800 | 0x30, 1},
        {1, false, 0x800, 0x800 | 0x30, 0},
        {-1, true, 0, 0x800, 1},
        {-1, false, 0x800, 0, 0},
        {0, true, 0x800, 0x800, 7},
        {2, false, 0x800, 0x800, 7},
    };
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    for (const Case& c : cases) {
        SetBaseState(pCreature, 0x800);
        DerivedState(pCreature) = 0x800;
        const int32_t bits = c.param1 == -1 ? 0x800 : 0x30;
        std::unique_ptr<CGameEffect> effect =
            Effect(CGameEffect::OPCODE_STATE_FLAGS, c.param1, bits,
                   static_cast<uint16_t>(c.permanent ? CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE
                                                     : CGameEffect::TIMING_RUNNING));
        effect->done = 7;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(BaseState(pCreature), c.base) << c.param1 << " " << c.permanent;
        EXPECT_EQ(DerivedState(pCreature), c.derived) << c.param1 << " " << c.permanent;
        EXPECT_EQ(effect->done, c.done) << c.param1 << " " << c.permanent;
        EXPECT_EQ(effect->permanentApplied, 0);
    }
}

// Through evaluations: a timed set holds while the effect lasts and never
// reaches the base word; a permanent clear of the dead bit reaches the
// derived word only at the next evaluation; param1 0 stays for its time.
TEST_F(StateOpcodeTest, StateFlagsAcrossEvaluations)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    Give(pCreature, CGameEffect::OPCODE_STATE_FLAGS, 1, 0x30, 10);
    Give(pCreature, CGameEffect::OPCODE_STATE_FLAGS, 0, 0x30, 10);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 2);
    for (uint32_t clock : {1000u + 15, 1000u + 9 * 15}) {
        SetClock(clock);
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        EXPECT_EQ(DerivedState(pCreature) & 0x30, 0x30u) << clock;
        EXPECT_EQ(BaseState(pCreature) & 0x30, 0u) << clock;
        EXPECT_EQ(pCreature->m_effects.GetCount(), 2);
    }
    SetClock(1000 + 10 * 15);
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(DerivedState(pCreature) & 0x30, 0u);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());

    SetBaseState(pCreature, 0x800);
    DerivedState(pCreature) = 0x800;
    CGameEffectRecord record = Record(CGameEffect::OPCODE_STATE_FLAGS, -1, 0x800);
    pCreature->AddEffect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}), 1, 1);
    EXPECT_EQ(BaseState(pCreature), 0u);
    EXPECT_EQ(DerivedState(pCreature), 0x800u);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(DerivedState(pCreature) & 0x800, 0u);
}

} // namespace
