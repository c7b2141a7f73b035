// The smoke-trail missiles and the debris trap: how each is built, where
// the three puffs of a tick land behind the missile, the fireball's burst
// schedule and fire cloud, the homing burst losing its target, and the trap
// that waits unseen for somebody to come near.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/CGameChunk.h"
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace smoketrailtest {

// Only creatures of this allegiance are in reach of the test's bursts and
// traps, so the demo area's own actors stay out of them.
constexpr uint8_t kTargetEa = 6;
const POINT kCentre = {1000, 650};
constexpr uint16_t kFragmentAnimation = 0x400;

} // namespace smoketrailtest

class SmokeTrailTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SPFIREBL.BAM", projectiletest::CellFile(16, 2)},
                {"SPFLMARR.BAM", projectiletest::CellFile(16, 2)},
                {"TRAPFLY.BAM", projectiletest::CellFile(1, 3)},
                {"TRAPBOOM.BAM", projectiletest::CellFile(1, 4)},
                // The puffs (two kinds) and the trap's fragments.
                {"SPSMPUFF.BAM", projectiletest::CellFile(2, 3)},
                {"SKLH.BAM", projectiletest::CellFile(4, 2)}};
    }

    // A plain registered object to launch from: a projectile standing at
    // the point (nothing fires at it).
    int32_t SourceAt(POINT at)
    {
        auto* pSource = new CProjectile;
        int32_t nId = -1;
        EXPECT_EQ(Registry().Add(&nId, pSource, INFINITE), CGameObjectRegistry::kDone);
        pSource->m_id = nId;
        pSource->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return nId;
    }
    static void ReachOnlyTargets(CProjectile& projectile)
    {
        projectile.SetIncludeSelector(CAIObjectType(smoketrailtest::kTargetEa, 0, 0, 0, 0, 0, 0, -1, 0, 0));
    }
    // The registered objects of a class standing in the area.
    template <class T>
    std::vector<T*> InArea()
    {
        m_pArea->RefreshObjectLists();
        std::vector<T*> found;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pFound = dynamic_cast<T*>(pObject))
                found.push_back(pFound);
        return found;
    }
    // The ids of the area's puffs, to tell the ones a tick adds.
    std::set<int32_t> PuffIds()
    {
        std::set<int32_t> ids;
        for (CGameMovingAnimation* pPuff : InArea<CGameMovingAnimation>())
            ids.insert(pPuff->GetId());
        return ids;
    }
    std::vector<CGameMovingAnimation*> NewPuffs(const std::set<int32_t>& before)
    {
        std::vector<CGameMovingAnimation*> fresh;
        for (CGameMovingAnimation* pPuff : InArea<CGameMovingAnimation>())
            if (before.count(pPuff->GetId()) == 0)
                fresh.push_back(pPuff);
        return fresh;
    }
    // The creature leaves the area and the registry, and is deleted.
    static void RemoveCreature(CGameSprite& creature) { creature.RemoveFromArea(); }
};

TEST_F(SmokeTrailTest, ConstructorsSetTheLookAndTheGroupSettings)
{
    struct Case {
        const char* name;
        std::function<CProjectileCell*()> make;
        const char* cell;
        std::vector<std::pair<int16_t, int16_t>> ranges;
        int32_t groundGlow;
        int16_t directionCount;
        int16_t speed;
    };
    const std::vector<Case> cases = {
        {"fireball", [] { return new CProjectileFireball; }, "SPFIREBL", {{0, 67}}, 1, 16, 20},
        {"flame arrow burst", [] { return new CProjectileFlameArrowBurst; }, "SPFLMARR", {{0, 67}, {2, 57}}, 0, 16,
         30},
        {"flame arrow", [] { return new CProjectileFlameArrow; }, "SPFLMARR", {{0, 67}, {1, 46}}, 0, 16, 30},
        {"debris", [] { return new CProjectileCellGroupDebris(CResourceName("TRAPFLY"), CResourceName("TRAPBOOM"), 1024); },
         "TRAPFLY", {}, 0, 1, 20},
    };
    for (const Case& c : cases) {
        CProjectileCell* pMissile = c.make();
        EXPECT_EQ(pMissile->m_pMainCell->GetResourceName(), CResourceName(c.cell)) << c.name;
        for (int16_t range = 0; range < CProjectileCell::RANGE_COUNT; ++range) {
            int16_t row = -1;
            for (const auto& [r, value] : c.ranges)
                if (r == range)
                    row = value;
            EXPECT_EQ(pMissile->m_rangeColours[range], row) << c.name << " range " << range;
        }
        EXPECT_EQ(pMissile->m_litByArea, 0) << c.name;
        EXPECT_EQ(pMissile->m_heightMapOffset, 0) << c.name;
        EXPECT_EQ(pMissile->m_groundGlow, c.groundGlow) << c.name;
        EXPECT_EQ(pMissile->m_directionCount, c.directionCount) << c.name;
        EXPECT_EQ(pMissile->m_speed, c.speed) << c.name;
        EXPECT_TRUE(pMissile->m_fireSound.IsEmpty()) << c.name;
        EXPECT_EQ(pMissile->m_parentId, -1) << c.name;
        if (auto* pGroup = dynamic_cast<CProjectileCellGroup*>(pMissile))
            EXPECT_EQ(pGroup->m_childType, 78) << c.name;
        delete pMissile;
    }

    CProjectileFireball fireball;
    EXPECT_EQ(fireball.m_glowHalfWidth, 15);
    EXPECT_EQ(fireball.m_glowHalfHeight, 11);
    EXPECT_EQ(fireball.m_glowLevel, 128);
    for (uint8_t colour : fireball.m_puffColours)
        EXPECT_EQ(colour, 65);

    // The trap: the explosion cell under the flying cell, both explosion
    // images set, one burst 51 ticks on, only when somebody is near.
    CProjectileCellGroupDebris trap(CResourceName("TRAPFLY"), CResourceName("TRAPBOOM"), 1024);
    EXPECT_EQ(trap.m_secondCellFlag, 1);
    ASSERT_NE(trap.m_pSecondCell, nullptr);
    EXPECT_EQ(trap.m_pSecondCell->GetResourceName(), CResourceName("TRAPBOOM"));
    EXPECT_EQ(trap.m_pExplosionCell->GetResourceName(), CResourceName("TRAPFLY"));
    EXPECT_EQ(trap.m_pSecondExplosionCell->GetResourceName(), CResourceName("TRAPBOOM"));
    EXPECT_EQ(trap.m_explosionCellFlag, 1);
    EXPECT_EQ(trap.m_secondExplosionCellFlag, 1);
    EXPECT_EQ(trap.m_burstsLeft, 1);
    EXPECT_EQ(trap.m_burstDelay, 51);
    EXPECT_EQ(trap.m_triggerOnly, 1);
    EXPECT_EQ(trap.m_fragmentAnimation, 1024);
    EXPECT_TRUE(trap.m_burstSound.IsEmpty());
}

// Each tick in flight leaves three puffs, the first 4/3 of a step behind
// the position, the second one step, the third 2/3, each within 2 pixels
// either way of that point; the burst's puffs are of animation 0x300.
TEST_F(SmokeTrailTest, ThreePuffsATickTrailTheStepInOrder)
{
    crt::srand(7);
    auto* pFireball = new CProjectileFireball;
    const int32_t nSource = SourceAt(smoketrailtest::kCentre);
    ASSERT_TRUE(pFireball->Fire(m_pArea, nSource, -1, smoketrailtest::kCentre.x + 200, smoketrailtest::kCentre.y,
                                0, 0));
    for (int tick = 0; tick < 3; ++tick) {
        const std::set<int32_t> before = PuffIds();
        pFireball->Update();
        std::vector<CGameMovingAnimation*> puffs = NewPuffs(before);
        ASSERT_EQ(puffs.size(), 3u) << tick;
        const int64_t vx = pFireball->m_step.x;
        const int64_t vy = pFireball->m_step.y;
        ASSERT_EQ(vx, 20 << 10);
        // Ids grow in the order the puffs were made.
        std::sort(puffs.begin(), puffs.end(),
                  [](CGameMovingAnimation* a, CGameMovingAnimation* b) { return a->GetId() < b->GetId(); });
        const int64_t behindX[3] = {vx * 4 / 3, vx, vx * 2 / 3};
        const int64_t behindY[3] = {vy * 4 / 3, vy, vy * 2 / 3};
        for (int i = 0; i < 3; ++i) {
            const int64_t atX = int64_t{puffs[i]->m_fixedX} + behindX[i];
            const int64_t atY = int64_t{puffs[i]->m_fixedY} + behindY[i];
            EXPECT_EQ(atX % 1024, 0) << tick << " " << i;
            EXPECT_EQ(atY % 1024, 0) << tick << " " << i;
            EXPECT_LE(std::abs((atX >> 10) - pFireball->m_pos.x), 2) << tick << " " << i;
            EXPECT_LE(std::abs((atY >> 10) - pFireball->m_pos.y), 2) << tick << " " << i;
            EXPECT_EQ(puffs[i]->m_velocityX, 0);
            EXPECT_EQ(puffs[i]->m_velocityY, 0);
            EXPECT_EQ(puffs[i]->m_life, 0);
            EXPECT_EQ(puffs[i]->m_wallRule, CGameMovingAnimation::WALL_END);
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A zero step (speed 0) still leaves the three puffs, all within 2 pixels
// of the position.
TEST_F(SmokeTrailTest, ZeroStepStillLeavesPuffsAroundThePosition)
{
    auto* pFireball = new CProjectileFireball;
    pFireball->SetSpeed(0);
    const int32_t nSource = SourceAt(smoketrailtest::kCentre);
    ASSERT_TRUE(pFireball->Fire(m_pArea, nSource, -1, smoketrailtest::kCentre.x + 100, smoketrailtest::kCentre.y,
                                0, 0));
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        crt::srand(seed);
        const std::set<int32_t> before = PuffIds();
        pFireball->Update();
        ASSERT_EQ(pFireball->m_exploded, 0);
        ASSERT_EQ(pFireball->m_step.x, 0);
        std::vector<CGameMovingAnimation*> puffs = NewPuffs(before);
        ASSERT_EQ(puffs.size(), 3u);
        for (CGameMovingAnimation* pPuff : puffs) {
            EXPECT_EQ(pPuff->m_fixedX % 1024, 0);
            EXPECT_EQ(pPuff->m_fixedY % 1024, 0);
            EXPECT_LE(std::abs((pPuff->m_fixedX >> 10) - pFireball->m_pos.x), 2);
            EXPECT_LE(std::abs((pPuff->m_fixedY >> 10) - pFireball->m_pos.y), 2);
        }
    }
}

// The flame arrow makes its puffs before its flight step, from the step of
// the tick before; it flies and delivers as any cell missile.
TEST_F(SmokeTrailTest, FlameArrowPuffsBeforeItsFlightStep)
{
    CGameSprite& source = NewCreature({smoketrailtest::kCentre.x - 200, smoketrailtest::kCentre.y},
                                      smoketrailtest::kTargetEa);
    CGameSprite& target = NewCreature(smoketrailtest::kCentre, smoketrailtest::kTargetEa);
    auto* pArrow = new CProjectileFlameArrow;
    ASSERT_TRUE(pArrow->Fire(m_pArea, source.GetId(), target.GetId(), 0, 0, 0, 0));
    const POINT before = pArrow->m_pos;
    const std::set<int32_t> puffIds = PuffIds();
    pArrow->Update();
    std::vector<CGameMovingAnimation*> puffs = NewPuffs(puffIds);
    ASSERT_EQ(puffs.size(), 3u);
    // No step yet: all three lie around where the arrow stood.
    for (CGameMovingAnimation* pPuff : puffs) {
        EXPECT_LE(std::abs((pPuff->m_fixedX >> 10) - before.x), 2);
        EXPECT_LE(std::abs((pPuff->m_fixedY >> 10) - before.y), 2);
    }
    EXPECT_GT(pArrow->m_pos.x, before.x);
}

// Scheduled bursts come every burst delay ticks (the plain area burst's
// every delay + 1), each with a fire cloud of the burst radius; nothing
// bursts between them, and the last burst ends the fireball.
TEST_F(SmokeTrailTest, FireballBurstsEveryBurstDelayTicksWithAFireCloud)
{
    CGameSprite& target = NewCreature({smoketrailtest::kCentre.x + 20, smoketrailtest::kCentre.y},
                                      smoketrailtest::kTargetEa);
    auto* pFireball = new CProjectileFireball;
    ReachOnlyTargets(*pFireball);
    pFireball->SetBurstCount(3);
    pFireball->SetBurstDelay(100);
    pFireball->SetBurstRadius(90);
    const int32_t nSource = SourceAt(smoketrailtest::kCentre);
    ASSERT_TRUE(pFireball->Fire(m_pArea, nSource, -1, smoketrailtest::kCentre.x, smoketrailtest::kCentre.y, 0, 0));
    m_pArea->RefreshObjectLists();
    ASSERT_EQ(pFireball->m_exploded, 1);
    const int32_t nId = pFireball->GetId();

    std::vector<int> burstUpdates;
    int16_t burstsLeft = pFireball->m_burstsLeft;
    for (int update = 1; update <= 300 && Registered(nId); ++update) {
        // Marked as fired at from far away, the creature would be a newcomer
        // burst's target if newcomer bursts were made.
        target.m_lastNotedPosition = {target.m_pos.x + 1000, target.m_pos.y};
        pFireball->Update();
        if (!Registered(nId)) {
            burstUpdates.push_back(update);
            break;
        }
        if (pFireball->m_burstsLeft != burstsLeft) {
            burstsLeft = pFireball->m_burstsLeft;
            burstUpdates.push_back(update);
            EXPECT_EQ(target.m_lastNotedPosition.x, target.m_pos.x) << update;
        } else {
            EXPECT_EQ(target.m_lastNotedPosition.x, target.m_pos.x + 1000) << update;
        }
    }
    EXPECT_EQ(burstUpdates, (std::vector<int>{1, 101, 201}));
    std::vector<CGameExplosionRing*> clouds = InArea<CGameExplosionRing>();
    ASSERT_FALSE(clouds.empty());
    for (CGameExplosionRing* pCloud : clouds) {
        EXPECT_EQ(pCloud->m_kind, 0);
        for (uint8_t colour : pCloud->m_colors)
            EXPECT_EQ(colour, 67);
        EXPECT_EQ(pCloud->m_wallRule, 1);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Half of a speed of 1 (or of any speed whose low byte is below 2) would be
// a cloud that never spreads: it spreads a pixel a tick. A burst without a
// radius makes no cloud.
TEST_F(SmokeTrailTest, SlowOrRadiuslessFireballStillBurstsSafely)
{
    struct Case {
        int16_t speed;
        int16_t radius;
        size_t clouds;
    };
    for (const Case& c : {Case{1, 60, 1}, Case{256, 60, 1}, Case{20, 0, 0}}) {
        const size_t before = InArea<CGameExplosionRing>().size();
        auto* pFireball = new CProjectileFireball;
        pFireball->SetSpeed(c.speed);
        pFireball->SetBurstRadius(c.radius);
        const int32_t nSource = SourceAt(smoketrailtest::kCentre);
        ASSERT_TRUE(
            pFireball->Fire(m_pArea, nSource, -1, smoketrailtest::kCentre.x, smoketrailtest::kCentre.y, 0, 0));
        m_pArea->RefreshObjectLists();
        const int32_t nId = pFireball->GetId();
        pFireball->Update();
        EXPECT_FALSE(Registered(nId)) << c.speed;
        EXPECT_EQ(InArea<CGameExplosionRing>().size(), before + c.clouds) << c.speed << " " << c.radius;
    }
}

// A homing burst whose target is gone ends at its next update: no burst,
// no cloud, nothing handed over.
TEST_F(SmokeTrailTest, FlameArrowBurstWhoseTargetDiesIsRemovedWithoutBursting)
{
    CGameSprite& target = NewCreature({smoketrailtest::kCentre.x + 200, smoketrailtest::kCentre.y},
                                      smoketrailtest::kTargetEa);
    auto* pBurst = new CProjectileFlameArrowBurst;
    ReachOnlyTargets(*pBurst);
    pBurst->AddEffect(projectiletest::Glow());
    const int32_t nSource = SourceAt(smoketrailtest::kCentre);
    ASSERT_TRUE(pBurst->Fire(m_pArea, nSource, target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    const int32_t nId = pBurst->GetId();
    pBurst->Update();
    ASSERT_TRUE(Registered(nId));
    ASSERT_EQ(pBurst->m_exploded, 0);
    const size_t ringsBefore = InArea<CGameExplosionRing>().size();
    RemoveCreature(target);
    pBurst->Update();
    EXPECT_FALSE(Registered(nId));
    EXPECT_EQ(InArea<CGameExplosionRing>().size(), ringsBefore);
    EXPECT_TRUE(Projectiles().size() == 1u);    // only the launching object is left
    EXPECT_EQ(SharesHeld(), 0);
}

// While the target lives the homing burst follows it, not the point it was
// fired at.
TEST_F(SmokeTrailTest, FlameArrowBurstFollowsItsTarget)
{
    CGameSprite& target = NewCreature({smoketrailtest::kCentre.x, smoketrailtest::kCentre.y + 150},
                                      smoketrailtest::kTargetEa);
    auto* pBurst = new CProjectileFlameArrowBurst;
    const int32_t nSource = SourceAt(smoketrailtest::kCentre);
    ASSERT_TRUE(pBurst->Fire(m_pArea, nSource, target.GetId(), smoketrailtest::kCentre.x + 300,
                             smoketrailtest::kCentre.y, 0, 0));
    pBurst->Update();
    EXPECT_EQ(pBurst->m_pos.x, smoketrailtest::kCentre.x);
    EXPECT_GT(pBurst->m_pos.y, smoketrailtest::kCentre.y);
    EXPECT_EQ(pBurst->m_destination.y, target.m_pos.y);
}

// The trap lies unseen and checks every tick; somebody at 160 pixels does
// not set it off, somebody at 140 does: one burst, 10 to 25 fragments, and
// it is gone.
TEST_F(SmokeTrailTest, DebrisTrapWaitsUnseenThenBurstsOnceIntoFragments)
{
    for (unsigned seed : {1u, 5u, 9u}) {
        crt::srand(seed);
        auto* pTrap = new CProjectileCellGroupDebris(CResourceName("TRAPFLY"), CResourceName("TRAPBOOM"),
                                                     static_cast<int16_t>(smoketrailtest::kFragmentAnimation));
        ReachOnlyTargets(*pTrap);
        pTrap->SetBurstRadius(200);
        pTrap->SetTriggerRadius(150);
        const int32_t nSource = SourceAt(smoketrailtest::kCentre);
        ASSERT_TRUE(pTrap->Fire(m_pArea, nSource, -1, smoketrailtest::kCentre.x, smoketrailtest::kCentre.y, 0, 0));
        m_pArea->RefreshObjectLists();
        const int32_t nId = pTrap->GetId();
        EXPECT_EQ(pTrap->m_visible, 0);
        CGameSprite& far = NewCreature({smoketrailtest::kCentre.x + 160, smoketrailtest::kCentre.y},
                                       smoketrailtest::kTargetEa);
        for (int update = 0; update < 60; ++update)
            pTrap->Update();
        ASSERT_TRUE(Registered(nId));
        EXPECT_EQ(pTrap->m_burstsLeft, 1);
        EXPECT_TRUE(InArea<CGameChunk>().empty());

        CGameSprite& near = NewCreature({smoketrailtest::kCentre.x - 140, smoketrailtest::kCentre.y},
                                        smoketrailtest::kTargetEa);
        pTrap->Update();
        EXPECT_FALSE(Registered(nId));
        std::vector<CGameChunk*> fragments = InArea<CGameChunk>();
        EXPECT_GE(fragments.size(), 10u) << seed;
        EXPECT_LE(fragments.size(), 25u) << seed;
        for (CGameChunk* pFragment : fragments) {
            EXPECT_GE(pFragment->m_velocityX, -5);
            EXPECT_LE(pFragment->m_velocityX, 5);
            EXPECT_GE(pFragment->m_velocityY, -5);
            EXPECT_LE(pFragment->m_velocityY, 5);
            EXPECT_TRUE(pFragment->m_verticalSpeed == 3 || pFragment->m_verticalSpeed == 6 ||
                        pFragment->m_verticalSpeed == 9);
            EXPECT_EQ(pFragment->m_restTicks, 128);
            EXPECT_EQ(pFragment->m_fadeThreshold, 32);
        }
        // The burst fired at both creatures in its radius.
        EXPECT_EQ(near.m_lastNotedPosition.x, near.m_pos.x);
        EXPECT_EQ(far.m_lastNotedPosition.x, far.m_pos.x);
        for (CGameChunk* pFragment : fragments)
            pFragment->RemoveFromArea();
        RemoveCreature(near);
        RemoveCreature(far);
        EXPECT_EQ(SharesHeld(), 0);
    }
}
