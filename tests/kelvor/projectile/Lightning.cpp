// The lightning bolt and its chain: the chain the bolt starts as it
// delivers, the chain's launch and aim, its 60 ticks of life, its hits on
// even ticks only, its rebounds off impassable cells and its end at the
// area's edge.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lightningtest {

const POINT kCentre = {1000, 650};
constexpr uint8_t kTargetEa = 6;

} // namespace lightningtest

class LightningTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SPLIGHTB.BAM", projectiletest::CellFile(16, 2)}};
    }

    // The queued effect messages aimed at the object.
    std::vector<CMessageAddEffect*> EffectsFor(int32_t id)
    {
        std::vector<CMessageAddEffect*> found;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<CMessageAddEffect*>(static_cast<CMessage*>(list.GetNext(pos))))
                if (pMessage->m_targetId == id)
                    found.push_back(pMessage);
        return found;
    }
    // A chain launched from a plain object standing at `from` toward `to`
    // (its speed set first when given), for a source standing at `source`.
    CProjectileLightningChain* Chain(POINT from, POINT to, int16_t speed = 0, POINT source = {600, 650})
    {
        CGameObject& fromObject = NewPlainObject(from);
        CGameObject& sourceObject = NewPlainObject(source);
        auto* pChain = new CProjectileLightningChain;
        if (speed != 0)
            pChain->SetSpeed(speed);
        EXPECT_TRUE(pChain->Fire(m_pArea, fromObject.GetId(), sourceObject.GetId(), to.x, to.y, 0, 0));
        m_pArea->RefreshObjectLists();
        return pChain;
    }
    // One update of the chain at a tick count of the given parity.
    void UpdateAt(CProjectileLightningChain& chain, uint32_t tick)
    {
        m_app->m_tickCount = tick;
        chain.Update();
    }
};

TEST_F(LightningTest, BoltAndChainAreBuiltAlike)
{
    CProjectileLightning bolt;
    CProjectileLightningChain chain;
    for (CProjectileCell* pCell : {static_cast<CProjectileCell*>(&bolt), static_cast<CProjectileCell*>(&chain)}) {
        EXPECT_EQ(pCell->m_pMainCell->GetResourceName(), CResourceName("SPLightB"));
        EXPECT_EQ(pCell->m_pMainCell->GetSequence(), 0);
        EXPECT_EQ(pCell->m_litByArea, 0);
        EXPECT_EQ(pCell->m_secondCellFlag, 0);
        EXPECT_EQ(pCell->m_drawFlags, 0x20000u | 8u);
        EXPECT_EQ(pCell->m_directionCount, 16);
        EXPECT_EQ(pCell->m_parentId, -1);
    }
    EXPECT_EQ(bolt.m_speed, 30);
    EXPECT_TRUE(bolt.m_fireSound.IsEmpty());
    EXPECT_EQ(chain.m_speed, 20);
    EXPECT_EQ(chain.m_fireSound, CResourceName("TRA_09b"));
    EXPECT_EQ(chain.m_life, 60);
}

// The bolt hands its own effects to its target and leaves a chain one step
// further on, carrying copies and the bolt's projectile index.
TEST_F(LightningTest, BoltStartsAChainAsItDelivers)
{
    CGameSprite& source = NewCreature({lightningtest::kCentre.x - 150, lightningtest::kCentre.y},
                                      lightningtest::kTargetEa);
    CGameSprite& target = NewCreature(lightningtest::kCentre, lightningtest::kTargetEa);
    auto* pBolt = new CProjectileLightning;
    pBolt->m_projectileIndex = 39;
    pBolt->AddEffect(projectiletest::Glow());
    const auto effectsBefore = target.m_effects.GetCount();
    ASSERT_TRUE(pBolt->Fire(m_pArea, source.GetId(), target.GetId(), 0, 0, 0, 0));
    const int32_t nBolt = pBolt->GetId();
    CProjectileLightningChain* pChain = nullptr;
    for (int update = 0; update < 20 && Registered(nBolt); ++update) {
        pBolt->Update();
        m_pArea->RefreshObjectLists();
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pFound = dynamic_cast<CProjectileLightningChain*>(pProjectile))
                pChain = pFound;
    }
    ASSERT_FALSE(Registered(nBolt));
    EXPECT_EQ(target.m_effects.GetCount(), effectsBefore + 1);
    ASSERT_NE(pChain, nullptr);
    EXPECT_EQ(pChain->m_projectileIndex, 39);
    EXPECT_EQ(pChain->m_sourceId, source.GetId());
    EXPECT_EQ(pChain->m_targetId, -1);
    EXPECT_EQ(pChain->m_effectList.GetCount(), 1);
    EXPECT_EQ(pChain->m_lightningMark, 1);
    // On in the bolt's direction, to the right along the row.
    EXPECT_GT(pChain->m_step.x, 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// Aim: on from where it starts toward the point; a point on its own
// position aims from the source's point instead; with that distance zero
// too it ends at its next update.
TEST_F(LightningTest, ChainAimsOnwardOrFromTheSource)
{
    const POINT c = lightningtest::kCentre;
    CProjectileLightningChain* pOnward = Chain(c, {c.x + 10, c.y});
    EXPECT_EQ(pOnward->m_step.x, 20 << 10);
    EXPECT_EQ(pOnward->m_step.y, 0);
    EXPECT_EQ(pOnward->m_facing, 12);

    CProjectileLightningChain* pFromSource = Chain(c, c, 0, {c.x, c.y - 300});
    EXPECT_EQ(pFromSource->m_step.x, 0);
    EXPECT_EQ(pFromSource->m_step.y, 20 << 10);
    EXPECT_EQ(pFromSource->m_life, 60);

    CProjectileLightningChain* pNowhere = Chain(c, c, 0, c);
    EXPECT_EQ(pNowhere->m_life, 0);
    const int32_t nId = pNowhere->GetId();
    ASSERT_TRUE(Registered(nId));
    pNowhere->Update();
    EXPECT_FALSE(Registered(nId));
}

// 60 updates of life, then the next one ends it.
TEST_F(LightningTest, ChainLivesSixtyTicks)
{
    CProjectileLightningChain* pChain = Chain(lightningtest::kCentre, {lightningtest::kCentre.x + 10, 650});
    pChain->m_step = {0, 0};
    const int32_t nId = pChain->GetId();
    for (int update = 1; update <= 60; ++update) {
        UpdateAt(*pChain, static_cast<uint32_t>(update));
        ASSERT_TRUE(Registered(nId)) << update;
        EXPECT_EQ(pChain->m_life, 60 - update);
    }
    UpdateAt(*pChain, 61);
    EXPECT_FALSE(Registered(nId));
}

// Standing on a creature, it hits only on even ticks, and not on the first
// even tick; each hit queues a copy of each carried effect with the
// chain's source as caller, and the chain keeps its own.
TEST_F(LightningTest, ChainHitsOnEvenTicksFromTheSecondOn)
{
    CGameSprite& creature = NewCreature(lightningtest::kCentre, lightningtest::kTargetEa);
    CGameObject& sourceObject = NewPlainObject({600, 650});
    CGameObject& fromObject = NewPlainObject(lightningtest::kCentre);
    auto* pChain = new CProjectileLightningChain;
    pChain->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pChain->Fire(m_pArea, fromObject.GetId(), sourceObject.GetId(), lightningtest::kCentre.x + 10,
                             lightningtest::kCentre.y, 0, 0));
    m_pArea->RefreshObjectLists();
    pChain->m_step = {0, 0};
    std::vector<size_t> hits;
    for (uint32_t tick = 1; tick <= 8; ++tick) {
        UpdateAt(*pChain, tick);
        hits.push_back(EffectsFor(creature.GetId()).size());
    }
    EXPECT_EQ(hits, (std::vector<size_t>{0, 0, 0, 1, 1, 2, 2, 3}));
    for (CMessageAddEffect* pMessage : EffectsFor(creature.GetId())) {
        EXPECT_EQ(pMessage->m_pEffect->sourceId, sourceObject.GetId());
        EXPECT_EQ(pMessage->m_pEffect->targetId, creature.GetId());
        EXPECT_EQ(pMessage->m_pEffect->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
    }
    EXPECT_EQ(pChain->m_effectList.GetCount(), 1);
    // Neither plain object is scriptable: nothing goes to them.
    EXPECT_TRUE(EffectsFor(fromObject.GetId()).empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// A creature protected from the chain's projectile index is passed over.
TEST_F(LightningTest, ChainPassesOverACreatureProtectedFromIt)
{
    CGameSprite& creature = NewCreature(lightningtest::kCentre, lightningtest::kTargetEa);
    creature.m_derivedStats.m_projectileImmunities.AddTail(reinterpret_cast<void*>(uintptr_t{39}));
    CGameObject& sourceObject = NewPlainObject({600, 650});
    CGameObject& fromObject = NewPlainObject(lightningtest::kCentre);
    auto* pChain = new CProjectileLightningChain;
    pChain->m_projectileIndex = 39;
    pChain->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pChain->Fire(m_pArea, fromObject.GetId(), sourceObject.GetId(), lightningtest::kCentre.x + 10,
                             lightningtest::kCentre.y, 0, 0));
    m_pArea->RefreshObjectLists();
    pChain->m_step = {0, 0};
    for (uint32_t tick = 1; tick <= 6; ++tick)
        UpdateAt(*pChain, tick);
    EXPECT_TRUE(EffectsFor(creature.GetId()).empty());
}

// Entering an impassable cell turns back the step components whose cell
// coordinate changed: both at a corner, one at a side wall; the position
// steps back by the step it took.
TEST_F(LightningTest, ChainReboundsOffImpassableCells)
{
    struct Case {
        const char* name;
        POINT wall;        // search cell made impassable
        POINT step;        // fixed point, ground plane
        POINT after;       // position after the rebound
        POINT stepAfter;
    };
    // From (30, 22) in search cell (1, 1): (4, 6) in fixed point pixels
    // reaches (34, 26) in cell (2, 2); (4, 0) reaches (34, 22) in (2, 1).
    const std::vector<Case> cases = {
        {"corner", {2, 2}, {4 << 10, 6 << 10}, {26, 17}, {-(4 << 10), -(6 << 10)}},
        {"side", {2, 1}, {4 << 10, 0}, {26, 21}, {-(4 << 10), 0}},
    };
    for (const Case& c : cases) {
        CProjectileLightningChain* pChain = Chain(lightningtest::kCentre, {lightningtest::kCentre.x + 10, 650});
        m_pArea->searchMap.AddDoorCells(&c.wall, 1);
        pChain->m_fixedPosition = {30 << 10, (22 << 10) * 4 / 3};
        pChain->m_pos = {30, 22};
        pChain->m_step = c.step;
        UpdateAt(*pChain, 1);
        EXPECT_EQ(pChain->m_step.x, c.stepAfter.x) << c.name;
        EXPECT_EQ(pChain->m_step.y, c.stepAfter.y) << c.name;
        EXPECT_EQ(pChain->m_pos.x, c.after.x) << c.name;
        EXPECT_EQ(pChain->m_pos.y, c.after.y) << c.name;
        m_pArea->searchMap.RemoveDoorCells(&c.wall, 1);
        pChain->RemoveAndDelete();
    }
}

// It ends on the update that takes it past the area's edge, not before.
TEST_F(LightningTest, ChainEndsOnTheUpdateThatLeavesTheArea)
{
    const int32_t w = m_pArea->viewport.worldWidth;
    struct Case {
        const char* name;
        POINT from;
        POINT to;
        int updates;       // the update that ends it
    };
    // Speed 5 a tick: from 12 it stands at 7 and 2, then at -3 it is out.
    const std::vector<Case> cases = {
        {"left", {12, 650}, {0, 650}, 3},
        {"right", {w - 13, 650}, {w, 650}, 3},
        {"top", {1000, 9}, {1000, 0}, 3},
    };
    for (const Case& c : cases) {
        CProjectileLightningChain* pChain = Chain(c.from, c.to, 5);
        const int32_t nId = pChain->GetId();
        for (int update = 1; update < c.updates; ++update) {
            UpdateAt(*pChain, static_cast<uint32_t>(update));
            ASSERT_TRUE(Registered(nId)) << c.name << " " << update;
        }
        UpdateAt(*pChain, static_cast<uint32_t>(c.updates));
        EXPECT_FALSE(Registered(nId)) << c.name;
    }
}

// A source that cannot be taken ends the chain inside Fire, registered and
// all: nothing would ever update or end it.
TEST_F(LightningTest, ChainWithAnUntakeableSourceDeletesItselfInFire)
{
    CGameObject& fromObject = NewPlainObject(lightningtest::kCentre);
    auto* pChain = new CProjectileLightningChain;
    EXPECT_FALSE(pChain->Fire(m_pArea, fromObject.GetId(), -1, lightningtest::kCentre.x + 10,
                              lightningtest::kCentre.y, 0, 0));
    const CGameObjectRegistry& registry = Registry();
    for (int i = 0; i <= registry.m_highestIndex; ++i)
        EXPECT_NE(registry.m_entries[i].m_object, static_cast<CGameObject*>(pChain));
    EXPECT_EQ(SharesHeld(), 0);

    // An unreadable launching object ends it before it registers.
    auto* pOther = new CProjectileLightningChain;
    EXPECT_FALSE(pOther->Fire(m_pArea, -1, fromObject.GetId(), 0, 0, 0, 0));
}
