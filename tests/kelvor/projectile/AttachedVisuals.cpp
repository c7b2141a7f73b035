// The spell visuals a creature carries, stepped and drawn by their creature:
// the orbit, the watched states, the start delay and fading, the limit of
// five shown, the two auras and the two drawing layers.
#include "kelvor/visual/VisualHarness.h"

#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "crt/Crt.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace attachedvisualstest {

// Three sequences of four frames: start, loop and end phases of one each.
const char* const kCell = "ATTGLOW";
const POINT kHolder = {1040, 600};

using visualtest::Messages;

} // namespace attachedvisualstest

class AttachedVisualsTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{std::string(attachedvisualstest::kCell) + ".BAM", projectiletest::CellFile(3, 4)},
                {"S048CRTR.BAM", projectiletest::CellFile(16, 1)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_savedOrbit = CSpellVisualCellOffset::orbitAngle;
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        CSpellVisualCellOffset::orbitAngle = m_savedOrbit;
        ProjectileTest::TearDown();
    }

    static CSpellVisualCellOffset* Visual(uint8_t kind, int32_t playMode = 2, int32_t twoLayers = 0)
    {
        return new CSpellVisualCellOffset(CResourceName(attachedvisualstest::kCell), 0, 0, playMode, kind,
                                          twoLayers);
    }
    // A creature at the point with every watched state still on.
    CGameSprite& Holder(POINT at = attachedvisualstest::kHolder)
    {
        CGameSprite& creature = NewCreature(at);
        creature.m_wardGroup0 = creature.m_wardGroup7 = 1;
        creature.m_wardGroup1 = creature.m_wardGroup2 = creature.m_wardGroup3 = creature.m_wardGroup4 = 1;
        return creature;
    }
    attachedvisualstest::Messages TakeMessages() { return visualtest::QueuedMessages(m_app->m_cMessageQueue); }

    int32_t m_savedOrbit = CSpellVisualCellOffset::ORBIT_NOT_STARTED;
};

// The offsets are r x cos and r x (3/4 sin) - 22 at the shared angle, which
// every orbiting update then moves on by 15 degrees: two orbiting visuals
// move it twice a tick.
TEST_F(AttachedVisualsTest, OrbitingVisualsCircleTheirCreatureAtOneSharedAngle)
{
    CGameSprite& creature = Holder();
    CSpellVisualCellOffset* pFirst = Visual(CSpellVisualCellOffset::KIND_ORBIT);
    pFirst->SetSparkleColour(40);
    creature.AttachVisualEffect(pFirst);

    struct Case {
        int32_t angle;
        POINT offset;
    };
    for (const Case& c : {Case{90, {0, 8}}, Case{0, {40, -22}}, Case{345, {38, -29}}}) {
        CSpellVisualCellOffset::orbitAngle = c.angle;
        pFirst->UpdateAttached(&creature);
        EXPECT_EQ(pFirst->offsetX, c.offset.x) << c.angle;
        EXPECT_EQ(pFirst->offsetY, c.offset.y) << c.angle;
        EXPECT_EQ(CSpellVisualCellOffset::orbitAngle, (c.angle + 15) % 360) << c.angle;
    }

    // A second orbiting visual, on another creature, moves the same angle.
    CGameSprite& other = Holder({1200, 600});
    CSpellVisualCellOffset* pSecond = Visual(CSpellVisualCellOffset::KIND_ORBIT);
    pSecond->SetSparkleColour(40);
    other.AttachVisualEffect(pSecond);
    CSpellVisualCellOffset::orbitAngle = 90;
    creature.UpdateOverlays();
    other.UpdateOverlays();
    EXPECT_EQ(pFirst->offsetY, 8);
    EXPECT_EQ(pSecond->offsetX, static_cast<int32_t>(40 * g_pSpellVisualMode->m_cosineTable[105]));
    EXPECT_EQ(CSpellVisualCellOffset::orbitAngle, 120);

    // The first orbit of the program starts at a random angle.
    CSpellVisualCellOffset::orbitAngle = CSpellVisualCellOffset::ORBIT_NOT_STARTED;
    crt::srand(7);
    const int32_t expected = crt::rand() % 360;
    crt::srand(7);
    pFirst->UpdateAttached(&creature);
    EXPECT_EQ(CSpellVisualCellOffset::orbitAngle, (expected + 15) % 360);
}

// Each watching kind ends, after its start delay, at the first update that
// finds its counter run out; a kind that watches nothing lasts.
TEST_F(AttachedVisualsTest, AWatchingVisualEndsWhenItsStateHasRunOut)
{
    CGameSprite& creature = Holder();
    struct Case {
        uint8_t kind;
        void (*clear)(CGameSprite&);
        bool ends;
    };
    const Case cases[] = {
        {0, [](CGameSprite& c) { c.m_wardGroup0 = 0; }, true},
        {14, [](CGameSprite& c) { c.m_wardGroup0 = 0; }, true},
        {1, [](CGameSprite& c) { c.m_wardGroup1 = 0; }, true},
        {15, [](CGameSprite& c) { c.m_wardGroup1 = 0; }, true},
        {2, [](CGameSprite& c) { c.m_wardGroup2 = 0; }, true},
        {3, [](CGameSprite& c) { c.m_wardGroup3 = 0; }, true},
        {16, [](CGameSprite& c) { c.m_wardGroup3 = 0; }, true},
        {4, [](CGameSprite& c) { c.m_wardGroup4 = 0; }, true},
        {7, [](CGameSprite& c) { c.m_wardGroup7 = 0; }, true},
        // Another kind's counter does not end it.
        {0, [](CGameSprite& c) { c.m_wardGroup1 = 0; }, false},
        {7, [](CGameSprite& c) { c.m_wardGroup0 = 0; }, false},
        // Watching nothing.
        {9, [](CGameSprite& c) { c.m_wardGroup0 = c.m_wardGroup7 = 0; }, false},
    };
    for (const Case& c : cases) {
        creature.m_wardGroup0 = creature.m_wardGroup7 = 1;
        creature.m_wardGroup1 = creature.m_wardGroup2 = creature.m_wardGroup3 = creature.m_wardGroup4 = 1;
        creature.m_attachedEffectsMarked = 0;
        CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, 2, c.kind, 0);
        visual.SetVisible(0);
        visual.startDelay = 2;
        c.clear(creature);

        visual.UpdateAttached(&creature);
        EXPECT_EQ(visual.m_visible, 0) << int(c.kind);
        visual.UpdateAttached(&creature);
        EXPECT_EQ(visual.m_visible, 1) << int(c.kind);
        EXPECT_EQ(creature.m_attachedEffectsMarked, 1) << int(c.kind);
        EXPECT_EQ(visual.finished, 0) << int(c.kind);
        visual.UpdateAttached(&creature);
        EXPECT_EQ(visual.finished, c.ends ? 1 : 0) << int(c.kind);
    }
}

// With a fade step the end fades the visual out; it finishes once its blend
// value has passed 254.
TEST_F(AttachedVisualsTest, AnEndingVisualWithAFadeStepFadesOutFirst)
{
    CGameSprite& creature = Holder();
    creature.m_wardGroup0 = 0;
    CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, 2, 0, 0);
    visual.fadeStep = 100;
    visual.UpdateAttached(&creature);
    EXPECT_EQ(visual.fading, 1);
    EXPECT_EQ(visual.finished, 0);
    for (int32_t blend : {100, 200}) {
        visual.UpdateAttached(&creature);
        EXPECT_EQ(visual.GetBlendValue(), blend);
        EXPECT_EQ(visual.finished, 0);
    }
    visual.UpdateAttached(&creature);
    EXPECT_EQ(visual.finished, 1);
}

// The end time ends a visual of any play mode but the phased one, which
// only its end phase ends.
TEST_F(AttachedVisualsTest, TheEndTimeEndsEveryPlayModeButThePhasedOne)
{
    CGameSprite& creature = Holder();
    m_game->m_clock.m_gameTime = 500;
    for (int32_t mode : {0, 2, 3}) {
        CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, mode,
                                      CSpellVisualCellOffset::NO_KIND, 0);
        visual.endTime = 500;
        visual.loopTicks = 100;
        visual.UpdateAttached(&creature);
        EXPECT_EQ(visual.finished, mode == 3 ? 0 : 1) << mode;
    }
}

// A visual whose cell cannot be read has no frames: played once it ends at
// its first update and phased once its loop has run (its creature then
// clears its ward); held it stays.
TEST_F(AttachedVisualsTest, AVisualWithoutFramesEndsOnceItHasNothingLeftToPlay)
{
    const struct {
        int32_t mode;
        uint32_t loopTicks;
        int updates;   // until finished, -1 not after 20
    } cases[] = {{1, 0, 1}, {3, 0, 1}, {3, 3, 3}, {0, 0, -1}};
    for (const auto& c : cases) {
        CGameSprite& creature = Holder();
        CSpellVisualCellOffset visual(CResourceName("ATTNONE"), 0, 0, c.mode, 0, 0);
        visual.loopTicks = c.loopTicks;
        int updates = -1;
        for (int n = 1; n <= 20 && updates < 0; ++n) {
            visual.UpdateAttached(&creature);
            if (visual.finished != 0)
                updates = n;
        }
        EXPECT_EQ(updates, c.updates) << c.mode << " " << c.loopTicks;
    }
}

// A visual that becomes visible while five are shown stays hidden until
// one of them ends; the creature then shows it in the same pass.
TEST_F(AttachedVisualsTest, ASixthVisualStaysHiddenUntilOneOfTheFiveEnds)
{
    CGameSprite& creature = Holder();
    std::vector<CSpellVisualCellOffset*> visuals;
    for (int i = 0; i < 6; ++i) {
        visuals.push_back(Visual(CSpellVisualCellOffset::NO_KIND));
        if (i == 5)
            visuals.back()->SetVisible(0);
        creature.AttachVisualEffect(visuals.back());
    }
    ASSERT_EQ(creature.m_attachedEffectsMarked, 5);

    for (int tick = 0; tick < 3; ++tick) {
        creature.UpdateOverlays();
        EXPECT_EQ(visuals[5]->m_visible, 0);
        EXPECT_EQ(creature.m_attachedEffectsMarked, 5);
    }

    EndAttachedVisual(visuals[2]);
    creature.UpdateOverlays();
    EXPECT_EQ(creature.m_attachedEffectCount, 5);
    EXPECT_EQ(creature.m_attachedEffects[2], visuals[5]);
    EXPECT_EQ(visuals[5]->m_visible, 1);
    EXPECT_EQ(creature.m_attachedEffectsMarked, 5);
}

// The effect aura builds what it carries at its first update, pulses at its
// second and then at every 52nd: everything in its radius gets a copy of
// each carried effect, and everything but its maker the hit triggers.
TEST_F(AttachedVisualsTest, TheEffectAuraLoadsFirstAndThenPulsesEvery52Updates)
{
    CGameSprite& maker = NewCreature({1000, 600});
    CGameSprite& creature = Holder();
    CGameSprite& neighbour = NewCreature({1100, 600});
    CGameSprite& distant = NewCreature({1200, 600});
    CSpellVisualCellOffset* pAura = Visual(CSpellVisualCellOffset::KIND_EFFECT_AURA);
    pAura->m_sourceId = maker.m_id;
    pAura->SetSparkleColour(100);
    creature.AttachVisualEffect(pAura);

    pAura->UpdateAttached(&creature);
    EXPECT_EQ(pAura->effectsLoaded, 1);
    std::vector<std::pair<uint16_t, int32_t>> carried;
    for (POSITION pos = pAura->m_effectList.GetHeadPosition(); pos != nullptr;) {
        CGameEffect* pEffect = pAura->m_effectList.GetNext(pos);
        carried.emplace_back(pEffect->opcode, pEffect->param1);
        EXPECT_EQ(pEffect->power, 10);
        EXPECT_EQ(pEffect->duration, 4u);
    }
    std::vector<std::pair<uint16_t, int32_t>> expected = {{CGameEffect::OPCODE_DISPELEFFECTS, 0},
                                                          {CGameEffect::OPCODE_CASTINGFAILURE, 100},
                                                          {CGameEffect::OPCODE_CASTINGFAILURE, 100}};
    expected.emplace_back(CGameEffect::OPCODE_STATE_FLAGS, 1);
    for (int32_t level = 1; level <= 9; ++level)
        expected.emplace_back(CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL, level);
    expected.emplace_back(CGameEffect::OPCODE_RESISTMAGIC, 100);
    EXPECT_EQ(carried, expected);
    EXPECT_TRUE(TakeMessages().effects.empty());

    pAura->UpdateAttached(&creature);
    const attachedvisualstest::Messages pulse = TakeMessages();
    for (int32_t id : {maker.m_id, creature.m_id, neighbour.m_id}) {
        ASSERT_EQ(pulse.effects.count(id), 1u) << id;
        EXPECT_EQ(pulse.effects.at(id).size(), expected.size()) << id;
        EXPECT_EQ(pulse.effects.at(id).front()->sourceId, maker.m_id);
    }
    EXPECT_EQ(pulse.effects.count(distant.m_id), 0u);
    const std::vector<int16_t> hit = {32, 2};
    EXPECT_EQ(pulse.triggers.count(maker.m_id), 0u);
    EXPECT_EQ(pulse.triggers.at(neighbour.m_id), hit);
    EXPECT_EQ(pulse.triggers.at(creature.m_id), hit);
    m_app->m_cMessageQueue.RemoveAll();

    std::vector<int> pulses;
    for (int update = 3; update <= 110; ++update) {
        pAura->UpdateAttached(&creature);
        if (!TakeMessages().effects.empty())
            pulses.push_back(update);
        m_app->m_cMessageQueue.RemoveAll();
    }
    EXPECT_EQ(pulses, (std::vector<int>{54, 106}));
}

// The damage aura hits its creature through a message at its first update
// and every 52nd, and every living creature within 120 pixels straight
// away; the dead and the far are passed over, and its maker gets no hit
// triggers of the aura's own.
TEST_F(AttachedVisualsTest, TheDamageAuraHitsItsCreatureAndTheLivingAroundIt)
{
    CGameSprite& maker = NewCreature({1000, 600});
    CGameSprite& creature = Holder();
    CGameSprite& neighbour = NewCreature({1100, 600});
    CGameSprite& dead = NewCreature({1060, 620});
    dead.GetDerivedStats().m_stateFlags |= 0x800;
    CGameSprite& distant = NewCreature({1200, 600});
    CSpellVisualCellOffset* pAura = Visual(CSpellVisualCellOffset::KIND_DAMAGE_AURA);
    pAura->m_sourceId = maker.m_id;
    creature.AttachVisualEffect(pAura);

    pAura->UpdateAttached(&creature);
    EXPECT_EQ(pAura->pulseCountdown, CSpellVisualCellOffset::PULSE_INTERVAL);
    const attachedvisualstest::Messages pulse = TakeMessages();
    ASSERT_EQ(pulse.effects.size(), 1u);
    ASSERT_EQ(pulse.effects.count(creature.m_id), 1u);
    const CGameEffect& own = *pulse.effects.at(creature.m_id).front();
    EXPECT_EQ(own.opcode, CGameEffect::OPCODE_DAMAGE);
    EXPECT_EQ(own.resource, CResourceName("SPWI902"));
    EXPECT_EQ(own.power, 9);
    EXPECT_EQ(own.timing & CGameEffect::TIMING_DISPELLABLE, CGameEffect::TIMING_DISPELLABLE);
    EXPECT_EQ(own.target, 2);
    EXPECT_EQ(own.param2, 0x2000000);
    EXPECT_EQ(own.diceCount, 2);
    EXPECT_EQ(own.diceSides, 6);
    EXPECT_EQ(own.saveType, 0);
    EXPECT_EQ(own.sourceId, maker.m_id);
    // The damage taken raises the hit triggers itself; the aura adds its
    // own before it, for all but its maker.
    const std::vector<int16_t> hit = {32, 2};
    const std::vector<int16_t> hitTwice = {32, 2, 32, 2};
    EXPECT_EQ(pulse.triggers.at(maker.m_id), hit);
    EXPECT_EQ(pulse.triggers.at(neighbour.m_id), hitTwice);
    EXPECT_EQ(pulse.triggers.count(dead.m_id), 0u);
    EXPECT_EQ(pulse.triggers.count(distant.m_id), 0u);
    m_app->m_cMessageQueue.RemoveAll();

    std::vector<int> pulses;
    for (int update = 2; update <= 60; ++update) {
        pAura->UpdateAttached(&creature);
        if (!TakeMessages().effects.empty())
            pulses.push_back(update);
        m_app->m_cMessageQueue.RemoveAll();
    }
    EXPECT_EQ(pulses, (std::vector<int>{53}));
    EXPECT_EQ(SharesHeld(), 0);
}

// Without an area the creature's step leaves the visual untouched.
TEST_F(AttachedVisualsTest, ACreatureWithoutAnAreaLeavesItsVisualAsItIs)
{
    CGameSprite loose(nullptr, 0);
    CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, 1, 0, 0);
    visual.startDelay = 3;
    visual.UpdateAttached(&loose);
    EXPECT_EQ(visual.startDelay, 3u);
    EXPECT_EQ(visual.finished, 0);
}

// A two-layer visual shows the second sequence of its phase behind the
// creature and the first in front; one of a single layer keeps its
// sequence. Both draw at the point their creature gave them.
TEST_F(AttachedVisualsTest, TheBackPassDrawsTheSecondLayerOfATwoLayerVisual)
{
    CGameSprite& creature = Holder();
    UseImageMode(32, {900, 500});
    CSpellVisualCellOffset* pTwo = Visual(CSpellVisualCellOffset::NO_KIND, 3, 1);
    CSpellVisualCellOffset* pOne = Visual(CSpellVisualCellOffset::NO_KIND, 3, 0);
    creature.AttachVisualEffect(pTwo);
    creature.AttachVisualEffect(pOne);
    for (CSpellVisualCellOffset* pVisual : {pTwo, pOne}) {
        pVisual->phaseBase = 1;
        pVisual->m_pMainCell->SetSequence(2);
    }

    const DWORD background = ScreenPixel(100, 100);
    pTwo->m_pos = {1000, 600};
    pTwo->RenderAttached(m_pArea, m_mode.get(), 0, 1);
    EXPECT_EQ(pTwo->m_pMainCell->GetSequence(), 2);
    EXPECT_EQ(pTwo->viewport, &m_pArea->viewport);
    EXPECT_NE(ScreenPixel(100, 100), background);
    pTwo->RenderAttached(m_pArea, m_mode.get(), 0, 0);
    EXPECT_EQ(pTwo->m_pMainCell->GetSequence(), 1);

    pOne->m_pos = {1040, 600};
    pOne->RenderAttached(m_pArea, m_mode.get(), 0, 1);
    EXPECT_EQ(pOne->m_pMainCell->GetSequence(), 2);
    EXPECT_NE(ScreenPixel(140, 100), background);
}

// Phased visuals (start, loop and end sequences of four frames): the loop
// ticks count down in every phase, the loop plays count only when the loop
// sequence comes round, and the visual ends at the end sequence's last
// frame.
TEST_F(AttachedVisualsTest, APhasedVisualPlaysItsLoopsAndEndsAfterItsEndSequence)
{
    CGameSprite& creature = Holder();
    struct Case {
        uint32_t loopTicks;
        uint32_t repeatCount;
        int endPhaseAt;      // the update that selects the end sequence
        int finishedAt;
    };
    for (const Case& c : {Case{0, 0, 1, 5}, Case{3, 0, 3, 7}, Case{0, 1, 9, 13}}) {
        CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, 3,
                                      CSpellVisualCellOffset::NO_KIND, 0);
        ASSERT_EQ(visual.phaseLength, 1);
        visual.loopTicks = c.loopTicks;
        visual.repeatCount = c.repeatCount;
        int endPhaseAt = 0;
        int finishedAt = 0;
        for (int update = 1; update <= 20 && finishedAt == 0; ++update) {
            visual.UpdateAttached(&creature);
            if (endPhaseAt == 0 && visual.m_pMainCell->GetSequence() == 2) {
                endPhaseAt = update;
                EXPECT_EQ(visual.phaseBase, 2);
            }
            if (visual.finished != 0)
                finishedAt = update;
        }
        EXPECT_EQ(endPhaseAt, c.endPhaseAt) << c.loopTicks << "/" << c.repeatCount;
        EXPECT_EQ(finishedAt, c.finishedAt) << c.loopTicks << "/" << c.repeatCount;
    }
}

// The shrouded visual: when its held phase runs out it plays the end
// sequence, and once that has played the figures burst out of its creature
// (a spreading figure and its silent companions, all aimed at the creature
// from the creature). Run out of plays instead, it ends without them.
TEST_F(AttachedVisualsTest, AShroudedVisualEndsInAFigureBurstAtItsCreature)
{
    CGameSprite& creature = Holder();
    for (uint32_t loopTicks : {1u, 0u}) {
        SCOPED_TRACE(loopTicks);
        crt::srand(5);
        CSpellVisualCellOffset visual(CResourceName(attachedvisualstest::kCell), 0, 0, 3,
                                      CSpellVisualCellOffset::KIND_SHROUD, 0);
        visual.m_targetId = creature.GetId();
        visual.loopTicks = loopTicks;
        visual.repeatCount = 0;
        auto figures = [&] {
            std::vector<CSpellVisualShrou*> found;
            m_pArea->RefreshObjectLists();
            for (CProjectile* pProjectile : Projectiles())
                if (auto* pFigure = dynamic_cast<CSpellVisualShrou*>(pProjectile))
                    found.push_back(pFigure);
            return found;
        };
        int finishedAt = 0;
        for (int update = 1; update <= 20 && finishedAt == 0; ++update) {
            visual.UpdateAttached(&creature);
            if (visual.finished != 0)
                finishedAt = update;
            else
                EXPECT_TRUE(figures().empty()) << update;
        }
        ASSERT_EQ(finishedAt, 5);
        const std::vector<CSpellVisualShrou*> burst = figures();
        if (loopTicks == 0) {
            EXPECT_TRUE(burst.empty());
            continue;
        }
        ASSERT_FALSE(burst.empty());
        // The spreading figure is the one heard at launch.
        const CSpellVisualShrou* pLead = nullptr;
        for (const CSpellVisualShrou* pFigure : burst)
            if (pFigure->m_fireSound == CResourceName("SHROU03"))
                pLead = pFigure;
        ASSERT_NE(pLead, nullptr);
        EXPECT_EQ(static_cast<int>(burst.size()), 2 * pLead->pairCount);
        for (CSpellVisualShrou* pFigure : burst) {
            EXPECT_EQ(pFigure->m_sourceId, creature.GetId());
            EXPECT_EQ(pFigure->m_targetId, creature.GetId());
            EXPECT_EQ(pFigure->wobbleAmplitude, 1);
            EXPECT_EQ(pFigure->amplitudeDecay, -8);
            EXPECT_EQ(pFigure->m_effectList.GetCount(), 0);
            // One pixel from the creature (the y axis drawn at 3/4).
            EXPECT_LE(std::abs(pFigure->m_pos.x - creature.m_pos.x), 1);
            EXPECT_LE(std::abs(pFigure->m_pos.y - creature.m_pos.y), 1);
        }
        for (CSpellVisualShrou* pFigure : burst)
            pFigure->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}
