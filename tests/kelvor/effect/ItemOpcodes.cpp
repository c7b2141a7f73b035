// Items made, replaced and destroyed by effects, cursed items taken off, and
// the removal a timed item leaves behind.
#include "kelvor/effect/EffectHarness.h"

#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace itemopcodetest {

using Writer = fixtures::AbilityFileWriter;
using Equipment = CGameSpriteEquipment;

constexpr uint32_t kStart = 1000;
constexpr uint32_t kCursed = 0x10;
constexpr uint16_t kTimed = CGameEffect::TIMING_DURATION;
constexpr uint16_t kPermanent = CGameEffect::TIMING_PERMANENT;

// An item file: header flags, one melee ability of the damage given (none
// for 0), and, when worn, one equipping effect that stays while worn and
// changes nothing, so that the equipped list shows whether it is on.
std::string ItemFile(uint32_t flags, uint16_t itemType, uint16_t diceSides, bool bEquipEffect)
{
    Writer item = Writer::Item();
    Writer::ItemHeader header;
    header.flags = flags;
    header.itemType = itemType;
    item.SetItemHeader(header);
    if (bEquipEffect) {
        Writer::EffectRecord effect;
        effect.opcode = CGameEffect::OPCODE_STATE_FLAGS;
        effect.timing = CGameEffect::TIMING_WHILE_EQUIPPED;
        item.AddEffectRecord(effect).SetHeaderEffectCount(1);
    }
    if (diceSides != 0) {
        Writer::ItemAbility melee;
        melee.type = 1;
        melee.diceCount = 1;
        melee.diceSides = diceSides;
        item.AddItemAbility(melee);
    }
    return item.Bytes();
}

// A cursed bow with an equipping effect, and arrows it shoots.
std::string BowFile()
{
    Writer item = Writer::Item();
    Writer::ItemHeader header;
    header.flags = kCursed;
    header.itemType = 15;
    item.SetItemHeader(header);
    Writer::EffectRecord effect;
    effect.opcode = CGameEffect::OPCODE_STATE_FLAGS;
    effect.timing = CGameEffect::TIMING_WHILE_EQUIPPED;
    item.AddEffectRecord(effect).SetHeaderEffectCount(1);
    Writer::ItemAbility launcher;
    launcher.type = 4;
    item.AddItemAbility(launcher);
    return item.Bytes();
}
std::string ArrowFile()
{
    Writer item = Writer::Item();
    Writer::ItemHeader header;
    header.itemType = 5;
    item.SetItemHeader(header);
    Writer::ItemAbility shot;
    shot.type = 2;
    shot.launcherKind = 1;
    item.AddItemAbility(shot);
    return item.Bytes();
}

} // namespace itemopcodetest

using namespace itemopcodetest;

class ItemOpcodeTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(kStart);
        InstallFiles("itm", {
                                {"POTION", ItemFile(0, 9, 0, false)},
                                {"RING", ItemFile(0, 10, 0, true)},
                                {"HEXRING", ItemFile(kCursed, 10, 0, true)},
                                {"BLADE", ItemFile(0, 20, 8, true)},
                                {"HEXBLADE", ItemFile(kCursed, 20, 10, true)},
                                {"HEXBOW", BowFile()},
                                {"ARROW", ArrowFile()},
                            });
    }
    void TearDown() override
    {
        for (CGameSprite* pCreature : m_creatures) {
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        }
        Game().m_partyCount = 0;
        EffectHarness::TearDown();
    }

    CGameSprite* Creature(bool bPartyMember)
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature == nullptr)
            return nullptr;
        m_creatures.push_back(pCreature);
        if (bPartyMember)
            MakePartyMember(pCreature);
        for (CItem*& pItem : pCreature->m_equipment.m_items) {
            if (pItem != nullptr && &pItem != &pCreature->m_equipment.m_items[Equipment::SLOT_DEFAULT_WEAPON]) {
                delete pItem;
                pItem = nullptr;
            }
        }
        pCreature->m_equippedEffects.Clear();
        pCreature->ApplyEffects();
        return pCreature;
    }
    static CItem* Put(CGameSprite* pCreature, int32_t nSlot, const char* szName)
    {
        delete pCreature->m_equipment.m_items[nSlot];
        auto* pItem = new CItem(CResourceName(szName), 1, 0, 0, 0, 0);
        pCreature->m_equipment.m_items[nSlot] = pItem;
        return pItem;
    }
    static void FillSlots(CGameSprite* pCreature, int32_t nFirst, int32_t nLast, const char* szName = "RING")
    {
        for (int32_t nSlot = nFirst; nSlot <= nLast; ++nSlot)
            Put(pCreature, nSlot, szName);
    }
    static std::string NameIn(CGameSprite* pCreature, int32_t nSlot)
    {
        CItem* pItem = pCreature->m_equipment.m_items[nSlot];
        return pItem == nullptr ? std::string() : std::string(static_cast<const char*>(pItem->m_resRef.GetString()));
    }
    // The slots holding an item of the name.
    static std::vector<int32_t> SlotsOf(CGameSprite* pCreature, const char* szName)
    {
        std::vector<int32_t> slots;
        for (int32_t nSlot = 0; nSlot < Equipment::NUM_SLOTS; ++nSlot)
            if (NameIn(pCreature, nSlot) == szName)
                slots.push_back(nSlot);
        return slots;
    }
    static std::vector<CGameEffect*> OfOpcode(CEffectList& list, uint16_t opcode)
    {
        std::vector<CGameEffect*> found;
        for (CGameEffect* pEffect : Elements(list))
            if (pEffect->opcode == opcode)
                found.push_back(pEffect);
        return found;
    }
    static CGameEffect* ItemEffect(uint16_t opcode, const char* szItem, uint16_t timing, int32_t duration,
                                   int32_t param1 = 0, int32_t param2 = 0)
    {
        CGameEffectRecord record = Record(opcode, param1, param2, timing, duration);
        std::memset(record.resource, 0, sizeof(record.resource));
        std::memcpy(record.resource, szItem, std::strlen(szItem));
        return Make(record);
    }
    static void Give(CGameSprite* pCreature, CGameEffect* pEffect)
    {
        pCreature->AddEffect(pEffect, 1, 1);
        pCreature->ApplyEffects();
    }
    size_t DisposableCount() { return static_cast<size_t>(Game().m_disposableItems.GetCount()); }

    std::vector<CGameSprite*> m_creatures;
};

// A timed item goes into the first free backpack slot of the party member
// and leaves a removal that waits for the effect's end tick and then takes
// that item away; a permanent one stays for good.
TEST_F(ItemOpcodeTest, TimedCreatedItemGoesAwayWhenTheEffectEnds)
{
    CGameSprite* pCreature = Creature(true);
    ASSERT_NE(pCreature, nullptr);
    FillSlots(pCreature, 22, 23);
    Put(pCreature, 17, "BLADE");   // a quick slot: no party backpack slot

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_CREATE_ITEM, "POTION", kTimed, 30));
    EXPECT_EQ(SlotsOf(pCreature, "POTION"), std::vector<int32_t>{24});
    std::vector<CGameEffect*> removals = OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_DESTROY_ITEM);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->resource, "POTION");
    EXPECT_EQ(removals[0]->timing & 0xFF, CGameEffect::TIMING_DELAY_PERMANENT);
    EXPECT_EQ(removals[0]->duration, kStart + 30 * 15);
    EXPECT_TRUE(OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_CREATE_ITEM).empty());

    SetClock(kStart + 30 * 15 - 1);
    pCreature->ApplyEffects();
    EXPECT_EQ(SlotsOf(pCreature, "POTION"), std::vector<int32_t>{24});
    SetClock(kStart + 30 * 15);
    pCreature->ApplyEffects();
    EXPECT_TRUE(SlotsOf(pCreature, "POTION").empty());
    EXPECT_EQ(NameIn(pCreature, 22), "RING");
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_CREATE_ITEM, "POTION", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pCreature, "POTION"), std::vector<int32_t>{24});
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// Where each kind of holder receives the item, and the cases that make
// nothing. A full backpack leaves no removal behind: it would later destroy
// the item of that name the creature already carries.
TEST_F(ItemOpcodeTest, CreatedItemSlotAndTheCasesThatMakeNothing)
{
    struct Case {
        const char* what;
        bool partyMember;
        int32_t fillFirst, fillLast;
        const char* item;
        std::vector<int32_t> potionSlots;
        size_t removals;
    };
    const Case cases[] = {
        {"creature: quick slots count", false, -1, -1, "POTION", {17}, 1},
        {"creature: the override slot is the last", false, 17, 41, "POTION", {42}, 1},
        {"creature: all full", false, 17, 42, "POTION", {}, 0},
        {"party member: backpack full", true, 22, 41, "POTION", {45}, 0},
        {"name not listed", true, -1, -1, "NOSUCH", {45}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pCreature = Creature(c.partyMember);
        ASSERT_NE(pCreature, nullptr);
        if (c.fillFirst >= 0)
            FillSlots(pCreature, c.fillFirst, c.fillLast);
        if (c.partyMember)
            Put(pCreature, 45, "POTION");
        Give(pCreature, ItemEffect(CGameEffect::OPCODE_CREATE_ITEM, c.item, kTimed, 30));
        EXPECT_EQ(SlotsOf(pCreature, "POTION"), c.potionSlots);
        EXPECT_EQ(OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_DESTROY_ITEM).size(), c.removals);
        EXPECT_TRUE(OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_CREATE_ITEM).empty());
    }
}

// Of two items of the name only the one in the lowest slot goes, to the
// game's disposable list; the creature re-evaluates whether or not one was
// found.
TEST_F(ItemOpcodeTest, DestroyTakesOnlyTheLowestSlotsItem)
{
    CGameSprite* pCreature = Creature(false);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 30, "POTION");
    Put(pCreature, 19, "POTION");

    auto pDestroy = std::unique_ptr<CGameEffect>(ItemEffect(CGameEffect::OPCODE_DESTROY_ITEM, "POTION", kPermanent, 0));
    pCreature->m_effectsDirty = FALSE;
    EXPECT_EQ(pDestroy->ApplyEffect(pCreature), 1);
    EXPECT_EQ(SlotsOf(pCreature, "POTION"), std::vector<int32_t>{30});
    EXPECT_EQ(DisposableCount(), 1u);
    EXPECT_EQ(pDestroy->done, 1);
    EXPECT_TRUE(pCreature->m_effectsDirty);

    auto pNone = std::unique_ptr<CGameEffect>(ItemEffect(CGameEffect::OPCODE_DESTROY_ITEM, "POTIONS", kPermanent, 0));
    pCreature->m_effectsDirty = FALSE;
    pNone->ApplyEffect(pCreature);
    EXPECT_EQ(SlotsOf(pCreature, "POTION"), std::vector<int32_t>{30});
    EXPECT_EQ(DisposableCount(), 1u);
    EXPECT_EQ(pNone->done, 1);
    EXPECT_TRUE(pCreature->m_effectsDirty);
}

// Destroying a spare copy from the backpack leaves the equipping effects of
// the copy in use alone; destroying the worn item takes its effects off.
TEST_F(ItemOpcodeTest, DestroyUnequipsOnlyAnItemInUse)
{
    CGameSprite* pCreature = Creature(false);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 43, "BLADE");
    pCreature->SelectWeaponAbility(43, 0, 0, 0);
    Put(pCreature, 20, "BLADE");
    Put(pCreature, 1, "RING");
    pCreature->EquipSlot(1);
    ASSERT_EQ(pCreature->m_equippedEffects.GetCount(), 2);

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_DESTROY_ITEM, "BLADE", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pCreature, "BLADE"), std::vector<int32_t>{43});
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 2);

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_DESTROY_ITEM, "RING", kPermanent, 0));
    EXPECT_TRUE(SlotsOf(pCreature, "RING").empty());
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);

    // The slot routine the weapon opcodes and the creature use keeps the
    // same rule.
    Put(pCreature, 21, "BLADE");
    DestroyItemInSlot(pCreature, 21);
    EXPECT_EQ(SlotsOf(pCreature, "BLADE"), std::vector<int32_t>{43});
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
    DestroyItemInSlot(pCreature, 43);
    EXPECT_TRUE(SlotsOf(pCreature, "BLADE").empty());
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 0);
}

// The new item takes the slot and is equipped, the old one is taken off and
// deleted, and a timed replacement leaves its removal; a slot outside 0..46
// changes nothing and leaves nothing behind.
TEST_F(ItemOpcodeTest, ReplaceEquipsTheNewItemAndIgnoresAnUnknownSlot)
{
    CGameSprite* pCreature = Creature(false);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 1, "POTION");
    Give(pCreature, ItemEffect(CGameEffect::OPCODE_REPLACE_ITEM, "RING", kTimed, 10, 1));
    EXPECT_EQ(NameIn(pCreature, 1), "RING");
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
    std::vector<CGameEffect*> removals = OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_DESTROY_ITEM);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->resource, "RING");
    EXPECT_EQ(removals[0]->duration, kStart + 10 * 15);

    // Replacing the worn ring takes its effects off before the new one's go on.
    Give(pCreature, ItemEffect(CGameEffect::OPCODE_REPLACE_ITEM, "HEXRING", kPermanent, 0, 1));
    EXPECT_EQ(NameIn(pCreature, 1), "HEXRING");
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
    EXPECT_EQ(OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_DESTROY_ITEM).size(), 1u);

    pCreature->m_effects.Clear();
    for (int32_t nSlot : {47, -1, 1000}) {
        SCOPED_TRACE(nSlot);
        Give(pCreature, ItemEffect(CGameEffect::OPCODE_REPLACE_ITEM, "POTION", kTimed, 10, nSlot));
        EXPECT_TRUE(SlotsOf(pCreature, "POTION").empty());
        EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    }
}

// A party member's cursed items leave their slots for the first free
// backpack slot (lower than their own, if need be) and are dropped when the
// backpack is full; worn ones are taken off first. An item that moved up
// into the backpack is not met a second time: with one free slot the worn
// item lands there and stays.
TEST_F(ItemOpcodeTest, RemoveCurseMovesCursedItemsToTheBackpackOrDropsThem)
{
    CGameSprite* pCreature = Creature(true);
    ASSERT_NE(pCreature, nullptr);
    FillSlots(pCreature, 22, 25);
    Put(pCreature, 30, "HEXRING");
    Put(pCreature, 2, "HEXRING");
    pCreature->EquipSlot(2);
    Put(pCreature, 3, "RING");
    pCreature->EquipSlot(3);
    ASSERT_EQ(pCreature->m_equippedEffects.GetCount(), 2);
    ClearQueue();

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pCreature, "HEXRING"), (std::vector<int32_t>{26, 27}));
    EXPECT_EQ(NameIn(pCreature, 3), "RING");
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());

    // One free slot: the worn item takes it and stays.
    CGameSprite* pOther = Creature(true);
    ASSERT_NE(pOther, nullptr);
    FillSlots(pOther, 22, 41);
    delete pOther->m_equipment.m_items[35];
    pOther->m_equipment.m_items[35] = nullptr;
    Put(pOther, 0, "HEXRING");
    pOther->EquipSlot(0);
    Give(pOther, ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pOther, "HEXRING"), std::vector<int32_t>{35});
    EXPECT_TRUE(pOther->m_equippedEffects.IsEmpty());

    // Full: both the new one and the one already in the backpack go to the
    // ground pile where the creature stands.
    Put(pOther, 4, "HEXRING");
    ClearQueue();
    Give(pOther, ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0));
    EXPECT_TRUE(SlotsOf(pOther, "HEXRING").empty());
    EXPECT_EQ(SlotsOf(pOther, "RING").size(), 19u);
    POINT at{};
    pOther->GetPosition(at);
    const int32_t nPile = m_area->FindGroundPile(at);
    ASSERT_NE(nPile, -1);
    std::vector<CMessageContainerItems*> placed = QueuedOf<CMessageContainerItems>();
    ASSERT_EQ(placed.size(), 2u);
    for (CMessageContainerItems* pMessage : placed)
        EXPECT_EQ(pMessage->m_targetId, nPile);
}

// The cursed weapon in use is taken off, its quick weapon button emptied,
// and the best melee weapon left is chosen.
TEST_F(ItemOpcodeTest, RemoveCurseOfTheWeaponInUseChoosesAnother)
{
    CGameSprite* pCreature = Creature(true);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 43, "HEXBLADE");
    Put(pCreature, 44, "BLADE");
    pCreature->SelectWeaponAbility(43, 0, 0, 0);
    ASSERT_EQ(pCreature->m_equipment.m_selectedWeapon, 43);
    ASSERT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
    pCreature->m_quickWeapons[0].m_key.m_type = 2;
    pCreature->m_quickWeapons[0].m_key.m_slot = 43;
    pCreature->m_quickWeapons[0].m_key.m_ability = 0;
    pCreature->m_quickWeapons[0].m_count = 1;

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pCreature, "HEXBLADE"), std::vector<int32_t>{22});
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 44);
    EXPECT_EQ(pCreature->m_quickWeapons[0].m_key.m_type, -1);
    // Only the new weapon's equipping effect is on.
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
}

// A cursed launcher of the arrows in use is taken off with its effects
// although its own slot is not the selected one, and a melee weapon is
// chosen in place of the arrows it no longer shoots.
TEST_F(ItemOpcodeTest, RemoveCurseOfTheLauncherInUseTakesItsEffectsOff)
{
    CGameSprite* pCreature = Creature(false);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 11, "ARROW");
    Put(pCreature, 43, "HEXBOW");
    Put(pCreature, 44, "BLADE");
    pCreature->SelectWeaponAbility(11, 0, 0, 0);
    ASSERT_EQ(pCreature->m_equipment.m_selectedWeapon, 11);
    ASSERT_EQ(pCreature->m_equippedEffects.GetCount(), 1);

    Give(pCreature, ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0));
    EXPECT_EQ(SlotsOf(pCreature, "HEXBOW"), std::vector<int32_t>{17});
    EXPECT_EQ(NameIn(pCreature, 11), "ARROW");
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 44);
    // The blade's effect alone.
    EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), 1);
}

// param2 1 ends the recurring texts, their effects and their steps, and
// leaves cursed items where they are.
TEST_F(ItemOpcodeTest, RemoveCurseOfTheTextsLeavesItemsAlone)
{
    CGameSprite* pCreature = Creature(true);
    ASSERT_NE(pCreature, nullptr);
    Put(pCreature, 2, "HEXRING");
    pCreature->m_effects.AddTail(MakeFunction(Record(CGameEffect::OPCODE_RECURRING_TEXT, 0, 0, kPermanent)));
    pCreature->m_effects.AddTail(MakeFunction(Record(CGameEffect::OPCODE_RECURRING_TEXT, 0, 0, kPermanent)));
    auto* pText = new CEffectStepRegeneration;
    pText->kind = CEffectStep::KIND_RECURRING_TEXT;
    auto* pRegeneration = new CEffectStepRegeneration;
    pCreature->m_effectTimers.AddTail(pText);
    pCreature->m_effectTimers.AddTail(pRegeneration);
    ClearQueue();

    auto pRemove = std::unique_ptr<CGameEffect>(ItemEffect(CGameEffect::OPCODE_REMOVECURSE, "", kPermanent, 0, 0, 1));
    EXPECT_EQ(pRemove->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pRemove->done, 1);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    EXPECT_EQ(pText->stopRequested, 1);
    EXPECT_EQ(pRegeneration->stopRequested, 0);
    EXPECT_EQ(SlotsOf(pCreature, "HEXRING"), std::vector<int32_t>{2});
}

TEST_F(ItemOpcodeTest, EachOpcodeHasItsClassAndIdentifyEndsAtOnce)
{
    for (uint16_t opcode : {CGameEffect::OPCODE_REMOVECURSE, CGameEffect::OPCODE_CREATE_ITEM,
                            CGameEffect::OPCODE_DESTROY_ITEM, CGameEffect::OPCODE_REPLACE_ITEM,
                            CGameEffect::OPCODE_IDENTIFY})
        EXPECT_TRUE(CGameEffect::HasOwnClass(opcode)) << opcode;
    CGameSprite* pCreature = Creature(true);
    ASSERT_NE(pCreature, nullptr);
    Give(pCreature, ItemEffect(CGameEffect::OPCODE_IDENTIFY, "", kTimed, 10));
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}
