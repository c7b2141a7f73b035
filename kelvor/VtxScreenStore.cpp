/*
 * Sets the store screen up in video mode 0 on construction.
 */
#include "VtxScreenStore.h"

CVtxScreenStore::CVtxScreenStore()
{
    SelectVideoMode(0);
}

CVtxScreenStore::~CVtxScreenStore() = default;
