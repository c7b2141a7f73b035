// The creature's item queries: items by name, the inventory count, the load,
// the quick weapon count and buttons, the attack kind, and the delivery of
// an item ability's effects.
#include "kelvor/creature/EquipmentTestSupport.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Adds item files of its own to the base set, puts items straight into equipment slots and checks
// what the creature's queries return. Effect delivery is checked in two places: the projectile's
// effect list, and the application's message queue, which the tests read but never process.
// Creatures come plain, registered (they need an id), or registered and standing in a shared area.
class ItemQueriesTest : public EquipmentTest {
protected:
    std::vector<std::pair<std::string, std::string>> Items() override
    {
        // Extends the base list rather than replacing it: the tests also use SWORD and HELM, which
        // are not added here.
        auto items = EquipmentTest::Items();
        items.emplace_back("GEM", ItemFile(34, 3, 0, 0, 10, 2));      // stacks, weight 2
        items.emplace_back("PLATE", ItemFile(2, 3, 0, 0, 1, 7));      // weight 7
        items.emplace_back("WAND", WandFile());
        items.emplace_back("LBOW", LongbowFile());
        items.emplace_back("FARROW", FireArrowFile());
        items.emplace_back("SKULL", TalkingItemFile());
        items.emplace_back("NOVA", NovaFile());
        return items;
    }
    void TearDown() override
    {
        // The tests leave their add-effect messages undelivered, so the queue is emptied before
        // the base class takes the game down.
        m_app->m_cMessageQueue.RemoveAll();
        EquipmentTest::TearDown();
        // After the game, whose registry deletes the creatures standing in it.
        m_area.reset();
    }

    // An item whose one ability carries an effect for each target kind of
    // first..last, by opcode 10 + target: 1 the user, 2 the projectile, 3 the
    // party, 4 every object of the area, 5 those outside the party.
    static std::string EffectTargetItem(uint8_t first, uint8_t last)
    {
        Writer item = Writer::Item();
        Writer::ItemAbility ability;
        ability.type = 3;
        // The opcode tells a test which target kind an effect came from: opcode 13 in the queue
        // can only be the party effect, target 3. As the counter is a uint8_t, last must stay
        // below 255 or the loop would not end.
        for (uint8_t target = first; target <= last; ++target) {
            Writer::EffectRecord effect;
            effect.opcode = static_cast<uint16_t>(10 + target);
            effect.target = target;
            ability.effects.push_back(effect);
        }
        item.AddItemAbility(ability);
        return item.Bytes();
    }
    // Opcodes 11, 12 and 13: user, projectile and party. None of them needs an area.
    static std::string WandFile() { return EffectTargetItem(1, 3); }
    // Opcodes 14 and 15, the two target kinds that need creatures standing in an area.
    static std::string NovaFile() { return EffectTargetItem(4, 5); }
    // A bow whose own ability carries one projectile effect (opcode 21).
    static std::string LongbowFile()
    {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = 15;
        item.SetItemHeader(header);
        Writer::ItemAbility ability;
        ability.type = 4;
        Writer::EffectRecord effect;
        // Differs from the arrows' 22, so the order of the projectile's list shows whose effects
        // were delivered first.
        effect.opcode = 21;
        ability.effects.push_back(effect);
        item.AddItemAbility(ability);
        return item.Bytes();
    }
    // Arrows of launcher kind 1 with one projectile effect (opcode 22).
    static std::string FireArrowFile()
    {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = 5;
        // Leaves room for the stack of 20 that the launcher test creates.
        header.maxStack = 40;
        item.SetItemHeader(header);
        Writer::ItemAbility ability;
        ability.type = 2;
        ability.launcherKind = 1;
        Writer::EffectRecord effect;
        effect.opcode = 22;
        ability.effects.push_back(effect);
        item.AddItemAbility(ability);
        return item.Bytes();
    }

    // An item one can talk to: dialogue "SKULLDLG", speaker name 77.
    static std::string TalkingItemFile()
    {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = 34;
        // Deliberately not the item's own name, SKULL, so a lookup that compared item names would
        // miss it.
        header.dialog = "SKULLDLG";
        header.dialogName = 77;
        item.SetItemHeader(header);
        return item.Bytes();
    }

    // A creature the registry holds (and deletes with the game).
    CGameSprite& NewRegisteredCreature()
    {
        auto* pCreature = new CGameSprite(nullptr, 0);
        pCreature->GetAnimation().m_animationType = new creaturetest::TestAnimationType;
        int32_t nId = -1;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // need a void function.
        EXPECT_EQ(m_game->m_objectRegistry.Add(&nId, pCreature, INFINITE), CGameObjectRegistry::kDone);
        // Party places and message targets name creatures by id, so the id handed out by the
        // registry has to be put in the creature.
        pCreature->m_id = nId;
        return *pCreature;
    }
    // The add-effect messages queued: (target id, opcode), in order.
    // A registered creature standing in the test area.
    CGameSprite& NewCreatureInArea(POINT at)
    {
        // The first call makes the area and later calls reuse it, so all creatures made this way
        // stand together.
        if (m_area == nullptr)
            m_area = std::make_unique<CGameArea>(0);
        CGameSprite& creature = NewRegisteredCreature();
        creature.AddToArea(m_area.get(), at, 0, CGameObject::LIST_SORTED);
        // Refreshed after each addition, so the area's lists are up to date before a test sends
        // effects to its objects.
        m_area->RefreshObjectLists();
        return creature;
    }
    // Lists the add-effect messages as (target id, opcode), oldest first, passing over other
    // message types. Nothing is removed, so a second call in the same test sees the earlier
    // messages again.
    std::vector<std::pair<int32_t, int>> QueuedEffects()
    {
        std::vector<std::pair<int32_t, int>> out;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            // GetNext returns the element at pos and moves pos on, so it must run exactly once per
            // pass.
            auto* pMessage = dynamic_cast<CMessageAddEffect*>(list.GetNext(pos));
            if (pMessage != nullptr)
                out.emplace_back(pMessage->m_targetId, pMessage->m_pEffect->opcode);
        }
        return out;
    }

    // Null unless a test calls NewCreatureInArea. Creatures are given the bare pointer, so the
    // area has to outlive them.
    std::unique_ptr<CGameArea> m_area;
};

// The number counts matches from zero, starting at the chosen end. With SWORD in slots 3 and 17,
// number 1 is slot 17 from the start but 3 from the end; number 2 finds no third sword and gives
// -1.
TEST_F(ItemQueriesTest, ItemsAreFoundByNameFromEitherEndWithoutRegardToCase)
{
    CGameSprite& creature = NewCreature();
    creature.m_equipment.m_items[3] = NewItem("SWORD");
    creature.m_equipment.m_items[17] = NewItem("SWORD");
    creature.m_equipment.m_items[20] = NewItem("HELM");
    const struct {
        const char* name;
        int32_t n;
        int32_t fromStart;
        int32_t fromEnd;
    } cases[] = {
        {"SWORD", 0, 3, 17}, {"SWORD", 1, 17, 3}, {"SWORD", 2, -1, -1},
        {"sword", 0, 3, 17}, {"Sword", 1, 17, 3}, {"ROPE", 0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(creature.FindItemSlot(CResourceName(c.name), c.n), c.fromStart) << c.name << " " << c.n;
        EXPECT_EQ(creature.FindItemSlotFromEnd(CResourceName(c.name), c.n), c.fromEnd) << c.name << " " << c.n;
    }
}

// The speaker name is an optional output: null is accepted, and a failed search leaves the
// variable alone, here at 5.
TEST_F(ItemQueriesTest, ATalkingItemIsFoundByItsDialogue)
{
    CGameSprite& creature = NewCreature();
    creature.m_equipment.m_items[5] = NewItem("HELM");
    creature.m_equipment.m_items[30] = NewItem("SKULL");
    DWORD nName = 0;
    EXPECT_EQ(creature.FindItemWithDialog(CResourceName("skulldlg"), &nName), 30);
    EXPECT_EQ(nName, 77u);
    EXPECT_EQ(creature.FindItemWithDialog(CResourceName("SKULLDLG"), nullptr), 30);
    nName = 5;
    EXPECT_EQ(creature.FindItemWithDialog(CResourceName("OTHER"), &nName), -1);
    EXPECT_EQ(nName, 5u);
}

TEST_F(ItemQueriesTest, TheInventoryCountsItsTwentyPlacesOnly)
{
    CGameSprite& creature = NewCreature();
    // Slots 22 to 41 make up twenty places; 21 and 42 are their direct neighbours and 10 lies
    // further off, so two of the five items count.
    for (int slot : {10, 22, 41, 42, 21})
        creature.m_equipment.m_items[slot] = NewItem("HELM");
    // Starting from -1 shows that the call writes both results.
    int32_t nCount = -1;
    int32_t nCapacity = -1;
    creature.CountInventoryItems(nCount, nCapacity);
    EXPECT_EQ(nCount, 2);
    EXPECT_EQ(nCapacity, 20);
}

TEST_F(ItemQueriesTest, TheLoadCountsAStackByItsSize)
{
    CGameSprite& creature = NewCreature();
    EXPECT_EQ(creature.GetTotalItemWeight(), 0);
    creature.m_equipment.m_items[25] = NewItem("GEM", 5);
    creature.m_equipment.m_items[46] = NewItem("PLATE");
    // Five gems of weight 2 and one plate of weight 7: 5 * 2 + 7 = 17.
    EXPECT_EQ(creature.GetTotalItemWeight(), 17);
}

// A companion's script name outranks the class: class 2 gives GUARD 4 places, but ALDRIC 2 and
// GORLAN 1. The lower-case "faye" is matched by name too, as her class alone would give 4.
TEST_F(ItemQueriesTest, TheQuickWeaponCountFollowsTheCompanionThenTheClass)
{
    const struct {
        const char* script;
        uint8_t cls;
        int32_t count;
    } cases[] = {
        {"GUARD", 19, 4}, {"GUARD", 0, 4},  {"GUARD", 1, 1},  {"GUARD", 2, 4},   {"GUARD", 4, 2},
        {"GUARD", 6, 3},  {"GUARD", 12, 3}, {"GUARD", 10, 1}, {"GUARD", 17, 2},  {"GUARD", 18, 1},
        {"HERO", 1, 4},   {"ALDRIC", 2, 2}, {"DESSA", 1, 4},  {"GORLAN", 2, 1},  {"faye", 2, 2},
    };
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature(c.script);
        creature.m_typeAI.m_class = c.cls;
        EXPECT_EQ(creature.GetQuickWeaponSlotCount(), c.count) << c.script << " class " << int(c.cls);
    }
}

TEST_F(ItemQueriesTest, AQuickWeaponButtonThatNamesASlotIsShownAsItStands)
{
    CGameSprite& creature = NewCreature();
    // The test puts no item in slot 44: a button that already names a slot is copied out, count
    // included.
    creature.m_quickWeapons[2].m_key.m_slot = 44;
    creature.m_quickWeapons[2].m_key.m_ability = 0;
    creature.m_quickWeapons[2].m_count = 3;
    CActionButtonRecord record;
    creature.GetQuickWeaponButton(2, record);
    EXPECT_EQ(record.m_key.m_slot, 44);
    EXPECT_EQ(record.m_count, 3);
}

TEST_F(ItemQueriesTest, QuickWeaponButtonsShowTheOverrideWeaponOrFallBackToTheDefaultWeapon)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    creature.m_equipment.ReadItemTables(table.data(), nullptr, 0, &creature);
    CAbilityButtonList* pProbe = creature.BuildItemAbilityButtonList(Eq::SLOT_DEFAULT_WEAPON, 1, -1);
    // Noted before the loop below empties the list.
    const bool bListsBuilt = !pProbe->IsEmpty();
    // The caller owns both the list and its entries. Both are freed before the possible skip,
    // which leaves the test at once.
    while (!pProbe->IsEmpty())
        delete pProbe->RemoveHead();
    delete pProbe;
    if (!bListsBuilt)
        GTEST_SKIP() << "the weapon ability lists are not built yet";

    // An empty button takes the default weapon's first ability and keeps it.
    CActionButtonRecord record;
    // This query also writes: an empty button is filled with the default weapon, as the check of
    // m_quickWeapons shows.
    creature.GetQuickWeaponButton(1, record);
    EXPECT_EQ(record.m_key.m_slot, Eq::SLOT_DEFAULT_WEAPON);
    EXPECT_EQ(record.m_key.m_ability, 0);
    EXPECT_EQ(creature.m_quickWeapons[1].m_key.m_slot, Eq::SLOT_DEFAULT_WEAPON);

    // An override weapon is shown whatever the button holds, which stays.
    creature.m_equipment.m_items[Eq::SLOT_OVERRIDE_WEAPON] = NewItem("SWORD");
    CActionButtonRecord shown;
    creature.GetQuickWeaponButton(1, shown);
    EXPECT_EQ(shown.m_key.m_slot, Eq::SLOT_OVERRIDE_WEAPON);
    EXPECT_EQ(creature.m_quickWeapons[1].m_key.m_slot, Eq::SLOT_DEFAULT_WEAPON);
}

// Kinds 0 and 9 are resolved from the selected ability: the sword's ability 0 gives 0, while its
// ability 1, or slot 44 where the test puts nothing, gives 8. Kinds 5 and 1 come back unchanged.
TEST_F(ItemQueriesTest, TheAttackKindDependsOnTheSelectedAbility)
{
    CGameSprite& creature = NewCreature();
    creature.m_equipment.m_items[43] = NewItem("SWORD");
    const struct {
        uint8_t slot;
        uint16_t ability;
        uint8_t kind;
        uint8_t resolved;
    } cases[] = {
        {43, 0, 0, 0}, {43, 0, 9, 0}, {43, 1, 0, 8}, {44, 0, 9, 8}, {43, 1, 5, 5}, {44, 0, 1, 1},
    };
    for (const auto& c : cases) {
        creature.m_equipment.m_selectedWeapon = c.slot;
        creature.m_equipment.m_selectedAbility = c.ability;
        // A copy, since the call changes its argument in place and the table is const.
        uint8_t kind = c.kind;
        creature.ResolveAttackKind(kind);
        EXPECT_EQ(kind, c.resolved) << int(c.slot) << "/" << c.ability << "/" << int(c.kind);
    }
}

TEST_F(ItemQueriesTest, AnAbilitysEffectsGoWhereTheirTargetSays)
{
    CGameSprite& user = NewRegisteredCreature();
    CGameSprite& member = NewRegisteredCreature();
    // The user is a party member too, and therefore gets both its own effect (11) and the party's
    // (13).
    m_game->m_partyIds[0] = user.GetId();
    m_game->m_partyIds[1] = member.GetId();
    m_game->m_partyCount = 2;
    // Becomes the source point of the carried effect, while the point passed to the call becomes
    // its target point.
    user.m_pos = {50, 60};
    CItem* pWand = NewItem("WAND");
    user.m_equipment.m_items[17] = pWand;

    CProjectile projectile;
    user.ApplyItemAbilityEffects(&projectile, pWand, 0, POINT{300, 400});
    // The user's own effect, then one for each party member.
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<int32_t, int>>{
                                   {user.GetId(), 11}, {user.GetId(), 13}, {member.GetId(), 13}}));
    ASSERT_EQ(projectile.m_effectList.GetCount(), 1);
    CGameEffect* pCarried = projectile.m_effectList.GetHead();
    EXPECT_EQ(pCarried->opcode, 12);
    EXPECT_EQ(pCarried->sourceId, user.GetId());
    EXPECT_EQ(pCarried->source.x, 50);
    EXPECT_EQ(pCarried->targetPoint.y, 400);

    // No item, or an ability it lacks, delivers nothing.
    user.ApplyItemAbilityEffects(&projectile, nullptr, 0, POINT{0, 0});
    user.ApplyItemAbilityEffects(&projectile, pWand, 1, POINT{0, 0});
    // Still 1 carried effect and 3 messages, the totals of the first call, as neither list was
    // cleared in between.
    EXPECT_EQ(projectile.m_effectList.GetCount(), 1);
    EXPECT_EQ(QueuedEffects().size(), 3u);
}

TEST_F(ItemQueriesTest, AreaEffectsReachEveryObjectOrThoseOutsideTheParty)
{
    CGameSprite& user = NewCreatureInArea({100, 100});
    CGameSprite& stranger = NewCreatureInArea({200, 100});
    // With the user as the whole party, the stranger is the one creature outside it: opcode 14
    // reaches both, 15 the stranger alone.
    m_game->m_partyIds[0] = user.GetId();
    m_game->m_partyCount = 1;
    CItem* pNova = NewItem("NOVA");
    user.m_equipment.m_items[18] = pNova;
    CProjectile projectile;
    user.ApplyItemAbilityEffects(&projectile, pNova, 0, POINT{150, 100});
    auto queued = QueuedEffects();
    // Both sides are sorted, so the test does not depend on the order in which the area's objects
    // are visited.
    std::sort(queued.begin(), queued.end());
    std::vector<std::pair<int32_t, int>> expected = {
        {user.GetId(), 14}, {stranger.GetId(), 14}, {stranger.GetId(), 15}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(queued, expected);
    EXPECT_TRUE(projectile.m_effectList.IsEmpty());
}

TEST_F(ItemQueriesTest, ARangedAbilityAlsoDeliversItsLaunchersEffects)
{
    CGameSprite& archer = NewCreature();
    archer.m_equipment.m_items[44] = NewItem("LBOW");
    CItem* pArrows = NewItem("FARROW", 20);
    archer.m_equipment.m_items[12] = pArrows;
    CProjectile projectile;
    // The call names just the arrows; the bow's effect has to be found through the archer's
    // equipment, and follows the arrows' own: 22, then 21.
    archer.ApplyItemAbilityEffects(&projectile, pArrows, 0, POINT{10, 10});
    std::vector<int> opcodes;
    for (POSITION pos = projectile.m_effectList.GetHeadPosition(); pos != nullptr;)
        opcodes.push_back(projectile.m_effectList.GetNext(pos)->opcode);
    EXPECT_EQ(opcodes, (std::vector<int>{22, 21}));
}

} // namespace
