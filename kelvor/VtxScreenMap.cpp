/*
 * Sets the map screen up in video mode 0 on construction.
 */
#include "VtxScreenMap.h"

CVtxScreenMap::CVtxScreenMap()
{
    SelectVideoMode(0);
}

CVtxScreenMap::~CVtxScreenMap() = default;
