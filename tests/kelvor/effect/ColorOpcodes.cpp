// The colour opcodes: what the range, glow, tint and light opcodes hand to
// the animation and record in the computed statistics (and that they do it
// again at every evaluation while they last), and the colour pulse step the
// whole-creature pulse starts.
#include "kelvor/effect/EffectHarness.h"

#include "creature/ccoloreffects.h"

#include <memory>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace colouropcodetest {

// One SetColorEffect (or SetColorEffectAll, range 255) call or one entry of
// the computed statistics' colour-effect list.
struct ColourEffect {
    uint8_t kind;
    uint8_t range;
    uint32_t colour;
    uint8_t period;
    bool operator==(const ColourEffect& other) const
    {
        return std::tie(kind, range, colour, period) == std::tie(other.kind, other.range, other.colour, other.period);
    }
};

std::ostream& operator<<(std::ostream& out, const ColourEffect& e)
{
    return out << "{kind " << int(e.kind) << ", range " << int(e.range) << ", colour 0x" << std::hex << e.colour
               << std::dec << ", period " << int(e.period) << "}";
}

// The test animation, recording the colour calls it is given.
class ColourRecordingAnimation : public creaturetest::TestAnimationType {
public:
    static constexpr uint8_t ALL_RANGES = 255;

    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override
    {
        effects.push_back({nKind, nLocation, dwColor, nPeriod});
    }
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override
    {
        effects.push_back({nKind, ALL_RANGES, dwColor, nPeriod});
    }
    void ResetColorEffects() override { ++resets; }
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override { ranges.emplace_back(nLocation, nValue); }

    std::vector<ColourEffect> effects;
    std::vector<std::pair<uint8_t, uint8_t>> ranges;
    int resets = 0;
};

std::vector<ColourEffect> EffectEntries(const CColorEffectList& list)
{
    std::vector<ColourEffect> entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CColorEffectEntry* pEntry = list.GetNext(pos);
        entries.push_back({pEntry->m_kind, pEntry->m_range, pEntry->m_color, pEntry->m_period});
    }
    return entries;
}

std::vector<std::pair<uint8_t, uint8_t>> RangeEntries(const CColorRangeList& list)
{
    std::vector<std::pair<uint8_t, uint8_t>> entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CColorRangeEntry* pEntry = list.GetNext(pos);
        entries.emplace_back(pEntry->m_range, pEntry->m_colorIndex);
    }
    return entries;
}

class ColourOpcodesTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
    }
    void TearDown() override
    {
        // The creatures' step lists do not own their steps.
        for (CGameSprite* pCreature : m_creatures)
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        EffectHarness::TearDown();
    }

    // A creature with the recording animation.
    CGameSprite* Creature()
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        m_animation = new ColourRecordingAnimation;
        pCreature->m_animation.m_animationType = m_animation;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, int32_t param1, int32_t param2,
                                               uint16_t timing = CGameEffect::TIMING_RUNNING)
    {
        return std::unique_ptr<CGameEffect>(Make(Record(opcode, param1, param2, timing, 0)));
    }

    ColourRecordingAnimation* m_animation = nullptr;
    std::vector<CGameSprite*> m_creatures;
};

TEST_F(ColourOpcodesTest, FactoryBuildsEachClassAndCopiesKeepIt)
{
    const struct {
        uint16_t opcode;
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_COLORCHANGE, typeid(CGameEffectColorChange)},
        {CGameEffect::OPCODE_COLORGLOW_SOLID, typeid(CGameEffectColorGlowSolid)},
        {CGameEffect::OPCODE_COLORGLOW_PULSE, typeid(CGameEffectColorGlowPulse)},
        {CGameEffect::OPCODE_SINGLECOLORPULSEALL, typeid(CGameEffectSingleColorPulseAll)},
        {CGameEffect::OPCODE_COLORTINT_SOLID, typeid(CGameEffectColorTintSolid)},
        {CGameEffect::OPCODE_COLORLIGHT_SOLID, typeid(CGameEffectColorLightSolid)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opcode);
        std::unique_ptr<CGameEffect> pEffect = Effect(row.opcode, 0x11223300, 0x00050002);
        ASSERT_NE(pEffect, nullptr);
        CGameEffect& effect = *pEffect;
        EXPECT_EQ(typeid(effect), row.type);
        EXPECT_EQ(pEffect->HasProperty(), 0);
        std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
        CGameEffect& copy = *pCopy;
        EXPECT_EQ(typeid(copy), row.type);
        EXPECT_EQ(pCopy->param1, 0x11223300);
        EXPECT_EQ(pCopy->param2, 0x00050002);
    }
}

// The colour comes from param1 >> 8 (arithmetic: a negative param1 keeps its
// top byte), the range from param2's low byte only, and the pulsing glow's
// period from param2's bits 16..23 only. The same four values reach the
// animation and the list; the effect stays.
TEST_F(ColourOpcodesTest, GlowTintAndLightHandKindRangeColourAndPeriod)
{
    const struct {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
        ColourEffect expected;
    } rows[] = {
        {CGameEffect::OPCODE_COLORGLOW_PULSE, 0x00FF0000, 0x001E0003, {1, 3, 0x00FF00, 30}},
        {CGameEffect::OPCODE_COLORGLOW_PULSE, static_cast<int32_t>(0xFF000000), 0x7F0A1203, {1, 3, 0xFFFF0000, 10}},
        {CGameEffect::OPCODE_COLORGLOW_SOLID, 0x0000FF00, 0x00400105, {1, 5, 0x0000FF, 1}},
        {CGameEffect::OPCODE_COLORTINT_SOLID, 0x40000000, 0, {0, 0, 0x400000, 1}},
        {CGameEffect::OPCODE_COLORLIGHT_SOLID, 0x12345600, 0x0106, {2, 6, 0x123456, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opcode);
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        std::unique_ptr<CGameEffect> pEffect = Effect(row.opcode, row.param1, row.param2);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pEffect->done, 0);
        EXPECT_TRUE(pCreature->m_colorEffectsChanged);
        EXPECT_FALSE(pCreature->m_colorRangesChanged);
        EXPECT_EQ(m_animation->effects, std::vector<ColourEffect>{row.expected});
        EXPECT_EQ(EffectEntries(Stats(pCreature).m_colorEffects), std::vector<ColourEffect>{row.expected});
    }
}

// A range's colour: the palette index is param1's low byte, the range
// param2's; each application appends, the effect stays.
TEST_F(ColourOpcodesTest, ColourChangeSetsTheRangeAndListsIt)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    std::unique_ptr<CGameEffect> pFirst = Effect(CGameEffect::OPCODE_COLORCHANGE, 0x1234, 0x0304);
    std::unique_ptr<CGameEffect> pSecond = Effect(CGameEffect::OPCODE_COLORCHANGE, 0x58, 0x06);
    EXPECT_EQ(pFirst->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pSecond->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pFirst->done, 0);
    EXPECT_TRUE(pCreature->m_colorRangesChanged);
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {{4, 0x34}, {6, 0x58}};
    EXPECT_EQ(m_animation->ranges, expected);
    EXPECT_EQ(RangeEntries(Stats(pCreature).m_colorRanges), expected);
    EXPECT_TRUE(m_animation->effects.empty());
}

// Through the creature's evaluation: a timed glow and a range change are
// listed once per evaluation (the reload empties both lists, the effects
// add their entries again), and both are gone once the effects end.
TEST_F(ColourOpcodesTest, TimedColoursAreListedOncePerEvaluationUntilTheyEnd)
{
    SetClock(1000);
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(
        Make(Record(CGameEffect::OPCODE_COLORGLOW_SOLID, 0x0000FF00, 2, CGameEffect::TIMING_DURATION, 10)), 1, 1);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_COLORCHANGE, 7, 1, CGameEffect::TIMING_DURATION, 10)), 1, 1);
    ASSERT_EQ(pCreature->m_effects.GetCount(), 2);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        pCreature->ApplyEffects();
        EXPECT_EQ(EffectEntries(Stats(pCreature).m_colorEffects), (std::vector<ColourEffect>{{1, 2, 0xFF, 1}}));
        EXPECT_EQ(RangeEntries(Stats(pCreature).m_colorRanges), (std::vector<std::pair<uint8_t, uint8_t>>{{1, 7}}));
    }
    SetClock(1000 + 15 * 10 + 1);
    pCreature->ApplyEffects();
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    EXPECT_TRUE(Stats(pCreature).m_colorEffects.IsEmpty());
    EXPECT_TRUE(Stats(pCreature).m_colorRanges.IsEmpty());
}

// The pulse: a step of kind 2 from source -1 rising (mode 1) from black
// toward param1's colour for param2 >> 16 calls, which clears the colour
// effects at its end; the effect itself ends at once and is not kept.
TEST_F(ColourOpcodesTest, SingleColourPulseStartsAStepAndEnds)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    std::unique_ptr<CGameEffect> pEffect = Effect(CGameEffect::OPCODE_SINGLECOLORPULSEALL, 0x50A0F000, 0x000A0000);
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_TRUE(pCreature->m_colorEffectsChanged);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    auto* pStep = dynamic_cast<CEffectStepColorPulse*>(pCreature->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_COLOR_PULSE);
    EXPECT_EQ(pStep->sourceId, -1);
    EXPECT_EQ(pStep->done, 0);
    EXPECT_EQ(pStep->stopRequested, 0);
    EXPECT_EQ(pStep->mode, 1);
    EXPECT_EQ(pStep->tick, 0);
    EXPECT_EQ(pStep->length, 10);
    EXPECT_EQ(pStep->clearAtEnd, 1);
    EXPECT_EQ(pStep->red.target, 0xF0);
    EXPECT_EQ(pStep->green.target, 0xA0);
    EXPECT_EQ(pStep->blue.target, 0x50);
    EXPECT_EQ(pStep->CurrentColor(), 0u);

    // Run by hand: black first, then the colour rising, and after the tenth
    // call the colour effects are cleared.
    for (int call = 1; call <= 10; ++call)
        pStep->Step(pCreature, 1);
    EXPECT_EQ(pStep->done, 1);
    EXPECT_EQ(m_animation->resets, 1);
    ASSERT_EQ(m_animation->effects.size(), 9u);
    EXPECT_EQ(m_animation->effects.front(), (ColourEffect{1, ColourRecordingAnimation::ALL_RANGES, 0, 1}));
    EXPECT_EQ(m_animation->effects.back(), (ColourEffect{1, ColourRecordingAnimation::ALL_RANGES, 0x4080C0, 1}));

    // Given to the creature, the effect ends in its first step and only the
    // new step is left.
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_SINGLECOLORPULSEALL, 0x50A0F000, 0x000A0000,
                                     CGameEffect::TIMING_PERMANENT)),
                         1, 1);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 2);
}

// A creature without an animation type is a program error for the opcodes
// that colour the animation.
using ColourOpcodesDeathTest = ColourOpcodesTest;

TEST_F(ColourOpcodesDeathTest, ACreatureWithoutAnAnimationTypeAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint16_t opcode : {CGameEffect::OPCODE_COLORCHANGE, CGameEffect::OPCODE_COLORGLOW_PULSE}) {
        EXPECT_EXIT(
            {
                CGameSprite* pCreature = Creature();
                delete pCreature->m_animation.m_animationType;
                pCreature->m_animation.m_animationType = nullptr;
                Effect(opcode, 0x00FF0000, 1)->ApplyEffect(pCreature);
            },
            ::testing::ExitedWithCode(3), "without an animation type")
            << opcode;
    }
}

} // namespace colouropcodetest
