// The black wave: its damage behind the caster's effects, the casting cell
// that rides on the caster with the shake of the higher levels, the wave at
// the casting cell's frame 20, the strike on the living creatures of the
// other side within the level's reach, the 30/31 split of allegiances, the
// fade-out that ends on its 39th update, the wave without a casting cell,
// and the abort that only gives the mode back.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/NotingSprite.h"
#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace blackwavetest {

const POINT kPoint = {900, 600};
const POINT kCasterAt = {900, 150};          // beyond the wave's widest reach
constexpr uint16_t kWaveType = 242;
constexpr uint8_t kCasterSide = 2;
constexpr uint8_t kEnemySide = 255;
constexpr int32_t kOtherOwner = 77;
constexpr int kCastFrames = 25;
constexpr int kWaveFrames = 4;

using visualtest::NotingSprite;

} // namespace blackwavetest

using blackwavetest::kPoint;

class BlackTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S041WAVE.BAM", projectiletest::CellFile(1, blackwavetest::kWaveFrames)},
                {"S041CAST.BAM", projectiletest::CellFile(1, blackwavetest::kCastFrames)}};
    }
    void SetUp() override
    {
        VisualTest::SetUp();
        g_pSpellVisualMode->Reset();
        // Sight reaches past the widest wave.
        SetSight(20);
        // The demo area's own actors keep out of it.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
    }
    void TearDown() override
    {
        g_pSpellVisualMode->Reset();
        m_game->m_countdownWords[0] = 0;
        VisualTest::TearDown();
    }

    // The wave of a caster of the EA (none when null) and level, carrying a
    // glow, fired at the point.
    CSpellVisualBlack* Fired(CGameObject* caster, int16_t level)
    {
        auto* pWave = visualtest::MadeAs<CSpellVisualBlack>(blackwavetest::kWaveType, caster, level);
        if (pWave == nullptr)
            return nullptr;
        pWave->AddEffect(projectiletest::Glow());
        const int32_t casterId = caster != nullptr ? caster->GetId() : -1;
        EXPECT_TRUE(pWave->Fire(m_pArea, casterId, -1, kPoint.x, kPoint.y, 0, 0));
        m_id = pWave->GetId();
        return pWave;
    }
    blackwavetest::NotingSprite* Creature(POINT offset, uint8_t ea)
    {
        return blackwavetest::NotingSprite::Place(Registry(), m_pArea, {kPoint.x + offset.x, kPoint.y + offset.y}, ea);
    }
    // The casting cell while it is registered.
    CSpellVisualCell* Casting(CSpellVisualBlack& wave)
    {
        return wave.castingCellId != -1 && Registered(wave.castingCellId) ? wave.castingCell : nullptr;
    }
    // One due update of both: the casting cell first, as the area's list
    // has it.
    void Step(CSpellVisualBlack& wave)
    {
        if (CSpellVisualCell* pCast = Casting(wave))
            pCast->Update();
        wave.Update();
    }
    // Asks for the mode, takes it and starts.
    void Start(CSpellVisualBlack& wave)
    {
        wave.Update();
        wave.Update();
        ASSERT_EQ(wave.started, 1);
    }
    void ClearShakes()
    {
        for (CGameScreenShake* pShake : Found<CGameScreenShake>())
            pShake->RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }

    int32_t m_id = -1;
};

// Fired, it stands at the point in the back list, unseen and 100
// translucent, with its damage (power 4, the level, 0x400000, 1d4) after the
// caster's effects; the casting cell is built, following, but not placed.
TEST_F(BlackTest, FiredItCarriesItsDamageBehindTheCastersEffects)
{
    CGameSprite& caster = NewCreature(blackwavetest::kCasterAt, blackwavetest::kCasterSide);
    CSpellVisualBlack* pWave = Fired(&caster, 7);
    ASSERT_NE(pWave, nullptr);
    EXPECT_EQ(pWave->m_pos.x, kPoint.x);
    EXPECT_EQ(pWave->m_pos.y, kPoint.y);
    EXPECT_EQ(pWave->m_listType, 1);
    EXPECT_EQ(pWave->m_sourceId, caster.GetId());
    EXPECT_EQ(pWave->m_visible, 0);
    EXPECT_EQ(pWave->GetBlendValue(), 100);
    EXPECT_EQ(pWave->fadeStep, 4);
    EXPECT_EQ(pWave->playMode, 4);
    ASSERT_EQ(pWave->m_effectList.GetCount(), 2);
    EXPECT_EQ(pWave->m_effectList.GetHead()->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
    const CGameEffect& damage = *pWave->m_effectList.GetTail();
    EXPECT_EQ(damage.opcode, CGameEffect::OPCODE_DAMAGE);
    EXPECT_EQ(damage.power, 4);
    EXPECT_EQ(damage.param1, 7);
    EXPECT_EQ(damage.param2, 0x400000);
    EXPECT_EQ(damage.timing, 0x0104);
    EXPECT_EQ(damage.diceCount, 1);
    EXPECT_EQ(damage.diceSides, 4);
    ASSERT_NE(pWave->castingCell, nullptr);
    EXPECT_EQ(pWave->castingCellId, -1);
    EXPECT_EQ(pWave->castingCell->m_cell, CResourceName("S041CAST"));
    EXPECT_EQ(pWave->castingCell->followTarget, 1);
    EXPECT_EQ(pWave->castingCell->fadeStep, 4);
    EXPECT_EQ(pWave->castingCell->playMode, 1);
    // Gone before it starts, it takes the unplaced casting cell with it.
    pWave->CProjectile::RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// Level 9 reaches 360 pixels and never shakes; level 10 reaches 480 and
// shakes by 10 on every update that finds the casting cell on frame 10. The
// wave shows at the casting cell's frame 20 and strikes when it has played
// once: every living creature of the other side in reach gets the caster's
// effects and the damage, a dead one nothing. The fade-out adds 4 from 100
// and ends on its 39th update, at 256, giving the mode back.
TEST_F(BlackTest, TheLevelSetsTheReachAndTheShakeAndTheFadeEndsOnItsThirtyNinthUpdate)
{
    struct Case {
        int16_t level;
        bool farStruck;
        size_t shakes;
    };
    CGameSprite& caster = NewCreature(blackwavetest::kCasterAt, blackwavetest::kCasterSide);
    for (const Case& c : {Case{9, false, 0}, Case{10, true, 2}}) {
        SCOPED_TRACE(c.level);
        blackwavetest::NotingSprite* pNear = Creature({350, 0}, blackwavetest::kEnemySide);
        blackwavetest::NotingSprite* pFar = Creature({450, 0}, blackwavetest::kEnemySide);
        blackwavetest::NotingSprite* pBeyond = Creature({490, 0}, blackwavetest::kEnemySide);
        blackwavetest::NotingSprite* pDead = Creature({40, 0}, blackwavetest::kEnemySide);
        blackwavetest::NotingSprite* pFriend = Creature({20, 0}, blackwavetest::kCasterSide);
        ASSERT_TRUE(pNear && pFar && pBeyond && pDead && pFriend);
        visualtest::Kill(*pDead);

        CSpellVisualBlack* pWave = Fired(&caster, c.level);
        ASSERT_NE(pWave, nullptr);
        Start(*pWave);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, m_id);
        EXPECT_EQ(pWave->m_updateMask, 2);
        CSpellVisualCell* pCast = Casting(*pWave);
        ASSERT_NE(pCast, nullptr);
        EXPECT_EQ(pCast->m_targetId, caster.GetId());
        EXPECT_EQ(pCast->m_pos.x, caster.m_pos.x);
        EXPECT_EQ(pCast->m_pos.y, caster.m_pos.y);

        while (pCast->m_pMainCell->GetFrame() != CSpellVisualBlack::SHAKE_FRAME)
            Step(*pWave);
        pWave->Update();   // the casting cell still on frame 10
        const std::vector<CGameScreenShake*> shakes = Found<CGameScreenShake>();
        ASSERT_EQ(shakes.size(), c.shakes);
        for (CGameScreenShake* pShake : shakes)
            EXPECT_EQ(pShake->magnitude, 10);
        ClearShakes();

        while (pWave->m_visible == 0 && pCast->m_pMainCell->GetFrame() < CSpellVisualBlack::WAVE_FRAME)
            Step(*pWave);
        EXPECT_EQ(pCast->m_pMainCell->GetFrame(), CSpellVisualBlack::WAVE_FRAME);
        EXPECT_EQ(pWave->m_visible, 1);
        EXPECT_EQ(pWave->m_pMainCell->GetFrame(), 0);
        EXPECT_TRUE(Found<CGameScreenShake>().empty());

        int waveUpdates = 0;
        while (pWave->fading == 0 && waveUpdates < 20) {
            EXPECT_TRUE(pNear->handed.empty());
            Step(*pWave);
            ++waveUpdates;
        }
        EXPECT_EQ(waveUpdates, blackwavetest::kWaveFrames - 1);
        ASSERT_EQ(pNear->handed.size(), 2u);
        EXPECT_EQ(pNear->handed[0]->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
        EXPECT_EQ(pNear->handed[1]->opcode, CGameEffect::OPCODE_DAMAGE);
        EXPECT_EQ(pNear->handed[1]->param1, c.level);
        EXPECT_EQ(pFar->handed.size(), c.farStruck ? 2u : 0u);
        EXPECT_TRUE(pBeyond->handed.empty());
        EXPECT_TRUE(pDead->handed.empty());
        EXPECT_TRUE(pFriend->handed.empty());
        EXPECT_EQ(pWave->GetBlendValue(), 100);

        int fadeUpdates = 0;
        while (Registered(m_id) && fadeUpdates < 100) {
            if (fadeUpdates == 38)
                EXPECT_EQ(pWave->GetBlendValue(), 252);
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, m_id);
            Step(*pWave);
            ++fadeUpdates;
        }
        EXPECT_EQ(fadeUpdates, 39);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        ClearShakes();
        for (blackwavetest::NotingSprite* pCreature : {pNear, pFar, pBeyond, pDead, pFriend})
            visualtest::Kill(*pCreature);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A caster of allegiance up to 30 strikes those above 30, one above 30
// those up to 30; without a caster the selector stays empty.
TEST_F(BlackTest, TheCastersAllegianceSplitsTheSidesAtThirty)
{
    struct Case {
        int casterSide;          // -1: no caster
        uint8_t selector;
        bool strikesThirty;
        bool strikesThirtyOne;
    };
    const Case cases[] = {
        {2, 31, false, true}, {30, 31, false, true}, {31, 30, true, false}, {200, 30, true, false}, {-1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.casterSide);
        CGameObject* pCaster =
            c.casterSide < 0 ? nullptr
                             : &NewCreature(blackwavetest::kCasterAt, static_cast<uint8_t>(c.casterSide));
        blackwavetest::NotingSprite* pThirty = Creature({-100, 0}, 30);
        blackwavetest::NotingSprite* pThirtyOne = Creature({100, 0}, 31);
        ASSERT_TRUE(pThirty && pThirtyOne);
        CSpellVisualBlack* pWave = Fired(pCaster, 5);
        ASSERT_NE(pWave, nullptr);
        EXPECT_EQ(pWave->m_includeSelector.m_allegiance, c.selector);
        Start(*pWave);
        for (int i = 0; i < 60 && pWave->fading == 0; ++i)
            Step(*pWave);
        ASSERT_NE(pWave->fading, 0);
        EXPECT_EQ(pThirty->handed.empty(), !c.strikesThirty);
        EXPECT_EQ(pThirtyOne->handed.empty(), !c.strikesThirtyOne);
        pWave->Update();
        pWave->CProjectile::RemoveAndDelete();
        g_pSpellVisualMode->Reset();
        visualtest::Kill(*pThirty);
        visualtest::Kill(*pThirtyOne);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// With no caster to ride on the casting cell never shows: the wave comes
// on the update after the start rather than waiting for ever.
TEST_F(BlackTest, WithoutACastingCellTheWaveShowsAtOnce)
{
    CSpellVisualBlack* pWave = Fired(nullptr, 10);
    ASSERT_NE(pWave, nullptr);
    Start(*pWave);
    EXPECT_EQ(pWave->castingCell, nullptr);
    EXPECT_EQ(pWave->castingCellId, -1);
    EXPECT_EQ(pWave->m_visible, 0);
    pWave->Update();
    EXPECT_EQ(pWave->m_visible, 1);
    EXPECT_TRUE(Found<CGameScreenShake>().empty());
    pWave->CProjectile::RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The protagonist's death ends it on its next update: waiting, it leaves
// the mode to its owner; running or fading, it gives the mode back. The
// casting cell, once placed, plays on and ends by itself.
TEST_F(BlackTest, AbortOnlyGivesTheModeBack)
{
    CGameSprite& caster = NewCreature(blackwavetest::kCasterAt, blackwavetest::kCasterSide);
    struct Case {
        const char* name;
        bool otherOwner;
        int steps;             // after the start
    };
    const Case cases[] = {{"waiting for the mode", true, -1}, {"casting", false, 3}, {"fading", false, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner)
            g_pSpellVisualMode->SetMode(m_pArea, 1, 0, blackwavetest::kOtherOwner);
        CSpellVisualBlack* pWave = Fired(&caster, 9);
        ASSERT_NE(pWave, nullptr);
        int32_t castId = -1;
        if (c.steps < 0) {
            pWave->Update();
            pWave->Update();
            EXPECT_EQ(pWave->started, 0);
            EXPECT_EQ(pWave->m_updateMask, 90);
        } else {
            Start(*pWave);
            castId = pWave->castingCellId;
            for (int i = 0; i < c.steps; ++i)
                Step(*pWave);
            if (c.steps >= 30)
                EXPECT_NE(pWave->fading, 0);
        }
        m_game->m_countdownWords[0] = 1;
        pWave->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        if (c.otherOwner) {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, blackwavetest::kOtherOwner);
            g_pSpellVisualMode->Reset();
        } else {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
            EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        }
        if (castId != -1 && Registered(castId)) {
            CGameObject* pCast = nullptr;
            ASSERT_EQ(Registry().GetShareFast(castId, &pCast), CGameObjectRegistry::kDone);
            Registry().ReleaseShareFast(castId);
            // It runs out by itself.
            for (int i = 0; i < 200 && Registered(castId); ++i)
                pCast->Update();
            EXPECT_FALSE(Registered(castId));
        }
        ClearShakes();
    }
    EXPECT_EQ(SharesHeld(), 0);
}
