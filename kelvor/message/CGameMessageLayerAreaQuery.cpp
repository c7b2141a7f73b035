// The area release query ("I"): the host unloads an area nobody stands in
// only when every client can unload it too. The host asks, each client
// answers for itself, and the host tells everybody what it decided. The
// host's world screen drives the query; this file keeps its state.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kQueryRepeatMs = 5000;   // a query whose answers are late goes out again

// A length byte and the name (at most 255 characters), then the extra
// bytes.
std::vector<BYTE> NameRecord(const CString& sName, std::initializer_list<BYTE> extra = {})
{
    const int nLength = std::min(sName.GetLength(), 255);
    std::vector<BYTE> record;
    record.push_back(static_cast<BYTE>(nLength));
    record.insert(record.end(), static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength);
    record.insert(record.end(), extra);
    return record;
}

// The name, and the byte behind it when bWithByte; false for a message too
// short for its length byte.
BOOL ReadNameRecord(const BYTE* pMessage, DWORD nSize, BOOL bWithByte, CString& sName, uint8_t& nByte)
{
    CMessageReader reader(pMessage, nSize);
    if (!layer::ReadCountedName(reader, sName))
        return FALSE;
    return !bWithByte || reader.ReadU8(nByte);
}

// Loaded here, no party member in it, and not the area shown.
BOOL IsReleasable(CVtxGame& game, CGameArea* pArea)
{
    return pArea != nullptr && pArea->partyCount == 0 && pArea != game.GetVisibleArea();
}

BOOL IsSessionHost()
{
    return IsLayerSessionOpen() && CGameMessageLayer::IsHostMachine();
}

BOOL IsSessionClient()
{
    return IsLayerSessionOpen() && !CGameMessageLayer::IsHostMachine();
}

} // namespace

BOOL CGameMessageLayer::SendAreaQuery(const CString& sAreaName, BYTE bRepeat)
{
    if (!IsSessionHost())
        return FALSE;
    CNetwork& net = LayerNetwork();
    if (bRepeat == 0) {
        const int nLocal = net.GetLocalSlot();
        for (int i = 0; i < kPlayerSlots; ++i) {
            m_areaQueryPlayerId[i] = net.GetPlayerIdOfSlot(i);
            m_areaQueryAnswer[i] =
                m_areaQueryPlayerId[i] == 0 || i == nLocal ? layer::kAreaQueryNotAsked : layer::kAreaQueryAwaited;
        }
    }
    m_areaQueryName = sAreaName;
    m_bAreaQueryActive = 1;
    m_areaQueryDeadline = GetTickCount() + kQueryRepeatMs;
    const std::vector<BYTE> record = NameRecord(sAreaName);
    return SendToAll(layer::kAreaQuery, layer::kAreaQueryAsk, record.data(), static_cast<DWORD>(record.size()));
}

// Only the host asks. A client that can let the area go holds travel into
// it until the host's decision comes.
BOOL CGameMessageLayer::OnAreaQuery(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CString sName;
    uint8_t nUnused = 0;
    CVtxGame* pGame = Game();
    if (!IsSessionClient() || !IsFromHost(nSlot) || pGame == nullptr ||
        !ReadNameRecord(pMessage, nSize, FALSE, sName, nUnused))
        return FALSE;
    CGameArea* pArea = pGame->GetLoadedArea(sName);
    const BOOL bYes = IsReleasable(*pGame, pArea);
    if (bYes)
        pArea->enterable = 0;
    SendAreaQueryAnswer(sName, bYes ? 1 : 0);
    return TRUE;
}

BOOL CGameMessageLayer::SendAreaQueryAnswer(const CString& sAreaName, BYTE bYes)
{
    if (!IsSessionClient())
        return FALSE;
    const std::vector<BYTE> record = NameRecord(sAreaName, {bYes ? layer::kAreaQueryYes : layer::kAreaQueryNo});
    return SendToHost(layer::kAreaQuery, layer::kAreaQueryAnswer, record.data(), static_cast<DWORD>(record.size()));
}

// An answer about another area, or from a player the query did not ask, is
// read and dropped. The letter is kept as it came; only "B" counts as yes.
BOOL CGameMessageLayer::OnAreaQueryAnswer(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CString sName;
    uint8_t nAnswer = 0;
    if (!IsSessionHost() || !ReadNameRecord(pMessage, nSize, TRUE, sName, nAnswer))
        return FALSE;
    if (!m_bAreaQueryActive || sName != m_areaQueryName)
        return TRUE;
    const DWORD nPlayerId = LayerNetwork().GetPlayerIdOfSlot(nSlot);
    if (nPlayerId == 0)
        return TRUE;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (m_areaQueryPlayerId[i] == nPlayerId)
            m_areaQueryAnswer[i] = nAnswer;
    return TRUE;
}

BOOL CGameMessageLayer::SendAreaQueryResult(const CString& sAreaName, BYTE nDecision)
{
    if (!IsSessionHost())
        return FALSE;
    ResetAreaQuery();
    const std::vector<BYTE> record = NameRecord(sAreaName, {nDecision});
    return SendToAll(layer::kAreaQuery, layer::kAreaQueryResult, record.data(), static_cast<DWORD>(record.size()));
}

BOOL CGameMessageLayer::ResetAreaQuery()
{
    if (!IsSessionHost())
        return FALSE;
    m_areaQueryName.Empty();
    m_bAreaQueryActive = 0;
    m_areaQueryDeadline = 0;
    std::memset(m_areaQueryPlayerId, 0, sizeof(m_areaQueryPlayerId));
    std::memset(m_areaQueryAnswer, layer::kAreaQueryNotAsked, sizeof(m_areaQueryAnswer));
    return TRUE;
}

// The host's decision. Unloading an area the party stands in, or the one
// shown, would take the creatures in it along, so such an area is kept
// whatever the host says (a host that asked never decides so, since this
// machine answered no).
BOOL CGameMessageLayer::OnAreaQueryResult(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CString sName;
    uint8_t nDecision = 0;
    CVtxGame* pGame = Game();
    if (!IsSessionClient() || !IsFromHost(nSlot) || pGame == nullptr ||
        !ReadNameRecord(pMessage, nSize, TRUE, sName, nDecision))
        return FALSE;
    CGameArea* pArea = pGame->GetLoadedArea(sName);
    if (pArea == nullptr)
        return TRUE;
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    if (nDecision == 1 && pWorld != nullptr && IsReleasable(*pGame, pArea))
        pWorld->ReleaseArea(pArea);
    else if (nDecision == 0 || nDecision == 1)
        pArea->enterable = 1;
    return TRUE;
}

// The players are compared by id: one who left, or joined an empty slot,
// ends the wait.
BOOL CGameMessageLayer::IsAreaQueryAnswered()
{
    if (!IsSessionHost())
        return FALSE;
    CNetwork& net = LayerNetwork();
    const int nLocal = net.GetLocalSlot();
    BOOL bAwaited = FALSE;
    for (int i = 0; i < kPlayerSlots; ++i) {
        if (i == nLocal)
            continue;
        if (net.GetPlayerIdOfSlot(i) != m_areaQueryPlayerId[i])
            return TRUE;
        if (m_areaQueryPlayerId[i] != 0 && m_areaQueryAnswer[i] == layer::kAreaQueryAwaited)
            bAwaited = TRUE;
    }
    return !bAwaited;
}

BOOL CGameMessageLayer::IsAreaQueryAgreed()
{
    if (!IsSessionHost())
        return FALSE;
    CNetwork& net = LayerNetwork();
    const int nLocal = net.GetLocalSlot();
    for (int i = 0; i < kPlayerSlots; ++i) {
        if (i == nLocal)
            continue;
        if (net.GetPlayerIdOfSlot(i) != m_areaQueryPlayerId[i])
            return FALSE;
        if (m_areaQueryPlayerId[i] != 0 && m_areaQueryAnswer[i] != layer::kAreaQueryYes)
            return FALSE;
    }
    return TRUE;
}
