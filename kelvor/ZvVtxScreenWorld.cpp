/*
 * Sets the world screen up in video mode 0 and counts chat resets.
 */
#include "ZvVtxScreenWorld.h"

CZvVtxScreenWorld::CZvVtxScreenWorld() : m_nChatResets(0)
{
    SelectVideoMode(0);
}

CZvVtxScreenWorld::~CZvVtxScreenWorld() = default;

void CZvVtxScreenWorld::ResetChat()
{
    ++m_nChatResets;
}
