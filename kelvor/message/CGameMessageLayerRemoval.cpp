// Player removal ("H") and the list of departed players. The host removes a
// player: it tells every other client who goes ("H","B"), tells the player
// himself ("H","C"), gives those messages 500 ms to leave and then drops the
// player from the transport. A client with permission 6 asks the host to do
// it ("H","A"). Players who left are listed so that the host can take over
// their objects later.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"

#include <algorithm>

namespace {

constexpr BYTE kRemoval = 'H';
constexpr BYTE kRemovalRequest = 'A';
constexpr BYTE kPlayerRemoved = 'B';
constexpr BYTE kYouAreRemoved = 'C';
constexpr DWORD kDropDelayMs = 500;     // lets the notices leave before the player is dropped
constexpr uint8_t kLongestName = 32;    // the host reads a requested name into 32 characters

// The host's own removal: notices, the wait, then the transport drops him.
void RemoveFromSession(CGameMessageLayer& layer, const CString& sName, DWORD dwId)
{
    layer.SendPlayerRemoved(sName);
    layer.SendToPlayer(sName, kRemoval, kYouAreRemoved, nullptr, 0);
    Sleep(kDropDelayMs);
    if (dwId != 0)
        LayerNetwork().KickPlayer(dwId, TRUE);
}

} // namespace

BOOL CGameMessageLayer::KickPlayer(const CString& sPlayerName)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    const CString sHost = GetHostName();
    if (sHost.IsEmpty() || sPlayerName == sHost)
        return FALSE;
    CNetwork& net = LayerNetwork();
    if (IsHostMachine()) {
        if (net.GetSlotOfPlayerName(sPlayerName, FALSE) < 0)
            return FALSE;
        RemoveFromSession(*this, sPlayerName, net.GetPlayerIdByName(sPlayerName, FALSE));
        return TRUE;
    }
    // The length byte cannot tell a longer name.
    const int nLength = sPlayerName.GetLength();
    if (nLength > 255)
        return FALSE;
    BYTE payload[256] = {};
    payload[0] = static_cast<BYTE>(nLength);
    std::copy(static_cast<LPCSTR>(sPlayerName), static_cast<LPCSTR>(sPlayerName) + nLength, payload + 1);
    SendToHost(kRemoval, kRemovalRequest, payload, static_cast<DWORD>(nLength + 1));
    return TRUE;
}

BOOL CGameMessageLayer::OnKickRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine() || !HasSettingsPermission(nSlot))
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint8_t nLength = 0;
    if (!reader.ReadU8(nLength) || nLength > kLongestName)
        return FALSE;
    char name[kLongestName] = {};
    if (!reader.ReadBytes(reinterpret_cast<uint8_t*>(name), nLength))
        return FALSE;
    const CString sName(name, nLength);
    CNetwork& net = LayerNetwork();
    const DWORD dwId = net.GetPlayerIdByName(sName, FALSE);
    if (net.GetSlotOfPlayerName(sName, FALSE) < 0 || dwId == net.GetLocalPlayerId())
        return FALSE;
    RemoveFromSession(*this, sName, dwId);
    return TRUE;
}

void CGameMessageLayer::SendPlayerRemoved(const CString& sPlayerName)
{
    CNetwork& net = LayerNetwork();
    const DWORD dwRemoved = net.GetPlayerIdByName(sPlayerName, FALSE);
    if (dwRemoved == 0)
        return;
    BYTE payload[4];
    layer::PutU32(payload, dwRemoved);
    const DWORD dwLocal = net.GetLocalPlayerId();
    for (int i = 0; i < kPlayerSlots; ++i) {
        const DWORD dwId = net.GetPlayerIdOfSlot(i);
        if (dwId == 0 || dwId == dwLocal || dwId == dwRemoved)
            continue;
        CString sName;
        net.GetPlayerNameOfSlot(i, sName);
        SendToPlayer(sName, kRemoval, kPlayerRemoved, payload, sizeof(payload));
    }
}

BOOL CGameMessageLayer::OnPlayerRemoved(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || !HasPayloadSize(nSize, 4))
        return FALSE;
    LayerNetwork().KickPlayer(layer::GetU32(pMessage + kHeaderSize), TRUE);
    return TRUE;
}

BOOL CGameMessageLayer::OnRemovedFromSession(int32_t nSlot)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot))
        return FALSE;
    LayerNetwork().CloseSession();
    return TRUE;
}

BOOL CGameMessageLayer::AddDepartedPlayer(int32_t nPlayerId)
{
    CSingleLock lock(&m_departedLock, TRUE);
    for (DWORD& dwEntry : m_departedPlayers)
        if (dwEntry == 0) {
            dwEntry = static_cast<DWORD>(nPlayerId);
            m_bDepartedPending = 1;
            break;
        }
    return TRUE;
}

BOOL CGameMessageLayer::TakeOverDepartedPlayers()
{
    CSingleLock lock(&m_departedLock, TRUE);
    if (m_bDepartedPending != 1)
        return TRUE;
    CVtxGame* pGame = Game();
    for (DWORD& dwEntry : m_departedPlayers) {
        if (dwEntry == 0)
            continue;
        if (pGame != nullptr)
            pGame->m_remoteObjectArray.RemovePlayer(dwEntry);
        dwEntry = 0;
    }
    m_bDepartedPending = 0;
    return TRUE;
}
