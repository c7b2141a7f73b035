// Party arrangement ("P"): which creature sits in each of the six character
// slots and which characters wait to be chosen into the party. In a session
// the host owns it: a client sends its arrangement to the host ("P","A"),
// the host applies it and sends its own to every client ("P","B"), and it
// can close the party-selection pop-up everywhere ("P","C"). Creatures
// travel as their network pairs.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <vector>

namespace {

constexpr BYTE kParty = 'P';
constexpr BYTE kArrangementRequest = 'A';
constexpr BYTE kArrangement = 'B';
constexpr BYTE kClosePanel = 'C';
constexpr int kSlots = CVtxGame::kCharacterSlotCount;
constexpr DWORD kPairSize = 8;
constexpr DWORD kCountOffset = kSlots * kPairSize;   // 48
constexpr DWORD kFixedSize = kCountOffset + 1;       // 49
constexpr INT_PTR kMostFamiliars = 255;              // what the count byte can tell

// A creature that cannot be read travels as (0, -1).
void PutPair(BYTE* p, int32_t nObjectId)
{
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0xFFFFFFFF;
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId)) {
        nOwner = 0;
        nRemoteId = 0xFFFFFFFF;
    }
    layer::PutU32(p, nOwner);
    layer::PutU32(p + 4, nRemoteId);
}

std::vector<BYTE> BuildArrangement(CVtxGame& game)
{
    const INT_PTR nCount = std::min<INT_PTR>(game.waitingList.GetSize(), kMostFamiliars);
    std::vector<BYTE> payload(kFixedSize + kPairSize * static_cast<DWORD>(nCount));
    for (int16_t i = 0; i < kSlots; ++i)
        PutPair(payload.data() + i * kPairSize, game.GetCharacterSlot(i));
    payload[kCountOffset] = static_cast<BYTE>(nCount);
    for (INT_PTR k = 0; k < nCount; ++k)
        PutPair(payload.data() + kFixedSize + k * kPairSize, static_cast<int32_t>(game.waitingList[k]));
    return payload;
}

// A received arrangement with its pairs turned into local ids (-1 for a
// pair not known here).
struct Arrangement {
    int32_t slots[kSlots];
    std::vector<int32_t> familiars;
};

int32_t ReadPair(CVtxGame& game, const BYTE* p)
{
    int32_t nLocalId = -1;
    if (!game.m_remoteObjectArray.Find(layer::GetU32(p), static_cast<int32_t>(layer::GetU32(p + 4)), nLocalId))
        return -1;
    return nLocalId;
}

// False for a size that does not fit the count, and for a creature named
// twice, which the party could not take.
BOOL ReadArrangement(CVtxGame& game, const BYTE* pMessage, DWORD nSize, Arrangement& out)
{
    const DWORD kHead = CGameMessageLayer::kHeaderSize;
    if (nSize < kHead + kFixedSize)
        return FALSE;
    const BYTE* pPayload = pMessage + kHead;
    const DWORD nCount = pPayload[kCountOffset];
    if (nSize != kHead + kFixedSize + kPairSize * nCount)
        return FALSE;
    std::vector<int32_t> named;
    for (int i = 0; i < kSlots; ++i) {
        out.slots[i] = ReadPair(game, pPayload + i * kPairSize);
        named.push_back(out.slots[i]);
    }
    for (DWORD k = 0; k < nCount; ++k) {
        out.familiars.push_back(ReadPair(game, pPayload + kFixedSize + k * kPairSize));
        named.push_back(out.familiars.back());
    }
    named.erase(std::remove(named.begin(), named.end(), -1), named.end());
    std::sort(named.begin(), named.end());
    return std::adjacent_find(named.begin(), named.end()) == named.end();
}

BOOL ApplyArrangement(CVtxGame& game, const Arrangement& arrangement)
{
    return game.ApplyPartyArrangement(arrangement.slots, static_cast<int16_t>(arrangement.familiars.size()),
                                      arrangement.familiars.data(), TRUE);
}

// The world screen, when it is the current screen and shows the
// party-selection pop-up.
CZvVtxScreenWorld* PartySelectionShown()
{
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    if (pWorld == nullptr || g_pKelvorDravek->GetCurrentScreen() != pWorld ||
        pWorld->GetPopupPanel() != pWorld->GetPartySelectPanelId())
        return nullptr;
    return pWorld;
}

} // namespace

BOOL CGameMessageLayer::SendPartyArrangement()
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr)
        return FALSE;
    if (IsHostMachine())
        return BroadcastPartyArrangement();
    if (GetHostName().IsEmpty())
        return FALSE;
    const std::vector<BYTE> payload = BuildArrangement(*pGame);
    return SendToHost(kParty, kArrangementRequest, payload.data(), static_cast<DWORD>(payload.size()));
}

BOOL CGameMessageLayer::BroadcastPartyArrangement()
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr)
        return FALSE;
    const std::vector<BYTE> payload = BuildArrangement(*pGame);
    return SendToAll(kParty, kArrangement, payload.data(), static_cast<DWORD>(payload.size()));
}

BOOL CGameMessageLayer::OnPartyArrangementRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    Arrangement arrangement;
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr ||
        !ReadArrangement(*pGame, pMessage, nSize, arrangement))
        return FALSE;
    return ApplyArrangement(*pGame, arrangement);
}

BOOL CGameMessageLayer::OnPartyArrangement(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    Arrangement arrangement;
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || pGame == nullptr ||
        !ReadArrangement(*pGame, pMessage, nSize, arrangement))
        return FALSE;
    const BOOL bApplied = ApplyArrangement(*pGame, arrangement);
    // The open pop-up shows the new count and lists the characters anew.
    if (CZvVtxScreenWorld* pWorld = PartySelectionShown()) {
        pGame->m_arrangementWord = static_cast<uint16_t>(arrangement.familiars.size());
        pWorld->m_partySelect.m_candidateCount = -1;
        pWorld->RefreshPartySelectPanel();
    }
    return bApplied;
}

BOOL CGameMessageLayer::SendClosePartyPanel(BYTE nValue)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    const BYTE payload[1] = {nValue};
    return SendToAll(kParty, kClosePanel, payload, sizeof(payload));
}

BOOL CGameMessageLayer::OnClosePartyPanel(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || !HasPayloadSize(nSize, 1))
        return FALSE;
    if (CZvVtxScreenWorld* pWorld = PartySelectionShown()) {
        pWorld->m_partySelect.m_candidateCount = -1;
        pWorld->ClosePopupPanel();
        // Value 0 also lets play go on: the clock runs again and the pop-up
        // no longer holds the world screen, undoing what opening it did.
        if (pMessage[kHeaderSize] == 0) {
            if (CVtxGame* pGame = Game())
                pGame->m_clock.m_running = 1;
            pWorld->m_paused = 0;
        }
    }
    return TRUE;
}
