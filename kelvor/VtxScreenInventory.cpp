/*
 * Sets the inventory screen up in video mode 0 on construction.
 */
#include "VtxScreenInventory.h"

CVtxScreenInventory::CVtxScreenInventory()
{
    SelectVideoMode(0);
}

CVtxScreenInventory::~CVtxScreenInventory() = default;
