/*
 * Sets the world map screen up in video mode 0 and counts chat resets.
 */
#include "VtxScreenWorldMap.h"

CVtxScreenWorldMap::CVtxScreenWorldMap() : m_nChatResets(0)
{
    SelectVideoMode(0);
}

CVtxScreenWorldMap::~CVtxScreenWorldMap() = default;

void CVtxScreenWorldMap::ResetChat()
{
    ++m_nChatResets;
}
