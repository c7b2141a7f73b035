// The converging shroud: the leader's group and effects, the figures'
// closing course, the leader's delivery, the spreading burst, and the
// figures' ending when their creature goes.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "projectile/ZvGlobals.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace shroutest {

// The target stands far enough from the area's edges (1408 x 832) that a
// figure 450 pixels out is not pulled in.
const POINT kCaster = {520, 300};
const POINT kTarget = {704, 416};

double Distance(POINT a, POINT b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

} // namespace shroutest

class ShrouTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SHROU03.WAV", visualtest::Wave()}};
    }
    // The shroud figures in the area, the one given excluded.
    std::vector<CSpellVisualShrou*> Figures(const CProjectile* pExcept = nullptr)
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualShrou*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pFigure = dynamic_cast<CSpellVisualShrou*>(pProjectile); pFigure != nullptr && pFigure != pExcept)
                found.push_back(pFigure);
        return found;
    }
    int Count(const CGameSprite& creature, uint16_t opcode) { return visualtest::CountOf(creature.m_effects, opcode); }
    // A leader of the pair count given, fired from the caster at the target.
    CSpellVisualShrou* Leader(CGameSprite& caster, CGameSprite& target, uint8_t pairs)
    {
        auto* pLeader = dynamic_cast<CSpellVisualShrou*>(CProjectile::CreateProjectile(229, &caster, 0, nullptr));
        EXPECT_NE(pLeader, nullptr);
        if (pLeader == nullptr)
            return nullptr;
        pLeader->pairCount = pairs;
        EXPECT_TRUE(pLeader->Fire(m_pArea, caster.GetId(), target.GetId(), target.GetPos().x, target.GetPos().y, 0, 0));
        return pLeader;
    }
};

TEST_F(ShrouTest, TheFactoryBuildsATranslucentSilentFigureDrawingItsRandomNumbersInOrder)
{
    crt::srand(77);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i)
        draws.push_back(crt::rand());
    crt::srand(77);
    CProjectile* pProjectile = CProjectile::CreateProjectile(229, nullptr, 0, nullptr);
    auto* pFigure = dynamic_cast<CSpellVisualShrou*>(pProjectile);
    ASSERT_NE(pFigure, nullptr);
    EXPECT_EQ(pFigure->GetProjectileIndex(), 228);
    EXPECT_EQ(pFigure->GetDrawFlags(), 2u);
    EXPECT_EQ(pFigure->GetBlendValue(), 50);
    EXPECT_EQ(pFigure->m_fireSound, CResourceName("SHROU03"));
    EXPECT_TRUE(pFigure->m_arrivalSound.IsEmpty());
    EXPECT_EQ(pFigure->m_launchFromHeightFlag, 0);
    EXPECT_EQ(pFigure->sparkleTrail, 0);
    EXPECT_EQ(pFigure->m_directionCount, 16);
    // The missile's speed, pattern and angle come first, then the figure's
    // own angle and its pair count.
    EXPECT_EQ(pFigure->m_speed, 30 + draws[0] % 21);
    EXPECT_EQ(pFigure->wobbleAngle, draws[3] % 360);
    EXPECT_EQ(pFigure->wobbleStep, 10);
    EXPECT_EQ(pFigure->wobblePattern, 0);
    EXPECT_EQ(pFigure->pairCount, 3 + draws[4] % 4);
    delete pProjectile;
}

// A companion's own angle is drawn after its five construction draws, and
// before it is fired.
TEST_F(ShrouTest, EachCompanionDrawsItsAngleAfterItsConstruction)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    crt::srand(31);
    std::vector<int> draws;
    for (int i = 0; i < 5 + 3 * 6; ++i)
        draws.push_back(crt::rand());
    crt::srand(31);
    auto* pLeader = new CSpellVisualShrou(CResourceName("S048CRTR"));
    pLeader->pairCount = 2;
    ASSERT_TRUE(pLeader->Fire(m_pArea, caster.GetId(), target.GetId(), target.GetPos().x, target.GetPos().y, 0, 0));
    std::vector<int32_t> angles;
    for (CSpellVisualShrou* pCompanion : Figures(pLeader))
        angles.push_back(pCompanion->wobbleAngle);
    std::sort(angles.begin(), angles.end());
    std::vector<int32_t> expected = {draws[10] % 360, draws[16] % 360, draws[22] % 360};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(angles, expected);
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->RemoveAndDelete();
}

// Each pair count makes its group and sets the armour effect's duration;
// the leader carries the four effects, the silent companions none.
TEST_F(ShrouTest, TheLeaderLaunchesItsCompanionsAndCarriesFourEffects)
{
    struct Case {
        uint8_t pairs;
        size_t companions;
        int32_t duration;
    };
    for (const Case c : {Case{6, 11, 20}, Case{3, 5, 10}, Case{4, 7, 13}, Case{5, 9, 17}}) {
        SCOPED_TRACE(int(c.pairs));
        CGameSprite& caster = NewCreature(shroutest::kCaster);
        CGameSprite& target = NewCreature(shroutest::kTarget);
        CSpellVisualShrou* pLeader = Leader(caster, target, c.pairs);
        ASSERT_NE(pLeader, nullptr);
        // Only the leader is heard.
        EXPECT_EQ(pLeader->m_sound.GetResRef(), CResourceName("SHROU03"));
        EXPECT_EQ(pLeader->wobblePattern, CSpellVisualShrou::PATTERN_CARRYING);
        EXPECT_EQ(pLeader->wobbleAmplitude, 450);
        EXPECT_EQ(pLeader->amplitudeDecay, 16);
        EXPECT_EQ(pLeader->m_visible, 1);
        EXPECT_EQ(pLeader->m_listType, CGameObject::LIST_BACK);

        std::vector<uint16_t> opcodes;
        for (POSITION pos = pLeader->m_effectList.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = pLeader->m_effectList.GetNext(pos);
            opcodes.push_back(pEffect->opcode);
            EXPECT_EQ(pEffect->timing, 0x100);
            EXPECT_EQ(pEffect->target, 2);
            EXPECT_EQ(pEffect->durationSeconds, c.duration);
            EXPECT_EQ(pEffect->sourceId, caster.GetId());
            EXPECT_EQ(pEffect->source.x, pLeader->GetPos().x);
            EXPECT_EQ(pEffect->targetPoint.x, target.GetPos().x);
            switch (pEffect->opcode) {
            case CGameEffect::OPCODE_AC:
                EXPECT_EQ(pEffect->param1, 3);
                EXPECT_EQ(pEffect->param2, 0);
                break;
            case CGameEffect::OPCODE_SKILLSTEALTH:
                EXPECT_EQ(pEffect->param1, 10);
                break;
            case CGameEffect::OPCODE_TRANSLUCENT:
                EXPECT_EQ(pEffect->param1, 128);
                break;
            case CGameEffect::OPCODE_PROTECTION_SPELL:
                EXPECT_EQ(pEffect->param1, 128);
                EXPECT_EQ(pEffect->param2, 5);
                EXPECT_EQ(pEffect->resource, CResourceName("S048SPHR"));
                break;
            default:
                ADD_FAILURE() << "opcode " << pEffect->opcode;
            }
        }
        EXPECT_EQ(opcodes, (std::vector<uint16_t>{CGameEffect::OPCODE_AC, CGameEffect::OPCODE_SKILLSTEALTH,
                                                  CGameEffect::OPCODE_TRANSLUCENT,
                                                  CGameEffect::OPCODE_PROTECTION_SPELL}));
        const std::vector<CSpellVisualShrou*> companions = Figures(pLeader);
        EXPECT_EQ(companions.size(), c.companions);
        for (CSpellVisualShrou* pCompanion : companions) {
            EXPECT_TRUE(pCompanion->m_fireSound.IsEmpty());
            EXPECT_TRUE(pCompanion->m_sound.GetResRef().IsEmpty());
            EXPECT_EQ(pCompanion->wobblePattern, CSpellVisualShrou::PATTERN_PLAIN);
            EXPECT_EQ(pCompanion->m_effectList.GetCount(), 0);
            EXPECT_EQ(pCompanion->wobbleAmplitude, 450);
            EXPECT_EQ(pCompanion->amplitudeDecay, 16);
            EXPECT_EQ(pCompanion->wobbleStep, 10);
            EXPECT_EQ(pCompanion->m_targetId, target.GetId());
            // Placed on its own angle, 450 pixels across (the y axis drawn
            // at three quarters).
            const int32_t a = pCompanion->wobbleAngle;
            EXPECT_EQ(pCompanion->GetPos().x,
                      target.GetPos().x + static_cast<int32_t>(450 * g_pSpellVisualMode->m_cosineTable[a]));
            EXPECT_EQ(pCompanion->GetPos().y,
                      target.GetPos().y + static_cast<int32_t>(450 * g_pSpellVisualMode->m_scaledSineTable[a]));
        }
        for (CSpellVisualShrou* pFigure : Figures())
            pFigure->RemoveAndDelete();
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The leader closes in 16 pixels an update, fading within the last 50,
// hands its effects over when it passes the creature's position and stays,
// invisible, until its own sound has ended.
TEST_F(ShrouTest, TheLeaderDeliversOnItsTwentyNinthUpdateAndWaitsForItsSound)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    const int nBefore = target.m_effects.GetCount();
    CSpellVisualShrou* pLeader = Leader(caster, target, 6);
    ASSERT_NE(pLeader, nullptr);
    const int32_t id = pLeader->GetId();
    for (int update = 1; update <= 28; ++update) {
        pLeader->Update();
        EXPECT_EQ(pLeader->wobbleAmplitude, 450 - 16 * update);
        EXPECT_EQ(pLeader->m_effectList.GetCount(), 4) << update;
        // Within the last 50 pixels it fades; it never slows as the
        // companions do.
        EXPECT_EQ(pLeader->GetBlendValue(), update < 25 ? 50 : 50 + 4 * (update - 24)) << update;
        EXPECT_EQ(pLeader->amplitudeDecay, 16);
        const int32_t a = (pLeader->wobbleAngle + 350) % 360;   // the angle it was placed at
        EXPECT_EQ(pLeader->GetPos().x,
                  target.GetPos().x +
                      static_cast<int32_t>((450 - 16 * (update - 1)) * g_pSpellVisualMode->m_cosineTable[a]));
    }
    EXPECT_EQ(target.m_effects.GetCount(), nBefore);
    pLeader->Update();
    EXPECT_EQ(pLeader->wobbleAmplitude, 450 - 16 * 29);
    EXPECT_EQ(pLeader->wobblePattern, CSpellVisualShrou::PATTERN_DELIVERED);
    EXPECT_EQ(pLeader->m_visible, 0);
    EXPECT_EQ(pLeader->m_effectList.GetCount(), 0);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(Count(target, CGameEffect::OPCODE_AC), 1);
    EXPECT_EQ(Count(target, CGameEffect::OPCODE_SKILLSTEALTH), 1);
    // It waits for its own sound ("SHROU03", silent here, out of the
    // listener's hearing), and goes on the next update.
    EXPECT_EQ(pLeader->m_sound.GetResRef(), CResourceName("SHROU03"));
    ASSERT_FALSE(pLeader->m_sound.IsPlaying());
    EXPECT_TRUE(Registered(id));
    pLeader->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// A companion slows to a pixel an update within 50 pixels, circles faster,
// fades to 250 and no further, and is removed on reaching 0.
TEST_F(ShrouTest, ACompanionClosesInSlowlyFadingToTwoHundredFifty)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    CSpellVisualShrou* pLeader = Leader(caster, target, 3);
    ASSERT_NE(pLeader, nullptr);
    const std::vector<CSpellVisualShrou*> companions = Figures(pLeader);
    ASSERT_EQ(companions.size(), 5u);
    CSpellVisualShrou* pCompanion = companions.front();
    const int32_t id = pCompanion->GetId();
    std::vector<int32_t> blends;
    int update = 0;
    while (Registered(id) && update < 200) {
        ++update;
        const int32_t nAngle = pCompanion->wobbleAngle;
        const int32_t nStep = pCompanion->wobbleStep;
        pCompanion->Update();
        if (!Registered(id))
            break;
        EXPECT_EQ(pCompanion->wobbleAngle, (nAngle + nStep) % 360);
        blends.push_back(pCompanion->GetBlendValue());
        if (update == 25) {
            EXPECT_EQ(pCompanion->wobbleAmplitude, 50);
            EXPECT_EQ(pCompanion->wobbleStep, 30);
            EXPECT_EQ(pCompanion->amplitudeDecay, 1);
        }
    }
    // 25 updates of 16 pixels, then 50 of one.
    EXPECT_EQ(update, 75);
    ASSERT_EQ(blends.size(), 74u);
    EXPECT_EQ(blends[23], 50);
    EXPECT_EQ(blends[24], 54);
    EXPECT_EQ(blends[72], 246);
    EXPECT_EQ(blends[73], 250);
    for (int32_t blend : blends)
        EXPECT_LE(blend, 250);
    pLeader->RemoveAndDelete();
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The spreading burst starts on the creature, grows by 8 pixels a frame,
// turns back by 30 degrees, carries nothing and ends past 450 pixels.
TEST_F(ShrouTest, TheSpreadingBurstMovesOutEveryFrameAndEndsBeyondFourHundredFifty)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    auto* pBurst = new CSpellVisualShrou(CResourceName("S048CRTR"));
    pBurst->pairCount = 4;
    ASSERT_TRUE(pBurst->Fire(m_pArea, caster.GetId(), target.GetId(), target.GetPos().x, target.GetPos().y, 0,
                             CSpellVisualShrou::EXTRA_SPREADING));
    EXPECT_EQ(pBurst->m_effectList.GetCount(), 0);
    EXPECT_EQ(pBurst->wobblePattern, CSpellVisualShrou::PATTERN_PLAIN);
    EXPECT_EQ(pBurst->m_sound.GetResRef(), CResourceName("SHROU03"));
    std::vector<CSpellVisualShrou*> figures = Figures();
    ASSERT_EQ(figures.size(), 8u);
    for (CSpellVisualShrou* pFigure : figures) {
        EXPECT_EQ(pFigure->wobbleAmplitude, 1);
        EXPECT_EQ(pFigure->amplitudeDecay, -8);
        EXPECT_EQ(pFigure->wobbleStep, -30);
        EXPECT_EQ(pFigure->m_updateMask, 0);
        EXPECT_EQ(pFigure->m_effectList.GetCount(), 0);
        EXPECT_LE(shroutest::Distance(pFigure->GetPos(), target.GetPos()), 1.0);
        if (pFigure != pBurst)
            EXPECT_TRUE(pFigure->m_fireSound.IsEmpty());
    }
    std::vector<int32_t> ids;
    for (CSpellVisualShrou* pFigure : figures)
        ids.push_back(pFigure->GetId());
    for (int frame = 1; frame <= 56; ++frame)
        for (CSpellVisualShrou* pFigure : figures)
            pFigure->Update();
    for (CSpellVisualShrou* pFigure : figures) {
        EXPECT_EQ(pFigure->wobbleAmplitude, 449);
        // It never fades on the way out.
        EXPECT_EQ(pFigure->GetBlendValue(), 50);
    }
    // Past 450 pixels each figure goes once its sound is silent.
    pBurst->m_sound.Stop();
    for (CSpellVisualShrou* pFigure : figures)
        pFigure->Update();
    for (int32_t id : ids)
        EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// A figure ends as soon as its creature is gone or dead; a leader made at
// a creature that is dead, gone or no creature at all never starts.
TEST_F(ShrouTest, FiguresEndWithTheirCreatureAndNeverStartWithoutALivingOne)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    CSpellVisualShrou* pLeader = Leader(caster, target, 3);
    ASSERT_NE(pLeader, nullptr);
    pLeader->Update();
    std::vector<int32_t> ids;
    for (CSpellVisualShrou* pFigure : Figures())
        ids.push_back(pFigure->GetId());
    ASSERT_EQ(ids.size(), 6u);
    visualtest::Kill(target);
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->Update();
    for (int32_t id : ids)
        EXPECT_FALSE(Registered(id));

    // The spreading burst at a creature that dies at once ends on its next
    // frame too.
    CGameSprite& other = NewCreature({shroutest::kTarget.x, shroutest::kTarget.y + 100});
    auto* pBurst = new CSpellVisualShrou(CResourceName("S048CRTR"));
    ASSERT_TRUE(pBurst->Fire(m_pArea, caster.GetId(), other.GetId(), other.GetPos().x, other.GetPos().y, 0,
                             CSpellVisualShrou::EXTRA_SPREADING));
    const int32_t nBurst = pBurst->GetId();
    visualtest::Kill(other);
    pBurst->Update();
    EXPECT_FALSE(Registered(nBurst));
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->Update();
    EXPECT_TRUE(Figures().empty());

    CGameObject& plain = NewPlainObject({shroutest::kTarget.x - 100, shroutest::kTarget.y});
    for (int32_t targetId : {target.GetId(), plain.GetId(), int32_t{9999}}) {
        SCOPED_TRACE(targetId);
        auto* pFigure = new CSpellVisualShrou(CResourceName("S048CRTR"));
        EXPECT_FALSE(pFigure->Fire(m_pArea, caster.GetId(), targetId, 1000, 600, 0, 0));
        EXPECT_TRUE(Figures().empty());
    }
    // Nor without its caster.
    CGameSprite& living = NewCreature({shroutest::kTarget.x, shroutest::kTarget.y - 100});
    auto* pOrphan = new CSpellVisualShrou(CResourceName("S048CRTR"));
    EXPECT_FALSE(pOrphan->Fire(m_pArea, 9999, living.GetId(), living.GetPos().x, living.GetPos().y, 0, 0));
    EXPECT_TRUE(Figures().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// Near the area's edge the figures are pulled in to it.
TEST_F(ShrouTest, FiguresNearTheEdgeStayInsideTheArea)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature({20, 20});
    CSpellVisualShrou* pLeader = Leader(caster, target, 6);
    ASSERT_NE(pLeader, nullptr);
    const int32_t w = m_pArea->viewport.worldWidth;
    const int32_t h = m_pArea->viewport.worldHeight;
    for (int update = 0; update < 5; ++update)
        for (CSpellVisualShrou* pFigure : Figures()) {
            EXPECT_GE(pFigure->GetPos().x, 0);
            EXPECT_GE(pFigure->GetPos().y, 0);
            EXPECT_LT(pFigure->GetPos().x, w);
            EXPECT_LT(pFigure->GetPos().y, h);
            pFigure->Update();
        }
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// Run by the area, the converging figures move on every other tick and the
// spreading ones on every tick.
TEST_F(ShrouTest, TheAreaMovesConvergingFiguresEveryOtherTickAndSpreadingOnesEveryTick)
{
    CGameSprite& caster = NewCreature(shroutest::kCaster);
    CGameSprite& target = NewCreature(shroutest::kTarget);
    CSpellVisualShrou* pLeader = Leader(caster, target, 3);
    ASSERT_NE(pLeader, nullptr);
    auto* pBurst = new CSpellVisualShrou(CResourceName("S048CRTR"));
    ASSERT_TRUE(pBurst->Fire(m_pArea, caster.GetId(), target.GetId(), target.GetPos().x, target.GetPos().y, 0,
                             CSpellVisualShrou::EXTRA_SPREADING));
    Tick(10);
    EXPECT_EQ(pLeader->wobbleAmplitude, 450 - 5 * 16);
    EXPECT_EQ(pBurst->wobbleAmplitude, 1 + 10 * 8);
    for (CSpellVisualShrou* pFigure : Figures())
        pFigure->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}
