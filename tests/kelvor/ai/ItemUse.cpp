// The creature's item-use actions (34 on an object, 97 at a point): the
// delay before the use, an ability without effects, the reach that widens
// once reached and the size terms, a dead target, the item found by name,
// and the uses that fail (a slot outside the inventory, a spent ability, a
// projectile type without a class).
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "game/CItem.h"
#include "message/CMessage.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/ai/CastingTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace creatureai;
using fixtures::AbilityFileWriter;

// Cells are 16 pixels wide: the x of the middle of column n.
constexpr int32_t Column(int32_t n)
{
    return n * 16 + 8;
}
constexpr int32_t kRow = 8 * 12 + 6;

struct TestItem {
    uint32_t itemFlags = 0;
    uint16_t range = 2;
    uint16_t effects = 1;          // effect blocks for the projectile
    uint16_t charges = 5;
    uint16_t depletion = 0;
    uint16_t projectileType = 1;
};

std::string MakeItem(const TestItem& fields)
{
    AbilityFileWriter::ItemHeader header;
    header.flags = fields.itemFlags;
    AbilityFileWriter::ItemAbility ability;
    ability.type = 3;
    ability.range = fields.range;
    ability.charges = fields.charges;
    ability.chargeDepletion = fields.depletion;
    ability.projectileType = fields.projectileType;
    for (uint16_t n = 0; n < fields.effects; ++n) {
        AbilityFileWriter::EffectRecord effect;
        effect.opcode = 50;
        effect.target = 2;
        effect.timing = 1;
        ability.effects.push_back(effect);
    }
    return AbilityFileWriter::Item().SetItemHeader(header).AddItemAbility(ability).Bytes();
}

class CreatureItemUseTest : public CastingTest {
protected:
    std::vector<std::pair<std::string, std::string>> GameFiles() override
    {
        TestItem quick;
        quick.itemFlags = 0x800;
        TestItem empty;
        empty.effects = 0;
        TestItem spent;
        spent.depletion = 3;
        TestItem badProjectile;
        badProjectile.projectileType = 290;
        TestItem lastCharge;
        lastCharge.charges = 1;
        lastCharge.depletion = 1;  // the item vanishes once used up
        return {{"WAND.ITM", MakeItem({})},
                {"QUICK.ITM", MakeItem(quick)},
                {"EMPTY.ITM", MakeItem(empty)},
                {"SPENT.ITM", MakeItem(spent)},
                {"BADPRO.ITM", MakeItem(badProjectile)},
                {"LAST.ITM", MakeItem(lastCharge)}};
    }

    static CItem* Give(CGameSprite& creature, int32_t slot, const char* item, int16_t uses = 5)
    {
        delete creature.m_equipment.m_items[slot];
        auto* pItem = new CItem(CResourceName(item), uses, 0, 0, 0, 0);
        creature.m_equipment.m_items[slot] = pItem;
        return pItem;
    }
    // Use of the item in a slot (or by name) on the target, or at the point
    // when there is no target.
    static void StartUse(CGameSprite& user, int32_t slot, const CGameObject* target, POINT point = {0, 0},
                         const char* name = "")
    {
        CScriptAction action;
        action.m_id = target != nullptr ? kActionUseItem : kActionUseItemAtPoint;
        action.m_int1 = slot;
        action.m_int2 = 0;
        action.m_string1 = name;
        action.m_point = point;
        Start(user, action, target);
    }
    // Ticks until the use ends or the limit passes; the tick it ended on
    // (-1 none) and its result.
    static int TickUntilDone(CGameSprite& user, int16_t& result, int limit = 20)
    {
        return TicksToEnd(user, result, limit);
    }
};

// The use waits until the action has run 10 ticks, or not at all for item
// flag 0x800 or a button aimed at the user; at a point it always waits.
TEST_F(CreatureItemUseTest, TheUseWaitsTenTicksUnlessTheItemOrButtonSaysNot)
{
    struct Case {
        const char* item;
        int16_t buttonTarget;
        bool atPoint;
        int endsOnTick;
    } cases[] = {
        {"WAND", 0, false, 11},
        {"QUICK", 0, false, 1},
        {"WAND", 5, false, 1},
        {"QUICK", 5, true, 11},
    };
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& user = NewCreature({Column(6), kRow});
        CGameSprite& target = NewCreature({Column(8), kRow});
        CItem* pItem = Give(user, 20, c.item);
        user.m_pendingButton.m_key.m_target = c.buttonTarget;
        Face(user, target.m_pos);
        StartUse(user, 20, c.atPoint ? nullptr : &target, target.m_pos);
        int16_t nResult = 0;
        EXPECT_EQ(TickUntilDone(user, nResult), c.endsOnTick) << c.item;
        EXPECT_EQ(nResult, -1);
        EXPECT_EQ(pItem->GetUsageCount(0), 4);
        EXPECT_EQ(user.m_lastStatusFeedback, 64);
        const auto launches = Queued<CMessagePointEvent>();
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0]->m_objectId, c.atPoint ? -1 : target.GetId());
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The last charge of an item that vanishes takes it out of its slot; the
// use ends without reading the gone item.
TEST_F(CreatureItemUseTest, TheLastChargeOfAVanishingItemTakesItAway)
{
    CGameSprite& user = NewCreature({Column(6), kRow});
    CGameSprite& target = NewCreature({Column(8), kRow});
    Give(user, 20, "LAST", 1);
    Face(user, target.m_pos);
    StartUse(user, 20, &target);
    int16_t nResult = 0;
    EXPECT_EQ(TickUntilDone(user, nResult), 11);
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(user.m_equipment.m_items[20], nullptr);
    EXPECT_EQ(Queued<CMessagePointEvent>().size(), 1u);
}

TEST_F(CreatureItemUseTest, AnAbilityWithoutEffectsFiresNothingAndKeepsItsCount)
{
    CGameSprite& user = NewCreature({Column(6), kRow});
    CGameSprite& target = NewCreature({Column(8), kRow});
    CItem* pItem = Give(user, 20, "EMPTY");
    StartUse(user, 20, &target);
    int16_t nResult = 0;
    EXPECT_EQ(TickUntilDone(user, nResult), 11);
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(user.m_lastStatusFeedback, 64);
    EXPECT_EQ(pItem->GetUsageCount(0), 5);
    EXPECT_TRUE(Queued<CMessagePointEvent>().empty());
}

// Range 2 and two personal spaces of 3 reach 2 + 1 + 1 = 4 cells, one more
// once the target has been in reach.
TEST_F(CreatureItemUseTest, ATargetOnceReachedStaysInReachOneCellFurther)
{
    for (int32_t movedTo : {11, 12}) {
        CGameSprite& user = NewCreature({Column(6), kRow});
        CGameSprite& target = NewCreature({Column(10), kRow});
        CItem* pItem = Give(user, 20, "WAND");
        StartUse(user, 20, &target);
        EXPECT_EQ(Tick(user), 1);
        EXPECT_EQ(user.m_useInReach, 1);
        target.m_pos.x = Column(movedTo);
        int16_t nResult = 0;
        const int nTicks = TickUntilDone(user, nResult);
        if (movedTo == 11) {
            EXPECT_EQ(nTicks, 10);
            EXPECT_EQ(nResult, -1);
            EXPECT_EQ(pItem->GetUsageCount(0), 4);
        } else {
            // A new approach: the use does not happen from here.
            EXPECT_NE(nResult, -1);
            EXPECT_EQ(pItem->GetUsageCount(0), 5);
        }
    }
}

// Two personal spaces of 1 add nothing to the reach (an 8-bit term would
// have wrapped to 255 and reached every target).
TEST_F(CreatureItemUseTest, SmallCreaturesAddNoReach)
{
    struct Case {
        int32_t column;
        bool used;
    } cases[] = {{9, true}, {10, false}, {20, false}};
    for (const Case& c : cases) {
        CGameSprite& user = NewCreature({Column(6), kRow}, 1);
        CGameSprite& target = NewCreature({Column(c.column), kRow}, 1);
        CItem* pItem = Give(user, 20, "WAND");
        StartUse(user, 20, &target);
        int16_t nResult = 0;
        TickUntilDone(user, nResult);
        EXPECT_EQ(nResult == -1, c.used) << c.column;
        EXPECT_EQ(pItem->GetUsageCount(0), c.used ? 4 : 5) << c.column;
    }
}

TEST_F(CreatureItemUseTest, ADeadTargetIsUsedOnFromWhereTheUserStands)
{
    for (bool dead : {true, false}) {
        CGameSprite& user = NewCreature({Column(2), kRow});
        CGameSprite& target = NewCreature({Column(30), kRow});
        if (dead)
            target.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
        CItem* pItem = Give(user, 20, "WAND");
        StartUse(user, 20, &target);
        int16_t nResult = 0;
        TickUntilDone(user, nResult);
        EXPECT_EQ(nResult == -1, dead);
        EXPECT_EQ(pItem->GetUsageCount(0), dead ? 4 : 5);
    }
}

TEST_F(CreatureItemUseTest, AUseByNameTakesTheFirstMatchingSlot)
{
    CGameSprite& user = NewCreature({Column(6), kRow});
    CGameSprite& target = NewCreature({Column(8), kRow});
    CItem* pLater = Give(user, 18, "WAND");
    CItem* pFirst = Give(user, 3, "WAND");
    StartUse(user, 0, &target, {0, 0}, "WAND");
    int16_t nResult = 0;
    TickUntilDone(user, nResult);
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(user.m_useItemSlot, 3);
    EXPECT_EQ(pFirst->GetUsageCount(0), 4);
    EXPECT_EQ(pLater->GetUsageCount(0), 5);
    // No item of the name: the use fails.
    StartUse(user, 0, &target, {0, 0}, "NOSUCH");
    EXPECT_EQ(Tick(user), -2);
}

TEST_F(CreatureItemUseTest, UsesThatFailBeforeAnythingChanges)
{
    CGameSprite& user = NewCreature({Column(6), kRow});
    CGameSprite& target = NewCreature({Column(8), kRow});
    // Slots outside the 47 of the inventory, and an empty one.
    for (int32_t slot : {-1, 47, 1000, 21}) {
        StartUse(user, slot, &target);
        EXPECT_EQ(Tick(user), -2) << slot;
    }
    // A spent ability tells the user's script which item it was.
    Give(user, 22, "SPENT", 0);
    StartUse(user, 22, &target);
    EXPECT_EQ(Tick(user), -2);
    const auto triggers = Queued<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 9);
    EXPECT_EQ(triggers[0]->m_trigger.m_string1, CString("SPENT"));
    // A projectile type without a projectile class: nothing is used up.
    CItem* pItem = Give(user, 23, "BADPRO");
    StartUse(user, 23, &target);
    int16_t nResult = 0;
    TickUntilDone(user, nResult);
    EXPECT_EQ(nResult, -2);
    EXPECT_EQ(pItem->GetUsageCount(0), 5);
    EXPECT_TRUE(Queued<CMessagePointEvent>().empty());
    EXPECT_EQ(user.m_lastStatusFeedback, -1);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
