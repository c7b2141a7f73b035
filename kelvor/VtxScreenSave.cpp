/*
 * Sets the save screen up in video mode 0 on construction.
 */
#include "VtxScreenSave.h"

CVtxScreenSave::CVtxScreenSave()
{
    SelectVideoMode(0);
}

CVtxScreenSave::~CVtxScreenSave() = default;
