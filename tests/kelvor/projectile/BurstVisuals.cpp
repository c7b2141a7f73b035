// The burst visual with a second cell (where its sound comes from, its
// companion's delay, who deletes the companion) and the missile visual with
// an area strike (arriving at once, flying, the point strike's radius, and
// targets it refuses).
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/CComputedStats.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace burstvisualstest {

// Only creatures of this allegiance are in reach of the point strikes, so
// the demo area's own actors stay out of them.
constexpr uint8_t kTargetEa = 6;
constexpr uint8_t kCasterEa = 128;
const POINT kCentre = {1000, 650};
// An armour class that every roll but a 1 hits, and one that only a 20 hits.
constexpr int16_t kEasyArmour = 100;
constexpr int16_t kHardArmour = -100;

} // namespace burstvisualstest

using burstvisualstest::kCentre;

class BurstVisualsTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"BVSECOND.BAM", projectiletest::CellFile(1, 3)}, {"BVMISS.BAM", projectiletest::CellFile(1, 1)}};
    }

    CGameSprite& Caster(POINT at = {kCentre.x - 150, kCentre.y})
    {
        return NewCreature(at, burstvisualstest::kCasterEa);
    }
    CGameSprite& Target(POINT at, int16_t armour = burstvisualstest::kEasyArmour)
    {
        CGameSprite& creature = NewCreature(at, burstvisualstest::kTargetEa);
        creature.GetDerivedStats().m_armorClass = armour;
        return creature;
    }
    static void Kill(CGameSprite& creature)
    {
        creature.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    }
    // The spell visuals standing in the area at the point, other than `except`.
    std::vector<CSpellVisualCell*> VisualsAt(POINT at, const CGameObject* except = nullptr)
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCell*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pProjectile))
                if (pVisual != except && pVisual->m_pos.x == at.x && pVisual->m_pos.y == at.y)
                    found.push_back(pVisual);
        return found;
    }
    CSpellVisualAreaMissile* NewMissile(int32_t atOnce, int16_t radiusUnits = 0, const char* second = "")
    {
        auto* pMissile = new CSpellVisualAreaMissile(CResourceName("BVMISS"), CResourceName(second), atOnce,
                                                     radiusUnits, 0, 0);
        pMissile->SetFireSound(CResourceName("MAGIC01"));
        CAIObjectType selector(burstvisualstest::kTargetEa, 0, 0, 0, 0, 0, 0, -1, 0, 0);
        pMissile->SetIncludeSelector(selector);
        pMissile->AddEffect(projectiletest::Glow());
        return pMissile;
    }
};

// Without a second cell the burst plays its own fire sound and stands at
// its point at once; it is never drawn, even when something shows it.
TEST_F(BurstVisualsTest, WithoutASecondCellTheBurstSoundsItselfAndDrawsNothing)
{
    CGameSprite& caster = Caster();
    auto* pBurst = new CSpellVisualDualCell(CResourceName(), CSpellVisualCell::DRAW_LUMINANCE, 0, 2);
    EXPECT_EQ(pBurst->companion, nullptr);
    EXPECT_EQ(pBurst->m_childType, 0);
    pBurst->SetFireSound(CResourceName("MAGIC01"));
    const POINT at = {kCentre.x + 40, kCentre.y + 20};
    ASSERT_TRUE(pBurst->Fire(m_pArea, caster.GetId(), -1, at.x, at.y, 0, 0));
    EXPECT_EQ(pBurst->m_sound.GetResRef(), CResourceName("MAGIC01"));
    EXPECT_EQ(pBurst->m_pos.x, at.x);
    EXPECT_EQ(pBurst->m_pos.y, at.y);
    EXPECT_EQ(pBurst->m_destination.x, at.x);
    EXPECT_EQ(pBurst->m_destination.y, at.y);
    EXPECT_EQ(pBurst->m_fixedPosition.x, at.x << 10);
    EXPECT_EQ(pBurst->m_fixedPosition.y, ((at.y << 10) * 4) / 3);

    UseImageMode(32, {at.x - 160, at.y - 120});
    SeeAll(m_pArea->viewport.GetWorldViewRect());
    const std::vector<DWORD> before = ScreenPixels();
    pBurst->SetVisible(1);
    pBurst->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// With a second cell the companion is placed at the burst's point in the
// list the maker chose and carries the fire sound, the burst none; a burst
// delay keeps the companion hidden and silent until it has run out.
TEST_F(BurstVisualsTest, WithASecondCellTheCompanionSoundsAndWaitsForTheBurstDelay)
{
    CGameSprite& caster = Caster();
    struct Case {
        int16_t delay;
        uint8_t listType;
    };
    for (const Case& c : {Case{100, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.delay);
        auto* pBurst = new CSpellVisualDualCell(CResourceName("BVSECOND"), 0, 0, c.listType);
        CSpellVisualCell* pCompanion = pBurst->companion;
        ASSERT_NE(pCompanion, nullptr);
        EXPECT_EQ(pCompanion->playMode, 1);
        EXPECT_EQ(pCompanion->m_pMainCell->GetResourceName(), CResourceName("BVSECOND"));
        pBurst->SetFireSound(CResourceName("MAGIC01"));
        pBurst->SetBurstDelay(c.delay);
        ASSERT_TRUE(pBurst->Fire(m_pArea, caster.GetId(), -1, kCentre.x, kCentre.y, 0, 0));
        EXPECT_EQ(pBurst->companion, nullptr);
        EXPECT_TRUE(pBurst->m_sound.GetResRef().IsEmpty());
        EXPECT_TRUE(pBurst->m_fireSound.IsEmpty());

        ASSERT_TRUE(Registered(pCompanion->GetId()));
        EXPECT_EQ(pCompanion->m_pos.x, kCentre.x);
        EXPECT_EQ(pCompanion->m_pos.y, kCentre.y);
        EXPECT_EQ(pCompanion->m_listType, c.listType);
        EXPECT_EQ(pCompanion->m_fireSound, CResourceName("MAGIC01"));
        EXPECT_EQ(pCompanion->startDelay, static_cast<uint32_t>(c.delay));
        if (c.delay == 0) {
            EXPECT_EQ(pCompanion->m_visible, 1);
            EXPECT_EQ(pCompanion->m_sound.GetChannel(), 3);
            continue;
        }
        for (int n = 1; n < c.delay; ++n)
            pCompanion->Update();
        EXPECT_EQ(pCompanion->m_visible, 0);
        EXPECT_EQ(pCompanion->m_sound.GetChannel(), 0);
        pCompanion->Update();
        EXPECT_EQ(pCompanion->m_visible, 1);
        EXPECT_EQ(pCompanion->m_sound.GetChannel(), 3);
        EXPECT_EQ(pCompanion->m_sound.GetResRef(), CResourceName("MAGIC01"));
    }
}

// A companion that was never placed dies with its burst: one deleted before
// it was fired, and one whose launch failed (the leak check sees either).
TEST_F(BurstVisualsTest, AnUnplacedCompanionIsDeletedWithTheBurst)
{
    delete new CSpellVisualDualCell(CResourceName("BVSECOND"), 0, 0, 2);

    const auto before = Projectiles().size();
    auto* pBurst = new CSpellVisualDualCell(CResourceName("BVSECOND"), 0, 0, 2);
    EXPECT_FALSE(pBurst->Fire(m_pArea, 0x7FFF1234, -1, kCentre.x, kCentre.y, 0, 0));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// Arriving at once at a creature, the visual rolls and delivers inside Fire
// and is gone before Fire returns; a miss delivers nothing. A second cell is
// left 90 pixels below the point.
TEST_F(BurstVisualsTest, ArrivingAtOnceItRollsAndDeliversInsideFire)
{
    CGameSprite& caster = Caster();
    struct Case {
        int16_t armour;
        int effects;
    };
    for (const Case& c : {Case{burstvisualstest::kEasyArmour, 1}, Case{burstvisualstest::kHardArmour, 0}}) {
        SCOPED_TRACE(c.armour);
        const POINT at = {kCentre.x + 10 * c.effects, kCentre.y};
        CGameSprite& target = Target(at, c.armour);
        const auto before = Projectiles().size();
        CSpellVisualAreaMissile* pMissile = NewMissile(1, 0, "BVSECOND");
        // The die: 41 % 20 + 1 = 2, neither a 1 nor a 20.
        crt::srand(1);
        EXPECT_FALSE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), at.x, at.y, 0, 0));
        EXPECT_EQ(target.m_effects.GetCount(), c.effects);
        const std::vector<CSpellVisualCell*> left = VisualsAt({at.x, at.y + 90});
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0]->m_pMainCell->GetResourceName(), CResourceName("BVSECOND"));
        EXPECT_EQ(left[0]->m_listType, CGameObject::LIST_FRONT);
        EXPECT_EQ(left[0]->playMode, 1);
        // Nothing of the missile itself stays.
        EXPECT_EQ(Projectiles().size(), before + 1);
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// A point strike of radius units 3 reaches 216 pixels: a living creature at
// 210 gets a copy of the effects, one at 230 nothing, a dead one inside the
// radius nothing.
TEST_F(BurstVisualsTest, APointStrikeCoversItsRadiusAndSkipsTheDead)
{
    CGameSprite& caster = Caster({kCentre.x, kCentre.y - 100});
    CGameSprite& inside = Target({kCentre.x + 210, kCentre.y});
    CGameSprite& outside = Target({kCentre.x - 230, kCentre.y});
    CGameSprite& dead = Target({kCentre.x + 100, kCentre.y});
    Kill(dead);
    CSpellVisualAreaMissile* pMissile = NewMissile(1, 3);
    EXPECT_EQ(pMissile->radius, 216);
    EXPECT_FALSE(pMissile->Fire(m_pArea, caster.GetId(), -1, kCentre.x, kCentre.y, 0, 0));
    EXPECT_EQ(inside.m_effects.GetCount(), 1);
    EXPECT_EQ(outside.m_effects.GetCount(), 0);
    EXPECT_EQ(dead.m_effects.GetCount(), 0);
    EXPECT_EQ(caster.m_effects.GetCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// Launched, it flies from its caster to the creature and ends there,
// delivering what it carries.
TEST_F(BurstVisualsTest, LaunchedItFliesToItsCreatureAndStrikesOnArrival)
{
    CGameSprite& caster = Caster();
    CGameSprite& target = Target(kCentre);
    CSpellVisualAreaMissile* pMissile = NewMissile(0);
    ASSERT_TRUE(pMissile->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, 0));
    const int32_t id = pMissile->GetId();
    EXPECT_TRUE(Registered(id));
    EXPECT_GE(pMissile->GetSpeed(), 30);
    EXPECT_LE(pMissile->GetSpeed(), 90);
    EXPECT_EQ(pMissile->m_pos.x, caster.m_pos.x);
    EXPECT_EQ(pMissile->m_destination.x, kCentre.x);
    EXPECT_EQ(pMissile->m_destination.y, kCentre.y);
    EXPECT_EQ(pMissile->m_driftingFlag, 1);
    EXPECT_EQ(pMissile->m_facing, 12);
    EXPECT_EQ(pMissile->m_sound.GetChannel(), 3);
    int updates = 0;
    while (Registered(id) && updates < 20) {
        pMissile->Update();
        ++updates;
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_GT(updates, 1);
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that is no creature, or a dead one, deletes the visual inside
// Fire, without any effect and without placing it.
TEST_F(BurstVisualsTest, ATargetThatIsNoLivingCreatureDeletesTheVisual)
{
    CGameSprite& caster = Caster();
    CGameSprite& dead = Target(kCentre);
    Kill(dead);
    CGameObject& plain = NewPlainObject({kCentre.x, kCentre.y + 60});
    const auto before = Projectiles().size();
    for (int32_t targetId : {plain.GetId(), dead.GetId()}) {
        CSpellVisualAreaMissile* pMissile = NewMissile(0);
        EXPECT_FALSE(pMissile->Fire(m_pArea, caster.GetId(), targetId, 0, 0, 0, 0));
    }
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(dead.m_effects.GetCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}
