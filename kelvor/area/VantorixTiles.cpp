// The tile memory pool of the viewport.
#include "area/Vantorix.h"

// Least bodies until the tile sets are built: before then no slot ever
// holds a tile, so the pool has no slots to make and freeing the slot array
// is all there is to clear.
CVRamPool::~CVRamPool()
{
    Destroy();
}

BOOL CVRamPool::Init(CDisplayMode* /*pDisplayMode*/)
{
    Destroy();
    return TRUE;
}

void CVRamPool::Destroy()
{
    delete[] slots;
    slots = nullptr;
    surfaces = nullptr;
    slotCount = 0;
}
