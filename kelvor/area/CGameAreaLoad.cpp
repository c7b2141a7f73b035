// The area's load, unload and save.
#include "area/CGameArea.h"

// Least body until the area load is built: no area is loaded before then, so
// there is nothing to release; it only leaves the area unloaded and empty.
void CGameArea::Unload()
{
    partyCount = 0;
    loaded = 0;
}
