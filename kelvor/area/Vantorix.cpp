#include "area/Vantorix.h"

// ---------------------------------------------------------------------------
// CVantorix

CVantorix::CVantorix()
{
    lastScrollTick = GetTickCount();
    // Stands in until the viewport's light is built: the display mode has no
    // light colour yet to hand the initial globalLighting to.
}

CVantorix::~CVantorix()
{
    // Stands in until the tile map loading is built: before then no tile map
    // is ever loaded, so there is nothing to unload; the members destroy
    // themselves.
}

// ---------------------------------------------------------------------------
// CVRamPool

