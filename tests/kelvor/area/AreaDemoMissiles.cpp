// The party member's fire ball, a magic missile and an arrow from its
// quiver, each fired at the bandit in the demo area: the fire ball from the
// spell file, the magic missile from its projectile type, the arrow from
// the item's ranged ability. The area runs tick by tick with every frame
// drawn through a window's display mode and taken from the backend; each
// one flies to the bandit, bursts or arrives there, hurts it and leaves the
// area.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoCastingTest.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "game/CVtxGame.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace areademomissiles {

using fixtures::DemoArea;

// The offset of the projectile type in an item's ability record.
constexpr uint32_t kItemAbilityProjectileOffset = 42;

int Changed(const testhooks::Frame& a, const testhooks::Frame& b)
{
    int changed = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            changed += a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x];
    return changed;
}

// What one flight showed.
struct Flight {
    int ticks = 0;           // ticks while the projectile was in the area
    int steps = 0;           // ticks on which it came nearer the bandit
    bool exploded = false;   // an area burst that went off
    double startDistance = 0;
    double lastDistance = 0;   // from the bandit, on its last tick in the area
    int framesChanged = 0;
    bool gone = false;
    bool childrenGone = false;
};

class AreaDemoMissilesTest : public DemoCastingTest {
protected:
    void SetUp() override
    {
        DemoCastingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(StageCast());
        ASSERT_GE(m_before.width, kWidth);
    }

    // The projectiles in the area's lists or about to enter them (a burst's
    // children wait for the next update), but for the visuals the sage's
    // ward shows on and off.
    int ProjectilesInArea()
    {
        return CountInArea([](CGameObject& object) {
            return dynamic_cast<CProjectile*>(&object) != nullptr &&
                   dynamic_cast<CSpellVisualCell*>(&object) == nullptr &&
                   dynamic_cast<CProjectileCastingGlow*>(&object) == nullptr;
        });
    }

    // Hands the projectile its effects, aimed at the bandit, as the casting
    // and the item use do.
    void Arm(CProjectile& projectile, CGameEffect* pEffect, const char* source)
    {
        DemoCastingTest::Arm(projectile, pEffect, source, *m_pBandit);
    }

    // Fires the projectile from the party member at the bandit, ticks and
    // draws until it has left the area, then until whatever it fired has
    // left too.
    Flight Fly(CProjectile* pProjectile)
    {
        Flight flight;
        const POINT aim = m_pBandit->GetPos();
        const auto distance = [&](POINT p) { return std::hypot(double(p.x - aim.x), double(p.y - aim.y)); };
        const int nOthers = ProjectilesInArea();
        if (!pProjectile->Fire(m_pArea, m_pMember->GetId(), m_pBandit->GetId(), aim.x, aim.y,
                               pProjectile->GetLaunchHeight(m_pMember), 0)) {
            ADD_FAILURE() << "the projectile did not start";
            return flight;
        }
        const int32_t id = pProjectile->GetId();
        auto* pGroup = dynamic_cast<CProjectileCellGroup*>(pProjectile);
        flight.startDistance = distance(pProjectile->GetPos());
        double previous = flight.startDistance;
        testhooks::Frame last = m_before;
        for (int t = 0; t < 400 && Registered(id); ++t) {
            Tick();
            if (Registered(id)) {
                ++flight.ticks;
                const double now = distance(pProjectile->GetPos());
                EXPECT_LE(now, previous) << "tick " << t;
                flight.steps += now < previous;
                previous = flight.lastDistance = now;
                if (pGroup != nullptr && pGroup->m_exploded != 0)
                    flight.exploded = true;
            }
            const testhooks::Frame frame = Draw();
            flight.framesChanged += Changed(frame, last) > 0;
            last = frame;
        }
        flight.gone = !Registered(id);
        for (int t = 0; t < 200 && ProjectilesInArea() > nOthers; ++t)
            Tick();
        flight.childrenGone = ProjectilesInArea() <= nOthers;
        for (int t = 0; t < 2; ++t)
            Tick();
        return flight;
    }
};

TEST_F(AreaDemoMissilesTest, TheFireballFromTheSpellBurstsAtTheBandit)
{
    CSpell spell{CResourceName(DemoArea::FireballSpell)};
    ASSERT_TRUE(spell.Demand());
    const BYTE* pAbility = spell.GetAbility(0);
    ASSERT_NE(pAbility, nullptr);
    const uint16_t type = platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset);
    EXPECT_EQ(type, DemoArea::FireballProjectile);
    CProjectile* pProjectile = CProjectile::CreateProjectile(type, m_pMember, 1, &spell);
    auto* pFireball = dynamic_cast<CProjectileFireball*>(pProjectile);
    ASSERT_NE(pFireball, nullptr);
    // Its own cell and sound came from the demo's files.
    EXPECT_NE(pFireball->m_pMainCell, nullptr);
    EXPECT_EQ(pFireball->m_fireSound, CResourceName(DemoArea::FireballSound));
    Arm(*pFireball, spell.GetAbilityEffect(0, 0), DemoArea::FireballSpell);
    spell.Release();
    ASSERT_EQ(pFireball->m_effectList.GetCount(), 1);
    EXPECT_EQ(pFireball->m_effectList.GetHead()->opcode, CGameEffect::OPCODE_DAMAGE);

    const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();
    m_pBandit->m_lastNotedPosition = POINT{-1, -1};
    const Flight flight = Fly(pFireball);
    EXPECT_TRUE(flight.gone);
    EXPECT_TRUE(flight.childrenGone);
    EXPECT_GT(flight.startDistance, 300.0);
    EXPECT_GT(flight.steps, 10);
    EXPECT_TRUE(flight.exploded);
    EXPECT_GT(flight.framesChanged, flight.ticks / 2);
    // The burst reached the bandit: it fired a child at it where it stands.
    EXPECT_EQ(m_pBandit->m_lastNotedPosition.x, m_pBandit->GetPos().x);
    EXPECT_EQ(m_pBandit->m_lastNotedPosition.y, m_pBandit->GetPos().y);
    // The child it fired there handed the spell's damage over.
    const int32_t nLost = nHitPoints - m_pBandit->GetBaseHitPoints();
    EXPECT_GE(nLost, DemoArea::FireballDamage + 1);
    EXPECT_LE(nLost, DemoArea::FireballDamage + 6);
}

// The two missiles that fly to the bandit and hand their effect over as
// they arrive.
TEST_F(AreaDemoMissilesTest, TheMagicMissileAndTheArrowFlyToTheBanditAndHurtIt)
{
    struct Shot {
        const char* what;
        uint16_t type;
        CResourceName cell;
        int32_t leastLoss, mostLoss;
    };
    // The magic missile carries the fire ball spell's damage.
    const Shot shots[] = {
        {"magic missile", DemoArea::MagicMissileProjectile, CResourceName(DemoArea::MagicMissileSpellCell),
         DemoArea::FireballDamage + 1, DemoArea::FireballDamage + 6},
        {"arrow", 0, CResourceName(DemoArea::ArrowCell), DemoArea::ArrowDamage + 1, DemoArea::ArrowDamage + 4},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.what);
        CProjectile* pProjectile = nullptr;
        if (shot.type != 0) {
            pProjectile = CProjectile::CreateProjectile(shot.type, m_pMember, 1, nullptr);
            CSpell spell{CResourceName(DemoArea::FireballSpell)};
            ASSERT_TRUE(spell.Demand());
            ASSERT_NE(pProjectile, nullptr);
            EXPECT_NE(dynamic_cast<CProjectileMagicMissile*>(pProjectile), nullptr);
            EXPECT_EQ(pProjectile->m_fireSound, CResourceName(DemoArea::MagicMissileSound));
            Arm(*pProjectile, spell.GetAbilityEffect(0, 0), DemoArea::FireballSpell);
            spell.Release();
        } else {
            // The arrow as the party member carries it.
            CItem* pArrows = m_pMember->m_equipment.m_items[22];
            ASSERT_NE(pArrows, nullptr);
            ASSERT_EQ(pArrows->m_resRef, CResourceName(DemoArea::ArrowItem));
            const BYTE* pAbility = pArrows->GetAbility(0);
            ASSERT_NE(pAbility, nullptr);
            const uint16_t type = platform::ReadLE16(pAbility + kItemAbilityProjectileOffset);
            EXPECT_EQ(type, DemoArea::ArrowProjectile);
            pProjectile = CProjectile::CreateProjectile(type, m_pMember, 1, nullptr);
            ASSERT_NE(pProjectile, nullptr);
            EXPECT_NE(dynamic_cast<CProjectileArrow*>(pProjectile), nullptr);
            Arm(*pProjectile, pArrows->GetAbilityEffect(0, 0), DemoArea::ArrowItem);
        }
        auto* pCell = dynamic_cast<CProjectileCell*>(pProjectile);
        ASSERT_NE(pCell, nullptr);
        EXPECT_NE(pCell->m_pMainCell, nullptr);
        const int16_t nSpeed = pCell->m_speed;

        const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();
        const Flight flight = Fly(pCell);
        EXPECT_TRUE(flight.gone);
        EXPECT_TRUE(flight.childrenGone);
        EXPECT_GT(flight.startDistance, 300.0);
        EXPECT_GT(flight.steps, 5);
        // It arrived: its last step left it within a step of the bandit.
        EXPECT_LE(flight.lastDistance, nSpeed + 1.0);
        EXPECT_GT(flight.framesChanged, flight.ticks / 2);
        const int32_t nLost = nHitPoints - m_pBandit->GetBaseHitPoints();
        EXPECT_GE(nLost, shot.leastLoss);
        EXPECT_LE(nLost, shot.mostLoss);
    }
}

} // namespace areademomissiles
