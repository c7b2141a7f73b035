#include "area/CGameArea.h"

// ---------------------------------------------------------------------------
// CGameArea

CGameArea::CGameArea(uint8_t nAreaSlot)
{
    areaSlot = nAreaSlot;
    viewport.area = this;
}

CGameArea::~CGameArea()
{
    // Stands in until the area load and unload are built: before then no area
    // is ever loaded and no spawn list is made, so there is nothing to unload
    // or delete; the members destroy themselves.
}
