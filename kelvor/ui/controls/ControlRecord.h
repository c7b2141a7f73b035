// Small helpers the controls share while they read their layout records and
// draw.
#pragma once

#include "frame/DkEngineScreen.h"
#include "frame/Dravek.h"
#include "video/DkVideo.h"

#include <cstdint>
#include <cstring>

namespace controlrecord {

// The 8-character resource name at an offset of a control's record.
inline CResourceName NameAt(const uint8_t* pRecord, int nOffset)
{
    char sz[9] = {};
    std::memcpy(sz, pRecord + nOffset, 8);
    return CResourceName(sz);
}

// The display mode of the current screen, or null.
inline CDisplayMode* CurrentMode()
{
    if (g_pDravek == nullptr)
        return nullptr;
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    return pScreen != nullptr ? pScreen->m_videoMode : nullptr;
}

} // namespace controlrecord
