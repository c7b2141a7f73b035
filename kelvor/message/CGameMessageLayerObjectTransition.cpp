// Object transitions of the party ("b"): the party moves through a travel
// region on the host, which saves first and orders every client to follow.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

#include <algorithm>
#include <vector>

namespace {

// Moves the party between two objects in a network game, with the host deciding. A client calls
// the request function repeatedly: the first call sends the objects and the name, later calls
// report pending until the host's answer is in, and the call that returns the answer also ends the
// request. The host moves the party directly for itself, or on a client's behalf if conditions and
// permission allow, and replies afterwards. A separate order, sent to all, makes clients carry out
// the same move. Objects travel as network pairs, since local ids differ between machines, and the
// pending and ready flags carry the request's state from call to call.
constexpr int32_t kTravelPermission = 1;   // the permission a client's request needs

// Fills eight bytes at p, owner first; when the object has no pair it writes nothing and returns
// FALSE.
BOOL PutNetworkPair(int32_t nObjectId, BYTE* p)
{
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0;
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId))
        return FALSE;
    layer::PutU32(p, nOwner);
    layer::PutU32(p + 4, nRemoteId);
    return TRUE;
}

// The object record: both pairs, then the counted name.
BOOL BuildObjectRecord(int32_t nFirstId, int32_t nSecondId, const CString& sName, std::vector<BYTE>& record)
{
    // The name's length travels in a single byte, so a longer name is cut to its first 255
    // characters.
    const int nLength = std::min(sName.GetLength(), 255);
    // Two pairs of 8 bytes and the length byte make 17. A name of 6 characters gives a 23-byte
    // record, with the length at offset 16 and the name at 17 to 22.
    record.assign(17 + static_cast<size_t>(nLength), 0);
    // On failure the record already has its full size but is incomplete, so callers must go by the
    // result and not by whether it is empty.
    if (!PutNetworkPair(nFirstId, &record[0]) || !PutNetworkPair(nSecondId, &record[8]))
        return FALSE;
    record[16] = static_cast<BYTE>(nLength);
    std::copy(static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength, record.begin() + 17);
    return TRUE;
}

// An object record as read: both local ids (-1 for a pair not known here)
// and the name.
struct ObjectRecord {
    int32_t firstId = -1;
    int32_t secondId = -1;
    CString name;
};

BOOL ReadObjectRecord(const BYTE* pMessage, DWORD nSize, ObjectRecord& record)
{
    CMessageReader reader(pMessage, nSize);
    uint32_t owners[2] = {};
    int32_t remoteIds[2] = {};
    // The order of these reads has to match BuildObjectRecord. Nothing is mapped until the whole
    // record has been read, so a truncated one leaves both ids at -1.
    if (!reader.ReadU32(owners[0]) || !reader.ReadI32(remoteIds[0]) || !reader.ReadU32(owners[1]) ||
        !reader.ReadI32(remoteIds[1]) || !layer::ReadCountedName(reader, record.name))
        return FALSE;
    CMessageReader::MapReference(owners[0], remoteIds[0], record.firstId);
    CMessageReader::MapReference(owners[1], remoteIds[1], record.secondId);
    return TRUE;
}

} // namespace

// While a request is pending the arguments are not looked at: the answer returned belongs to the
// objects sent with the first call.
uint8_t CGameMessageLayer::RequestObjectTransition(int32_t nFirstId, int32_t nSecondId, const CString& sName)
{
    if (!IsLayerSessionOpen()) {
        m_bObjectTransitionPending = 0;
        return layer::kTransitionRefused;
    }
    // The host needs no message: it moves the party at once or refuses at once, and never returns
    // pending.
    if (IsHostMachine()) {
        if (IsWorldPopupOpen() || !IsPlayFree() || Game() == nullptr) {
            m_bObjectTransitionPending = 0;
            return layer::kTransitionRefused;
        }
        Game()->MovePartyThroughObjects(nFirstId, nSecondId, sName);
        m_bObjectTransitionPending = 0;
        return layer::kTransitionDone;
    }
    const CString sHost = GetHostName();
    if (sHost.IsEmpty()) {
        m_bObjectTransitionPending = 0;
        return layer::kTransitionRefused;
    }
    if (m_bObjectTransitionPending) {
        // The reply can arrive in two ways: OnObjectTransitionReply may already have filed it, or
        // it is still waiting in the network and is fetched here.
        if (!m_bObjectTransitionReplyReady) {
            CNetwork& net = LayerNetwork();
            if (!net.IsSpecificMessageWaiting(sHost, layer::kObjectTransition, layer::kObjectTransitionReply))
                return layer::kTransitionPending;
            DWORD nSize = 0;
            BYTE* pReply =
                net.FetchSpecificMessage(sHost, layer::kObjectTransition, layer::kObjectTransitionReply, nSize);
            if (pReply == nullptr)
                return layer::kTransitionPending;
            OnObjectTransitionReply(pReply, nSize);
            net.FreeMessage(pReply);
            // A reply without its answer byte files nothing: still pending.
            if (!m_bObjectTransitionReplyReady)
                return layer::kTransitionPending;
        }
        // Both flags are cleared before the answer is handed over, so the next call starts a new
        // request instead of returning this answer again.
        m_bObjectTransitionReplyReady = 0;
        m_bObjectTransitionPending = 0;
        return m_nObjectTransitionReply;
    }
    std::vector<BYTE> record;
    if (!BuildObjectRecord(nFirstId, nSecondId, sName, record)) {
        m_bObjectTransitionPending = 0;
        return layer::kTransitionRefused;
    }
    SendToPlayer(sHost, layer::kObjectTransition, layer::kObjectTransitionRequest, record.data(),
                 static_cast<DWORD>(record.size()));
    m_bObjectTransitionPending = 1;
    // Drops any answer filed earlier, which the next call would otherwise take for the reply to
    // this request.
    m_bObjectTransitionReplyReady = 0;
    return layer::kTransitionPending;
}

BOOL CGameMessageLayer::AnswerObjectTransitionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    ObjectRecord record;
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr || !ReadObjectRecord(pMessage, nSize, record))
        return FALSE;
    // A request reached through ServiceBlockingRequests is refused, because the flag is set there.
    // The permission checked is that of the asking player's slot.
    const BOOL bAllowed = !m_bInBlockingService && !IsWorldPopupOpen() && IsPlayFree() &&
                          pGame->m_multiplayerSettings.GetPermission(nSlot, kTravelPermission) != 0;
    // The answer goes after the move it grants.
    if (bAllowed)
        pGame->MovePartyThroughObjects(record.firstId, record.secondId, record.name);
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sTo);
    // A refusal is sent as well, since the client keeps returning pending until some answer byte
    // arrives.
    const BYTE payload[1] = {bAllowed ? layer::kTransitionDone : layer::kTransitionRefused};
    SendToPlayer(sTo, layer::kObjectTransition, layer::kObjectTransitionReply, payload, sizeof(payload));
    return TRUE;
}

BOOL CGameMessageLayer::OnObjectTransitionReply(const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || nSize < kHeaderSize + 1)
        return FALSE;
    // Stores the answer as received; RequestObjectTransition returns this very byte to its caller.
    m_nObjectTransitionReply = pMessage[kHeaderSize];
    m_bObjectTransitionReplyReady = 1;
    return TRUE;
}

BOOL CGameMessageLayer::OnObjectTransition(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    ObjectRecord record;
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || IsHostMachine() || pGame == nullptr || !ReadObjectRecord(pMessage, nSize, record))
        return FALSE;
    // The ids are this machine's own by now, mapped from the pairs while the record was read.
    pGame->MovePartyThroughObjects(record.firstId, record.secondId, record.name);
    return TRUE;
}

// Forgets the request on this machine only; nothing is sent to withdraw it from the host.
void CGameMessageLayer::ClearObjectTransitionRequest()
{
    m_bObjectTransitionPending = 0;
    m_bObjectTransitionReplyReady = 0;
    m_nObjectTransitionReply = 0;
}

BOOL CGameMessageLayer::SendObjectTransition(int32_t nFirstId, int32_t nSecondId, const CString& sName)
{
    std::vector<BYTE> record;
    if (!BuildObjectRecord(nFirstId, nSecondId, sName, record)) {
        // An object without a network pair cannot be named to the others, so no order goes out and
        // a pending request is dropped too.
        m_bObjectTransitionPending = 0;
        return FALSE;
    }
    return SendToAll(layer::kObjectTransition, layer::kObjectTransitionOrder, record.data(),
                     static_cast<DWORD>(record.size()));
}
