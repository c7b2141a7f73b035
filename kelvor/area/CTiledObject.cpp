/*
 * Switches one door of the tile map between its open and closed look. Init finds the door by name
 * and sets the wall polygons for an open door. ApplyState later compares targetState with state
 * and, when they differ, rewrites the door's cells, swaps their tiles and flips the polygons. Init
 * must run first, because ApplyState relies on wed and doorIndex; a door that was not found keeps
 * index -1 and is left alone.
 */
#include "area/CTiledObject.h"

#include "app/KvResTypes.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"

#include <cstring>

using platform::ReadLE16;

namespace {

constexpr uint8_t HiddenPolygon = 0x02;
constexpr int PolygonFlagsOffset = 8;
constexpr int CellAlternateOffset = 4;
constexpr int CellStateOffset = 8;

} // namespace

void CTiledObject::Init(CWedResource* pWed, const CResourceName& doorName, POSITION position, uint16_t target)
{
    wed = pWed;
    listPosition = position;
    name = doorName;
    doorIndex = -1;
    const uint32_t count = wed != nullptr ? wed->GetDoorCount() : 0;
    for (uint32_t i = 0; i < count && doorIndex == -1; ++i) {
        const BYTE* pDoor = wed->GetDoor(i);
        if (pDoor != nullptr && std::memcmp(CResourceName::FromField(pDoor).GetData(), name.GetData(), 8) == 0)
            doorIndex = static_cast<int32_t>(i);
    }
    DK_ASSERT_MSG(doorIndex != -1, "Tiled object resref not found");
    targetState = target;
    // The tile map counts as open here whatever the target is. A target of Closed is carried out
    // by the first ApplyState, which then sees a difference.
    state = Open;
    if (doorIndex != -1) {
        SetPolygonsHidden(FALSE, FALSE);
        SetPolygonsHidden(TRUE, TRUE);
    }
}

void CTiledObject::SetPolygonsHidden(BOOL closedList, BOOL hidden)
{
    const BYTE* pDoor = wed->GetDoor(static_cast<uint32_t>(doorIndex));
    const uint32_t count = wed->GetDoorPolygonCount(pDoor, closedList);
    for (uint32_t i = 0; i < count; ++i) {
        BYTE* pPolygon = wed->GetDoorPolygon(pDoor, closedList, i);
        if (pPolygon == nullptr)
            continue;
        if (hidden)
            pPolygon[PolygonFlagsOffset] |= HiddenPolygon;
        else
            pPolygon[PolygonFlagsOffset] &= static_cast<uint8_t>(~HiddenPolygon);
    }
}

void CTiledObject::ApplyState(CAreaTileSet* pTileSet0)
{
    DK_ASSERT(wed != nullptr);
    if (targetState == state || doorIndex == -1)
        return;
    // Recorded before the cells are touched, so one change runs once: a further call with the same
    // target returns above and does not swap the tiles again.
    state = targetState;
    DK_ASSERT(wed->GetDoorTileCells() != nullptr);
    if (wed->GetDoorTileCells() == nullptr)
        return;
    DK_ASSERT(state == Open || state == Closed);
    const BYTE* pDoor = wed->GetDoor(static_cast<uint32_t>(doorIndex));
    const uint32_t first = ReadLE16(pDoor + 10);
    const uint32_t count = ReadLE16(pDoor + 12);
    for (uint32_t i = first; i < first + count; ++i) {
        uint16_t cellNumber = 0;
        BYTE* pCell = wed->GetDoorCell(i, cellNumber) ? wed->GetTilemapEntryByIndex(0, cellNumber) : nullptr;
        if (pCell == nullptr)
            continue;
        pCell[CellStateOffset] = static_cast<BYTE>(state);
        pCell[CellStateOffset + 1] = 0;
        // Only the first frame's pool reference moves to or from the
        // alternate tile.
        uint16_t firstFrame = 0;
        const int16_t alternate = static_cast<int16_t>(ReadLE16(pCell + CellAlternateOffset));
        if (pTileSet0 == nullptr || !wed->GetTileIndex(0, ReadLE16(pCell), firstFrame))
            continue;
        // The argument order gives the direction: opening passes the alternate tile first, closing
        // passes the first frame first.
        if (state == Open)
            pTileSet0->SwapTile(alternate, firstFrame);
        else
            pTileSet0->SwapTile(firstFrame, alternate);
    }
    SetPolygonsHidden(FALSE, state != Open);
    SetPolygonsHidden(TRUE, state == Open);
}
