// The message layer's weather word ("Z"): the weather changes only on the
// host, which hands its packed state to every client whenever it does.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

BOOL CGameMessageLayer::SendWeather(uint16_t nPackedState)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    BYTE payload[2];
    layer::PutU16(payload, nPackedState);
    return SendToAll(layer::kWeather, layer::kWeatherState, payload, sizeof(payload));
}

// The weather catches up with the game time for the visible area and takes
// the word when the weather option is on.
BOOL CGameMessageLayer::OnWeather(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || g_pKelvorDravek == nullptr ||
        g_pKelvorDravek->m_pVtxGame == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint16_t nPackedState = 0;
    if (!reader.ReadU16(nPackedState))
        return FALSE;
    g_pKelvorDravek->m_pScreenWorld->m_weather.ReceiveWeather(g_pKelvorDravek->m_pVtxGame->GetVisibleArea(),
                                                              nPackedState);
    return TRUE;
}
