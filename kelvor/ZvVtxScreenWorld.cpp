#include "ZvVtxScreenWorld.h"

CZvVtxScreenWorld::CZvVtxScreenWorld()
{
    SelectVideoMode(0);
}

CZvVtxScreenWorld::~CZvVtxScreenWorld() = default;
