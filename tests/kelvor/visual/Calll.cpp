// The point strike: its one damage of its own for everything in sight
// within 120 pixels (the caster and its friends too), never the caster's
// effects; the flash and the shake; the view taken only for a creature
// target outside a cut scene and given back at the end.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/NotingSprite.h"
#include "kelvor/visual/VisualHarness.h"

#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace callltest {

const POINT kPoint = {1000, 650};
constexpr uint8_t kFriend = 2;
constexpr uint8_t kEnemy = 255;
constexpr int kCellFrames = 12;
constexpr int32_t kFollowed = 77;

using visualtest::NotingSprite;

} // namespace callltest

using callltest::kPoint;
using callltest::NotingSprite;

class CalllTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SP31CLLT.BAM", projectiletest::CellFile(1, callltest::kCellFrames)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        g_pSpellVisualMode->Reset();
        World().m_followId = callltest::kFollowed;
    }
    void TearDown() override
    {
        m_game->cutSceneMode = 0;
        g_pSpellVisualMode->Reset();
        ProjectileTest::TearDown();
    }

    NotingSprite& Noting(POINT at, uint8_t ea)
    {
        NotingSprite* pCreature = NotingSprite::Place(Registry(), m_pArea, at, ea);
        EXPECT_NE(pCreature, nullptr);
        return *pCreature;
    }
    // A point strike of the level from its factory row, carrying a glow of
    // the caster's, fired at the point (and the target id).
    CSpellVisualCalll* Fired(int16_t level, CGameObject& caster, int32_t targetId)
    {
        auto* pStrike = visualtest::MadeAs<CSpellVisualCalll>(261, &caster, level);
        if (pStrike == nullptr)
            return nullptr;
        pStrike->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pStrike->Fire(m_pArea, caster.GetId(), targetId, kPoint.x, kPoint.y, 0, 0));
        m_pArea->RefreshObjectLists();
        return pStrike;
    }
    // Updates until the cell shows the frame before the strike.
    void RunToStrike(CSpellVisualCalll& strike)
    {
        for (int i = 0; i < 40 && !(strike.startDelay == 0 &&
                                    strike.m_pMainCell->GetFrame() == CSpellVisualCalll::STRIKE_FRAME - 1);
             ++i)
            strike.Update();
        ASSERT_EQ(strike.m_pMainCell->GetFrame(), CSpellVisualCalll::STRIKE_FRAME - 1);
    }
};

// Everything within 120 pixels of the point gets one damage of the strike's
// own, whatever its side, the caster included: power 3, kind 0x40000,
// permanent and dispellable, (level + 2)d8 with a save against spells. The
// caster's glow goes to nobody; what stands beyond the reach gets nothing.
TEST_F(CalllTest, EverythingInReachGetsOnlyTheStrikesOwnDamage)
{
    for (int16_t level : {int16_t{7}, int16_t{1}, int16_t{20}}) {
        SCOPED_TRACE(level);
        NotingSprite& caster = Noting({kPoint.x - 60, kPoint.y}, callltest::kFriend);
        NotingSprite& ally = Noting({kPoint.x + 100, kPoint.y}, callltest::kFriend);
        NotingSprite& enemy = Noting({kPoint.x, kPoint.y + 60}, callltest::kEnemy);
        NotingSprite& far = Noting({kPoint.x + 135, kPoint.y}, callltest::kEnemy);
        CSpellVisualCalll* pStrike = Fired(level, caster, enemy.GetId());
        ASSERT_NE(pStrike, nullptr);
        const int32_t id = pStrike->GetId();
        RunToStrike(*pStrike);
        for (NotingSprite* pCreature : {&caster, &ally, &enemy, &far})
            EXPECT_TRUE(pCreature->handed.empty());
        EXPECT_TRUE(Found<CGameScreenShake>().empty());

        pStrike->Update();
        EXPECT_TRUE(far.handed.empty());
        for (NotingSprite* pCreature : {&caster, &ally, &enemy}) {
            SCOPED_TRACE(pCreature == &caster ? "caster" : pCreature == &ally ? "ally" : "enemy");
            ASSERT_EQ(pCreature->handed.size(), 1u);
            const CGameEffect& damage = *pCreature->handed[0];
            EXPECT_EQ(damage.opcode, CGameEffect::OPCODE_DAMAGE);
            EXPECT_EQ(damage.power, 3);
            EXPECT_EQ(damage.param1, 0);
            EXPECT_EQ(damage.param2, 0x40000);
            EXPECT_EQ(damage.timing, 0x0101);
            EXPECT_EQ(damage.probability, 100);
            EXPECT_EQ(damage.diceCount, level + 2);
            EXPECT_EQ(damage.diceSides, 8);
            EXPECT_EQ(damage.saveType, 1);
            EXPECT_EQ(damage.saveBonus, 0);
            EXPECT_EQ(damage.special, 0);
            EXPECT_EQ(damage.sourceId, caster.GetId());
            EXPECT_EQ(damage.source.x, kPoint.x);
            EXPECT_EQ(damage.source.y, kPoint.y);
        }
        // The caster's own effect stays where it was put.
        EXPECT_EQ(pStrike->m_effectList.GetCount(), 1);
        const std::vector<CGameScreenShake*> shakes = Found<CGameScreenShake>();
        ASSERT_EQ(shakes.size(), 1u);
        EXPECT_EQ(shakes[0]->magnitude, 30);
        EXPECT_EQ(shakes[0]->endTime, 0u);
        EXPECT_EQ(Found<CGameScreenFlash>().size(), 1u);

        RunOut(*pStrike);
        EXPECT_FALSE(Registered(id));
        for (NotingSprite* pCreature : {&caster, &ally, &enemy, &far}) {
            EXPECT_LE(pCreature->handed.size(), 1u);
            pCreature->RemoveFromArea();   // and deleted
        }
        ClearScreenObjects();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Shown after one update with its sound; the view is taken (the follow
// suspended, the view sent to the point less (640, 520)) only for a target
// that is a creature outside a cut scene, and the follow comes back at the
// end.
TEST_F(CalllTest, OnlyACreatureTargetOutsideACutSceneTakesTheView)
{
    struct Case {
        const char* name;
        bool creatureTarget;
        bool plainTarget;
        bool cutScene;
        bool takesView;
    };
    const Case cases[] = {
        {"creature", true, false, false, true},
        {"point", false, false, false, false},
        {"object that is no creature", false, true, false, false},
        {"creature in a cut scene", true, false, true, false},
    };
    NotingSprite& caster = Noting({kPoint.x + 400, kPoint.y}, callltest::kFriend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = callltest::kFollowed;
        m_pArea->viewport.autoScrollTarget = {-5, -5};
        m_game->cutSceneMode = c.cutScene ? 1 : 0;
        int32_t targetId = -1;
        if (c.creatureTarget)
            targetId = Noting(kPoint, callltest::kEnemy).GetId();
        else if (c.plainTarget)
            targetId = NewPlainObject(kPoint).GetId();
        CSpellVisualCalll* pStrike = Fired(7, caster, targetId);
        ASSERT_NE(pStrike, nullptr);
        const int32_t id = pStrike->GetId();
        EXPECT_EQ(pStrike->TakesView(), c.takesView);
        EXPECT_EQ(pStrike->m_visible, 0);
        EXPECT_EQ(pStrike->m_pos.x, kPoint.x);
        EXPECT_EQ(pStrike->m_pos.y, kPoint.y);

        pStrike->Update();
        EXPECT_EQ(pStrike->m_visible, 1);
        EXPECT_EQ(pStrike->startDelay, 0u);
        EXPECT_EQ(pStrike->m_pMainCell->GetFrame(), 0);
        EXPECT_EQ(World().m_followId, c.takesView ? -1 : callltest::kFollowed);
        if (c.takesView) {
            EXPECT_EQ(m_pArea->viewport.autoScrollTarget.x, kPoint.x - 640);
            EXPECT_EQ(m_pArea->viewport.autoScrollTarget.y, kPoint.y - 520);
        } else {
            EXPECT_EQ(m_pArea->viewport.autoScrollTarget.x, -5);
        }
        // Neither the mode nor the interface is touched.
        EXPECT_EQ(Mode().m_ownerId, -1);

        RunOut(*pStrike);
        EXPECT_FALSE(Registered(id));
        ClearScreenObjects();
        EXPECT_EQ(World().m_followId, callltest::kFollowed);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A strike that cannot be registered is gone and Fire says so.
TEST_F(CalllTest, AStrikeWithNoAreaIsGone)
{
    NotingSprite& caster = Noting({kPoint.x + 400, kPoint.y}, callltest::kFriend);
    auto* pStrike = visualtest::MadeAs<CSpellVisualCalll>(261, &caster, 3);
    ASSERT_NE(pStrike, nullptr);
    // No area given and none visible.
    const uint8_t visible = m_game->m_visibleAreaIndex;
    m_game->m_visibleAreaIndex = 255;
    EXPECT_FALSE(pStrike->Fire(nullptr, caster.GetId(), -1, kPoint.x, kPoint.y, 0, 0));
    m_game->m_visibleAreaIndex = visible;
    EXPECT_EQ(SharesHeld(), 0);
}
