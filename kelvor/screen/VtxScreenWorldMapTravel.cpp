// The world map's travel: the price of the chosen route, the automatic save
// and the journey that moves the party into the destination area.
#include "screen/VtxScreenWorldMap.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "frame/Dravek.h"

// Least body until the journey is built: sends the host's order and
// records the journey.
void CVtxScreenWorldMap::ExecuteTravel(const CResourceName& cName, const CString& sEntrance, int16_t nFacing,
                                       BYTE nEncounter, DWORD nTicks)
{
    if (g_pKelvorDravek != nullptr && IsLayerSessionOpen() && LayerNetwork().IsHost()) {
        const int32_t nLink = g_pKelvorDravek->m_pVtxGame != nullptr
                                  ? g_pKelvorDravek->m_pVtxGame->GetWorldMapPosition().m_currentAreaEntry
                                  : -1;
        g_pKelvorDravek->GetMessageLayer()->SendTravel(cName.GetString(), nLink, sEntrance, nFacing, nEncounter,
                                                       nTicks);
    }
    ++m_nJourneys;
    m_journeyArea = cName;
    m_journeyEntrance = sEntrance;
    m_journeyFacing = nFacing;
    m_journeyCentre = nEncounter;
    m_journeyTicks = nTicks;
}

// Least body until the choice of a destination is built: nothing.
void CVtxScreenWorldMap::TravelToArea(int32_t /*nAreaIndex*/, POINT /*pt*/) {}
