// The lesser particle objects: the blood cloud a creature keeps for its
// damage, and the sparkle missiles that fly a shower of sparks to a target.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace particleobjectstest {

std::vector<CParticle*> Items(CTypedPtrList<CPtrList, CParticle*>& list)
{
    std::vector<CParticle*> out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        out.push_back(list.GetNext(pos));
    return out;
}

bool Holds(CTypedPtrList<CPtrList, CParticle*>& list, const CParticle* p)
{
    const auto items = Items(list);
    return std::find(items.begin(), items.end(), p) != items.end();
}

// The pixel a particle of the colour has in the current display mode.
uint32_t Pixel(COLORREF colour)
{
    CParticle p;
    p.SetColor(colour);
    return p.pixel32;
}

} // namespace particleobjectstest

using particleobjectstest::Holds;
using particleobjectstest::Items;

class ParticleObjectsTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SPRKCELL.BAM", projectiletest::CellFile(1, 4)}};
    }

    // The sparkles in the area's lists (after the area applied its pending
    // additions), in list order.
    std::vector<CGameSparkle*> Sparkles()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CGameSparkle*> found;
        for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                if (auto* pSparkle = dynamic_cast<CGameSparkle*>(pObject))
                    found.push_back(pSparkle);
                Registry().ReleaseShareFast(id);
            }
        return found;
    }
};

// ---------------------------------------------------------------------------
// The blood cloud

TEST_F(ParticleObjectsTest, CloudDrawRectangleFollowsTheWorkSurfaceAndItsOriginIsNotLimited)
{
    struct Case {
        int32_t x, y, height;
        RECT rect;
        POINT origin;
    } cases[] = {
        {300, 200, 45, {221, 76, 379, 234}, {221, 76}},
        {30, 50, 45, {0, 0, 109, 84}, {-49, -74}},
    };
    for (const Case& c : cases) {
        CParticleCloud cloud(m_pArea, c.x, c.y, c.height, 3, 9, 90);
        EXPECT_EQ(cloud.m_drawRect.left, c.rect.left);
        EXPECT_EQ(cloud.m_drawRect.top, c.rect.top);
        EXPECT_EQ(cloud.m_drawRect.right, c.rect.right);
        EXPECT_EQ(cloud.m_drawRect.bottom, c.rect.bottom);
        EXPECT_EQ(cloud.m_originX, c.origin.x);
        EXPECT_EQ(cloud.m_originY, c.origin.y);
        EXPECT_EQ(cloud.m_renderMode, 2);
        EXPECT_EQ(cloud.m_direction, 3);
        EXPECT_EQ(cloud.m_strength, 90);
    }
}

// Followers fly toward smaller x and y, their random part within
// -6000..-5673 before the +50 steps; a main drop keeps the velocity of the
// follower made before it (zero before the first follower), and starts at a
// random height of 2/10 of the strength plus at most 327.
TEST_F(ParticleObjectsTest, CloudDropsAndTheirVelocities)
{
    for (unsigned seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        CParticleCloud cloud(m_pArea, 300, 200, 45, 0, 9, 90);
        const auto drops = Items(cloud.m_drops);
        ASSERT_GE(drops.size(), 8u); // at least eight main drops reach 30
        const std::set<uint32_t> reds = {particleobjectstest::Pixel(0x00246D),
                                         particleobjectstest::Pixel(0x002A9F)};
        const int32_t low = ((90 << 10) * 2) / 10;
        EXPECT_EQ(drops[0]->velX, 0);
        EXPECT_EQ(drops[0]->velY, 0);
        EXPECT_EQ(drops[0]->velZ, 0);
        int mains = 0, followers = 0;
        bool followerSeen = false;
        for (size_t i = 0; i < drops.size(); ++i) {
            const CParticle& d = *drops[i];
            EXPECT_EQ(d.posX, 300 << 10);
            EXPECT_EQ(d.posY, ((200 << 10) * 4) / 3);
            EXPECT_GE(d.posZ, low);
            EXPECT_LE(d.posZ, low + 327);
            EXPECT_EQ(d.tailLength, 1);
            EXPECT_EQ(d.delay, 0);
            EXPECT_TRUE(reds.count(d.pixel32)) << i;
            // No drop flies toward larger x or y; only main drops made before
            // the first follower stand still sideways.
            EXPECT_LE(d.velX, 0);
            EXPECT_LE(d.velY, 0);
            if (d.velX == 0)
                EXPECT_FALSE(followerSeen) << i;
            // A main drop copies its predecessor's velocity; a follower has
            // a fresh one.
            const bool main = i == 0 || (d.velX == drops[i - 1]->velX && d.velY == drops[i - 1]->velY &&
                                         d.velZ == drops[i - 1]->velZ);
            if (main) {
                ++mains;
                continue;
            }
            ++followers;
            followerSeen = true;
            EXPECT_GE(d.velX, -6000);
            EXPECT_LE(d.velX, -5673 + 50 * 18);
            EXPECT_LT(d.velY, 0);
            EXPECT_GE(d.velY, (-6000 * 3) >> 2);
            EXPECT_GE(d.velZ, 0);
            EXPECT_LE(d.velZ, 327);
        }
        EXPECT_GE(mains, 8);
        EXPECT_GT(followers, 0);
    }
}

TEST_F(ParticleObjectsTest, CloudOfStrengthZeroLandsEveryDropOnItsFirstUpdateAndEnds)
{
    crt::srand(5);
    CParticleCloud cloud(m_pArea, 300, 200, 0, 0, 9, 0);
    const auto drops = Items(cloud.m_drops);
    for (const CParticle* d : drops)
        EXPECT_EQ(d->posZ, 0);
    EXPECT_TRUE(cloud.Update());
    // Every drop landed and threw up exactly one splash from its ground
    // point, its sideways speed foreshortened.
    ASSERT_EQ(static_cast<size_t>(cloud.m_splashes.GetCount()), drops.size());
    EXPECT_EQ(static_cast<size_t>(cloud.m_drops.GetCount()), drops.size());
    const auto splashes = Items(cloud.m_splashes);
    for (size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(splashes[i]->posX, drops[i]->posX);
        EXPECT_EQ(splashes[i]->posZ, 0);
        EXPECT_EQ(splashes[i]->velX, drops[i]->velX);
        EXPECT_EQ(splashes[i]->velY, (drops[i]->velY * 3) >> 2);
        EXPECT_TRUE(splashes[i]->velZ == 1024 || splashes[i]->velZ == 2048 || splashes[i]->velZ == 3072 ||
                    splashes[i]->velZ == 4096)
            << splashes[i]->velZ;
        EXPECT_EQ(splashes[i]->tailLength, 2);
    }
    // A splash thrown up with 1024 lands at once and is gone at its third
    // update.
    const CParticle* pSlow = nullptr;
    for (const CParticle* s : splashes)
        if (s->velZ == 1024)
            pSlow = s;
    ASSERT_NE(pSlow, nullptr);
    EXPECT_TRUE(cloud.Update()); // the drops finish; the splashes' first update
    EXPECT_TRUE(cloud.m_drops.IsEmpty());
    EXPECT_EQ(static_cast<size_t>(cloud.m_splashes.GetCount()), drops.size());
    EXPECT_EQ(pSlow->posZ, 0);
    cloud.Update();
    EXPECT_TRUE(Holds(cloud.m_splashes, pSlow));
    cloud.Update();
    EXPECT_FALSE(Holds(cloud.m_splashes, pSlow));
    int updates = 3;
    while (cloud.Update())
        ASSERT_LT(++updates, 100);
    EXPECT_TRUE(cloud.m_splashes.IsEmpty());
}

TEST_F(ParticleObjectsTest, CloudDrawsItsDropsOnlyWhereTheViewShowsIt)
{
    UseImageMode(32);
    const auto blank = ScreenPixels();
    crt::srand(3);
    CParticleCloud far(m_pArea, 1000, 700, 45, 0, 9, 90);
    far.Render(0, 0);
    EXPECT_EQ(ScreenPixels(), blank);

    CParticleCloud near(m_pArea, 150, 150, 45, 0, 9, 90);
    near.Render(0, 0);
    const auto drawn = ScreenPixels();
    const std::set<uint32_t> reds = {particleobjectstest::Pixel(0x00246D), particleobjectstest::Pixel(0x002A9F)};
    int red = 0, other = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] != blank[i])
            (reds.count(drawn[i]) ? red : other)++;
    EXPECT_GT(red, 0);
    EXPECT_EQ(other, 0);
}

// The creature owns its clouds: deleting it frees every drop and splash (the
// leak check of the sanitizer build sees any that stay).
TEST_F(ParticleObjectsTest, DeletingACreatureFreesItsClouds)
{
    static const std::string kImage = fixtures::CreatureWriter().Bytes();
    CGameSprite* pCreature =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
    ASSERT_NE(pCreature, nullptr);
    for (int i = 0; i < 3; ++i) {
        auto* pCloud = new CParticleCloud(m_pArea, 200, 200, 40, 0, 9, 80);
        pCloud->Update();
        ASSERT_FALSE(pCloud->m_drops.IsEmpty());
        pCreature->m_particleClouds.AddTail(pCloud);
    }
    // Made creatures are registered: the registry hands it back for deleting.
    CGameObject* pGone = pCreature;
    if (pCreature->m_id != -1)
        ASSERT_EQ(Registry().Delete(pCreature->m_id, CGameObjectRegistry::kGameThread, &pGone, INFINITE),
                  CGameObjectRegistry::kDone);
    delete pGone;
}

// ---------------------------------------------------------------------------
// The sparkle missiles

TEST_F(ParticleObjectsTest, MissileWaitsItsDelayThenAimsAtTheTargetFromTheFirstCell)
{
    CGameSprite& source = NewCreature({200, 200});
    CGameObject& target = NewPlainObject({400, 300});
    auto* pMissile = new CGameSparkleMissile;
    pMissile->SetDelay(2);
    ASSERT_TRUE(pMissile->Launch(m_pArea, &source, &target, 7, 20, 3));
    const int32_t id = pMissile->m_id;
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(pMissile->m_pos.x, 210);
    EXPECT_EQ(pMissile->m_pos.y, 210);
    EXPECT_EQ(pMissile->m_height, 20);
    EXPECT_EQ(pMissile->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(pMissile->m_posX, 210 << 10);
    EXPECT_EQ(pMissile->m_posY, ((210 << 10) * 4) / 3);
    EXPECT_EQ(pMissile->m_sourceId, source.m_id);
    EXPECT_EQ(pMissile->m_targetId, target.m_id);
    EXPECT_EQ(pMissile->m_launchValue, 7);
    EXPECT_EQ(pMissile->m_colourSet, 3);
    // The launch shower: a ring of as many bursts as the delay.
    auto sparkles = Sparkles();
    ASSERT_EQ(sparkles.size(), 1u);
    EXPECT_EQ(sparkles[0]->m_mode, CGameSparkle::ModeRing);
    EXPECT_EQ(sparkles[0]->m_burstCount, 2);
    EXPECT_EQ(sparkles[0]->m_pos.x, 210);
    EXPECT_EQ(sparkles[0]->m_height, 20);

    pMissile->Update();
    pMissile->Update();
    EXPECT_EQ(pMissile->m_pos.x, 210);
    EXPECT_EQ(pMissile->m_velX, 0);
    EXPECT_EQ(pMissile->m_targetX, 0);
    // The remembered point is (0, 0): the first moving update aims at once.
    // dx 190, ground dy 400 - 280 = 120, distance 225.
    pMissile->Update();
    EXPECT_EQ(pMissile->m_targetX, 400);
    EXPECT_EQ(pMissile->m_targetY, 300);
    EXPECT_EQ(pMissile->m_velX, (190 << 10) * 10 / 225);
    EXPECT_EQ(pMissile->m_velY, (120 << 10) * 10 / 225);
    EXPECT_EQ(pMissile->m_pos.x, 218);
    EXPECT_EQ(pMissile->m_pos.y, 213);
    sparkles = Sparkles();
    const auto shower = std::find_if(sparkles.begin(), sparkles.end(), [](CGameSparkle* s) {
        return s->m_mode == CGameSparkle::ModeShower && s->m_pos.x == 218 && s->m_pos.y == 213;
    });
    EXPECT_NE(shower, sparkles.end());

    // It flies on and, within the target's cell, bursts toward where it came
    // from and is gone.
    int32_t velX = 0, velY = 0;
    for (int i = 0; i < 40 && Registered(id); ++i) {
        velX = pMissile->m_velX;
        velY = pMissile->m_velY;
        pMissile->Update();
    }
    ASSERT_FALSE(Registered(id));
    sparkles = Sparkles();
    const auto burst = std::find_if(sparkles.begin(), sparkles.end(),
                                    [](CGameSparkle* s) { return s->m_mode == CGameSparkle::ModeDirected; });
    ASSERT_NE(burst, sparkles.end());
    EXPECT_EQ((*burst)->m_target.x, -velX);
    EXPECT_EQ((*burst)->m_target.y, -velY);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ParticleObjectsTest, MissileReaimsOnlyWhenTheTargetMovesAndWaitsForOneItCannotTake)
{
    CGameSprite& source = NewCreature({200, 400});
    CGameObject& target = NewPlainObject({600, 410});
    auto* pMissile = new CGameSparkleMissile;
    pMissile->SetDelay(0);
    ASSERT_TRUE(pMissile->Launch(m_pArea, &source, &target, 0, 0, 1));
    pMissile->Update();
    EXPECT_EQ(pMissile->m_velX, 10 << 10);
    EXPECT_EQ(pMissile->m_velY, 0);
    EXPECT_EQ(pMissile->m_pos.x, 220);
    pMissile->m_velX = 777; // kept while the target stays
    pMissile->Update();
    EXPECT_EQ(pMissile->m_pos.x, (220 * 1024 + 777) >> 10);
    target.m_pos = {pMissile->m_pos.x, 700};
    pMissile->Update();
    EXPECT_EQ(pMissile->m_velX, 0);
    EXPECT_EQ(pMissile->m_velY, 10 << 10);
    EXPECT_EQ(pMissile->m_targetY, 700);

    // A target that stands exactly where the missile is keeps its step.
    target.m_pos = pMissile->m_pos;
    const POINT at = pMissile->m_pos;
    pMissile->Update();
    EXPECT_EQ(pMissile->m_velY, 10 << 10);
    EXPECT_EQ(pMissile->m_targetX, at.x);
    EXPECT_EQ(pMissile->m_targetY, at.y);

    // A target the registry no longer has: it stays where it is, every
    // tick.
    const int32_t id = pMissile->m_id;
    CGameObject* pGone = nullptr;
    target.RemoveFromArea();
    ASSERT_EQ(Registry().Delete(target.m_id, CGameObjectRegistry::kGameThread, &pGone, INFINITE),
              CGameObjectRegistry::kDone);
    delete pGone;
    const POINT stuck = pMissile->m_pos;
    for (int i = 0; i < 5; ++i)
        pMissile->Update();
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(pMissile->m_pos.x, stuck.x);
    EXPECT_EQ(pMissile->m_pos.y, stuck.y);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ParticleObjectsTest, CellMissileShowsCellSparklesAndDoesNotBlockSaving)
{
    CGameSprite& source = NewCreature({200, 200});
    CGameObject& target = NewPlainObject({260, 200});
    CGameSparkleMissile plain;
    DWORD ref = 0;
    EXPECT_FALSE(plain.CanSaveGame(ref));
    EXPECT_EQ(ref, 34597u);

    auto* pMissile = new CGameSparkleCellsMissile(CResourceName("SPRKCELL"));
    EXPECT_TRUE(pMissile->CanSaveGame(ref));
    EXPECT_EQ(ref, static_cast<DWORD>(-1));
    pMissile->SetDelay(1);
    ASSERT_TRUE(pMissile->Launch(m_pArea, &source, &target, 0, 10, 2));
    const int32_t id = pMissile->m_id;
    for (int i = 0; i < 20 && Registered(id); ++i)
        pMissile->Update();
    EXPECT_FALSE(Registered(id));
    std::set<uint16_t> modes;
    for (CGameSparkle* pSparkle : Sparkles()) {
        auto* pCells = dynamic_cast<CGameSparkleCells*>(pSparkle);
        ASSERT_NE(pCells, nullptr);
        modes.insert(pCells->m_mode);
    }
    // The launch ring, the trail showers and the arrival jets.
    EXPECT_EQ(modes, (std::set<uint16_t>{CGameSparkle::ModeShower, CGameSparkle::ModeRing,
                                         CGameSparkle::ModeDirected}));
    // The area ticks them away with the rest.
    for (int i = 0; i < 400 && !Sparkles().empty(); ++i)
        Tick();
    EXPECT_TRUE(Sparkles().empty());
}
