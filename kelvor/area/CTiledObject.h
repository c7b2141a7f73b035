// The door state of a door or tile-swapping object in the area's tile map:
// finds the object's door by name, remembers the state wanted and the state
// shown, and switches the door's cells and wall polygons when the area
// draws. The owning objects only write targetState.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"

#include <cstdint>

class CAreaTileSet;
class CWedResource;

// Threads: ApplyState runs on the main thread inside the area's drawing,
// under the area's main lock; the owning object writes targetState on the
// game tick, and the next frame picks it up.
class CTiledObject {
public:
    static constexpr uint16_t Open = 1;
    static constexpr uint16_t Closed = 2;

    CTiledObject() = default;
    CTiledObject(const CTiledObject&) = delete;
    CTiledObject& operator=(const CTiledObject&) = delete;

    void Init(CWedResource* pWed, const CResourceName& doorName, POSITION position, uint16_t target);
    void ApplyState(CAreaTileSet* pTileSet0);

    int32_t doorIndex = -1;         // in the tile map's door table; -1 not found
    CWedResource* wed = nullptr;
    uint16_t targetState = Open;
    uint16_t state = Open;          // what the tile map shows
    POSITION listPosition = nullptr;    // in the area's tiledObjects
    CResourceName name;

private:
    // Clears (active) or sets (hidden) bit 1 of every polygon of the door's
    // open or closed list.
    void SetPolygonsHidden(BOOL closedList, BOOL hidden);
};
