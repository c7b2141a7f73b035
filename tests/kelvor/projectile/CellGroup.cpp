// The area burst: its launch and arrival, the schedule of its bursts and the
// newcomer bursts between them, the trigger-only rule, the child limit, a
// child type without a class, and the area visuals of its kinds.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/CGameExplosionRing.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cellgrouptest {

// Only creatures of this allegiance are in reach of the test's bursts, so
// the demo area's own actors and objects stay out of them.
constexpr uint8_t kTargetEa = 6;
constexpr uint8_t kBystanderEa = 128;
const POINT kCentre = {1000, 650};
constexpr int16_t kRadius = 100;
// A child type whose projectile type (one more) has no class.
constexpr int16_t kClasslessChildType = 289;

} // namespace cellgrouptest

class CellGroupTest : public ProjectileTest {
protected:
    // An object that stands at the point and launches from it: a plain
    // projectile (its launch point is its position, and no burst fires at
    // it).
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
    // A burst reaching the test's creatures only, not yet fired.
    CProjectileCellGroup* NewBurst(int16_t bursts = 3, int16_t delay = 100)
    {
        auto* pBurst = new CProjectileCellGroup(CResourceName(""));
        CAIObjectType selector(cellgrouptest::kTargetEa, 0, 0, 0, 0, 0, 0, -1, 0, 0);
        pBurst->SetIncludeSelector(selector);
        pBurst->SetBurstRadius(cellgrouptest::kRadius);
        pBurst->SetTriggerRadius(cellgrouptest::kRadius);
        pBurst->SetBurstCount(bursts);
        pBurst->SetBurstDelay(delay);
        return pBurst;
    }
    // A burst fired at its own position: it has exploded inside Fire.
    CProjectileCellGroup* Exploded(CProjectileCellGroup* pBurst, POINT at = cellgrouptest::kCentre)
    {
        const int32_t nSource = SourceAt(at);
        EXPECT_TRUE(pBurst->Fire(m_pArea, nSource, -1, at.x, at.y, 0, 0));
        m_pArea->RefreshObjectLists();
        EXPECT_EQ(pBurst->m_exploded, 1);
        return pBurst;
    }
    CGameSprite& Target(POINT at) { return NewCreature(at, cellgrouptest::kTargetEa); }
    // Whether the last burst fired at the creature where it stands now.
    static bool FiredAt(const CGameSprite& creature)
    {
        return creature.m_lastNotedPosition.x == creature.m_pos.x &&
               creature.m_lastNotedPosition.y == creature.m_pos.y;
    }
    // Marks the creature as fired at from a point near where it stands (in
    // the radius and in sight): the newcomer bursts pass it over, and a
    // burst that fires at it again moves the mark back onto it.
    static void MarkNear(CGameSprite& creature)
    {
        creature.m_lastNotedPosition = {creature.m_pos.x + 1, creature.m_pos.y};
    }
    std::vector<CGameExplosionRing*> Rings()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CGameExplosionRing*> rings;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pRing = dynamic_cast<CGameExplosionRing*>(pObject))
                rings.push_back(pRing);
        return rings;
    }
};

TEST_F(CellGroupTest, FiredAtItsOwnPositionItExplodesInsideFire)
{
    CProjectileCellGroup* pBurst = Exploded(NewBurst());
    EXPECT_TRUE(Registered(pBurst->GetId()));
    EXPECT_EQ(pBurst->m_visible, 0);
    EXPECT_EQ(pBurst->m_pos.x, cellgrouptest::kCentre.x);
    EXPECT_EQ(pBurst->m_pos.y, cellgrouptest::kCentre.y);
    EXPECT_EQ(pBurst->GetArea(), m_pArea);
    // Nothing was fired yet: the first burst comes with the first update.
    EXPECT_EQ(pBurst->m_burstsLeft, 3);
}

TEST_F(CellGroupTest, ArrivesOnceWithinItsSpeedOfThePoint)
{
    CProjectileCellGroup* pBurst = NewBurst();
    const int32_t nSource = SourceAt(cellgrouptest::kCentre);
    const POINT to = {cellgrouptest::kCentre.x + 11, cellgrouptest::kCentre.y};    // speed 10 + 1
    ASSERT_TRUE(pBurst->Fire(m_pArea, nSource, -1, to.x, to.y, 0, 0));
    EXPECT_EQ(pBurst->m_exploded, 0);
    EXPECT_EQ(pBurst->m_destination.x, to.x);
    EXPECT_EQ(pBurst->m_facing, 12);
    EXPECT_EQ(pBurst->m_step.x, 10 << 10);
    EXPECT_EQ(pBurst->m_step.y, 0);
    pBurst->Update();
    EXPECT_EQ(pBurst->m_exploded, 1);
    EXPECT_EQ(pBurst->m_visible, 0);
    EXPECT_TRUE(Registered(pBurst->GetId()));
}

// With the sparkle trail it drops one sparkle a flight update, at height 45
// whatever its own height, where it has moved to; once within reach it
// explodes, and the next update bursts at the creature in its radius and,
// its one burst done, ends.
TEST_F(CellGroupTest, InFlightItLeavesASparkleTrailThenExplodesAndBursts)
{
    CGameSprite& target = Target({cellgrouptest::kCentre.x + 30, cellgrouptest::kCentre.y});
    CProjectileCellGroup* pBurst = NewBurst(1, 100);
    pBurst->SetSparkleTrail(1);
    pBurst->SetSparkleColour(4);
    pBurst->AddEffect(projectiletest::Glow());    // handed to the children
    const int32_t nSource = SourceAt({cellgrouptest::kCentre.x - 60, cellgrouptest::kCentre.y});
    ASSERT_TRUE(pBurst->Fire(m_pArea, nSource, -1, cellgrouptest::kCentre.x, cellgrouptest::kCentre.y, 0, 0));
    pBurst->m_updateMask = 0;    // it updates on every tick
    m_pArea->RefreshObjectLists();
    const int32_t nId = pBurst->GetId();
    ASSERT_NE(pBurst->m_height, 45);

    std::set<int32_t> seen;
    int flightUpdates = 0;
    while (pBurst->m_exploded == 0 && flightUpdates < 20) {
        Tick();
        ++flightUpdates;
        m_pArea->RefreshObjectLists();
        if (pBurst->m_exploded != 0)
            break;
        std::vector<CGameSparkle*> fresh;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pSparkle = dynamic_cast<CGameSparkle*>(pObject))
                if (seen.insert(pSparkle->GetId()).second)
                    fresh.push_back(pSparkle);
        ASSERT_EQ(fresh.size(), 1u) << flightUpdates;
        EXPECT_EQ(fresh[0]->GetPosZ(), 45);
        EXPECT_EQ(fresh[0]->m_pos.x, pBurst->m_pos.x);
        EXPECT_EQ(fresh[0]->m_pos.y, pBurst->m_pos.y);
        EXPECT_EQ(fresh[0]->m_colourSet, 4);
        EXPECT_FALSE(FiredAt(target));
    }
    // 60 pixels at 10 an update: five steps, then the arrival within 11.
    EXPECT_EQ(flightUpdates, 6);
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(pBurst->m_exploded, 1);
    EXPECT_EQ(pBurst->m_visible, 0);
    EXPECT_EQ(pBurst->m_burstsLeft, 1);
    EXPECT_TRUE(Registered(nId));
    Tick();
    EXPECT_TRUE(FiredAt(target));
    EXPECT_FALSE(Registered(nId));
}

// A launch that cannot be made ends the burst inside Fire: its maker has let
// go of it, so nobody else would delete it.
TEST_F(CellGroupTest, UnreadableSourceDeletesItInsideFire)
{
    CProjectileCellGroup* pBurst = NewBurst();
    EXPECT_FALSE(pBurst->Fire(m_pArea, -1, -1, 100, 100, 0, 0));
    EXPECT_TRUE(Projectiles().empty());
}

// A parent that is gone for good is passed over: the burst explodes anyway
// instead of waiting for it forever.
TEST_F(CellGroupTest, StaleParentDoesNotHoldTheArrivalBack)
{
    const int32_t nGone = SourceAt({200, 200});
    CGameObject* pGone = nullptr;
    ASSERT_EQ(Registry().Delete(nGone, CGameObjectRegistry::kGameThread, &pGone, INFINITE),
              CGameObjectRegistry::kDone);
    pGone->RemoveFromArea();
    delete pGone;
    CProjectileCellGroup* pBurst = NewBurst();
    pBurst->SetParentId(nGone);
    Exploded(pBurst);
}

TEST_F(CellGroupTest, ScheduledBurstsWithNewcomerBurstsBetween)
{
    CGameSprite& standing = Target({cellgrouptest::kCentre.x - 50, cellgrouptest::kCentre.y});
    // Out of the radius at first, on the same row as the burst.
    CGameSprite& walking = Target({cellgrouptest::kCentre.x + 300, cellgrouptest::kCentre.y});
    CGameSprite& bystander = NewCreature({cellgrouptest::kCentre.x + 20, cellgrouptest::kCentre.y},
                                         cellgrouptest::kBystanderEa);
    CProjectileCellGroup* pBurst = Exploded(NewBurst(3, 100));
    const int32_t nId = pBurst->GetId();

    pBurst->Update();    // the first scheduled burst
    EXPECT_TRUE(FiredAt(standing));
    EXPECT_FALSE(FiredAt(walking));
    EXPECT_FALSE(FiredAt(bystander));
    EXPECT_EQ(pBurst->m_burstsLeft, 2);
    EXPECT_EQ(pBurst->m_countdown, 100);

    MarkNear(standing);
    for (int i = 0; i < 50; ++i)
        pBurst->Update();
    EXPECT_FALSE(FiredAt(standing));    // still covered: not fired at again
    // It walks in between the bursts and is fired at by the next update.
    walking.m_pos.x = cellgrouptest::kCentre.x + 60;
    pBurst->Update();
    EXPECT_TRUE(FiredAt(walking));
    MarkNear(walking);
    for (int i = 0; i < 49; ++i)
        pBurst->Update();
    EXPECT_FALSE(FiredAt(standing));
    EXPECT_FALSE(FiredAt(walking));
    EXPECT_EQ(pBurst->m_countdown, 0);
    EXPECT_EQ(pBurst->m_burstsLeft, 2);

    pBurst->Update();    // the second scheduled burst, 101 updates after the first
    EXPECT_TRUE(FiredAt(standing));
    EXPECT_TRUE(FiredAt(walking));
    EXPECT_EQ(pBurst->m_burstsLeft, 1);

    for (int i = 0; i < 100; ++i)
        pBurst->Update();
    EXPECT_TRUE(Registered(nId));
    pBurst->Update();    // the last burst: it leaves, unregisters and is deleted
    EXPECT_FALSE(Registered(nId));
    // Its children are hidden cells still on their way: they arrive and go.
    Tick(100);
    m_pArea->RefreshObjectLists();
    EXPECT_TRUE(Projectiles().size() == 1u);    // the source alone
}

// A trigger-only burst with nobody in its trigger radius does not count: the
// next scheduled attempt comes a whole delay later.
TEST_F(CellGroupTest, TriggerOnlyBurstWithNobodyDoesNotCount)
{
    CProjectileCellGroup* pBurst = NewBurst(1, 4);
    pBurst->SetTriggerOnly(1);
    pBurst->SetTriggerRadius(40);
    CGameSprite& outside = Target({cellgrouptest::kCentre.x + 70, cellgrouptest::kCentre.y});
    Exploded(pBurst);
    const int32_t nId = pBurst->GetId();
    // Scheduled attempts at updates 1, 6 and 11 (every 4 + 1 updates), with
    // newcomer bursts between them.
    for (int i = 0; i < 11; ++i)
        pBurst->Update();
    EXPECT_TRUE(Registered(nId));
    EXPECT_EQ(pBurst->m_burstsLeft, 1);
    EXPECT_FALSE(FiredAt(outside));    // in the burst radius, but nobody triggered it

    outside.m_pos.x = cellgrouptest::kCentre.x + 30;
    pBurst->Update();
    EXPECT_TRUE(FiredAt(outside));      // somebody triggers a newcomer burst
    EXPECT_EQ(pBurst->m_burstsLeft, 1);
    for (int i = 0; i < 3; ++i)
        pBurst->Update();
    EXPECT_TRUE(Registered(nId));
    pBurst->Update();                   // the scheduled burst at update 16 counts
    EXPECT_FALSE(Registered(nId));
}

// The child limit counts the objects that pass the type test, the covered
// ones too, over the whole life of the burst; an object whose child cannot
// be made counts as well.
TEST_F(CellGroupTest, ChildLimitEndsEachBurstAfterTheObjectPastIt)
{
    struct Case {
        int16_t childType;
    };
    for (const Case& c : {Case{78}, Case{cellgrouptest::kClasslessChildType}}) {
        SCOPED_TRACE(c.childType);
        std::vector<CGameSprite*> targets;
        for (int i = 0; i < 5; ++i)
            targets.push_back(&Target({cellgrouptest::kCentre.x - 40 + 20 * i, cellgrouptest::kCentre.y}));
        CProjectileCellGroup* pBurst = NewBurst(3, 100);
        pBurst->SetChildType(c.childType);
        pBurst->SetChildLimit(2);
        Exploded(pBurst);
        pBurst->Update();
        int nFired = 0;
        for (CGameSprite* pTarget : targets)
            nFired += FiredAt(*pTarget) ? 1 : 0;
        EXPECT_EQ(nFired, 3);
        EXPECT_EQ(pBurst->m_objectsHandled, 3);
        EXPECT_EQ(pBurst->m_burstsLeft, 2);
        // A newcomer burst still handles its first object, then stops.
        pBurst->Update();
        EXPECT_EQ(pBurst->m_objectsHandled, 4);
        for (CGameSprite* pTarget : targets)
            pTarget->RemoveFromArea();    // and deleted
        pBurst->RemoveAndDelete();
        m_pArea->RefreshObjectLists();
    }
}

TEST_F(CellGroupTest, ClasslessChildTypeSkipsTheObjectsAndGoesOn)
{
    std::vector<CGameSprite*> targets;
    for (int i = 0; i < 3; ++i)
        targets.push_back(&Target({cellgrouptest::kCentre.x - 30 + 30 * i, cellgrouptest::kCentre.y}));
    CProjectileCellGroup* pBurst = NewBurst(2, 100);
    pBurst->SetChildType(cellgrouptest::kClasslessChildType);
    Exploded(pBurst);
    pBurst->Update();
    for (CGameSprite* pTarget : targets)
        EXPECT_TRUE(FiredAt(*pTarget));
    EXPECT_EQ(pBurst->m_burstsLeft, 1);
    EXPECT_EQ(pBurst->m_objectsHandled, 0);    // no limit: nothing counted
}

// Kinds 0..3 spread one area visual that lasts for every burst still to
// come; kinds 4 and 5 a fresh one lasting one delay at every burst; 255 none.
TEST_F(CellGroupTest, AreaVisualsByKind)
{
    struct Case {
        uint8_t kind;
        int16_t firstLife;    // the visual's base life, 0 for none
        bool everyBurst;
    };
    const Case cases[] = {{0, 20, false}, {1, 20, false}, {2, 20, false}, {3, 20, false},
                          {4, 10, true},  {5, 10, true},  {255, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CProjectileCellGroup* pBurst = NewBurst(3, 10);
        pBurst->SetAreaVisual(c.kind);
        Exploded(pBurst);
        pBurst->Update();
        std::vector<CGameExplosionRing*> rings = Rings();
        ASSERT_EQ(rings.size(), c.firstLife != 0 ? 1u : 0u);
        if (!rings.empty()) {
            EXPECT_EQ(rings[0]->m_kind, c.kind);
            EXPECT_EQ(rings[0]->m_baseLife, c.firstLife);
            EXPECT_EQ(rings[0]->m_pos.x, cellgrouptest::kCentre.x);
        }
        for (int i = 0; i < 11; ++i)    // to the second scheduled burst
            pBurst->Update();
        EXPECT_EQ(Rings().size(), rings.size() + (c.everyBurst ? 1u : 0u));
        EXPECT_EQ(pBurst->m_areaVisualOn, c.everyBurst ? 1 : 0);
        for (CGameExplosionRing* pRing : Rings())
            pRing->RemoveFromArea();
        pBurst->RemoveAndDelete();
        m_pArea->RefreshObjectLists();
    }
}

TEST_F(CellGroupTest, AreaVisualKindOutsideTheTableIsAnAssertion)
{
    CProjectileCellGroup* pBurst = NewBurst(3, 10);
    pBurst->SetAreaVisual(6);
    Exploded(pBurst);
    EXPECT_EXIT(pBurst->Update(), ::testing::ExitedWithCode(3), "Assertion");
}

namespace cellgrouptest {

// A burst whose flight image is a 16 x 16 frame of nothing but transparent
// pixels, so what shows is the explosion image alone.
class CFramedBurst : public CProjectileCellGroup {
public:
    CFramedBurst() : CProjectileCellGroup(CResourceName("CLEARFR")) {}
};

// One 16 x 16 frame, every pixel the transparent (compressed) index 0.
std::string ClearCell()
{
    fixtures::CellAnimWriter writer;
    writer.SetPalette({0x000000, 0x000000, 0x808080});
    const std::vector<uint8_t> pixels(16 * 16, 0);
    writer.AddCycle({static_cast<uint16_t>(writer.AddFrame(16, 16, 8, 8, pixels, true))});
    return writer.Bytes();
}

} // namespace cellgrouptest

class CellGroupRenderTest : public CellGroupTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"EXPLA.BAM", projectiletest::CellFile(1, 3, 16, 16)}, {"CLEARFR.BAM", cellgrouptest::ClearCell()}};
    }
};

// The explosion image shows where the burst stands once it has burst and
// is shown again; while hidden (from its arrival on) nothing is drawn.
TEST_F(CellGroupRenderTest, ExplosionImageIsDrawnOnlyWhileShown)
{
    const POINT origin = {cellgrouptest::kCentre.x - 160, cellgrouptest::kCentre.y - 120};
    UseImageMode(32, origin);
    uint8_t* pSight =
        m_pArea->visibility.CellAt(cellgrouptest::kCentre.x / 32, cellgrouptest::kCentre.y / 32);
    ASSERT_NE(pSight, nullptr);
    *pSight |= 1;
    auto* pBurst = new cellgrouptest::CFramedBurst;
    pBurst->SetExplosionCell(CResourceName("EXPLA"));
    EXPECT_EQ(pBurst->m_explosionCellFlag, 1);
    Exploded(pBurst);
    const DWORD background = ScreenPixel(160, 120);

    pBurst->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(160, 120), background);

    pBurst->SetVisible(1);
    pBurst->Render(m_pArea, m_mode.get(), 0);
    EXPECT_NE(ScreenPixel(160, 120), background);
    EXPECT_NE(ScreenPixel(153, 113), background);    // the frame's top-left corner
    EXPECT_EQ(ScreenPixel(150, 120), background);    // left of the frame

    // A name the resources do not hold leaves it without an image, but the
    // flag follows the name.
    pBurst->SetSecondExplosionCell(CResourceName("NOSUCH"));
    EXPECT_EQ(pBurst->m_secondExplosionCellFlag, 1);
    EXPECT_EQ(pBurst->m_pSecondExplosionCell->GetResourceObject(), nullptr);
    pBurst->SetExplosionCell(CResourceName(""));
    EXPECT_EQ(pBurst->m_explosionCellFlag, 0);
    EXPECT_EQ(pBurst->m_pExplosionCell->GetResourceObject(), nullptr);
}
