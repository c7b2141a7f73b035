#include "VtxScreenWorldMap.h"

CVtxScreenWorldMap::CVtxScreenWorldMap()
{
    SelectVideoMode(0);
}

CVtxScreenWorldMap::~CVtxScreenWorldMap() = default;
