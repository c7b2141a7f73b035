/*
 * Sets the key maps screen up in video mode 0 on construction.
 */
#include "VtxScreenKeyMaps.h"

CVtxScreenKeyMaps::CVtxScreenKeyMaps()
{
    SelectVideoMode(0);
}

CVtxScreenKeyMaps::~CVtxScreenKeyMaps() = default;
