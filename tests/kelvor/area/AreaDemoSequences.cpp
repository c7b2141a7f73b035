// The party member's homing missile and ball ring, each built from its
// spell file and cast at the bandit in the demo area, and the mote its
// creature file keeps circling it. The area runs tick by tick with every
// frame drawn through a window's display mode and taken from the backend;
// whatever the spell sent ends, and the bandit is hurt.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoCastingTest.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "visual/SpellVisualSequences.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <typeindex>
#include <typeinfo>

namespace areademosequences {

using fixtures::DemoArea;

// Long enough for a ball to hover, be released and fly the width of the
// view, or for a missile to wind its way there.
constexpr int kMostTicks = 600;

class AreaDemoSequencesTest : public DemoCastingTest {
protected:
    void SetUp() override
    {
        DemoCastingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(StageCast());
    }

    // The projectile of the spell's first ability, carrying the spell's
    // effect aimed at the bandit, as the casting hands it over.
    CProjectile* FromSpell(const char* name, uint16_t expectedType)
    {
        return DemoCastingTest::FromSpell(name, expectedType, CGameEffect::OPCODE_DAMAGE, 1, *m_pBandit);
    }

    // Fires the projectile from the party member at the bandit (a class
    // that only launches others, or arrives at once, is gone after Fire),
    // then ticks and draws until nothing it sent is left.
    Cast Fire(CProjectile* pProjectile)
    {
        return CastAt(pProjectile, *m_pBandit, kMostTicks);
    }
};

// The party member knows and has memorised both spells.
TEST_F(AreaDemoSequencesTest, ThePartyMemberHasBothSpellsReady)
{
    for (const char* name : {DemoArea::HomingMissileSpell, DemoArea::BallRingSpell}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KnowsMageSpell(name));
    }
}

// Each spell's projectile (the homing missile, the ring launcher) flies or
// launches at the bandit, every frame is drawn, everything it sent ends, and
// the bandit loses the spell's damage at least once.
TEST_F(AreaDemoSequencesTest, TheHomingMissileAndTheBallRingReachTheBanditAndHurtIt)
{
    struct Spell {
        const char* name;
        uint16_t type;
        int32_t damage;
        std::type_index cls;
    };
    const Spell spells[] = {
        {DemoArea::HomingMissileSpell, DemoArea::HomingMissileProjectile, DemoArea::HomingMissileDamage,
         typeid(CSpellVisualMmiss)},
        {DemoArea::BallRingSpell, DemoArea::BallRingProjectile, DemoArea::BallRingDamage,
         typeid(CSpellVisualBalllRing)},
    };
    for (const Spell& spell : spells) {
        SCOPED_TRACE(spell.name);
        CProjectile* pProjectile = FromSpell(spell.name, spell.type);
        ASSERT_NE(pProjectile, nullptr);
        const CProjectile& made = *pProjectile;
        EXPECT_EQ(std::type_index(typeid(made)), spell.cls);
        if (auto* pCell = dynamic_cast<CProjectileCell*>(pProjectile))
            EXPECT_NE(pCell->m_pMainCell, nullptr);
        const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();
        const Cast cast = Fire(pProjectile);
        EXPECT_TRUE(cast.ended);
        EXPECT_EQ(cast.framesDrawn, cast.ticks);
        EXPECT_GE(cast.framesDrawn, 1);
        // Every ball of a ring, or the one missile, carries the damage.
        const int32_t nLost = nHitPoints - m_pBandit->GetBaseHitPoints();
        EXPECT_GE(nLost, spell.damage + 1);
        EXPECT_LE(nLost, std::max(cast.mostInArea, 1) * (spell.damage + 4));
    }
}

// The creature file's one attached visual comes back as the circling mote.
TEST_F(AreaDemoSequencesTest, ThePartyMemberCarriesItsCirclingMote)
{
    ASSERT_EQ(m_pMember->m_attachedEffectCount, 1);
    auto* pMote = dynamic_cast<CSpellVisualCellOffset*>(m_pMember->m_attachedEffects[0]);
    ASSERT_NE(pMote, nullptr);
    EXPECT_EQ(pMote->kind, DemoArea::OrbitKind);
    EXPECT_EQ(pMote->playMode, DemoArea::OrbitPlayMode);
    EXPECT_EQ(pMote->m_sparkleColour, DemoArea::OrbitRadius);
    EXPECT_EQ(pMote->endTime, 0u);
    EXPECT_EQ(pMote->m_cell, CResourceName(DemoArea::OrbitCell));
    // It stays with its creature while the area runs and draws.
    for (int t = 0; t < 10; ++t) {
        Tick();
        Draw();
    }
    EXPECT_EQ(m_pMember->m_attachedEffectCount, 1);
    EXPECT_EQ(m_pMember->m_attachedEffects[0], pMote);
}

} // namespace areademosequences
