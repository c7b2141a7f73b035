// The demo data the projectiles read: the sparkle colour sets, dexterity's
// modifiers, the cells and sounds, and the party member's burst spell.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "resource/DkDimm.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace projectiledemodatatest {

uint32_t Luminance(COLORREF c)
{
    return (c & 0xFF) * 77 + ((c >> 8) & 0xFF) * 154 + ((c >> 16) & 0xFF) * 25;
}

} // namespace projectiledemodatatest

using fixtures::DemoArea;

class ProjectileDemoDataTest : public ProjectileTest {};

// Every colour set gives five colours, none black, from bright to dark;
// dexterity 14, the demo creatures' score, changes nothing.
TEST_F(ProjectileDemoDataTest, ColourSetsAndDexterityModifiers)
{
    for (uint16_t set = 1; set <= 12; ++set) {
        CGameSparkle sparkle(set, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NE(sparkle.m_colours[i], 0u) << "set " << set << " colour " << i;
            if (i > 0)
                EXPECT_GT(projectiledemodatatest::Luminance(sparkle.m_colours[i - 1]),
                          projectiledemodatatest::Luminance(sparkle.m_colours[i]))
                    << "set " << set << " colour " << i;
        }
    }
    const C2daTable& dexterity = m_game->m_ruleTables.DEXMOD;
    struct Case {
        int32_t score;
        int32_t missile;
        int32_t armourClass;
    } cases[] = {{0, 0, 0}, {3, -3, 4}, {14, 0, 0}, {18, 2, -4}, {25, 5, -6}};
    for (const Case& c : cases) {
        EXPECT_EQ(dexterity.GetAtInt(1, c.score), c.missile) << c.score;
        EXPECT_EQ(dexterity.GetAtInt(2, c.score), c.armourClass) << c.score;
    }
}

TEST_F(ProjectileDemoDataTest, CellsAndSoundsAreThere)
{
    for (const char* name : {DemoArea::PlaceholderCell, DemoArea::MagicMissileCell, DemoArea::FireBallCell,
                             DemoArea::FizzleCell, DemoArea::BurstImage}) {
        CCellImage cell{CResourceName(name)};
        EXPECT_EQ(cell.GetResourceName(), CResourceName(name));
        EXPECT_EQ(cell.GetSequenceCount(), 1) << name;
        EXPECT_GE(cell.GetFrameCount(), 4) << name;
    }
    for (const char* name : {DemoArea::FizzleSound, DemoArea::BurstFireSound, DemoArea::BurstArrivalSound}) {
        CResource* pSound = m_app->m_dimm.GetResourceObject(CResourceName(name), 4);
        EXPECT_NE(pSound, nullptr) << name;
        if (pSound != nullptr)
            m_app->m_dimm.ReleaseResourceObject(pSound);
    }
}

// The party member knows the burst spell and has it ready; its ability
// launches the burst projectile with magic damage.
TEST_F(ProjectileDemoDataTest, PartyMemberHasTheBurstSpell)
{
    const std::string file = OverrideFile(std::string(DemoArea::PartyMember) + ".CRE");
    // Registered as it is made; the registry ends it with the game.
    CGameSprite* member =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
    ASSERT_NE(member, nullptr);
    const CKnownSpell* pKnown = member->GetKnownMageSpell(0, 1);
    ASSERT_NE(pKnown, nullptr);
    EXPECT_EQ(pKnown->m_resRef, CResourceName(DemoArea::BurstSpell));
    const CMemorizedSpell* pReady = member->GetMemorizedMageSpell(0, 1);
    ASSERT_NE(pReady, nullptr);
    EXPECT_EQ(pReady->m_resRef, CResourceName(DemoArea::BurstSpell));
    EXPECT_NE(pReady->m_flags & CMemorizedSpell::FLAG_READY, 0u);

    CSpell spell{CResourceName(DemoArea::BurstSpell)};
    ASSERT_TRUE(spell.Demand());
    ASSERT_EQ(spell.GetAbilityCount(), 1);
    const BYTE* pAbility = spell.GetAbility(0);
    ASSERT_NE(pAbility, nullptr);
    EXPECT_EQ(platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset), DemoArea::BurstProjectile);
    std::unique_ptr<CGameEffect> damage(spell.GetAbilityEffect(0, 0));
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->opcode, CGameEffect::OPCODE_DAMAGE);
    EXPECT_EQ(damage->param1, DemoArea::BurstDamage);
    EXPECT_EQ(damage->param2, 0x400000);
    EXPECT_EQ(spell.GetAbilityEffect(0, 1), nullptr);
    spell.Release();
}
