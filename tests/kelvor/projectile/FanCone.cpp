// The missile fan's launch and drifts, the cone's triangle, its delays and
// its animation, and the sparkle missile's first aim.
#include "kelvor/projectile/ProjectileHarness.h"

#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace fanconetest {

const POINT kCaster = {1000, 600};
// A child type whose class is a cell projectile that flies and stays
// (an area burst), so its drift can be read after the launch.
constexpr int16_t kFlyingChildType = 93;

CGameEffect* Effect(uint16_t opcode, int32_t param1, int32_t special)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, param1, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 2;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    // A glow that reads as the opcode the cone looks at: it still stays in
    // the creature's list when delivered, where it can be found.
    pEffect->opcode = opcode;
    pEffect->special = special;
    return pEffect;
}

} // namespace fanconetest

class FanConeTest : public ProjectileTest {
protected:
    int32_t CasterAt(POINT at)
    {
        auto* pSource = new CProjectile;
        EXPECT_EQ(Registry().Add(&pSource->m_id, pSource, INFINITE), CGameObjectRegistry::kDone);
        pSource->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return pSource->m_id;
    }
    std::vector<CMessageAddEffect*> EffectMessages()
    {
        std::vector<CMessageAddEffect*> found;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<CMessageAddEffect*>(static_cast<CMessage*>(list.GetNext(pos))))
                found.push_back(pMessage);
        return found;
    }
    std::map<int32_t, int> MessageCounts()
    {
        std::map<int32_t, int> counts;
        for (CMessageAddEffect* pMessage : EffectMessages())
            ++counts[pMessage->m_targetId];
        return counts;
    }
    // The spell visuals standing in the area's front list.
    std::vector<CSpellVisualCell*> Visuals()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCell*> found;
        for (POSITION pos = m_pArea->objectsFront.GetHeadPosition(); pos != nullptr;) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pArea->objectsFront.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pObject))
                found.push_back(pVisual);
            Registry().ReleaseShareFast(id);
        }
        return found;
    }
    size_t Sparkles()
    {
        m_pArea->RefreshObjectLists();
        size_t count = 0;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            count += dynamic_cast<CGameSparkle*>(pObject) != nullptr ? 1 : 0;
        return count;
    }
    std::vector<CProjectile*> Children(CProjectileFan& fan)
    {
        std::vector<CProjectile*> children;
        for (POSITION pos = fan.m_children.GetHeadPosition(); pos != nullptr;)
            children.push_back(static_cast<CProjectile*>(fan.m_children.GetNext(pos)));
        return children;
    }
};

// Pairs fly out to both sides of the line to the target, the second pair
// twice as far, each drift dying away by k |v| / 40; an odd last child flies
// straight. Every child carries copies of the fan's effects, and only the
// first keeps its fire sound.
TEST_F(FanConeTest, FanLaunchesItsChildrenInASymmetricFan)
{
    using fanconetest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 300, kCaster.y});
    const CResourceName firstSound = [] {
        CProjectile* pProbe = CProjectile::CreateProjectile(fanconetest::kFlyingChildType + 1, nullptr, 1, nullptr);
        CResourceName name = pProbe->m_fireSound;
        delete pProbe;
        return name;
    }();

    struct Case {
        int16_t count;
        std::vector<POINT> drifts;
        std::vector<uint16_t> decays;
    };
    // v = (300 << 10) x 10 / 300 along x; the perpendicular (vy, -vx).
    const Case cases[] = {
        {1, {{0, 0}}, {10}},
        {4, {{0, -10240}, {0, 10240}, {0, -20480}, {0, 20480}}, {256, 256, 512, 512}},
        {3, {{0, -10240}, {0, 10240}, {0, 0}}, {256, 256, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto* pFan = new CProjectileFan(fanconetest::kFlyingChildType, CResourceName("MAGMISS"), c.count, 0);
        pFan->AddEffect(projectiletest::Glow());
        const std::vector<CProjectile*> children = Children(*pFan);
        ASSERT_EQ(children.size(), static_cast<size_t>(c.count));
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->m_fireSound, i == 0 ? firstSound : CResourceName());
        EXPECT_FALSE(pFan->Fire(m_pArea, caster, target.GetId(), 0, 0, 0, 0));
        for (size_t i = 0; i < children.size(); ++i) {
            CProjectile* pChild = children[i];
            ASSERT_TRUE(Registered(pChild->m_id));
            EXPECT_EQ(pChild->m_drift.x, c.drifts[i].x) << i;
            EXPECT_EQ(pChild->m_drift.y, c.drifts[i].y) << i;
            EXPECT_EQ(pChild->m_driftDecay, c.decays[i]) << i;
            EXPECT_EQ(pChild->m_driftingFlag, c.drifts[i].y != 0 ? 1 : 0) << i;
            EXPECT_EQ(pChild->m_effectList.GetCount(), 1);
            EXPECT_EQ(pChild->m_targetId, target.GetId());
            pChild->RemoveAndDelete();
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A fan that cannot read its target or its source launches nothing; it and
// its children are gone (the leak check sees any that are not).
TEST_F(FanConeTest, FanThatLaunchesNothingIsGone)
{
    using fanconetest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 300, kCaster.y});
    const size_t before = Projectiles().size();
    auto* pFan = new CProjectileFan(fanconetest::kFlyingChildType, CResourceName("MAGMISS"), 3, 1);
    pFan->AddEffect(projectiletest::Glow());
    EXPECT_FALSE(pFan->Fire(m_pArea, caster, 0x7FFF1234, 0, 0, 0, 0));
    pFan = new CProjectileFanMagmiss(2, 1);
    EXPECT_FALSE(pFan->Fire(m_pArea, 0x7FFF1234, target.GetId(), 0, 0, 0, 0));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// Facing down with k = 1 the cone covers A, A + (-37, 82), A + (37, 82); the
// candidates get copies of every effect, the carried holds and spell-visual
// flags set to a delay of 30 first, the target gets the effects once more
// by delivery, and the cone animation is left at the caster.
TEST_F(FanConeTest, ConeCoversItsTriangleAndLeavesItsAnimation)
{
    using fanconetest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    const POINT apex = {kCaster.x, kCaster.y + 10};
    CGameSprite& target = NewCreature({kCaster.x, kCaster.y + 60});
    CGameSprite& left = NewCreature({apex.x - 30, apex.y + 80});
    CGameSprite& right = NewCreature({apex.x + 20, apex.y + 70});
    NewCreature({apex.x + 35, apex.y + 40});   // beside the triangle
    NewCreature({apex.x, apex.y + 90});        // beyond it
    m_app->m_cMessageQueue.RemoveAll();

    auto* pCone = new CProjectileCone(nullptr);
    pCone->AddEffect(fanconetest::Effect(CGameEffect::OPCODE_HOLD_CREATURE, 1, 5));
    pCone->AddEffect(fanconetest::Effect(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST + 1, 2, 6));
    pCone->AddEffect(fanconetest::Effect(CGameEffect::OPCODE_COLORGLOW_SOLID, 3, 7));
    EXPECT_FALSE(pCone->Fire(m_pArea, caster, target.GetId(), kCaster.x, kCaster.y + 60, 0, 0));

    const std::map<int32_t, int> expected = {{target.GetId(), 3}, {left.GetId(), 3}, {right.GetId(), 3}};
    EXPECT_EQ(MessageCounts(), expected);
    for (CMessageAddEffect* pMessage : EffectMessages()) {
        EXPECT_EQ(pMessage->m_pEffect->special, pMessage->m_pEffect->param1 == 3 ? 7 : 30);
        EXPECT_EQ(pMessage->m_pEffect->sourceId, caster);
        EXPECT_EQ(pMessage->m_pEffect->targetId, pMessage->m_targetId);
    }
    std::vector<int32_t> delivered;
    for (POSITION pos = target.m_effects.GetHeadPosition(); pos != nullptr;)
        delivered.push_back(target.m_effects.GetNext(pos)->special);
    EXPECT_EQ(delivered, (std::vector<int32_t>{30, 30, 7}));

    const std::vector<CSpellVisualCell*> visuals = Visuals();
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->m_cell, CResourceName("S052CONE"));
    EXPECT_EQ(visuals[0]->m_pos.x, kCaster.x);
    EXPECT_EQ(visuals[0]->m_pos.y, kCaster.y);
    EXPECT_EQ(visuals[0]->m_facing, 0);
    EXPECT_EQ(visuals[0]->m_directionCount, 8);
    EXPECT_EQ(visuals[0]->GetMirrorFarDirections(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// Aimed at the caster's own point the triangle is the apex: nobody but the
// target is hit, and the delays stay as they were; aimed 5 pixels to the
// side the apex keeps the caster's x and moves 10 toward a far y.
TEST_F(FanConeTest, ConeAimedCloseToTheCaster)
{
    using fanconetest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 200, kCaster.y});
    NewCreature({kCaster.x + 1, kCaster.y + 1});
    m_app->m_cMessageQueue.RemoveAll();

    auto* pCone = new CProjectileCone(nullptr);
    pCone->AddEffect(fanconetest::Effect(CGameEffect::OPCODE_HOLD_CREATURE, 1, 5));
    EXPECT_FALSE(pCone->Fire(m_pArea, caster, target.GetId(), kCaster.x, kCaster.y, 0, 0));
    EXPECT_TRUE(EffectMessages().empty());
    ASSERT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(target.m_effects.GetHead()->special, 5);
    EXPECT_EQ(Visuals().size(), 1u);

    // The apex moves 10 pixels toward the aimed point on each axis where the
    // aim lies further off than that; a creature standing just in front of
    // the expected apex is inside the triangle.
    struct Aim {
        POINT at;
        POINT inFront;
    };
    const Aim aims[] = {
        {{kCaster.x + 5, kCaster.y + 200}, {kCaster.x, kCaster.y + 30}},   // apex (x, y + 10)
        {{kCaster.x - 50, kCaster.y - 8}, {kCaster.x - 30, kCaster.y}},    // apex (x - 10, y)
        {{kCaster.x + 40, kCaster.y - 40}, {kCaster.x + 20, kCaster.y - 20}}, // apex (x + 10, y - 10)
    };
    for (const Aim& aim : aims) {
        SCOPED_TRACE(aim.at.x);
        CGameSprite& inFront = NewCreature(aim.inFront);
        m_app->m_cMessageQueue.RemoveAll();
        pCone = new CProjectileCone(nullptr);
        pCone->AddEffect(projectiletest::Glow());
        EXPECT_FALSE(pCone->Fire(m_pArea, caster, target.GetId(), aim.at.x, aim.at.y, 0, 0));
        EXPECT_EQ(MessageCounts()[inFront.GetId()], 1);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A creature caster aims the cone at its enemies; any other caster at all.
TEST_F(FanConeTest, ConeSelectorFollowsTheCaster)
{
    CGameSprite& caster = NewCreature(fanconetest::kCaster, 2);
    CProjectileCone fromCreature(&caster);
    EXPECT_EQ(fromCreature.m_includeSelector.m_allegiance, caster.GetAIType().GetEnemySelector().m_allegiance);
    EXPECT_EQ(fromCreature.m_visible, 0);
    EXPECT_EQ(fromCreature.m_coneExtents[0], 23);
    EXPECT_EQ(fromCreature.m_coneExtents[1], 50);
    CProjectileCone fromNothing(nullptr);
    EXPECT_EQ(fromNothing.m_includeSelector.m_allegiance, 0);
}

// The sparkle missile's destination starts at (0, 0), so its first update
// aims at the target; every update drops a sparkle where it flew to.
TEST_F(FanConeTest, SparkleMissileAimsOnItsFirstUpdate)
{
    using fanconetest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 200, kCaster.y});
    auto* pMissile = new CProjectileSparkleTrail(3);
    ASSERT_TRUE(pMissile->Fire(m_pArea, caster, target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pMissile->m_destination.x, 0);
    EXPECT_EQ(pMissile->m_destination.y, 0);
    const int32_t id = pMissile->m_id;
    const size_t sparkles = Sparkles();
    pMissile->Update();
    EXPECT_EQ(pMissile->m_destination.x, target.m_pos.x);
    EXPECT_EQ(pMissile->m_step.x, 10 << 10);
    EXPECT_EQ(pMissile->m_pos.x, kCaster.x + 10);
    EXPECT_EQ(Sparkles(), sparkles + 1);
    ASSERT_TRUE(Registered(id));
    pMissile->RemoveAndDelete();

    // One that cannot read its target is gone inside Fire.
    pMissile = new CProjectileSparkleTrail(3);
    EXPECT_FALSE(pMissile->Fire(m_pArea, caster, 0x7FFF1234, 0, 0, 0, 0));
    EXPECT_EQ(SharesHeld(), 0);
}

// The spread places two cone cells in front of the point and recurses from
// each while depth is at least 2; every cell plays for the cone's life.
TEST_F(FanConeTest, SpreadBranchesAndItsCellsLiveTheirLife)
{
    const POINT p = {1000, 500};
    const size_t before = Projectiles().size();
    CProjectileCone cone(nullptr);
    cone.m_area = m_pArea;
    cone.m_life = 3;
    cone.Spread(p, 2, 0);
    m_pArea->RefreshObjectLists();
    std::vector<CProjectileConeCell*> cells;
    std::multiset<std::pair<LONG, LONG>> at;
    for (CProjectile* pProjectile : Projectiles())
        if (auto* pCell = dynamic_cast<CProjectileConeCell*>(pProjectile)) {
            cells.push_back(pCell);
            at.insert({pCell->m_pos.x - p.x, pCell->m_pos.y - p.y});
        }
    EXPECT_EQ(Projectiles().size(), before + 6);
    const std::multiset<std::pair<LONG, LONG>> expected = {{-14, 32}, {14, 32}, {-28, 64}, {0, 64}, {0, 64}, {28, 64}};
    EXPECT_EQ(at, expected);
    for (CProjectileConeCell* pCell : cells) {
        EXPECT_EQ(pCell->m_life, 3);
        const int32_t id = pCell->m_id;
        pCell->Update();
        pCell->Update();
        ASSERT_TRUE(Registered(id));
        pCell->Update();
        EXPECT_FALSE(Registered(id));
    }
    EXPECT_EQ(SharesHeld(), 0);
}
