// Area transitions of the party ("a"): the host decides and moves the party
// into another area; every client follows the host's order.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Writes a length byte and then the characters, without a terminator. The length has to fit that
// byte, so a name of 300 characters is cut to its first 255, and an empty name is a single 0 byte.
void PutName(std::vector<BYTE>& record, const CString& sName)
{
    const int nLength = std::min(sName.GetLength(), 255);
    record.push_back(static_cast<BYTE>(nLength));
    record.insert(record.end(), static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength);
}

// The transition record: the pair, the point, the facing, then the second
// name before the area name.
BOOL BuildTransitionRecord(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing, const CString& sAreaName,
                           const CString& sSecondName, std::vector<BYTE>& record)
{
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0;
    // The object travels as its network pair. Without one the function stops before it touches the
    // record, and the callers then send nothing.
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId))
        return FALSE;
    // The fixed part is 4 + 4 + 4 + 4 + 2 = 18 bytes, and the names start at offset 18. With an
    // empty second name and a two-letter area name the record is 18 + 1 + 3 = 22 bytes long.
    record.assign(18, 0);
    layer::PutU32(&record[0], nOwner);
    layer::PutU32(&record[4], nRemoteId);
    layer::PutU32(&record[8], static_cast<uint32_t>(nX));
    layer::PutU32(&record[12], static_cast<uint32_t>(nY));
    layer::PutU16(&record[16], static_cast<uint16_t>(nFacing));
    // ReadTransitionRecord takes the names in this same order. Both are plain counted strings, so
    // changing the order on one side alone would exchange them without any read failing.
    PutName(record, sSecondName);
    PutName(record, sAreaName);
    return TRUE;
}

// A transition record as read: the object's local id (-1 when its pair is
// not known here), the point, the facing and both names.
struct TransitionRecord {
    int32_t objectId = -1;
    int32_t x = 0;
    int32_t y = 0;
    int16_t facing = 0;
    CString areaName;
    CString secondName;
};

// Reads the fields in the order BuildTransitionRecord wrote them and stops at the first that
// fails. The record may then be partly filled, so its contents count only after TRUE.
BOOL ReadTransitionRecord(const BYTE* pMessage, DWORD nSize, TransitionRecord& record)
{
    CMessageReader reader(pMessage, nSize);
    uint32_t nOwner = 0;
    int32_t nRemoteId = 0;
    if (!reader.ReadU32(nOwner) || !reader.ReadI32(nRemoteId) || !reader.ReadI32(record.x) ||
        !reader.ReadI32(record.y) || !reader.ReadI16(record.facing) || !layer::ReadCountedName(reader, record.secondName) ||
        !layer::ReadCountedName(reader, record.areaName))
        return FALSE;
    // An object that is not known here does not fail the read; the callers hand objectId on to
    // MovePartyToArea as it stands.
    CMessageReader::MapReference(nOwner, nRemoteId, record.objectId);
    return TRUE;
}

constexpr uint32_t kDelayTicks = 90;   // a scheduled transition's delay in game time

BOOL IsAreaLoaded(const CString& sAreaName)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetLoadedArea(sAreaName) != nullptr;
}

// The host's world screen schedules the transition 90 ticks of game time on.
BOOL ScheduleTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3, const CString& sFirstName,
                        const CString& sSecondName)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    // Both are checked before the first write, so a failed call leaves the world screen as it was.
    if (pWorld == nullptr || pGame == nullptr)
        return FALSE;
    pWorld->m_messageLayerFlag = 1;
    // Despite its name, the field takes a due time here: at game time 1000 it becomes 1090.
    pWorld->m_messageLayerId = static_cast<int32_t>(pGame->m_clock.m_gameTime + kDelayTicks);
    pWorld->SetPendingTransition(nValue1, nValue2, nValue3, sFirstName, sSecondName);
    return TRUE;
}

} // namespace

// The host decides within the call. A client has to call again until the result is no longer
// kTransitionPending: the first call sends the request, and later ones look for the reply. While a
// request is pending the arguments of later calls are not used, so the answer belongs to the first
// call's target.
uint8_t CGameMessageLayer::RequestAreaTransition(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing,
                                                 const CString& sAreaName, const CString& sSecondName)
{
    if (!IsLayerSessionOpen()) {
        m_bTransitionRequestPending = 0;
        return layer::kTransitionRefused;
    }
    if (IsHostMachine()) {
        // Tested before IsPlayFree so that an open pop-up gets its own answer and not the general
        // refusal.
        if (IsWorldPopupOpen()) {
            m_bTransitionRequestPending = 0;
            return layer::kTransitionPopup;
        }
        if (!IsPlayFree()) {
            m_bTransitionRequestPending = 0;
            return layer::kTransitionRefused;
        }
        if (IsAreaLoaded(sAreaName))
            return layer::kTransitionLoaded;
        Game()->MovePartyToArea(nObjectId, nX, nY, nFacing, sAreaName, sSecondName);
        m_bTransitionRequestPending = 0;
        return layer::kTransitionDone;
    }
    const CString sHost = GetHostName();
    if (sHost.IsEmpty()) {
        m_bTransitionRequestPending = 0;
        return layer::kTransitionRefused;
    }
    if (m_bTransitionRequestPending) {
        // The reply may already have been filed through OnAreaTransitionReply; the network is
        // asked only when it has not.
        if (!m_bTransitionReplyReady) {
            CNetwork& net = LayerNetwork();
            if (!net.IsSpecificMessageWaiting(sHost, layer::kAreaTransition, layer::kAreaTransitionReply))
                return layer::kTransitionPending;
            DWORD nSize = 0;
            BYTE* pReply = net.FetchSpecificMessage(sHost, layer::kAreaTransition, layer::kAreaTransitionReply, nSize);
            if (pReply == nullptr)
                return layer::kTransitionPending;
            OnAreaTransitionReply(pReply, nSize);
            // The fetched buffer is released here, which is possible because the handler has
            // copied the answer byte out of it.
            net.FreeMessage(pReply);
            // A reply without its answer byte files nothing: still pending.
            if (!m_bTransitionReplyReady)
                return layer::kTransitionPending;
        }
        // Both flags are cleared as the answer is handed over, so it is given once and the next
        // call starts a new request.
        m_bTransitionReplyReady = 0;
        m_bTransitionRequestPending = 0;
        return m_nTransitionReply;
    }
    std::vector<BYTE> record;
    if (!BuildTransitionRecord(nObjectId, nX, nY, nFacing, sAreaName, sSecondName, record)) {
        m_bTransitionRequestPending = 0;
        return layer::kTransitionRefused;
    }
    SendToPlayer(sHost, layer::kAreaTransition, layer::kAreaTransitionRequest, record.data(),
                 static_cast<DWORD>(record.size()));
    m_bTransitionRequestPending = 1;
    // OnAreaTransitionReply files an answer even when no request is pending. Clearing the flag
    // keeps such an earlier answer from being taken for the reply to this request.
    m_bTransitionReplyReady = 0;
    return layer::kTransitionPending;
}

// Host side of a client's request: it makes the same tests as the host's own path in
// RequestAreaTransition, but sends the outcome back as one byte. A record that cannot be read gets
// no answer.
BOOL CGameMessageLayer::AnswerAreaTransitionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    TransitionRecord record;
    if (!IsLayerSessionOpen() || !IsHostMachine() || !ReadTransitionRecord(pMessage, nSize, record))
        return FALSE;
    const BOOL bPopup = IsWorldPopupOpen();
    uint8_t nAnswer = layer::kTransitionDone;
    // While m_bInBlockingService is set, a host that is not free answers kTransitionLoaded instead
    // of kTransitionRefused.
    if (bPopup || !IsPlayFree())
        nAnswer = m_bInBlockingService ? layer::kTransitionLoaded : layer::kTransitionRefused;
    else if (IsAreaLoaded(record.areaName))
        nAnswer = layer::kTransitionLoaded;
    // The pop-up overrides the choice above. With a pop-up open and m_bInBlockingService set,
    // kTransitionLoaded is picked first and then replaced, so that flag matters only without a
    // pop-up.
    if (bPopup)
        nAnswer = layer::kTransitionPopup;
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sTo);
    const BYTE payload[1] = {nAnswer};
    SendToPlayer(sTo, layer::kAreaTransition, layer::kAreaTransitionReply, payload, sizeof(payload));
    // The answer has been handed to the network before the move begins, and only kTransitionDone
    // moves the party.
    if (nAnswer == layer::kTransitionDone)
        Game()->MovePartyToArea(record.objectId, record.x, record.y, record.facing, record.areaName,
                                record.secondName);
    return TRUE;
}

// Only files the answer; RequestAreaTransition picks it up on its next call. One byte after the
// header is enough, and further bytes are ignored.
BOOL CGameMessageLayer::OnAreaTransitionReply(const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || nSize < kHeaderSize + 1)
        return FALSE;
    m_nTransitionReply = pMessage[kHeaderSize];
    m_bTransitionReplyReady = 1;
    return TRUE;
}

// The decision was made on the host, so the pop-up, free-play and loaded-area tests are not
// repeated here.
BOOL CGameMessageLayer::OnAreaTransition(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    TransitionRecord record;
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || IsHostMachine() || pGame == nullptr ||
        !ReadTransitionRecord(pMessage, nSize, record))
        return FALSE;
    pGame->MovePartyToArea(record.objectId, record.x, record.y, record.facing, record.areaName, record.secondName);
    return TRUE;
}

// Forgets a request in progress, so the next client call to RequestAreaTransition sends a new one
// instead of looking for a reply.
void CGameMessageLayer::ClearAreaTransitionRequest()
{
    m_bTransitionRequestPending = 0;
    m_bTransitionReplyReady = 0;
    m_nTransitionReply = 0;
}

// Unlike RequestAreaTransition, this keeps no pending state and waits for no reply. On a client
// the result is that of the send and does not tell whether the host scheduled anything.
BOOL CGameMessageLayer::RequestDelayedTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3,
                                                 const CString& sFirstName, const CString& sSecondName)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    if (IsHostMachine())
        return ScheduleTransition(nValue1, nValue2, nValue3, sFirstName, sSecondName);
    // Ten fixed bytes, 4 + 4 + 2, with no object pair. Negative values keep their bits: -1 is
    // written as 0xFFFFFFFF and read back as -1.
    std::vector<BYTE> record(10, 0);
    layer::PutU32(&record[0], static_cast<uint32_t>(nValue1));
    layer::PutU32(&record[4], static_cast<uint32_t>(nValue2));
    layer::PutU16(&record[8], static_cast<uint16_t>(nValue3));
    // The second name goes first here too, as OnDelayedTransitionRequest expects.
    PutName(record, sSecondName);
    PutName(record, sFirstName);
    return SendToHost(layer::kAreaTransition, layer::kAreaTransitionDelayed, record.data(),
                      static_cast<DWORD>(record.size()));
}

// The delay counts from the host's game time when it handles the message, not from when the client
// sent it. A later request overwrites the due time of an earlier one.
BOOL CGameMessageLayer::OnDelayedTransitionRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    int32_t nValue1 = 0;
    int32_t nValue2 = 0;
    int16_t nValue3 = 0;
    CString sFirstName;
    CString sSecondName;
    if (!reader.ReadI32(nValue1) || !reader.ReadI32(nValue2) || !reader.ReadI16(nValue3) ||
        !layer::ReadCountedName(reader, sSecondName) || !layer::ReadCountedName(reader, sFirstName))
        return FALSE;
    return ScheduleTransition(nValue1, nValue2, nValue3, sFirstName, sSecondName);
}

// Uses the same layout as a client's request, so ReadTransitionRecord can read both. An object
// without a network pair gives FALSE and nothing is sent.
BOOL CGameMessageLayer::SendAreaTransition(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing,
                                           const CString& sAreaName, const CString& sSecondName)
{
    std::vector<BYTE> record;
    if (!BuildTransitionRecord(nObjectId, nX, nY, nFacing, sAreaName, sSecondName, record))
        return FALSE;
    return SendToAll(layer::kAreaTransition, layer::kAreaTransitionOrder, record.data(),
                     static_cast<DWORD>(record.size()));
}
