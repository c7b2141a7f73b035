/*
 * Builds the start screen in video mode 0 with menu mode 0.
 */
#include "VtxScreenStart.h"

CVtxScreenStart::CVtxScreenStart() : m_nMenuMode(0)
{
    SelectVideoMode(0);
}

CVtxScreenStart::~CVtxScreenStart() = default;
