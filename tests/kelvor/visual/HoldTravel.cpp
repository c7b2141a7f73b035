// The hold burst (its level budget, its child limit, who may save, its one
// burst) and the spread burst (the side it looks for, the travelling
// children and what they carry, the stop at the first dull creature).
#include "visual/SpellVisualSequences.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace holdtraveltest {

const POINT kCentre = {1000, 650};
constexpr uint8_t kHeldGeneral = 4;
constexpr uint8_t kSoughtGender = 1;

int32_t IdOf(void* item)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(item));
}

} // namespace holdtraveltest

using holdtraveltest::kCentre;

class HoldTravelTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S037HOLD.BAM", projectiletest::CellFile(1, 3)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // The demo area's own actors are of a kind neither burst looks for.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            CAIObjectType selector = pCreature->GetAIType();
            selector.m_general = 1;
            selector.m_gender = 2;
            pCreature->SetSelectors(selector, TRUE, TRUE);
        }
    }

    CGameSprite& Creature(POINT at, uint8_t ea, uint8_t general, uint8_t gender, uint8_t level, int8_t save)
    {
        CGameSprite& creature = NewCreature(at, ea);
        CAIObjectType selector = creature.GetAIType();
        selector.m_general = general;
        selector.m_gender = gender;
        creature.SetSelectors(selector, TRUE, TRUE);
        CComputedStats& stats = creature.GetDerivedStats();
        stats.m_level1 = level;
        stats.m_intelligence = 10;
        stats.m_saveVsDeath = stats.m_saveVsWands = stats.m_saveVsPoly = stats.m_saveVsBreath =
            stats.m_saveVsSpell = save;
        return creature;
    }
    // A creature of the kind the hold looks for; with saves of 0 it saves
    // whenever it is allowed to, with 20 never.
    CGameSprite& Holdable(int k, uint8_t level, int8_t save = 0)
    {
        return Creature({kCentre.x - 200 + 45 * k, kCentre.y + 60 - 11 * k}, 200, holdtraveltest::kHeldGeneral, 0,
                        level, save);
    }
    // The ids a burst standing in the area would list, in its order.
    std::vector<int32_t> Listed(CProjectileCellGroup& burst)
    {
        CPtrList ids;
        m_pArea->GetAllInRangeFromNode(burst.GetListPosition(), burst.m_pos, burst.m_includeSelector,
                                       burst.m_burstRadius, burst.m_terrainTable, ids, TRUE, 0);
        std::vector<int32_t> listed;
        for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;)
            listed.push_back(holdtraveltest::IdOf(ids.GetNext(pos)));
        return listed;
    }
    static const CGameEffect* HoldOf(CGameSprite& creature)
    {
        for (POSITION pos = creature.m_effects.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = creature.m_effects.GetNext(pos);
            if (pEffect->opcode == CGameEffect::OPCODE_HOLD_CREATURE)
                return pEffect;
        }
        return nullptr;
    }
    CSpellVisualHoldu* FireHold(int16_t budget, uint16_t childLimit, CGameSprite& caster)
    {
        auto* pHold = new CSpellVisualHoldu(budget, CResourceName("S037HOLD"), 2);
        pHold->SetChildLimit(childLimit);
        EXPECT_TRUE(pHold->Fire(m_pArea, caster.GetId(), -1, kCentre.x, kCentre.y, 0, 0));
        // Its place in the area's list, from which it looks around, is
        // given on the area's next update.
        m_pArea->RefreshObjectLists();
        return pHold;
    }
    std::vector<CGameSprite*> ById(const std::vector<int32_t>& ids, const std::vector<CGameSprite*>& creatures)
    {
        std::vector<CGameSprite*> ordered;
        for (int32_t id : ids)
            for (CGameSprite* pCreature : creatures)
                if (pCreature->GetId() == id)
                    ordered.push_back(pCreature);
        return ordered;
    }
};

TEST_F(HoldTravelTest, TheHoldIsBuiltWithItsSoundsRadiusAndALimitOfOneToThree)
{
    std::vector<uint16_t> limits;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        crt::srand(seed);
        const uint16_t expected = static_cast<uint16_t>(crt::rand() % 3 + 1);
        crt::srand(seed);
        CSpellVisualHoldu hold(7, CResourceName("S037HOLD"), 2);
        EXPECT_EQ(hold.m_childLimit, expected);
        limits.push_back(hold.m_childLimit);
        if (seed == 1) {
            EXPECT_EQ(hold.levelBudget, 7);
            EXPECT_EQ(hold.m_burstRadius, 2160);
            EXPECT_EQ(hold.m_burstDelay, 15);
            EXPECT_EQ(hold.m_burstsLeft, 0);
            EXPECT_EQ(hold.m_childType, 0);
            EXPECT_EQ(hold.m_fireSound, CResourceName("HOLDU03"));
            EXPECT_EQ(hold.m_arrivalSound, CResourceName("HOLDU05"));
            EXPECT_EQ(hold.m_includeSelector.m_general, holdtraveltest::kHeldGeneral);
            EXPECT_EQ(hold.m_includeSelector.m_allegiance, 0);
            ASSERT_NE(hold.companion, nullptr);
            EXPECT_EQ(hold.companion->m_cell, CResourceName("S037HOLD"));
        }
    }
    EXPECT_NE(std::find(limits.begin(), limits.end(), 1), limits.end());
    EXPECT_NE(std::find(limits.begin(), limits.end(), 3), limits.end());
    EXPECT_EQ(std::find(limits.begin(), limits.end(), 0), limits.end());
    EXPECT_EQ(std::find(limits.begin(), limits.end(), 4), limits.end());
}

// Budget 5 and three creatures of level 2: the first two of the list are
// held (sums 2 and 4), the third (sum 6) is not; none of them may save. The
// hold bursts on its second update and is gone then.
TEST_F(HoldTravelTest, TheHoldStopsAtTheCreatureThatPassesTheBudget)
{
    CGameSprite& caster = Creature({kCentre.x - 400, kCentre.y}, 2, 1, 0, 9, 0);
    std::vector<CGameSprite*> creatures;
    for (int k = 0; k < 3; ++k)
        creatures.push_back(&Holdable(k, 2));
    CSpellVisualHoldu* pHold = FireHold(5, 3, caster);
    const int32_t id = pHold->GetId();
    const std::vector<CGameSprite*> ordered = ById(Listed(*pHold), creatures);
    ASSERT_EQ(ordered.size(), 3u);
    pHold->Update();
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(ordered[0]->m_effects.GetCount(), 0);
    pHold->Update();
    EXPECT_FALSE(Registered(id));

    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CGameEffect* pEffect = HoldOf(*ordered[k]);
        ASSERT_NE(pEffect, nullptr);
        EXPECT_EQ(pEffect->param1, 4);
        EXPECT_EQ(pEffect->param2, 3);
        EXPECT_EQ(pEffect->saveType, 0);
        EXPECT_EQ(pEffect->sourceId, caster.GetId());
        // rand() % 16 + 5 x 5 + 5
        EXPECT_GE(pEffect->durationSeconds, 30);
        EXPECT_LE(pEffect->durationSeconds, 45);
    }
    EXPECT_EQ(HoldOf(*ordered[2]), nullptr);
    EXPECT_EQ(SharesHeld(), 0);
}

// With budget to spare it treats no more creatures than its child limit;
// only a creature of level 3 or more may save (these always do when they
// may, and one that never can keeps the hold, marked to allow a save).
TEST_F(HoldTravelTest, TheHoldKeepsToItsChildLimitAndOnlyTheStrongSave)
{
    for (uint16_t limit = 1; limit <= 3; ++limit) {
        SCOPED_TRACE(limit);
        CGameSprite& caster = Creature({kCentre.x - 400, kCentre.y}, 2, 1, 0, 9, 0);
        std::vector<CGameSprite*> creatures;
        for (int k = 0; k < 5; ++k)
            creatures.push_back(&Holdable(k, 1));
        CSpellVisualHoldu* pHold = FireHold(100, limit, caster);
        const std::vector<CGameSprite*> ordered = ById(Listed(*pHold), creatures);
        ASSERT_EQ(ordered.size(), 5u);
        EXPECT_TRUE(pHold->Burst(false));
        for (size_t k = 0; k < ordered.size(); ++k)
            EXPECT_EQ(HoldOf(*ordered[k]) != nullptr, k < limit) << k;
        pHold->RemoveAndDelete();
        for (CGameSprite* pCreature : creatures) {
            CAIObjectType selector = pCreature->GetAIType();
            selector.m_general = 1;
            pCreature->SetSelectors(selector, TRUE, TRUE);
        }
    }

    CGameSprite& caster = Creature({kCentre.x - 400, kCentre.y}, 2, 1, 0, 9, 0);
    const std::vector<CGameSprite*> creatures = {&Holdable(0, 1), &Holdable(1, 2), &Holdable(2, 3),
                                                 &Holdable(3, 3, 20)};
    CSpellVisualHoldu* pHold = FireHold(100, CProjectileCellGroup::NO_CHILD_LIMIT, caster);
    EXPECT_TRUE(pHold->Burst(false));
    pHold->RemoveAndDelete();
    ASSERT_NE(HoldOf(*creatures[0]), nullptr);
    EXPECT_EQ(HoldOf(*creatures[0])->saveType, 0);
    ASSERT_NE(HoldOf(*creatures[1]), nullptr);
    EXPECT_EQ(HoldOf(*creatures[1])->saveType, 0);
    EXPECT_EQ(HoldOf(*creatures[2]), nullptr);
    ASSERT_NE(HoldOf(*creatures[3]), nullptr);
    EXPECT_EQ(HoldOf(*creatures[3])->saveType, 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// The spread looks for the other side of its caster: a caster of
// allegiance 30 or below makes it look for group 31, above 30 for group 30.
TEST_F(HoldTravelTest, TheSpreadLooksForTheOtherSide)
{
    const struct {
        uint8_t caster;
        uint8_t sought;
    } cases[] = {{0, 31}, {2, 31}, {30, 31}, {31, 30}, {128, 30}, {255, 30}};
    for (const auto& c : cases) {
        CSpellVisualTravelGroup spread(c.caster);
        EXPECT_EQ(spread.m_includeSelector.m_allegiance, c.sought) << int{c.caster};
        EXPECT_EQ(spread.m_includeSelector.m_gender, holdtraveltest::kSoughtGender);
        EXPECT_EQ(spread.m_excludeSelector.m_general, holdtraveltest::kHeldGeneral);
        EXPECT_EQ(spread.m_burstRadius, 600);
        EXPECT_EQ(spread.m_speed, 32767);
        EXPECT_EQ(spread.m_visible, 0);
        EXPECT_EQ(spread.m_childType, 78);
    }
}

// Every creature of the other side gets a hidden travelling child carrying
// copies of the effects meant for creatures; the spread stops at the first
// creature of intelligence 4 or less, which with the rest of the list gets
// nothing.
TEST_F(HoldTravelTest, TheSpreadSendsChildrenUntilTheFirstDullCreature)
{
    for (int dull = -1; dull < 3; ++dull) {
        SCOPED_TRACE(dull);
        CGameSprite& caster = Creature(kCentre, 2, 1, 2, 9, 0);
        std::vector<CGameSprite*> creatures;
        for (int k = 0; k < 3; ++k)
            creatures.push_back(
                &Creature({kCentre.x - 150 + 100 * k, kCentre.y + 40 - 20 * k}, 200, 2, 1, 3, 0));
        // Of the caster's side: never listed.
        CGameSprite& friendly = Creature({kCentre.x + 20, kCentre.y + 20}, 2, 2, 1, 3, 0);

        auto* pSpread = new CSpellVisualTravelGroup(caster.GetAIType().m_allegiance);
        pSpread->AddEffect(projectiletest::Glow());
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_STR, 18, 1, CGameEffect::TIMING_PERMANENT, 0);
        record.target = 1;
        pSpread->AddEffect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
        ASSERT_TRUE(pSpread->Fire(m_pArea, caster.GetId(), -1, kCentre.x, kCentre.y, 0, 0));
        m_pArea->RefreshObjectLists();
        const std::vector<CGameSprite*> ordered = ById(Listed(*pSpread), creatures);
        ASSERT_EQ(ordered.size(), 3u);
        if (dull >= 0)
            ordered[dull]->GetDerivedStats().m_intelligence = 4;
        EXPECT_TRUE(pSpread->Burst(false));
        const int32_t spreadId = pSpread->GetId();
        pSpread->RemoveAndDelete();

        m_pArea->RefreshObjectLists();
        std::vector<CProjectile*> children;
        for (CProjectile* pProjectile : Projectiles())
            if (pProjectile->m_sourceId == caster.GetId() && pProjectile->GetId() != spreadId)
                children.push_back(pProjectile);
        const size_t expected = dull < 0 ? 3 : static_cast<size_t>(dull);
        std::vector<int32_t> wanted;
        for (size_t k = 0; k < expected; ++k)
            wanted.push_back(ordered[k]->GetId());
        std::vector<int32_t> targets;
        for (CProjectile* pChild : children) {
            SCOPED_TRACE(pChild->m_targetId);
            targets.push_back(pChild->m_targetId);
            EXPECT_NE(dynamic_cast<CProjectileHiddenCell*>(pChild), nullptr);
            EXPECT_EQ(pChild->GetProjectileIndex(), 78);
            EXPECT_EQ(pChild->m_includeSelector.m_allegiance, 31);
            EXPECT_EQ(pChild->m_excludeSelector.m_general, holdtraveltest::kHeldGeneral);
            ASSERT_EQ(pChild->m_effectList.GetCount(), 1);
            EXPECT_EQ(pChild->m_effectList.GetHead()->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
            pChild->RemoveAndDelete();
        }
        std::sort(targets.begin(), targets.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(targets, wanted);
        EXPECT_EQ(friendly.m_effects.GetCount(), 0);
        for (CGameSprite* pCreature : {&caster, &friendly, creatures[0], creatures[1], creatures[2]}) {
            CAIObjectType selector = pCreature->GetAIType();
            selector.m_gender = 2;
            pCreature->SetSelectors(selector, TRUE, TRUE);
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The factory builds the hold of type 237 with its value as the budget and
// the hold cell with cell flags 2, and the spread of type 240 for the side
// of the caster (allegiance 0 without one).
TEST_F(HoldTravelTest, TheFactoryBuildsBothBursts)
{
    CProjectile* pMade = CProjectile::CreateProjectile(237, nullptr, 6, nullptr);
    auto* pHold = dynamic_cast<CSpellVisualHoldu*>(pMade);
    ASSERT_NE(pHold, nullptr);
    EXPECT_EQ(pHold->levelBudget, 6);
    EXPECT_EQ(pHold->GetProjectileIndex(), 236);
    ASSERT_NE(pHold->companion, nullptr);
    EXPECT_EQ(pHold->companion->m_cell, CResourceName("S037HOLD"));
    EXPECT_EQ(pHold->companion->GetDrawFlags(), 2u);
    EXPECT_EQ(pHold->m_sparkleColour, 2);
    delete pMade;

    CGameSprite& high = Creature(kCentre, 128, 1, 2, 9, 0);
    CGameSprite& low = Creature(kCentre, 30, 1, 2, 9, 0);
    const struct {
        CGameObject* source;
        uint8_t sought;
    } cases[] = {{nullptr, 31}, {&high, 30}, {&low, 31}};
    for (const auto& c : cases) {
        pMade = CProjectile::CreateProjectile(240, c.source, 1, nullptr);
        auto* pSpread = dynamic_cast<CSpellVisualTravelGroup*>(pMade);
        ASSERT_NE(pSpread, nullptr);
        EXPECT_EQ(pSpread->m_includeSelector.m_allegiance, c.sought);
        EXPECT_EQ(pSpread->GetProjectileIndex(), 239);
        delete pMade;
    }
}
