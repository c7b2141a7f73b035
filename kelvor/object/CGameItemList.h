// The area's item-list object (object type 64): one per loaded area, built
// anew by every load at (-1, -1) in the back list, never saved. It keeps the
// ids of the area's creatures that can show a ground marker and, drawn
// before every other object, draws their markers beneath all sprites.
//
// The id list is changed by creature code on the game-tick thread and read
// by the drawing pass under the area's list lock.
#pragma once

#include "object/CGameObject.h"

#include <cstdint>
#include <list>

class CGameItemList : public CGameObject {
public:
    CGameItemList() { m_objectType = TYPE_ITEM_LIST; }
    ~CGameItemList() override;

    // Registers the object first when it is not registered yet; when the
    // registry refuses it nothing is placed (and GetId stays -1).
    void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType) override;
    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }
    // Leaves the area, unregisters and deletes itself; a registry that does
    // not release it leaves it alive.
    void RemoveFromArea() override;
    // The marker pass: the markers of the listed creatures of this area that
    // are selected, under the pointer, its target, or of allegiance 255.
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface) override;

    // A new item-list object registered with the object registry; null when
    // it cannot be had or registered.
    static CGameItemList* Create();

    std::list<int32_t> m_ids;   // creature ids in insertion order
};
