// An area for creatures to stand in: a search map of 40 x 30 cells with
// cell counts, a fog map, a creature-id list and a 320 x 200 view at (0, 0);
// registered creatures with the test animation, and what a test reads of
// the area's records under a point.
#pragma once

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <vector>

class CreatureAreaTest : public AreaGameTest {
protected:
    static constexpr int32_t kMapCellsX = 40;
    static constexpr int32_t kMapCellsY = 30;

    void SetUp() override
    {
        AreaGameTest::SetUp();
        CSearchBitmap& map = m_area->searchMap;
        map.width = kMapCellsX;
        map.height = kMapCellsY;
        map.cellFlags = new uint8_t[kMapCellsX * kMapCellsY]();
        m_area->occupancy = new uint8_t[kMapCellsX * kMapCellsY / 2]();
        m_area->viewport.worldWidth = kMapCellsX * 16;
        m_area->viewport.worldHeight = kMapCellsY * 12;
        m_area->viewport.viewRect = {0, 0, 320, 200};
        m_area->visibility.Init(m_area);
        m_area->markerObject = CGameItemList::Create();
        ASSERT_NE(m_area->markerObject, nullptr);
    }

    // A registered creature with the test animation (personal space 3).
    CGameSprite* NewCreature()
    {
        const int32_t id = MakeCreature();
        CGameSprite* pCreature = Creature(id);
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        return pCreature;
    }
    void MakePartyMember(CGameSprite* pCreature)
    {
        pCreature->m_inParty = 1;
        Game().m_partyIds[Game().m_partyCount++] = pCreature->GetId();
    }
    static void SetDead(CGameSprite* pCreature)
    {
        pCreature->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    }

    // The object count of the search-map cell under a point, the creature
    // count of its cell, and whether the id list holds the id.
    int SearchCount(POINT at) const
    {
        return (m_area->searchMap.cellFlags[(at.y / 12) * kMapCellsX + at.x / 16] & CSearchBitmap::ObjectCountMask) >>
               CSearchBitmap::ObjectCountShift;
    }
    int CellCount(POINT at) const { return m_area->occupancy[((at.y / 12) * kMapCellsX + at.x / 16) / 2] >> 4; }
    bool Listed(int32_t id) const
    {
        const std::list<int32_t>& ids = m_area->markerObject->m_ids;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        return Game().m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone;
    }

    // The queued messages of a class, in order.
    template <class T>
    std::vector<T*> QueuedOf()
    {
        std::vector<T*> found;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (T* pMessage = dynamic_cast<T*>(list.GetNext(pos)))
                found.push_back(pMessage);
        return found;
    }
};
