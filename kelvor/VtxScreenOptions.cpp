/*
 * Sets the options screen up in video mode 0 on construction.
 */
#include "VtxScreenOptions.h"

CVtxScreenOptions::CVtxScreenOptions()
{
    SelectVideoMode(0);
}

CVtxScreenOptions::~CVtxScreenOptions() = default;
