// An area put in a game's slot and made ready for creatures the way a
// loaded area is: its search map read from a resource, cell counts over the
// whole map, a world of the map's size (16 x 12 pixels a cell) seen through
// a view, its fog map and its marker list; and the entrances a journey
// arrives at. Plain code, for the tests and
// the benchmarks alike.
#pragma once

#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "object/CGameItemList.h"

#include <cstdint>
#include <cstring>

namespace loadedarea {

// The area the game now holds in the slot; the game deletes it.
inline CGameArea* NewArea(CVtxGame& game, uint8_t nSlot, const char* szName, const char* szMap, const RECT& viewRect)
{
    auto* pArea = new CGameArea(nSlot);
    pArea->resourceName = szName;
    pArea->game = &game;
    game.m_areaSlots[nSlot] = pArea;
    pArea->loaded = 1;
    pArea->searchMap.Load(pArea, szMap);
    const int32_t cellsX = pArea->searchMap.width;
    const int32_t cellsY = pArea->searchMap.height;
    pArea->occupancy = new uint8_t[size_t(cellsX) * size_t(cellsY) / 2]();
    pArea->viewport.worldWidth = cellsX * 16;
    pArea->viewport.worldHeight = cellsY * 12;
    pArea->viewport.viewRect = viewRect;
    pArea->visibility.Init(pArea);
    pArea->markerObject = CGameItemList::Create();
    return pArea;
}

// An entrance of the area: its name, point and facing.
inline void AddEntrance(CGameArea* pArea, const char* szName, POINT at, uint16_t nFacing)
{
    auto* pEntrance = new CAreaEntrance;
    std::strncpy(pEntrance->m_name, szName, sizeof pEntrance->m_name);
    pEntrance->m_x = static_cast<uint16_t>(at.x);
    pEntrance->m_y = static_cast<uint16_t>(at.y);
    pEntrance->m_facing = nFacing;
    pArea->entrances.AddTail(pEntrance);
}

} // namespace loadedarea
