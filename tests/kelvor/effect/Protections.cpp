// The protective and hindering states and their cures: the flags each state
// renews at every evaluation, when an overlay message is posted, the gold
// sanctuary glow, web and grease ending each other, the type hold, and what
// each cure takes out of the two effect lists.
#include "kelvor/effect/EffectHarness.h"

#include "creature/ccoloreffects.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace protectiontest {

// Records every colour effect the creature puts on its animation.
class ColourRecordingAnimation : public creaturetest::TestAnimationType {
public:
    struct Call {
        uint8_t kind;
        uint8_t location;
        uint32_t colour;
        uint8_t period;
    };
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override
    {
        calls.push_back({nKind, nLocation, dwColor, nPeriod});
    }
    std::vector<Call> calls;
};

// (kind, value) of a queued visual-state message.
using VisualPost = std::pair<int, int>;

} // namespace protectiontest

class ProtectionTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(1000);
    }

    CGameSprite* Creature()
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new protectiontest::ColourRecordingAnimation;
        return pCreature;
    }
    static protectiontest::ColourRecordingAnimation& Animation(CGameSprite* pCreature)
    {
        return *static_cast<protectiontest::ColourRecordingAnimation*>(pCreature->m_animation.m_animationType);
    }
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0)
    {
        return std::unique_ptr<CGameEffect>(Make(Record(opcode, param1, param2, CGameEffect::TIMING_DURATION, 60)));
    }
    // A stand-in for an effect of another opcode: it does nothing when applied.
    static CGameEffect* Inert(uint16_t opcode, int32_t param2 = 0)
    {
        return MakeFunction(Record(opcode, 0, param2, CGameEffect::TIMING_DURATION, 60));
    }
    std::vector<protectiontest::VisualPost> VisualPosts()
    {
        std::vector<protectiontest::VisualPost> posts;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            if (auto* pVisual = dynamic_cast<CMessageSetVisualState*>(pMessage))
                posts.emplace_back(pVisual->m_kind, pVisual->m_value);
        }
        return posts;
    }
    // Whether the overlay of a visual-state kind is shown.
    static int Shown(CGameSprite* pCreature, int kind)
    {
        static const int kSlot[9] = {-1, 1, -1, -1, 0, 2, 3, 5, 4};
        return pCreature->m_stateOverlays[kSlot[kind]].m_shown;
    }
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        const uint8_t* p = BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
    }
};

// Each overlay state sets its flag, stays, and posts its overlay only while
// the overlay is hidden; once the creature asks for its visual state to be
// sent again, every application posts it.
TEST_F(ProtectionTest, OverlayStatesPostTheirOverlayOnlyWhenNeeded)
{
    struct Case {
        uint16_t opcode;
        int kind;
        uint32_t CComputedStats::*flag;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_SANCTUARY, 4, &CComputedStats::m_sanctuary},
        {CGameEffect::OPCODE_WEB_ENTANGLE, 1, &CComputedStats::m_overlayWebEnt},
        {CGameEffect::OPCODE_MINOR_GLOBE, 5, &CComputedStats::m_overlayMinorGlobe},
        {CGameEffect::OPCODE_SPELL_SHIELD, 6, &CComputedStats::m_overlayShield},
        {CGameEffect::OPCODE_GREASE, 8, &CComputedStats::m_overlayGrease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        auto pEffect = Effect(c.opcode);
        const protectiontest::VisualPost show{c.kind, 1};

        ClearQueue();
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Stats(pCreature).*c.flag, 1u);
        EXPECT_EQ(pEffect->done, 0);
        auto posts = VisualPosts();
        EXPECT_EQ(std::count(posts.begin(), posts.end(), show), 1);

        m_app->m_cMessageQueue.RunMessages();
        EXPECT_EQ(Shown(pCreature, c.kind), 1);
        pEffect->ApplyEffect(pCreature);
        posts = VisualPosts();
        EXPECT_EQ(std::count(posts.begin(), posts.end(), show), 0);

        pCreature->m_visualRefresh = 1;
        pEffect->ApplyEffect(pCreature);
        posts = VisualPosts();
        EXPECT_EQ(std::count(posts.begin(), posts.end(), show), 1);
        ClearQueue();
    }
}

// Sanctuary glows gold on all 28 ranges at once and keeps a darker entry for
// each in the statistics; two sanctuaries each add their 28 entries, and the
// list starts afresh at each evaluation.
TEST_F(ProtectionTest, EachSanctuaryAppendsItsGlowToTheRebuiltList)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_SANCTUARY, 0, 0, CGameEffect::TIMING_DURATION, 60)), 1, 1);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_SANCTUARY, 0, 0, CGameEffect::TIMING_DURATION, 60)), 1, 1);
    for (int pass = 0; pass < 2; ++pass) {
        Animation(pCreature).calls.clear();
        pCreature->m_colorEffectsChanged = FALSE;
        pCreature->ApplyEffects();
        const CColorEffectList& list = Stats(pCreature).m_colorEffects;
        ASSERT_EQ(list.GetCount(), 56);
        EXPECT_EQ(Stats(pCreature).m_sanctuary, 1u);
        EXPECT_TRUE(pCreature->m_colorEffectsChanged);

        std::vector<int> ranges;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const CColorEffectEntry* pEntry = list.GetNext(pos);
            EXPECT_EQ(pEntry->m_kind, CColorEffectEntry::KIND_GLOW);
            EXPECT_EQ(pEntry->m_color, 0xA57200u);
            EXPECT_EQ(pEntry->m_period, 1);
            ranges.push_back(pEntry->m_range);
        }
        const std::vector<int> oneSanctuary = {0,  1,  2,  3,  4,  5,  6,  16, 17, 18, 19, 20, 21, 22,
                                               32, 33, 34, 35, 36, 37, 38, 48, 49, 50, 51, 52, 53, 54};
        EXPECT_EQ(std::vector<int>(ranges.begin(), ranges.begin() + 28), oneSanctuary);
        EXPECT_EQ(std::vector<int>(ranges.begin() + 28, ranges.end()), oneSanctuary);

        const auto& calls = Animation(pCreature).calls;
        ASSERT_EQ(calls.size(), 56u);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].kind, 1);
            EXPECT_EQ(calls[i].location, oneSanctuary[i % 28]);
            EXPECT_EQ(calls[i].colour, 0xFFBD63u);
            EXPECT_EQ(calls[i].period, 1);
        }
    }
}

// Web and grease end each other: the later one keeps its overlay, the other
// overlay is hidden whether or not it was shown.
TEST_F(ProtectionTest, WebAndGreaseEndEachOther)
{
    const uint16_t web = CGameEffect::OPCODE_WEB_ENTANGLE;
    const uint16_t grease = CGameEffect::OPCODE_GREASE;
    for (const auto& [first, second] : {std::pair{web, grease}, std::pair{grease, web}}) {
        SCOPED_TRACE(second);
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        ClearQueue();
        Effect(first)->ApplyEffect(pCreature);
        m_app->m_cMessageQueue.RunMessages();
        Effect(second)->ApplyEffect(pCreature);
        m_app->m_cMessageQueue.RunMessages();

        const bool greaseLast = second == grease;
        EXPECT_EQ(Shown(pCreature, 8), greaseLast ? 1 : 0);
        EXPECT_EQ(Shown(pCreature, 1), greaseLast ? 0 : 1);
        EXPECT_EQ(Stats(pCreature).m_overlayGrease, greaseLast ? 1u : 0u);
        EXPECT_EQ(Stats(pCreature).m_overlayWebEnt, greaseLast ? 0u : 1u);
    }
}

// The spell shield does not go up on the dead: it ends at once.
TEST_F(ProtectionTest, SpellShieldOnTheDeadEndsAtOnce)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, CComputedStats::STATE_DEAD);
    ClearQueue();
    auto pShield = Effect(CGameEffect::OPCODE_SPELL_SHIELD);
    pShield->ApplyEffect(pCreature);
    EXPECT_EQ(pShield->done, 1);
    EXPECT_EQ(Stats(pCreature).m_overlayShield, 0u);
    EXPECT_TRUE(VisualPosts().empty());
}

// The two movement blocks hold while their effect lasts and are gone at the
// first evaluation after it.
TEST_F(ProtectionTest, MovementBlocksLastAsLongAsTheirEffect)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_WEB_HOLD, 0, 0, CGameEffect::TIMING_DURATION, 2)), 1, 1);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_IMMOBILIZE, 0, 0, CGameEffect::TIMING_DURATION, 2)), 1, 1);
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_webHeld, 1u);
    EXPECT_EQ(Stats(pCreature).m_immobilized, 1u);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x20u, 0x20u);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 2);

    SetClock(Clock() + 60);
    pCreature->ApplyEffects();
    EXPECT_EQ(pCreature->m_effects.GetCount(), 0);
    EXPECT_EQ(Stats(pCreature).m_webHeld, 0u);
    EXPECT_EQ(Stats(pCreature).m_immobilized, 0u);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x20u, 0u);
}

// The type hold by selector field and wanted value (0: any); field numbers
// outside 2..8 match nothing, and the dead are not held.
TEST_F(ProtectionTest, TypeHoldMatchesTheChosenSelectorField)
{
    struct Case {
        int32_t field;
        int32_t wanted;
        bool dead;
        bool held;
    };
    // The creature: allegiance 255, general 1, race 2, class 3, specific 4,
    // gender 1, alignment 0x11.
    const Case cases[] = {
        {2, 0, false, true},   {2, 255, false, true}, {2, 128, false, false}, {3, 1, false, true},
        {4, 2, false, true},   {4, 3, false, false},  {5, 3, false, true},    {6, 4, false, true},
        {7, 1, false, true},   {8, 0x11, false, true}, {8, 0x12, false, false}, {9, 0, false, false},
        {1, 0, false, false},  {2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " wanted " << c.wanted << " dead " << c.dead);
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        pCreature->GetAIType() = CAIObjectType(255, 1, 2, 3, 4, 1, 0x11);
        if (c.dead)
            SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, CComputedStats::STATE_DEAD);
        pCreature->m_portraitIcons.RemoveAll();
        auto pHold = Effect(CGameEffect::OPCODE_HOLD_CREATURE_TYPE, c.wanted, c.field);
        pHold->ApplyEffect(pCreature);
        pHold->ApplyEffect(pCreature);
        EXPECT_EQ(pHold->done, 0);
        EXPECT_EQ(Stats(pCreature).m_held, c.held ? 1u : 0u);
        EXPECT_EQ((Stats(pCreature).m_stateFlags & 0x20u) != 0, c.held);
        // Icon 13 once, however often the hold applies.
        EXPECT_EQ(pCreature->m_portraitIcons.GetCount(), c.held ? 1 : 0);
        if (c.held)
            EXPECT_EQ(pCreature->m_portraitIcons.GetHead(), reinterpret_cast<void*>(13));
    }
}

// The cures: each ends its state and the effects of its kind in both lists,
// leaves everything else, and ends itself.
TEST_F(ProtectionTest, CuresRemoveTheirKindFromBothLists)
{
    const uint16_t sanctuary = CGameEffect::OPCODE_SANCTUARY;
    const uint16_t panic = CGameEffect::OPCODE_PANIC;
    const uint16_t icon = CGameEffect::OPCODE_PORTRAITICON;
    const uint16_t drunk = CGameEffect::OPCODE_INTOXICATION;
    const uint16_t other = CGameEffect::OPCODE_MINOR_GLOBE;
    struct Entry {
        uint16_t opcode;
        int32_t param2;
    };
    struct Case {
        uint16_t cure;
        std::vector<Entry> seeded;   // in both lists
        std::vector<uint16_t> left;  // in each list afterwards
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_REMOVE_SANCTUARY, {{sanctuary, 0}, {other, 0}, {sanctuary, 0}}, {other}},
        {CGameEffect::OPCODE_REMOVE_PANIC,
         {{panic, 0}, {icon, 36}, {icon, 5}, {other, 0}, {panic, 0}},
         {icon, other}},
        {CGameEffect::OPCODE_REMOVE_INTOXICATION, {{drunk, 0}, {other, 0}, {drunk, 3}}, {other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cure);
        CGameSprite* pCreature = Creature();
        ASSERT_NE(pCreature, nullptr);
        for (const Entry& e : c.seeded) {
            pCreature->m_effects.AddTail(Inert(e.opcode, e.param2));
            pCreature->m_equippedEffects.AddTail(Inert(e.opcode, e.param2));
        }
        CComputedStats& stats = Stats(pCreature);
        stats.m_sanctuary = 1;
        stats.m_intoxication = 40;
        stats.m_stateFlags |= 0x4 | 0x20;
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, 0x4 | 0x20);

        auto pCure = Effect(c.cure);
        EXPECT_EQ(pCure->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pCure->done, 1);
        EXPECT_EQ(Opcodes(pCreature->m_effects), c.left);
        EXPECT_EQ(Opcodes(pCreature->m_equippedEffects), c.left);
        if (c.cure == CGameEffect::OPCODE_REMOVE_SANCTUARY)
            EXPECT_EQ(stats.m_sanctuary, 0u);
        if (c.cure == CGameEffect::OPCODE_REMOVE_INTOXICATION)
            EXPECT_EQ(stats.m_intoxication, 0);
        if (c.cure == CGameEffect::OPCODE_REMOVE_PANIC) {
            EXPECT_EQ(Elements(pCreature->m_effects)[0]->param2, 5);
            EXPECT_EQ(stats.m_stateFlags & 0x24u, 0x20u);
            EXPECT_EQ(BaseState(pCreature), 0x20u);
        }
    }
}

// Ending a hold takes every opcode-109 hold out of both lists but not itself
// (the pass that runs it goes on behind it), and a type hold comes back at
// the next evaluation.
TEST_F(ProtectionTest, EndingAHoldLeavesTheTypeHold)
{
    CGameSprite* pCreature = Creature();
    ASSERT_NE(pCreature, nullptr);
    const uint16_t hold = CGameEffect::OPCODE_HOLD_CREATURE;
    const uint16_t endHold = CGameEffect::OPCODE_REMOVE_HOLD;
    const uint16_t typeHold = CGameEffect::OPCODE_HOLD_CREATURE_TYPE;

    pCreature->m_equippedEffects.AddTail(Inert(hold));
    pCreature->m_equippedEffects.AddTail(Inert(hold));
    pCreature->m_effects.AddTail(Inert(hold));
    CGameEffect* pEnd = Effect(endHold).release();
    pCreature->m_effects.AddTail(pEnd);
    pCreature->m_effects.AddTail(Inert(hold));
    auto* pAfter = static_cast<efftest::FunctionEffect*>(Inert(CGameEffect::OPCODE_MINOR_GLOBE));
    pCreature->m_effects.AddTail(pAfter);
    EXPECT_EQ(pCreature->m_effects.ProcessEffects(pCreature), 1);
    EXPECT_TRUE(Opcodes(pCreature->m_equippedEffects).empty());
    EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_MINOR_GLOBE});
    EXPECT_EQ(pAfter->m_applied, 1);

    pCreature->m_effects.RemoveAll(nullptr, 0);
    pCreature->m_effects.AddTail(Effect(typeHold, 0, 2).release());
    pCreature->m_effects.AddTail(Effect(endHold).release());
    Stats(pCreature).m_held = 1;
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_held, 0u);
    EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{typeHold});
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_held, 1u);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x20u, 0x20u);
}
