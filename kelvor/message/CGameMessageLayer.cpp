// The layer object, the addressing of its messages, the role tests of its
// receive halves and the loop by which a sender waits for an answer.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "object/CGameObject.h"

#include <cstring>

CGameMessageLayer::CGameMessageLayer()
{
    std::memset(m_signalSlot, 255, sizeof(m_signalSlot));
    std::memset(m_areaQueryAnswer, 'J', sizeof(m_areaQueryAnswer));
}

CGameMessageLayer::~CGameMessageLayer() = default;

// ---------------------------------------------------------------------------
// Addressing

BOOL layer::ReadCountedName(CMessageReader& reader, CString& sName)
{
    uint8_t nLength = 0;
    char buffer[256];
    if (!reader.ReadU8(nLength) || !reader.ReadBytes(reinterpret_cast<uint8_t*>(buffer), nLength))
        return FALSE;
    sName = CString(buffer, nLength);
    return TRUE;
}

BOOL layer::GetNetworkPair(int32_t nObjectId, uint32_t& nOwner, uint32_t& nRemoteId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    nOwner = static_cast<uint32_t>(pObject->m_controllingPlayer);
    nRemoteId = static_cast<uint32_t>(pObject->m_remoteId);
    g_pObjectRegistry->ReleaseShareFast(nObjectId);
    return TRUE;
}

CString CGameMessageLayer::GetHostName()
{
    CString sHost;
    if (g_pDravek == nullptr)
        return sHost;
    const int nHostSlot = LayerNetwork().GetHostSlot();
    if (nHostSlot >= 0)
        LayerNetwork().GetPlayerNameOfSlot(nHostSlot, sHost);
    return sHost;
}

BOOL CGameMessageLayer::SendToHost(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    const CString sHost = GetHostName();
    if (sHost.IsEmpty())
        return FALSE;
    LayerNetwork().SendSpecificMessage(sHost, layer::kToOne, nType, nSubtype, pPayload, nSize);
    return TRUE;
}

BOOL CGameMessageLayer::SendToPlayer(const CString& sName, BYTE nType, BYTE nSubtype, const BYTE* pPayload,
                                     DWORD nSize)
{
    LayerNetwork().SendSpecificMessage(sName, layer::kToOne, nType, nSubtype, pPayload, nSize);
    return TRUE;
}

BOOL CGameMessageLayer::SendToAll(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    LayerNetwork().SendSpecificMessage(CString(), layer::kToAll, nType, nSubtype, pPayload, nSize);
    return TRUE;
}

BOOL CGameMessageLayer::SendToEveryone(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    LayerNetwork().SendSpecificMessage(CString(), layer::kToEveryone, nType, nSubtype, pPayload, nSize);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Role tests

BOOL CGameMessageLayer::IsHostMachine()
{
    return g_pDravek != nullptr && LayerNetwork().IsHost();
}

// An unknown host slot counts as id 0, which no sender's slot matches as
// long as that slot is in use.
BOOL CGameMessageLayer::IsFromHost(int32_t nSlot)
{
    if (g_pDravek == nullptr)
        return FALSE;
    CNetwork& net = LayerNetwork();
    const int nHostSlot = net.GetHostSlot();
    const DWORD dwHost = nHostSlot >= 0 ? net.GetPlayerIdOfSlot(nHostSlot) : 0;
    return dwHost != 0 && net.GetPlayerIdOfSlot(nSlot) == dwHost;
}

// Permission 6 lets a player change the session's settings and remove
// players.
BOOL CGameMessageLayer::HasSettingsPermission(int32_t nSlot)
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return FALSE;
    return g_pKelvorDravek->m_pVtxGame->m_multiplayerSettings.GetPermission(nSlot, 6) != 0;
}

// ---------------------------------------------------------------------------
// Waiting for an answer

// The loop has no time limit of its own: it ends on the answer, when the
// session closes, or (bEndWhenGone) when that player's slot is emptied.
// Each round answers the requests other machines may be blocked on, so two
// machines that wait on each other both get their answers.
BYTE* CGameMessageLayer::WaitForMessage(const CString& sFrom, BYTE nType, BYTE nSubtype, BOOL bEndWhenGone,
                                        DWORD& nSize)
{
    nSize = 0;
    CNetwork& net = LayerNetwork();
    const auto IsGone = [&]() { return bEndWhenGone && net.GetSlotOfPlayerName(sFrom, TRUE) < 0; };
    while (!net.IsSpecificMessageWaiting(sFrom, nType, nSubtype)) {
        if (!net.IsSessionActive() || IsGone())
            break;
        ServiceBlockingRequests();
        g_pDravek->m_frameDue.store(1);
        Sleep(kWaitStepMs);
    }
    if (!net.IsSessionActive() || IsGone())
        return nullptr;
    return net.FetchSpecificMessage(sFrom, nType, nSubtype, nSize);
}
