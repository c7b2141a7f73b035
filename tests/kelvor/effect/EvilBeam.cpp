// The evil-seeking beam: the effect that starts its step once, the band the
// step builds ahead of its holder, which objects a pulse marks (glow and
// visual), the pulse rhythm, and a holder in no area.
#include "kelvor/effect/EffectHarness.h"

#include "object/CGameItemList.h"
#include "projectile/NewSpellEffects.h"

#include <memory>

namespace evilbeamtest {

constexpr uint32_t kStart = 1000;
constexpr uint32_t kBeamState = 0x1000000;
constexpr int32_t kGlowColour = static_cast<int32_t>(0xAA14AA00u);
constexpr int32_t kGlowRangeAndPeriod = 0x00140014;

} // namespace evilbeamtest

using namespace evilbeamtest;

class EvilBeamTest : public EffectHarness {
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
        for (CGameSprite* pCreature : m_creatures)
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        EffectHarness::TearDown();
    }

    // A creature of the alignment that notes what it is handed, in the area
    // unless told otherwise.
    NotingCreature* Creature(POINT at, uint8_t alignment, bool inArea = true)
    {
        NotingCreature* pCreature = NewNotingCreature();
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        if (inArea)
            pCreature->AddToArea(m_area, at, 0, 0);
        pCreature->GetAIType().m_alignment = alignment;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    // The beam effect as the factory makes it, its end tick ticksLeft ahead.
    static std::unique_ptr<CGameEffect> Beam(int32_t sourceId, int32_t ticksLeft)
    {
        std::unique_ptr<CGameEffect> pEffect = Effect(CGameEffect::OPCODE_EVIL_BEAM, 0, 0,
                                                      CGameEffect::TIMING_DURATION, 10);
        pEffect->sourceId = sourceId;
        pEffect->duration = kStart + static_cast<uint32_t>(ticksLeft);
        return pEffect;
    }
    // The step the effect left on the holder, who is its source (the
    // visuals it fires need a source that resolves).
    // The area's lists take in the creatures added so far first.
    CEffectStepEvilBeam* StartBeam(CGameSprite* pHolder, int32_t ticksLeft = 3000)
    {
        m_area->RefreshObjectLists();
        std::unique_ptr<CGameEffect> pEffect = Beam(pHolder->m_id, ticksLeft);
        pEffect->ApplyEffect(pHolder);
        if (pHolder->m_effectTimers.GetCount() != 1)
            return nullptr;
        return dynamic_cast<CEffectStepEvilBeam*>(pHolder->m_effectTimers.GetHead());
    }
    // The beam's visuals fired at an object.
    std::vector<CSpellVisualCell*> VisualsOn(int32_t nId)
    {
        std::vector<CSpellVisualCell*> found;
        CGameObjectRegistry& registry = Game().m_objectRegistry;
        for (int i = 0; i <= registry.m_highestIndex; ++i) {
            auto* pVisual = dynamic_cast<CSpellVisualCell*>(registry.m_entries[i].m_object);
            if (pVisual != nullptr && pVisual->m_targetId == nId)
                found.push_back(pVisual);
        }
        return found;
    }
    static size_t GlowsHanded(const NotingCreature* pCreature)
    {
        size_t count = 0;
        for (const NotingCreature::Handed& h : pCreature->handed)
            if (h.opcode == CGameEffect::OPCODE_COLORGLOW_PULSE)
                ++count;
        return count;
    }

    std::vector<CGameSprite*> m_creatures;
};

// The first pass leaves one step with the effect's source and time and the
// prepared glow; the effect stays in the list and never starts a second.
TEST_F(EvilBeamTest, TheEffectStartsOneStepAndStays)
{
    NotingCreature* pHolder = Creature({300, 100}, 0x22);
    ASSERT_NE(pHolder, nullptr);
    std::unique_ptr<CGameEffect> pEffect = Beam(77, 400);
    ASSERT_NE(dynamic_cast<CGameEffectEvilBeam*>(pEffect.get()), nullptr);
    EXPECT_EQ(pEffect->HasProperty(), 0);

    EXPECT_EQ(pEffect->ApplyEffect(pHolder), 1);
    EXPECT_EQ(pEffect->ApplyEffect(pHolder), 1);
    EXPECT_EQ(pEffect->done, 0);
    EXPECT_EQ(pEffect->firstApply, 0);
    ASSERT_EQ(pHolder->m_effectTimers.GetCount(), 1);
    auto* pStep = dynamic_cast<CEffectStepEvilBeam*>(pHolder->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_EVIL_BEAM);
    EXPECT_EQ(pStep->sourceId, 77);
    EXPECT_EQ(pStep->remaining, 400);
    EXPECT_EQ(pStep->countdown, 0);
    EXPECT_EQ(pStep->length, 4320);
    EXPECT_EQ(pStep->period, 75);

    ASSERT_NE(pStep->glow, nullptr);
    const CGameEffect& glow = *pStep->glow;
    EXPECT_EQ(glow.opcode, CGameEffect::OPCODE_COLORGLOW_PULSE);
    EXPECT_EQ(glow.param1, kGlowColour);
    EXPECT_EQ(glow.param2, kGlowRangeAndPeriod);
    EXPECT_EQ(glow.timing, CGameEffect::TIMING_DISPELLABLE);
    EXPECT_EQ(glow.duration, 11u);
    EXPECT_EQ(glow.power, 1);
    EXPECT_EQ(glow.probability, 100);
    EXPECT_EQ(glow.sourceId, 77);
    EXPECT_EQ(glow.source.x, 300);
    EXPECT_EQ(glow.source.y, 100);
    EXPECT_TRUE(glow.resource.IsEmpty());

    // A copy starts over and would start a step of its own.
    std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
    ASSERT_NE(dynamic_cast<CGameEffectEvilBeam*>(pCopy.get()), nullptr);
    EXPECT_EQ(pCopy->firstApply, 1);
}

// The band: two near corners 60 to either side of the point 45 below the
// holder (less its height), two far ones `length` ahead; the bounds hold all
// four. The holder's own facing picks the direction.
TEST_F(EvilBeamTest, TheBandLiesAheadOfTheHolder)
{
    struct Case {
        POINT at;
        int32_t height;
        int16_t facing;
        POINT points[4];
        RECT bounds;
    };
    const Case cases[] = {
        {{1000, 1000}, 0, 0, {{1060, 1045}, {940, 1045}, {1060, 5365}, {940, 5365}}, {940, 1045, 1060, 5365}},
        {{2000, 500}, 0, 4, {{2000, 605}, {2000, 485}, {-2320, 605}, {-2320, 485}}, {-2320, 485, 2000, 605}},
        // Raised by 20: the band starts 20 higher.
        {{2000, 500}, 20, 4, {{2000, 585}, {2000, 465}, {-2320, 585}, {-2320, 465}}, {-2320, 465, 2000, 585}},
        // A diagonal: every product is cut toward zero.
        {{100, 100}, 0, 2, {{142, 187}, {58, 103}, {-2912, 3241}, {-2996, 3157}}, {-2996, 103, 142, 3241}},
        // A facing past the sixteen directions turns as its remainder does.
        {{1000, 1000}, 0, 16, {{1060, 1045}, {940, 1045}, {1060, 5365}, {940, 5365}}, {940, 1045, 1060, 5365}},
    };
    CEffectStepEvilBeam step;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "facing " << c.facing << " height " << c.height);
        const CEffectStepEvilBeam::Band band = step.BuildBand(c.at, c.height, c.facing);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(band.points[i].x, c.points[i].x) << "corner " << i;
            EXPECT_EQ(band.points[i].y, c.points[i].y) << "corner " << i;
        }
        EXPECT_EQ(band.bounds.left, c.bounds.left);
        EXPECT_EQ(band.bounds.top, c.bounds.top);
        EXPECT_EQ(band.bounds.right, c.bounds.right);
        EXPECT_EQ(band.bounds.bottom, c.bounds.bottom);
    }
}

// A pulse marks only evil objects inside the band's first triangle: each gets
// a copy of the glow in its timed list without a saving throw, and a visual
// that follows it; one already carrying the same glow gets the glow but no
// second visual.
TEST_F(EvilBeamTest, APulseMarksTheEvilInsideTheBand)
{
    // Facing left from (600, 100): the band runs from y 85..205 at the
    // holder to the left; its tested triangle's upper edge climbs from
    // (600, 85) to (-3720, 205), so at x 400 it lies at y 90.6.
    NotingCreature* pHolder = Creature({600, 100}, 0x22);
    ASSERT_NE(pHolder, nullptr);
    pHolder->m_direction = 4;
    NotingCreature* pCaught = Creature({400, 180}, 0x23);
    NotingCreature* pFarCaught = Creature({200, 150}, 0x33);
    NotingCreature* pNeutral = Creature({300, 180}, 0x22);
    NotingCreature* pGood = Creature({350, 170}, 0x11);
    NotingCreature* pOutsideTriangle = Creature({400, 88}, 0x13);
    NotingCreature* pBehind = Creature({620, 150}, 0x13);
    NotingCreature* pGlowing = Creature({250, 120}, 0x13);
    ASSERT_NE(pGlowing, nullptr);
    // An object that is not scriptable, with an evil selector, in the band.
    CGameItemList* pPile = CGameItemList::Create();
    ASSERT_NE(pPile, nullptr);
    pPile->AddToArea(m_area, {380, 170}, 0, CGameObject::LIST_SORTED);
    pPile->GetAIType().m_alignment = 0x23;

    CEffectStepEvilBeam* pStep = StartBeam(pHolder);
    ASSERT_NE(pStep, nullptr);
    pGlowing->m_effects.AddTail(pStep->glow->Copy());
    pStep->Step(pHolder, 1);

    for (NotingCreature* pCreature : {pCaught, pFarCaught, pGlowing}) {
        SCOPED_TRACE(pCreature->m_id);
        ASSERT_EQ(pCreature->handed.size(), 1u);
        const NotingCreature::Handed& h = pCreature->handed[0];
        EXPECT_EQ(h.opcode, CGameEffect::OPCODE_COLORGLOW_PULSE);
        EXPECT_EQ(h.param1, kGlowColour);
        EXPECT_EQ(h.param2, kGlowRangeAndPeriod);
        EXPECT_EQ(h.sourceId, pHolder->m_id);
        EXPECT_EQ(h.listKind, 1);
        EXPECT_EQ(h.noSave, 1);
        EXPECT_NE(h.effect.get(), pStep->glow);
    }
    for (NotingCreature* pCreature : {pCaught, pFarCaught}) {
        const std::vector<CSpellVisualCell*> visuals = VisualsOn(pCreature->m_id);
        ASSERT_EQ(visuals.size(), 1u);
        EXPECT_EQ(visuals[0]->m_cell, CResourceName("SP16DEVL"));
        EXPECT_EQ(visuals[0]->followTarget, 1);
        EXPECT_EQ(visuals[0]->m_sourceId, pHolder->m_id);
        EXPECT_EQ(visuals[0]->GetDrawFlags(), 0x40u);
        EXPECT_EQ(visuals[0]->playMode, 1);
    }
    EXPECT_TRUE(VisualsOn(pGlowing->m_id).empty());
    EXPECT_TRUE(VisualsOn(pPile->GetId()).empty());
    for (NotingCreature* pCreature : {pNeutral, pGood, pOutsideTriangle, pBehind, pHolder}) {
        SCOPED_TRACE(pCreature->m_id);
        EXPECT_TRUE(pCreature->handed.empty());
        EXPECT_TRUE(VisualsOn(pCreature->m_id).empty());
    }
}

// Pulses come at the first call and then every 76 calls; the holder carries
// the beam's state bit at every call, and the step ends when its time is up.
TEST_F(EvilBeamTest, PulsesComeEverySeventySixCallsUntilTheTimeIsUp)
{
    NotingCreature* pHolder = Creature({600, 100}, 0x22);
    ASSERT_NE(pHolder, nullptr);
    pHolder->m_direction = 4;
    NotingCreature* pEvil = Creature({400, 180}, 0x23);
    ASSERT_NE(pEvil, nullptr);
    CEffectStepEvilBeam* pStep = StartBeam(pHolder, 160);
    ASSERT_NE(pStep, nullptr);

    std::vector<int> pulseCalls;
    for (int call = 1; call <= 160; ++call) {
        Reload(pHolder);
        const size_t before = GlowsHanded(pEvil);
        pStep->Step(pHolder, 1);
        EXPECT_NE(Stats(pHolder).m_stateFlags & kBeamState, 0u) << "call " << call;
        if (GlowsHanded(pEvil) != before)
            pulseCalls.push_back(call);
        EXPECT_EQ(pStep->done, call == 160 ? 1 : 0) << "call " << call;
    }
    EXPECT_EQ(pulseCalls, (std::vector<int>{1, 77, 153}));
    // The noting creature keeps what it is handed out of its list, so every
    // pulse finds it without the glow and fires a visual again.
    EXPECT_EQ(VisualsOn(pEvil->m_id).size(), 3u);
}

// A holder in no area still counts its time down and carries the state bit,
// but no pulse finds anything; an effect already at its end tick gives a
// step that ends on its first call.
TEST_F(EvilBeamTest, AHolderInNoAreaOnlyCountsDown)
{
    NotingCreature* pHolder = Creature({0, 0}, 0x22, false);
    ASSERT_NE(pHolder, nullptr);
    NotingCreature* pEvil = Creature({300, 100}, 0x23);
    ASSERT_NE(pEvil, nullptr);
    CEffectStepEvilBeam* pStep = StartBeam(pHolder, 3);
    ASSERT_NE(pStep, nullptr);
    for (int call = 1; call <= 3; ++call) {
        Reload(pHolder);
        pStep->Step(pHolder, 1);
        EXPECT_NE(Stats(pHolder).m_stateFlags & kBeamState, 0u);
        EXPECT_EQ(pStep->done, call == 3 ? 1 : 0);
    }
    EXPECT_TRUE(pEvil->handed.empty());

    NotingCreature* pLate = Creature({600, 100}, 0x22);
    ASSERT_NE(pLate, nullptr);
    pLate->m_direction = 4;
    NotingCreature* pVictim = Creature({400, 180}, 0x23);
    ASSERT_NE(pVictim, nullptr);
    CEffectStepEvilBeam* pLateStep = StartBeam(pLate, -5);
    ASSERT_NE(pLateStep, nullptr);
    EXPECT_EQ(pLateStep->remaining, -5);
    pLateStep->Step(pLate, 1);
    EXPECT_EQ(pLateStep->done, 1);
    EXPECT_EQ(pVictim->handed.size(), 1u);
}

// Run from the holder's step list: a stop by kind (a dispel, death) deletes
// the step, its glow with it, and takes the state bit away from then on.
TEST_F(EvilBeamTest, TheStepListRunsAndStopsTheBeam)
{
    NotingCreature* pHolder = Creature({600, 100}, 0x22);
    ASSERT_NE(pHolder, nullptr);
    ASSERT_NE(StartBeam(pHolder), nullptr);
    Reload(pHolder);
    pHolder->UpdateTimedEffectObjects(1);
    EXPECT_NE(Stats(pHolder).m_stateFlags & kBeamState, 0u);
    EXPECT_EQ(pHolder->m_effectTimers.GetCount(), 1);

    pHolder->m_effectTimers.StopAllOfKind(CEffectStep::KIND_EVIL_BEAM);
    Reload(pHolder);
    pHolder->UpdateTimedEffectObjects(1);
    EXPECT_EQ(Stats(pHolder).m_stateFlags & kBeamState, 0u);
    EXPECT_TRUE(pHolder->m_effectTimers.IsEmpty());
}
