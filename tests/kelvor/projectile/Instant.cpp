// The instant projectile and its checking kin, which arrive where they are
// fired, and the descending cell that sinks onto its target from the top of
// the view.
#include "kelvor/projectile/ProjectileHarness.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace instanttest {

// A seed whose first attack roll (rand() % 20 + 1) is a natural 20.
unsigned SeedForNatural20()
{
    for (unsigned seed = 1;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % 20 == 19)
            return seed;
    }
}

class CountingParent : public CProjectile {
public:
    void OnChildArrived() override { ++arrivals; }
    int arrivals = 0;
};

} // namespace instanttest

class InstantTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"ACOWG1.BAM", projectiletest::CellFile(1, 4)}};
    }

    // The view is `height` pixels tall on the screen.
    void ViewHeight(LONG height) { m_pArea->viewport.viewRect = RECT{0, 0, 320, height}; }
};

// The instant and its four checking kin hand their effects over at once
// (the kin once their checks pass: a marked creature casting at itself
// with a natural 20), whether or not the caster asked for it, tell no
// parent, and are gone when Fire returns.
TEST_F(InstantTest, InstantProjectilesDeliverAtOnceAndTellNoParent)
{
    CGameSprite& target = NewCreature({300, 240});
    target.m_animationRunning = TRUE;
    auto* pParent = new instanttest::CountingParent;
    ASSERT_EQ(Registry().Add(&pParent->m_id, pParent, INFINITE), CGameObjectRegistry::kDone);
    struct Case {
        const char* name;
        std::function<CProjectile*()> make;
    };
    const Case cases[] = {
        {"instant", [] { return new CProjectileInstant; }},
        {"taunt", [] { return new CProjectileTaunt; }},
        {"hit roll general 4", [] { return new CProjectileHitRollGeneral4; }},
        {"hit roll", [] { return new CProjectileHitRoll; }},
        {"marked target", [] { return new CProjectileMarkedTarget; }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProjectile* pProjectile = c.make();
        pProjectile->SetParentId(pParent->GetId());
        pProjectile->AddEffect(projectiletest::Glow());
        crt::srand(instanttest::SeedForNatural20());
        EXPECT_FALSE(pProjectile->Fire(m_pArea, target.GetId(), target.GetId(), 300, 240, 45, 0));
        EXPECT_EQ(target.m_effects.GetCount(), ++expected);
    }
    EXPECT_EQ(pParent->arrivals, 0);
    EXPECT_EQ(SharesHeld(), 0);
    CGameObject* pGone = nullptr;
    Registry().Delete(pParent->GetId(), CGameObjectRegistry::kGameThread, &pGone, INFINITE);
    delete pGone;
}

// Built directly (speed 10) in an 800-pixel view it starts 800 pixels above
// its target and lands at its 80th update, when the effects go over.
TEST_F(InstantTest, DescendingCellStartsAtTheViewHeightAndLandsOnItsTarget)
{
    ViewHeight(800);
    CGameSprite& target = NewCreature({300, 240});
    auto* pCell = new CProjectileDescending(CResourceName("ACOWG1"));
    EXPECT_EQ(pCell->GetSpeed(), 10);
    pCell->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pCell->Fire(m_pArea, -1, target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pCell->m_height, 800);
    EXPECT_EQ(pCell->m_pos.x, 300);
    EXPECT_EQ(pCell->m_pos.y, 240);
    EXPECT_EQ(pCell->m_destination.y, 240);
    EXPECT_EQ(pCell->m_fixedPosition.y, 240 * 1024 * 4 / 3);
    const int32_t id = pCell->GetId();
    for (int update = 1; update < 80; ++update) {
        // The target wanders: the cell keeps above it.
        target.m_pos = {300 + update, 240};
        pCell->Update();
        ASSERT_TRUE(Registered(id)) << "update " << update;
        EXPECT_EQ(pCell->m_height, 800 - 10 * update);
        EXPECT_EQ(pCell->m_pos.x, 300 + update);
    }
    EXPECT_EQ(target.m_effects.GetCount(), 0);
    pCell->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// One whose target leaves the area or the registry on the way is removed
// without delivering; one whose target cannot be taken is never placed.
TEST_F(InstantTest, DescendingCellLosingItsTargetDeliversNothing)
{
    ViewHeight(240);
    CGameSprite& target = NewCreature({300, 240});
    auto* pCell = new CProjectileDescending(CResourceName("ACOWG1"));
    pCell->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pCell->Fire(m_pArea, -1, target.GetId(), 0, 0, 0, 0));
    const int32_t id = pCell->GetId();
    pCell->Update();
    ASSERT_TRUE(Registered(id));
    // The target stands in another area for this update.
    auto* pOther = new CGameArea(3);
    pOther->game = m_game.get();
    m_game->m_areaSlots[3] = pOther;
    target.m_pArea = pOther;
    pCell->Update();
    target.m_pArea = m_pArea;
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), 0);

    auto* pUnplaced = new CProjectileDescending(CResourceName("ACOWG1"));
    EXPECT_FALSE(pUnplaced->Fire(m_pArea, -1, 4321, 0, 0, 0, 0));
    EXPECT_TRUE(Projectiles().empty());
    EXPECT_EQ(SharesHeld(), 0);
}
