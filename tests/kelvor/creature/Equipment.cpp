// The creature's equipment: the item tables read into the slots and written
// back, the default weapons, the selected weapon, the launcher lookup and
// equipping.
#include "kelvor/creature/EquipmentTestSupport.h"
#include "kelvor/ai/FeedbackProbe.h"

#include "script/CScriptAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file position of each slot (slot 10 has none).
constexpr int kPositionOfSlot[47] = {3,  6,  7,  8,  4,  19, 5,  0,  1,  2,  -1, 13, 14, 15, 16, 17,
                                     18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                     35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 9,  10, 11, 12};

std::string NameOfSlot(int slot)
{
    return "S" + std::to_string(slot);
}

TEST_F(EquipmentTest, WithoutItemsEveryCreatureHoldsItsDefaultWeaponSelectedAndNotEquipped)
{
    const struct {
        const char* script;
        const char* weapon;
    } cases[] = {{"GUARD", "FIST"}, {"hero", "FIST"}, {"ALDRIC", "CWALDRIC"}, {"Dessa", "CWDESSA"},
                 {"GORLAN", "CWGORLAN"}};
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature(c.script);
        SlotTable table = EmptySlotTable();
        creature.m_equipment.ReadItemTables(table.data(), nullptr, 0, &creature);
        EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), c.weapon) << c.script;
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, Eq::SLOT_DEFAULT_WEAPON);
        EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
        EXPECT_EQ(creature.m_equipment.m_owner, &creature);
        EXPECT_TRUE(EquippedMarkers(creature).empty()) << c.script;
        for (int slot = 0; slot < Eq::NUM_SLOTS; ++slot)
            if (slot != Eq::SLOT_DEFAULT_WEAPON)
                EXPECT_EQ(creature.m_equipment.m_items[slot], nullptr) << slot;
    }
}

TEST_F(EquipmentTest, AWornItemIsEquippedWithTheDefaultWeapon)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    table[3] = 0;
    Read(creature, table, {"HELM"});
    EXPECT_EQ(SlotName(creature, 0), "HELM");
    EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), "FIST");
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, Eq::SLOT_DEFAULT_WEAPON);
    // The worn item first, then the selected weapon.
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7, 99}));
}

TEST_F(EquipmentTest, EveryPositionFillsItsSlotAndIsWrittenInTheWriterOrder)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    std::vector<std::string> names;
    for (int slot = 0; slot < Eq::NUM_SLOTS; ++slot) {
        if (slot == Eq::SLOT_DEFAULT_WEAPON)
            continue;
        table[kPositionOfSlot[slot]] = static_cast<uint16_t>(names.size());
        names.push_back(NameOfSlot(slot));
    }
    Read(creature, table, names);
    for (int slot = 0; slot < Eq::NUM_SLOTS; ++slot)
        if (slot != Eq::SLOT_DEFAULT_WEAPON)
            EXPECT_EQ(SlotName(creature, slot), NameOfSlot(slot)) << "slot " << slot;

    const Written written = Write(creature);
    std::vector<int> order = {7, 8, 9, 0, 4, 6, 1, 2, 3, 5, 43, 44, 45, 46, 11, 12, 13, 14, 15, 16};
    for (int slot = 17; slot <= 42; ++slot)
        order.push_back(slot);
    ASSERT_EQ(written.names.size(), order.size());
    for (size_t n = 0; n < order.size(); ++n) {
        EXPECT_EQ(written.names[n], NameOfSlot(order[n])) << "entry " << n;
        EXPECT_EQ(written.table[kPositionOfSlot[order[n]]], n) << "slot " << order[n];
    }
    EXPECT_EQ(written.table[Eq::SLOT_TABLE_SELECTED_WEAPON], Eq::SLOT_TABLE_DEFAULT_WEAPON);
    EXPECT_EQ(written.table[Eq::SLOT_TABLE_SELECTED_ABILITY], 0);

    // Read back by a second creature, every item is where it was.
    CGameSprite& copy = NewCreature();
    Read(copy, written.table, written.names);
    for (int slot = 0; slot < Eq::NUM_SLOTS; ++slot)
        EXPECT_EQ(SlotName(copy, slot), SlotName(creature, slot)) << "slot " << slot;
}

TEST_F(EquipmentTest, NoItemsWriteNoItemTable)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    creature.m_equipment.ReadItemTables(table.data(), nullptr, 0, &creature);
    SlotTable out{};
    BYTE* pItems = reinterpret_cast<BYTE*>(1);
    uint32_t nCount = 7;
    creature.m_equipment.WriteItemTables(out.data(), &pItems, &nCount);
    EXPECT_EQ(pItems, nullptr);
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(out, EmptySlotTable());
}

TEST_F(EquipmentTest, EntriesPastTheItemTableAreEmptiedInPlace)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    table[3] = 1;          // past a table of one item
    table[20] = 0x7FFF;
    table[9] = 0;
    const std::string items = ItemTable({"SWORD"});
    creature.m_equipment.ReadItemTables(table.data(), reinterpret_cast<const BYTE*>(items.data()), 1, &creature);
    EXPECT_EQ(creature.m_equipment.m_items[0], nullptr);
    EXPECT_EQ(creature.m_equipment.m_items[17], nullptr);
    EXPECT_EQ(SlotName(creature, 43), "SWORD");
    EXPECT_EQ(table[3], Eq::SLOT_TABLE_EMPTY);
    EXPECT_EQ(table[20], Eq::SLOT_TABLE_EMPTY);
    EXPECT_EQ(table[9], 0);
}

TEST_F(EquipmentTest, TheStoredSelectionNamesASlotWithTheAbilityOrFallsBackToTheDefaultWeapon)
{
    const struct {
        uint16_t stored;
        uint16_t ability;
        int expectedSlot;
        int expectedAbility;
    } cases[] = {
        {0, 0, 43, 0},            // first weapon slot
        {3, 0, 46, 0},            // last weapon slot
        {0xFFE1, 0, 12, 0},       // -31: quiver slot 12
        {0xFFFF, 0, 10, 0},       // -1: slot 42 is empty
        {0, 1, 10, 0},            // the sword has one ability
        {1000, 0, 10, 0},         // the default weapon, whatever the weapon slots hold
        {4, 0, 10, 0},            // past the weapon slots
        {0xFFD4, 0, 10, 0},       // -44: before slot 0
    };
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature();
        SlotTable table = EmptySlotTable();
        table[9] = 0;     // slot 43
        table[12] = 1;    // slot 46
        table[14] = 2;    // slot 12
        table[Eq::SLOT_TABLE_SELECTED_WEAPON] = c.stored;
        table[Eq::SLOT_TABLE_SELECTED_ABILITY] = c.ability;
        Read(creature, table, {"SWORD", "SWORD", "ARROW"});
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, c.expectedSlot) << c.stored << "/" << c.ability;
        EXPECT_EQ(creature.m_equipment.m_selectedAbility, c.expectedAbility) << c.stored << "/" << c.ability;
    }
}

TEST_F(EquipmentTest, ASelectedQuiverSlotIsStoredAsItsOffsetAndComesBack)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    table[9] = 0;     // the bow in slot 43
    table[14] = 1;    // the arrows in slot 12
    table[Eq::SLOT_TABLE_SELECTED_WEAPON] = 0xFFE1;
    Read(creature, table, {"BOW", "ARROW"});
    ASSERT_EQ(creature.m_equipment.m_selectedWeapon, 12);
    // The arrows' launcher is equipped before them.
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{15}));

    const Written written = Write(creature);
    EXPECT_EQ(written.table[Eq::SLOT_TABLE_SELECTED_WEAPON], 0xFFE1);
    EXPECT_EQ(written.table[Eq::SLOT_TABLE_SELECTED_ABILITY], 0);
    CGameSprite& copy = NewCreature();
    Read(copy, written.table, written.names);
    EXPECT_EQ(copy.m_equipment.m_selectedWeapon, 12);
}

TEST_F(EquipmentTest, TheLastCompanionKeepsItsWeaponInTheDefaultWeaponSlot)
{
    CGameSprite& creature = NewCreature("GORLAN");
    SlotTable table = EmptySlotTable();
    table[9] = 0;     // position 9: the first weapon slot
    table[3] = 1;
    Read(creature, table, {"SWORD", "HELM"});
    EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), "SWORD");
    EXPECT_EQ(creature.m_equipment.m_items[Eq::SLOT_FIRST_WEAPON], nullptr);

    const Written written = Write(creature);
    EXPECT_EQ(written.names, (std::vector<std::string>{"HELM", "SWORD"}));
    EXPECT_EQ(written.table[9], 1);
    EXPECT_EQ(written.table[3], 0);
    // The copy made for the write is gone again.
    EXPECT_EQ(creature.m_equipment.m_items[Eq::SLOT_FIRST_WEAPON], nullptr);
    EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), "SWORD");
}

TEST_F(EquipmentTest, ALauncherIsLookedUpByItsKindInTheWeaponSlots)
{
    CGameSprite& creature = NewCreature("DESSA");   // its default weapon is a crossbow
    SlotTable table = EmptySlotTable();
    table[9] = 0;     // slot 43: a crossbow
    table[10] = 1;    // slot 44: a bow
    table[13] = 2;    // slot 11: bolts
    table[15] = 3;    // slot 13: arrows
    table[16] = 4;    // slot 14: sling bullets
    table[20] = 5;    // slot 17: a sword
    Read(creature, table, {"XBOW", "BOW", "BOLT", "ARROW", "BULLET", "SWORD"});
    Eq& eq = creature.m_equipment;
    const BYTE* bolts = eq.m_items[11]->GetAbility(0);
    const BYTE* arrows = eq.m_items[13]->GetAbility(0);
    const BYTE* bullets = eq.m_items[14]->GetAbility(0);
    const BYTE* sword = eq.m_items[17]->GetAbility(0);

    // Kind 2 finds the crossbow of the default weapon slot before slot 43.
    EXPECT_EQ(creature.GetLauncherItem(bolts), eq.m_items[Eq::SLOT_DEFAULT_WEAPON]);
    EXPECT_EQ(creature.GetLauncherSlot(11, 0), Eq::SLOT_DEFAULT_WEAPON);
    EXPECT_EQ(creature.GetLauncherItem(arrows), eq.m_items[44]);
    EXPECT_EQ(creature.GetLauncherSlot(13, 0), 44);
    // No sling is carried; a melee ability needs no launcher.
    EXPECT_EQ(creature.GetLauncherItem(bullets), nullptr);
    EXPECT_EQ(creature.GetLauncherSlot(14, 0), -1);
    EXPECT_EQ(creature.GetLauncherItem(sword), nullptr);
    EXPECT_EQ(creature.GetLauncherItem(nullptr), nullptr);
    EXPECT_EQ(creature.GetLauncherSlot(17, 0), -1);
    EXPECT_EQ(creature.GetLauncherSlot(11, 1), -1);
    EXPECT_EQ(creature.GetLauncherSlot(20, 0), -1);

    // With an item: whether it is the kind's launcher; without: whether one
    // is carried.
    EXPECT_TRUE(creature.HasLauncher(arrows, eq.m_items[44]));
    EXPECT_FALSE(creature.HasLauncher(arrows, eq.m_items[43]));
    EXPECT_FALSE(creature.HasLauncher(sword, eq.m_items[43]));
    EXPECT_TRUE(creature.HasLauncher(arrows, nullptr));
    EXPECT_TRUE(creature.HasLauncher(sword, nullptr));
    EXPECT_FALSE(creature.HasLauncher(bullets, nullptr));
    EXPECT_FALSE(creature.HasLauncher(nullptr, nullptr));
}

TEST_F(EquipmentTest, ASelectedLauncherHandsTheSelectionToItsFullestQuiverSlot)
{
    const struct {
        const char* what;
        std::vector<std::string> quiver;   // slots 11, 12, 13 (empty names skipped)
        std::vector<int16_t> counts;
        int selected;
    } cases[] = {
        {"the larger stack", {"ARROW", "BOLT", "ARROW"}, {5, 30, 20}, 13},
        {"the first of equal stacks", {"ARROW", "BOLT", "ARROW"}, {20, 50, 20}, 11},
    };
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature();
        SlotTable table = EmptySlotTable();
        std::vector<std::string> names = {"BOW"};
        table[9] = 0;     // slot 43, selected
        table[Eq::SLOT_TABLE_SELECTED_WEAPON] = 0;
        std::string items = ItemTable({"BOW"});
        for (size_t i = 0; i < c.quiver.size(); ++i) {
            if (c.quiver[i].empty())
                continue;
            table[13 + i] = static_cast<uint16_t>(names.size());
            names.push_back(c.quiver[i]);
            items += ItemTable({c.quiver[i]}, c.counts[i]);
        }
        creature.m_equipment.ReadItemTables(table.data(), reinterpret_cast<const BYTE*>(items.data()),
                                            static_cast<uint32_t>(names.size()), &creature);
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, c.selected) << c.what;
        EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0) << c.what;
    }
}

TEST_F(EquipmentTest, EquippingFollowsTheSlotRules)
{
    CGameSprite& creature = NewCreature();
    SlotTable table = EmptySlotTable();
    table[3] = 0;     // slot 0: the helm
    table[9] = 1;     // slot 43: the bow
    table[10] = 2;    // slot 44: the sword
    table[14] = 3;    // slot 12: arrows, selected
    table[45] = 4;    // slot 42: a sword as override weapon
    table[Eq::SLOT_TABLE_SELECTED_WEAPON] = 0xFFE1;
    Read(creature, table, {"HELM", "BOW", "SWORD", "ARROW", "SWORD"});
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7, 15}));

    // Neither the override weapon nor a weapon slot not in use is taken off.
    creature.UnequipSlot(Eq::SLOT_OVERRIDE_WEAPON);
    creature.UnequipSlot(44);
    creature.UnequipSlot(-1);
    creature.UnequipSlot(47);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7, 15}));
    // The slot in use goes with its launcher.
    creature.UnequipSlot(12);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7}));
    creature.UnequipSlot(0);
    EXPECT_TRUE(EquippedMarkers(creature).empty());

    // Only slots 0..10 are equipped one by one.
    creature.EquipSlot(43);
    creature.EquipSlot(11);
    creature.EquipSlot(-1);
    EXPECT_TRUE(EquippedMarkers(creature).empty());
    creature.EquipSlot(Eq::SLOT_DEFAULT_WEAPON);
    creature.EquipSlot(0);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{99, 7}));
    creature.UnequipSlot(Eq::SLOT_DEFAULT_WEAPON);
    creature.UnequipSlot(0);

    // All: the worn items, the weapon in use, then its launcher; the look
    // alone leaves the effects.
    creature.EquipAll(TRUE);
    EXPECT_TRUE(EquippedMarkers(creature).empty());
    creature.EquipAll(FALSE);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7, 15}));
    creature.UnequipAll(TRUE);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{7, 15}));
    creature.UnequipAll(FALSE);
    EXPECT_TRUE(EquippedMarkers(creature).empty());
}

TEST_F(EquipmentTest, SelectingAWeaponChangesWhatIsEquippedUnlessTheWeaponInUseIsBound)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& creature = NewCreature();
    FeedbackProbe::Speaker(creature);
    SlotTable table = EmptySlotTable();
    table[9] = 0;     // slot 43: the bow
    table[10] = 1;    // slot 44: the sword
    table[14] = 2;    // slot 12: arrows, selected
    table[11] = 3;    // slot 45: a bound sword
    table[Eq::SLOT_TABLE_SELECTED_WEAPON] = 0xFFE1;
    Read(creature, table, {"BOW", "SWORD", "ARROW", "CURSED"});
    ASSERT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{15}));

    // The arrows and their bow come off, the sword goes on.
    creature.SelectWeaponAbility(44, 0, 1, 0);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);
    EXPECT_EQ(creature.m_shownWeaponSlot, 44);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{20}));
    creature.SelectWeaponAbility(12, 0, 1, 0);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{15}));
    creature.SelectWeaponAbility(45, 0, 1, 0);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{21}));
    EXPECT_TRUE(feedback.Shown().empty());

    // A bound weapon stays when asked to refuse, with feedback 12.
    creature.SelectWeaponAbility(44, 0, 1, 0);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 45);
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(15)});
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{21}));
    creature.SelectWeaponAbility(44, 0, 0, 0);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);
    EXPECT_EQ(EquippedMarkers(creature), (std::vector<int32_t>{20}));
}

TEST_F(EquipmentTest, TheShownWeaponFollowsTheSelectionWhenAnActionStarts)
{
    CGameSprite& creature = NewCreature();
    creature.m_equipment.m_selectedWeapon = 44;
    creature.m_equipment.m_selectedAbility = 2;
    CScriptAction kept;
    kept.m_id = 92;
    creature.SetCurrentAction(kept);
    EXPECT_EQ(creature.m_shownWeaponSlot, 0);
    CScriptAction attack;
    attack.m_id = 3;
    creature.SetCurrentAction(attack);
    EXPECT_EQ(creature.m_shownWeaponSlot, 44);
    EXPECT_EQ(creature.m_shownWeaponAbility, 2);
}

// A stack of gems without an ability beside the items most tests carry.
class EquipmentCountsTest : public EquipmentTest {
protected:
    std::vector<std::pair<std::string, std::string>> Items() override
    {
        auto items = EquipmentTest::Items();
        Writer gem = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = 34;
        header.maxStack = 10;
        gem.SetItemHeader(header);
        items.emplace_back("GEM", gem.Bytes());
        return items;
    }
};

// The usage counts go back into the item table as the items keep them, not
// as read through their abilities: a stack without an ability keeps its
// amount, an item of one ability its other two counts, and an item whose
// resource is missing all three, however often the creature is saved.
TEST_F(EquipmentCountsTest, TheUsageCountsAreWrittenAsTheItemsKeepThem)
{
    const struct {
        const char* name;
        int16_t counts[3];
    } cases[] = {{"GEM", {5, 1, 1}}, {"SWORD", {1, 3, 7}}, {"NOSUCH", {4, 2, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string items = ItemTable({c.name});
        for (int i = 0; i < 3; ++i) {
            items[size_t(10 + 2 * i)] = static_cast<char>(c.counts[i] & 0xFF);
            items[size_t(11 + 2 * i)] = static_cast<char>((c.counts[i] >> 8) & 0xFF);
        }
        // In the first pack slot.
        SlotTable table = EmptySlotTable();
        table[kPositionOfSlot[22]] = 0;
        CGameSprite& creature = NewCreature();
        creature.m_equipment.ReadItemTables(table.data(), reinterpret_cast<const BYTE*>(items.data()), 1, &creature);
        ASSERT_EQ(SlotName(creature, 22), c.name);

        SlotTable written{};
        BYTE* pItems = nullptr;
        uint32_t nCount = 0;
        creature.m_equipment.WriteItemTables(written.data(), &pItems, &nCount);
        // The default weapon is not written: the one entry is the item.
        ASSERT_EQ(nCount, 1u);
        EXPECT_EQ(written[kPositionOfSlot[22]], 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(int16_t(pItems[10 + 2 * i] | (pItems[11 + 2 * i] << 8)), c.counts[i]) << "count " << i;
        delete[] pItems;
    }
}

} // namespace
