// What the area asks of the world screen.
#include "worldscreen/ZvVtxScreenWorld.h"

// The pop-up panel open over the world screen (8 the container panel).
int32_t CZvVtxScreenWorld::GetPopupPanel()
{
    return m_popupPanelId;
}
