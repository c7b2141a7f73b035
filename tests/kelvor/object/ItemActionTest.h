// A game for the item and money actions: item resources in the override
// folder, creatures in the test area, a party made of some of them, and the
// current action run once through the dispatch.
#pragma once

#include "creature/ObjCreature.h"
#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <string>

class ItemActionTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        InstallFiles("itm", {{"ARROW", ItemFile(20)},
                             {"POTION", ItemFile(10)},
                             {"AMULET", ItemFile(1)},
                             {"RING", ItemFile(0)},
                             {"GEM", ItemFile(0)}});
        ScriptObjectTest::SetUp();
        m_area->game = m_game.get();
    }

    // An item of one ability whose maximum stack is maxStack.
    static std::string ItemFile(uint16_t maxStack)
    {
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        item.SetHeader16(CItem::MaxStackAmountOffset, maxStack).SetHeader16(CItem::LoreValueOffset, 0);
        item.AddAbility(0, 0);
        return item.Bytes();
    }

    // A creature, in the area at the point unless it is (-1, -1).
    CGameSprite& NewCreature(POINT at = {160, 120})
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        if (at.x != -1) {
            pCreature->AddToArea(m_area.get(), at, 0, CGameObject::LIST_SORTED);
            m_area->RefreshObjectLists();
        }
        return *pCreature;
    }
    // A creature that joins the party in the next party and character slot.
    CGameSprite& NewMember(POINT at = {160, 120})
    {
        CGameSprite& creature = NewCreature(at);
        m_game->m_fixedCharacterSlots[m_game->m_partyCount] = creature.GetId();
        m_game->m_partyIds[m_game->m_partyCount++] = creature.GetId();
        return creature;
    }
    // A new item of the name and first count in the creature's slot.
    static CItem& Give(CGameSprite& creature, int32_t slot, const char* name, int16_t count = 1)
    {
        CItem*& pSlot = creature.m_equipment.m_items[slot];
        delete pSlot;
        pSlot = new CItem(CResourceName(name), count, 0, 0, 0, 0);
        return *pSlot;
    }
    static CItem* Slot(CGameSprite& creature, int32_t slot) { return creature.m_equipment.m_items[slot]; }

    // Runs the current action (id, S1, I1, S2) once through the dispatch.
    static int16_t Run(CGameAIBase& object, int16_t id, const char* s1 = "", int32_t i1 = 0, const char* s2 = "")
    {
        object.m_curAction = Action(id, i1);
        object.m_curAction.m_string1 = s1;
        object.m_curAction.m_string2 = s2;
        return object.ExecuteAction();
    }
    void RunMessages() { m_app->m_cMessageQueue.RunMessages(); }
    int32_t QueuedCount() { return m_app->m_cMessageQueue.m_list.GetCount(); }
};
