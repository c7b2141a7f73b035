// World-map travel ("L"): only the host opens and closes the travel screen
// for everybody; a client asks it to. A client's chosen destination goes to
// the host, which saves automatically and makes the journey, and its
// journey goes to every client, which makes the same one. An area revealed
// on one machine's world map is revealed on every machine's.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "game/CVtxGamePartyTravel.h"
#include "message/CMessage.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kStatusSize = 9;              // open flag, player id, value
constexpr uint32_t kTravelSourceMask = 0xFFFF;
constexpr int kNameLength = 8;                // area names are resource names

CVtxScreenWorldMap* TravelScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorldMap : nullptr;
}

BOOL IsTravelScreenCurrent()
{
    CVtxScreenWorldMap* pMap = TravelScreen();
    return pMap != nullptr && g_pDravek->GetCurrentScreen() == pMap;
}

BOOL OnHost()
{
    return IsLayerSessionOpen() && LayerNetwork().IsHost();
}

BOOL OnClient()
{
    return IsLayerSessionOpen() && !LayerNetwork().IsHost();
}

void PutName(std::vector<BYTE>& record, const CString& sName, int nMax)
{
    const int nLength = std::min(sName.GetLength(), nMax);
    record.push_back(static_cast<BYTE>(nLength));
    record.insert(record.end(), static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength);
}

// The travel record: area name, link value, entrance, direction, centre
// flag, travel ticks.
std::vector<BYTE> BuildTravelRecord(const CString& sArea, int32_t nValue, const CString& sEntrance,
                                    int16_t nDirection, BYTE bCentre, DWORD nTicks)
{
    std::vector<BYTE> record;
    PutName(record, sArea, kNameLength);
    BYTE value[4];
    layer::PutU32(value, static_cast<uint32_t>(nValue));
    record.insert(record.end(), value, value + 4);
    PutName(record, sEntrance, 255);
    BYTE tail[7];
    layer::PutU16(tail, static_cast<uint16_t>(nDirection));
    tail[2] = bCentre;
    layer::PutU32(tail + 3, nTicks);
    record.insert(record.end(), tail, tail + 7);
    return record;
}

struct TravelRecord {
    CString area;   // at most 8 characters
    int32_t value = -1;
    CString entrance;
    int16_t direction = 0;
    uint8_t centre = 0;
    uint32_t ticks = 0;
};

// Each field and length byte is checked against the size; a longer area
// name is cut to its first 8 characters.
BOOL ReadTravelRecord(const BYTE* pMessage, DWORD nSize, TravelRecord& record)
{
    CMessageReader reader(pMessage, nSize);
    if (!layer::ReadCountedName(reader, record.area) || !reader.ReadI32(record.value) ||
        !layer::ReadCountedName(reader, record.entrance) || !reader.ReadI16(record.direction) ||
        !reader.ReadU8(record.centre) || !reader.ReadU32(record.ticks))
        return FALSE;
    record.area = record.area.Left(kNameLength);
    return TRUE;
}

// The journey of a travel record: the game's world-map position becomes the
// destination, the travel screen makes the journey and closes, and the world
// screen becomes current. A journey that could not be made puts the position
// back, since the party stays where it was. bNotify: the closing tells the
// other machines.
void MakeJourney(CVtxGame& game, const TravelRecord& record, BOOL bNotify)
{
    CVtxScreenWorldMap* pMap = TravelScreen();
    if (pMap == nullptr)
        return;
    const CWorldMapPosition left = game.m_worldMapPosition;
    game.m_worldMapPosition.m_currentArea = CResourceName(record.area);
    game.m_worldMapPosition.m_currentAreaEntry = record.value;
    if (!pMap->ExecuteTravel(CResourceName(record.area), record.entrance, record.direction, record.centre,
                             record.ticks))
        game.m_worldMapPosition = left;
    pMap->EndTravel(bNotify ? FALSE : TRUE);
    layer::ShowScreen(WorldScreen());
}

} // namespace

void layer::ShowScreen(CEngineScreen* pScreen)
{
    if (pScreen == nullptr || g_pDravek == nullptr)
        return;
    CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen();
    if (pCurrent == pScreen)
        return;
    (pCurrent != nullptr ? pCurrent : pScreen)->SelectScreen(pScreen);
}

BOOL CGameMessageLayer::IsFreeOfSequence()
{
    return IsPlayFree() && !IsSequenceRunning();
}

// ---------------------------------------------------------------------------
// Opening and closing the travel screen

BOOL CGameMessageLayer::RequestWorldMap(uint32_t nValue)
{
    if (!OnClient())
        return FALSE;
    BYTE payload[4];
    layer::PutU32(payload, nValue);
    return SendToHost(layer::kWorldMap, layer::kWorldMapRequest, payload, sizeof payload);
}

BOOL CGameMessageLayer::OnWorldMapRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!OnHost() || nSize < kHeaderSize + 4)
        return FALSE;
    const int32_t nValue = static_cast<int32_t>(layer::GetU32(pMessage + kHeaderSize) & kTravelSourceMask);
    const int32_t nPlayerId = static_cast<int32_t>(LayerNetwork().GetPlayerIdOfSlot(nSlot));
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return TRUE;
    if (IsFreeOfSequence())
        pWorld->OpenWorldMapFor(nPlayerId, nValue);
    else
        pWorld->SetWorldMapPending(nPlayerId, nValue);
    return TRUE;
}

BOOL CGameMessageLayer::RequestCloseWorldMap()
{
    if (!OnClient())
        return FALSE;
    return SendToHost(layer::kWorldMap, layer::kWorldMapCloseRequest, nullptr, 0);
}

BOOL CGameMessageLayer::OnCloseWorldMapRequest(int32_t /*nSlot*/, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    if (!OnHost())
        return FALSE;
    if (IsTravelScreenCurrent()) {
        SendWorldMapStatus(0, 0, 0);
        TravelScreen()->EndTravel(FALSE);
        layer::ShowScreen(WorldScreen());
    }
    return TRUE;
}

BOOL CGameMessageLayer::SendWorldMapStatus(BYTE bOpen, uint32_t nPlayerId, uint32_t nValue)
{
    if (!OnHost())
        return FALSE;
    BYTE payload[kStatusSize];
    payload[0] = bOpen;
    layer::PutU32(payload + 1, nPlayerId);
    layer::PutU32(payload + 5, nValue);
    return SendToAll(layer::kWorldMap, layer::kWorldMapStatus, payload, sizeof payload);
}

// The host's order on a client. The travel screen closes without a notice
// of its own: this machine only follows the host.
BOOL CGameMessageLayer::OnWorldMapStatus(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!OnClient() || !IsFromHost(nSlot) || nSize < kHeaderSize + kStatusSize)
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const BYTE bOpen = p[0];
    const DWORD nPlayerId = layer::GetU32(p + 1);
    const int32_t nValue = static_cast<int32_t>(layer::GetU32(p + 5));
    const BOOL bLocal = nPlayerId == LayerNetwork().GetLocalPlayerId();
    CVtxScreenWorldMap* pMap = TravelScreen();
    if (pMap == nullptr)
        return TRUE;
    if (!IsTravelScreenCurrent()) {
        if (bOpen == 1) {
            pMap->StartTravel(1, nValue, bLocal);
            layer::ShowScreen(pMap);
        }
        return TRUE;
    }
    pMap->EndTravel(TRUE);
    if (bOpen == 1)
        pMap->StartTravel(1, nValue, bLocal);
    else
        layer::ShowScreen(WorldScreen());
    return TRUE;
}

// ---------------------------------------------------------------------------
// The journey

BOOL CGameMessageLayer::SendTravelRequest(const CString& sArea, int32_t nValue, const CString& sEntrance,
                                          int16_t nDirection, BYTE bCentre, DWORD nTicks)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    const std::vector<BYTE> record = BuildTravelRecord(sArea, nValue, sEntrance, nDirection, bCentre, nTicks);
    return SendToAll(layer::kWorldMap, layer::kTravelRequest, record.data(), static_cast<DWORD>(record.size()));
}

BOOL CGameMessageLayer::SendTravel(const CString& sArea, int32_t nValue, const CString& sEntrance,
                                   int16_t nDirection, BYTE bCentre, DWORD nTicks)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    const std::vector<BYTE> record = BuildTravelRecord(sArea, nValue, sEntrance, nDirection, bCentre, nTicks);
    return SendToAll(layer::kWorldMap, layer::kTravelOrder, record.data(), static_cast<DWORD>(record.size()));
}

// The host saves automatically before it makes the journey a client chose;
// the saved game still holds the world-map position the party left.
BOOL CGameMessageLayer::OnTravelRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    TravelRecord record;
    if (!OnHost() || !ReadTravelRecord(pMessage, nSize, record))
        return FALSE;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    partytravel::AutoSave(*pGame);
    MakeJourney(*pGame, record, TRUE);
    return TRUE;
}

// Only the host orders a journey.
BOOL CGameMessageLayer::OnTravel(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    TravelRecord record;
    if (!OnClient() || !IsFromHost(nSlot) || !ReadTravelRecord(pMessage, nSize, record))
        return FALSE;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    MakeJourney(*pGame, record, FALSE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Revealed areas

BOOL CGameMessageLayer::SendRevealArea(const CString& sName)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    std::vector<BYTE> payload;
    PutName(payload, sName, kNameLength);
    return SendToAll(layer::kWorldMap, layer::kRevealArea, payload.data(), static_cast<DWORD>(payload.size()));
}

BOOL CGameMessageLayer::OnRevealArea(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    CString sName;
    if (!layer::ReadCountedName(reader, sName))
        return FALSE;
    if (CVtxGame* pGame = Game())
        pGame->m_worldMap.SetAreaRevealed(0, sName.Left(kNameLength), TRUE);
    return TRUE;
}
