// The force missile: what the factory builds and the order of its random
// draws, the spell chosen by the caster's level with the shots it grants,
// what goes to the caster at once and what is carried, the wait for the
// casting animation, and the burst and target picking at its arrival.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "fixtures/GameFormatWriter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace forcetest {

constexpr uint8_t kCasterEa = 128;
constexpr uint8_t kTargetEa = 6;
const POINT kCentre = {1000, 650};
constexpr uint16_t kMissileLevels[] = {5, 9, 15};
constexpr uint16_t kGrenadeLevels[] = {1, 8};

std::vector<uint32_t> Durations(CEffectList& effects)
{
    std::vector<uint32_t> durations;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;)
        durations.push_back(effects.GetNext(pos)->duration);
    return durations;
}

} // namespace forcetest

using forcetest::kCentre;

class ForceTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S045FMSL.BAM", projectiletest::CellFile(16, 2)},
                {"FRBLGREN.BAM", projectiletest::CellFile(1, 2)},
                {"SPWI405.SPL", visualtest::GlowSpell(1, forcetest::kMissileLevels)},
                {"SPWI410.SPL", visualtest::GlowSpell(2, forcetest::kGrenadeLevels)}};
    }

    // A single-class caster of the class and level.
    CGameSprite& Caster(uint8_t level, POINT at = {kCentre.x - 150, kCentre.y},
                        uint8_t nClass = CComputedStats::CLASS_MAGE)
    {
        CGameSprite& caster = NewCreature(at, forcetest::kCasterEa);
        visualtest::SetClassLevel(caster, nClass, level);
        return caster;
    }
    CGameSprite& Target(POINT at = kCentre)
    {
        CGameSprite& creature = NewCreature(at, forcetest::kTargetEa);
        SetHitPoints(creature, 50);
        // No saving throw keeps the burst off.
        creature.GetDerivedStats().m_saveVsSpell = 127;
        return creature;
    }
    static void SetHitPoints(CGameSprite& creature, int16_t points) { visualtest::SetHitPoints(creature, points); }
    void JoinParty(CGameSprite& creature) { visualtest::JoinParty(*m_game, creature); }

    CSpellVisualForce* Missile(uint16_t type, CGameObject* source)
    {
        auto* pMissile = dynamic_cast<CSpellVisualForce*>(CProjectile::CreateProjectile(type, source, 0, nullptr));
        EXPECT_NE(pMissile, nullptr);
        return pMissile;
    }
    // Updates the missile until it is gone (or `most` updates); the number
    // run.
    int FlyOut(CProjectile* pMissile, int most = 200)
    {
        const int32_t id = pMissile->GetId();
        int updates = 0;
        while (Registered(id) && updates < most) {
            pMissile->Update();
            ++updates;
        }
        return updates;
    }
};

// Both rows build the missile that applies its spell when fired, with
// their cell, direction count and mirror flag; the homing missile it is
// built on draws its speed, pattern and angle first, then its own
// constructor draws speed, pattern, angle and step in that order, and Fire
// the amplitude and decay.
TEST_F(ForceTest, TheFactoryRowsAndTheRandomDraws)
{
    struct Case {
        uint16_t type;
        const char* cell;
        int16_t directions;
        int32_t mirror;
    };
    for (const Case& c : {Case{227, "S045FMSL", 16, 1}, Case{281, "FRBLGREN", 1, 0}}) {
        SCOPED_TRACE(c.type);
        crt::srand(7);
        const int r[] = {crt::rand(), crt::rand(), crt::rand(), crt::rand(), crt::rand(), crt::rand(), crt::rand()};
        crt::srand(7);
        CSpellVisualForce* pMissile = Missile(c.type, nullptr);
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(pMissile->applyAtFire, 1);
        EXPECT_EQ(pMissile->m_pMainCell->GetResourceName(), CResourceName(c.cell));
        EXPECT_EQ(pMissile->m_directionCount, c.directions);
        EXPECT_EQ(pMissile->m_mirrorFlag, c.mirror);
        EXPECT_EQ(pMissile->GetProjectileIndex(), c.type - 1);
        EXPECT_EQ(pMissile->GetDrawFlags(), 0x40u);
        EXPECT_EQ(pMissile->m_groundGlow, 1);
        EXPECT_EQ(pMissile->m_heightMapOffset, 1);
        EXPECT_EQ(pMissile->m_launchFromHeightFlag, 1);
        EXPECT_EQ(pMissile->m_updateMask, 0);
        EXPECT_EQ(pMissile->m_sparkleTrailFlag, 0);
        EXPECT_EQ(pMissile->sparkleTrail, 0);
        EXPECT_EQ(pMissile->m_fireSound, CResourceName("FORCE03"));
        EXPECT_EQ(pMissile->m_arrivalSound, CResourceName("FORCE05"));
        EXPECT_EQ(pMissile->GetSpeed(), 40 + r[3] % 21);
        EXPECT_EQ(pMissile->wobblePattern, 8 + r[4] % 2);
        EXPECT_EQ(pMissile->wobbleAngle, r[5] % 360);
        EXPECT_EQ(pMissile->wobbleStep, r[6] % 61 - 30);
        EXPECT_NE(dynamic_cast<CSpellVisualMmiss*>(pMissile), nullptr);

        // With a plain source nothing else draws before the launch's two.
        CGameObject& source = NewPlainObject({kCentre.x - 150, kCentre.y + 100 * (c.mirror + 1)});
        CGameSprite& target = Target({kCentre.x, kCentre.y + 100 * (c.mirror + 1)});
        crt::srand(9);
        const int amplitude = 25 + crt::rand() % 26;
        const int decay = (crt::rand() % amplitude + 1) >> 4;
        crt::srand(9);
        ASSERT_TRUE(pMissile->Fire(m_pArea, source.GetId(), target.GetId(), 0, 0, 0, 0));
        EXPECT_EQ(pMissile->wobbleAmplitude, amplitude);
        EXPECT_EQ(pMissile->amplitudeDecay, decay);
        EXPECT_EQ(pMissile->m_parentId, pMissile->GetId());
        pMissile->RemoveAndDelete();
    }
}

// The caster's level chooses the ability (the last one it reaches) and the
// shots: min((level - 7) >> 1, 6), only when positive. Below the first
// ability nothing is chosen and the missile keeps what it carried. The
// caster's own effect reaches it at Fire.
TEST_F(ForceTest, TheLevelChoosesTheAbilityAndGrantsShots)
{
    struct Case {
        uint8_t level;
        int32_t shots;
        int32_t ability;   // its minimum level; 0 none
    };
    const Case cases[] = {{3, 0, 0},  {5, 0, 5},  {7, 0, 5},   {8, 0, 5},
                          {9, 1, 9},  {11, 2, 9}, {19, 6, 15}, {25, 6, 15}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        CGameSprite& caster = Caster(c.level, {kCentre.x - 150, kCentre.y - 200 + 50 * row});
        CGameSprite& target = Target({kCentre.x, kCentre.y - 200 + 50 * row});
        ++row;
        caster.m_castCounter = 2;
        CSpellVisualForce* pMissile = Missile(227, &caster);
        ASSERT_NE(pMissile, nullptr);
        pMissile->AddEffect(projectiletest::Glow());
        ASSERT_TRUE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
        EXPECT_EQ(pMissile->level, c.level);
        EXPECT_EQ(caster.m_castCounter, 2 + c.shots);
        if (c.ability == 0) {
            EXPECT_EQ(pMissile->m_effectList.GetCount(), 1);
            EXPECT_TRUE(caster.m_effects.IsEmpty());
        } else {
            const int32_t base = 10 * c.ability;
            EXPECT_EQ(visualtest::Params(pMissile->m_effectList), (std::vector<int32_t>{base, base + 2}));
            EXPECT_EQ(visualtest::Params(caster.m_effects), (std::vector<int32_t>{base + 1}));
        }
        EXPECT_TRUE(target.m_effects.IsEmpty());
        pMissile->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The priest spell's timed effects last the caster's priest percentage of
// their duration; a permanent one keeps it.
TEST_F(ForceTest, ThePriestPercentageScalesTimedDurations)
{
    CGameSprite& caster = Caster(9, {kCentre.x - 150, kCentre.y}, CComputedStats::CLASS_CLERIC);
    caster.GetDerivedStats().m_spellDurationModPriest = 50;
    CGameSprite& target = Target();
    CSpellVisualForce* pMissile = Missile(281, &caster);
    ASSERT_NE(pMissile, nullptr);
    ASSERT_TRUE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    EXPECT_EQ(pMissile->level, 9);
    EXPECT_EQ(visualtest::Params(pMissile->m_effectList), (std::vector<int32_t>{80, 82}));
    EXPECT_EQ(forcetest::Durations(pMissile->m_effectList), (std::vector<uint32_t>{30, 60}));
    pMissile->RemoveAndDelete();
}

// A source that is no creature applies the spell at level 7, drops the
// effects aimed at the caster, grants no shot and never re-arms the target
// picking.
TEST_F(ForceTest, APlainSourceCastsAtLevelSevenWithoutShots)
{
    CGameObject& source = NewPlainObject({kCentre.x - 150, kCentre.y});
    CGameSprite& target = Target();
    m_game->interactionMode = 0;
    CSpellVisualForce* pMissile = Missile(227, &source);
    ASSERT_NE(pMissile, nullptr);
    ASSERT_TRUE(pMissile->Fire(m_pArea, source.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    EXPECT_EQ(pMissile->level, 7);
    EXPECT_EQ(pMissile->sourceIsCreature, 0);
    EXPECT_EQ(visualtest::Params(pMissile->m_effectList), (std::vector<int32_t>{50, 52}));
    FlyOut(pMissile);
    EXPECT_EQ(m_game->interactionMode, 0);
    const std::vector<int32_t> glows = visualtest::Params(target.m_effects);
    EXPECT_EQ(glows, (std::vector<int32_t>{50, 52}));
    EXPECT_EQ(SharesHeld(), 0);
}

// At its arrival the missile strikes every living creature within 72
// pixels, friend or foe, for its level, delivers what it carries to its
// target and, with shots left, puts the party member's game back into
// target picking.
TEST_F(ForceTest, TheArrivalBurstsAndReArmsTheTargetPicking)
{
    CGameSprite& caster = Caster(9);
    JoinParty(caster);
    CGameSprite& target = Target();
    // The missile arrives within its speed (40 to 60) of the target, on the
    // caster's side.
    CGameSprite& near = Target({kCentre.x - 20, kCentre.y + 20});
    CGameSprite& far = Target({kCentre.x + 150, kCentre.y});
    CGameSprite& dead = Target({kCentre.x - 30, kCentre.y - 20});
    visualtest::Kill(dead);
    m_game->interactionMode = 0;
    CSpellVisualForce* pMissile = Missile(227, &caster);
    ASSERT_NE(pMissile, nullptr);
    ASSERT_TRUE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    EXPECT_EQ(pMissile->sourceIsPartyMember, 1);
    EXPECT_EQ(caster.m_castCounter, 1);
    m_pArea->RefreshObjectLists();
    EXPECT_GT(FlyOut(pMissile), 1);

    EXPECT_EQ(target.GetBaseHitPoints(), 50 - 9);
    EXPECT_EQ(near.GetBaseHitPoints(), 50 - 9);
    EXPECT_EQ(far.GetBaseHitPoints(), 50);
    EXPECT_EQ(dead.GetBaseHitPoints(), 50);
    EXPECT_EQ(visualtest::Params(target.m_effects), (std::vector<int32_t>{90, 92}));
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 20);
    EXPECT_EQ(SharesHeld(), 0);
}

// Made by the creature code, the missile waits hidden and still, applying
// nothing and granting no shot, until its caster's casting animation lets it
// go; then it loads the spell and flies at 30 to 50.
TEST_F(ForceTest, AWaitingMissileAppliesItsSpellWhenReleased)
{
    CGameSprite& caster = Caster(19);
    CGameSprite& target = Target();
    caster.m_castCounter = 0;
    auto* pMissile = new CSpellVisualForce(0, CResourceName("S045FMSL"), 16, 1);
    ASSERT_TRUE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    EXPECT_EQ(pMissile->m_visible, 0);
    EXPECT_EQ(pMissile->GetSpeed(), 0);
    EXPECT_TRUE(pMissile->m_effectList.IsEmpty());
    EXPECT_TRUE(caster.m_effects.IsEmpty());

    // The caster stands: its animation has released the spell.
    pMissile->Update();
    EXPECT_EQ(pMissile->m_visible, 1);
    EXPECT_GE(pMissile->GetSpeed(), 30);
    EXPECT_LE(pMissile->GetSpeed(), 50);
    EXPECT_EQ(pMissile->level, 19);
    EXPECT_EQ(caster.m_castCounter, 0);
    EXPECT_EQ(visualtest::Params(pMissile->m_effectList), (std::vector<int32_t>{150, 152}));
    EXPECT_EQ(visualtest::Params(caster.m_effects), (std::vector<int32_t>{151}));
    pMissile->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}
