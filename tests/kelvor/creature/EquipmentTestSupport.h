// A game for the equipment and item tests: item resources in the override
// folder, the game-state object (its clock and options), and creatures with
// a test animation, built bare so that their item tables are read by hand.
#pragma once

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EquipmentTest : public OverrideFolderTest {
protected:
    using Eq = CGameSpriteEquipment;
    using Writer = fixtures::AbilityFileWriter;
    using SlotTable = std::array<uint16_t, Eq::SLOT_TABLE_ENTRIES>;

    // An item of the type whose one ability is of the ability type and
    // launcher kind; with a marker, it has one equipping effect (opcode 0,
    // while equipped) whose first parameter is the marker.
    static std::string ItemFile(uint16_t itemType, uint8_t abilityType, uint16_t launcherKind = 0, int32_t marker = 0,
                                uint16_t maxStack = 1, uint32_t weight = 0)
    {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = itemType;
        header.maxStack = maxStack;
        header.weight = weight;
        item.SetItemHeader(header);
        if (marker != 0) {
            Writer::EffectRecord effect;
            effect.param1 = marker;
            effect.timing = CGameEffect::TIMING_WHILE_EQUIPPED;
            item.AddEffectRecord(effect).SetHeaderEffectCount(1);
        }
        Writer::ItemAbility ability;
        ability.type = abilityType;
        ability.launcherKind = launcherKind;
        item.AddItemAbility(ability);
        return item.Bytes();
    }

    // The items most tests carry; each equipping effect's marker is the item
    // type (the default weapon's 99).
    virtual std::vector<std::pair<std::string, std::string>> Items()
    {
        return {
            {"FIST", ItemFile(28, 1, 0, 99)},      {"HELM", ItemFile(7, 1, 0, 7)},
            {"SWORD", ItemFile(20, 1, 0, 20)},     {"BOW", ItemFile(15, 4, 0, 15)},
            {"ARROW", ItemFile(5, 2, 1, 0, 40)},   {"XBOW", ItemFile(27, 4, 0, 27)},
            {"BOLT", ItemFile(31, 2, 2, 0, 40)},   {"CWDESSA", ItemFile(27, 4, 0, 127)},
            {"SLING", ItemFile(18, 4)},            {"BULLET", ItemFile(17, 2, 3, 0, 40)},
        };
    }

    void SetUp() override
    {
        InstallFiles("itm", Items());
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_creatures.clear();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // A bare creature of the script name with the test animation.
    CGameSprite& NewCreature(const char* scriptName = "GUARD")
    {
        m_creatures.push_back(std::make_unique<CGameSprite>(nullptr, 0));
        CGameSprite& creature = *m_creatures.back();
        creature.GetAnimation().m_animationType = new creaturetest::TestAnimationType;
        std::strncpy(creature.m_scriptName, scriptName, sizeof(creature.m_scriptName) - 1);
        return creature;
    }

    // Every position empty, the default weapon selected.
    static SlotTable EmptySlotTable()
    {
        SlotTable table;
        table.fill(Eq::SLOT_TABLE_EMPTY);
        table[Eq::SLOT_TABLE_SELECTED_WEAPON] = Eq::SLOT_TABLE_DEFAULT_WEAPON;
        table[Eq::SLOT_TABLE_SELECTED_ABILITY] = 0;
        return table;
    }
    // 20-byte item entries: the name, value 0, usage counts (count, 0, 0),
    // flags 0.
    static std::string ItemTable(const std::vector<std::string>& names, int16_t count = 1)
    {
        std::string table;
        for (const std::string& name : names) {
            std::string entry(Eq::ITEM_ENTRY_SIZE, '\0');
            std::memcpy(&entry[0], name.data(), std::min<size_t>(name.size(), 8));
            entry[10] = static_cast<char>(count & 0xFF);
            entry[11] = static_cast<char>((count >> 8) & 0xFF);
            table += entry;
        }
        return table;
    }
    static void Read(CGameSprite& creature, SlotTable table, const std::vector<std::string>& names)
    {
        const std::string items = ItemTable(names);
        creature.m_equipment.ReadItemTables(table.data(), reinterpret_cast<const BYTE*>(items.data()),
                                            static_cast<uint32_t>(names.size()), &creature);
    }

    // What the writer gives: the slot table and the item names in table
    // order.
    struct Written {
        SlotTable table;
        std::vector<std::string> names;
    };
    static Written Write(CGameSprite& creature)
    {
        Written out;
        BYTE* pItems = nullptr;
        uint32_t nCount = 0;
        creature.m_equipment.WriteItemTables(out.table.data(), &pItems, &nCount);
        for (uint32_t n = 0; n < nCount; ++n)
            out.names.push_back(static_cast<LPCSTR>(CResourceName::FromField(pItems + n * Eq::ITEM_ENTRY_SIZE).GetString()));
        delete[] pItems;
        return out;
    }

    static std::string SlotName(CGameSprite& creature, int slot)
    {
        CItem* pItem = creature.m_equipment.m_items[slot];
        return pItem != nullptr ? std::string(static_cast<LPCSTR>(pItem->m_resRef.GetString())) : std::string();
    }
    // The markers of the equipping effects the creature holds, in order.
    static std::vector<int32_t> EquippedMarkers(CGameSprite& creature)
    {
        std::vector<int32_t> markers;
        for (POSITION pos = creature.m_equippedEffects.GetHeadPosition(); pos != nullptr;)
            markers.push_back(creature.m_equippedEffects.GetNext(pos)->param1);
        return markers;
    }
    static CItem* NewItem(const char* name, int16_t count = 1)
    {
        return new CItem(CResourceName(name), count, 0, 0, 0, 0);
    }

    std::unique_ptr<CVtxGame> m_game;
    std::vector<std::unique_ptr<CGameSprite>> m_creatures;
};
