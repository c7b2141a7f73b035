/*
 * Sets the load screen up in video mode 0 on construction.
 */
#include "VtxScreenLoad.h"

CVtxScreenLoad::CVtxScreenLoad()
{
    SelectVideoMode(0);
}

CVtxScreenLoad::~CVtxScreenLoad() = default;
