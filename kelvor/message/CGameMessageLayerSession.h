// The session tests shared by the layer's send and receive halves.
#pragma once

#include "frame/Dravek.h"

// The application's in-session flag.
inline BOOL IsLayerSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}
