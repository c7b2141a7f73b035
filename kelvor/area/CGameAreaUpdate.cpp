// The area's per-tick update and the spawn points it runs.
#include "area/CGameArea.h"

// Least body until the area's spawns are built: no spawn point fires.
int32_t CGameArea::RunEnterSpawns()
{
    return 0;
}
