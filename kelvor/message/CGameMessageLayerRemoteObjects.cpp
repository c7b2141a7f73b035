// Remote objects ("N"): every object belongs to one machine, named across
// machines by the pair (owner player id, remote id). A machine that creates
// a container or a creature announces it so that the others build a copy;
// the host hands control of objects to players and broadcasts the changes;
// the owner of a destroyed object has it removed everywhere. Every name,
// count and length read from a message is checked against the message.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "object/CGameContainer.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr DWORD kPairSize = 8;              // owner, remote id
constexpr DWORD kNewObjectHead = 13;        // owner, remote, type, data length
// The longest names the receiver takes: area names of a container's and a
// creature's announcement, a creature's resource name.
constexpr DWORD kMaxContainerAreaName = 137;
constexpr DWORD kMaxCreatureAreaName = 89;
constexpr DWORD kMaxCreatureResourceName = 72;
constexpr DWORD kContainerRecordSize = CGameContainer::RecordSize;
constexpr DWORD kVertexSize = 4;
constexpr DWORD kItemRecordSize = 20;
constexpr uint8_t kFirstUncontrolledAllegiance = 31;

// The object's network pair, read through a share taken without waiting.
BOOL ReadPair(CVtxGame* pGame, int32_t nId, DWORD& dwOwner, int32_t& nRemoteId)
{
    CGameObject* pObject = nullptr;
    if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    dwOwner = static_cast<DWORD>(pObject->m_controllingPlayer);
    nRemoteId = pObject->m_remoteId;
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    return TRUE;
}

void PutPair(BYTE* p, DWORD dwOwner, int32_t nRemoteId)
{
    layer::PutU32(p, dwOwner);
    layer::PutU32(p + 4, static_cast<uint32_t>(nRemoteId));
}

// Reads fields in order, each only when it lies inside the data.
class FieldReader {
public:
    FieldReader(const BYTE* pData, DWORD nSize) : m_data(pData), m_size(nSize) {}
    BOOL U8(uint8_t& n) { return Take(1) ? (n = m_data[m_offset - 1], TRUE) : FALSE; }
    BOOL U16(uint16_t& n) { return Take(2) ? (n = layer::GetU16(m_data + m_offset - 2), TRUE) : FALSE; }
    BOOL U32(uint32_t& n) { return Take(4) ? (n = layer::GetU32(m_data + m_offset - 4), TRUE) : FALSE; }
    // A counted name of at most nMax characters.
    BOOL Name(DWORD nMax, CString& sName)
    {
        uint8_t nLength = 0;
        if (!U8(nLength) || nLength > nMax || !Take(nLength))
            return FALSE;
        sName = CString(reinterpret_cast<const char*>(m_data + m_offset - nLength), nLength);
        return TRUE;
    }
    const BYTE* Block(DWORD nCount) { return Take(nCount) ? m_data + m_offset - nCount : nullptr; }
    BOOL AtEnd() const { return m_offset == m_size; }

private:
    BOOL Take(DWORD nCount)
    {
        if (nCount > m_size - m_offset)
            return FALSE;
        m_offset += nCount;
        return TRUE;
    }
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_offset = 0;
};

// A container from its announcement: area name, counts, record, outline and
// items. The record's outline and item ranges must lie inside what came.
int32_t BuildContainer(CVtxGame* pGame, const BYTE* pData, DWORD nSize)
{
    FieldReader reader(pData, nSize);
    CString sArea;
    uint16_t nVertices = 0;
    uint16_t nItems = 0;
    if (!reader.Name(kMaxContainerAreaName, sArea) || !reader.U16(nVertices) || !reader.U16(nItems))
        return -1;
    const BYTE* pRecord = reader.Block(kContainerRecordSize);
    const BYTE* pVertices = reader.Block(kVertexSize * nVertices);
    const BYTE* pItems = reader.Block(kItemRecordSize * nItems);
    if (pRecord == nullptr || pVertices == nullptr || pItems == nullptr || !reader.AtEnd())
        return -1;
    const uint64_t nOutlineEnd = uint64_t(layer::GetU32(pRecord + areafile::ContainerOutline.first)) +
                                 layer::GetU16(pRecord + areafile::ContainerOutline.count);
    const uint64_t nItemsEnd = uint64_t(layer::GetU32(pRecord + areafile::ContainerFirstItem)) +
                               layer::GetU32(pRecord + areafile::ContainerItemCount);
    if (nOutlineEnd > nVertices || nItemsEnd > nItems)
        return -1;
    CGameArea* pArea = pGame->GetLoadedArea(sArea);
    if (pArea == nullptr)
        return -1;
    uint8_t record[kContainerRecordSize];
    std::memcpy(record, pRecord, kContainerRecordSize);
    CGameContainer* pContainer = CGameContainer::Create(pArea, record, pVertices, nVertices, pItems, nItems);
    return pContainer != nullptr ? pContainer->GetId() : -1;
}

// A creature from its announcement: resource name, area name, position and
// allegiance. It stands on the nearest open cell of the search map.
int32_t BuildCreature(CVtxGame* pGame, const BYTE* pData, DWORD nSize)
{
    FieldReader reader(pData, nSize);
    CString sResource;
    CString sArea;
    uint32_t x = 0;
    uint32_t y = 0;
    uint8_t nAllegiance = 0;
    if (!reader.Name(kMaxCreatureResourceName, sResource) || !reader.Name(kMaxCreatureAreaName, sArea) ||
        !reader.U32(x) || !reader.U32(y) || !reader.U8(nAllegiance) || !reader.AtEnd())
        return -1;
    CGameArea* pArea = pGame->GetLoadedArea(sArea);
    if (pArea == nullptr)
        return -1;
    CGameSprite* pCreature = nullptr;
    {
        CCreatureResourceHolder holder{CResourceName(sResource)};
        const BYTE* pCreatureData = holder.Demand();
        if (pCreatureData == nullptr)
            return -1;
        pCreature = CGameSprite::Create(pCreatureData, holder.GetDataSize());
        holder.Release();
    }
    if (pCreature == nullptr)
        return -1;
    pCreature->SetResourceName(CResourceName(sResource));
    const uint8_t nSpace =
        pCreature->m_animation.m_animationType != nullptr ? pCreature->m_animation.GetPersonalSpace() : 1;
    // The point is signed, as every position: divided as such, the cell
    // times the cell size stays a position.
    const POINT cell = pArea->searchMap.GetNearestOpenSquare(static_cast<int32_t>(x) / 16, static_cast<int32_t>(y) / 12,
                                                             pCreature->GetTerrainTable(), nSpace,
                                                             pCreature->m_direction);
    CAIObjectType selector = pCreature->m_typeAI;
    selector.m_allegiance = nAllegiance;
    pCreature->SetSelectors(selector, FALSE, FALSE);
    pCreature->m_baseTypeAI.m_allegiance = nAllegiance;
    if (nAllegiance < kFirstUncontrolledAllegiance)
        pGame->AddControlledCreature(pCreature->GetId());
    pCreature->AddToArea(pArea, POINT{cell.x * 16, cell.y * 12}, 0, CGameObject::LIST_SORTED);
    return pCreature->GetId();
}

} // namespace

// ---------------------------------------------------------------------------
// New objects

BOOL CGameMessageLayer::SendNewObject(int32_t nObjectId, BYTE nObjectType, const BYTE* pData, DWORD nSize)
{
    if (!IsLayerSessionOpen() || m_bCreatingRemoteObject)
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(Game(), nObjectId, dwOwner, nRemoteId))
        return FALSE;
    std::unique_ptr<BYTE[]> payload(new (std::nothrow) BYTE[kNewObjectHead + nSize]);
    if (!payload)
        return FALSE;
    PutPair(payload.get(), dwOwner, nRemoteId);
    payload[8] = nObjectType;
    layer::PutU32(&payload[9], nSize);
    if (nSize != 0)
        std::memcpy(&payload[kNewObjectHead], pData, nSize);
    return SendToAll(layer::kObjects, layer::kObjectNew, payload.get(), kNewObjectHead + nSize);
}

// The data length must account for the rest of the message exactly; an
// object for an area that is not loaded here is refused and nothing is
// built. The owner recorded is the one the message names: an object that
// enters an area is announced with its own owner.
BOOL CGameMessageLayer::OnNewObject(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr || nSlot == LayerNetwork().GetLocalSlot())
        return FALSE;
    if (nSize < kHeaderSize + kNewObjectHead)
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const DWORD dwOwner = layer::GetU32(p);
    const int32_t nRemoteId = static_cast<int32_t>(layer::GetU32(p + 4));
    const BYTE nType = p[8];
    const DWORD nData = layer::GetU32(p + 9);
    if (nData != nSize - kHeaderSize - kNewObjectHead)
        return FALSE;
    int32_t nKnown = -1;
    if (pGame->m_remoteObjectArray.Find(dwOwner, nRemoteId, nKnown))
        return FALSE;
    if (nData == 0)
        return TRUE;
    std::vector<BYTE> data(p + kNewObjectHead, p + kNewObjectHead + nData);
    m_bCreatingRemoteObject = 1;
    int32_t nId = -1;
    if (nType == CGameObject::TYPE_CONTAINER)
        nId = BuildContainer(pGame, data.data(), nData);
    else if (nType == CGameObject::TYPE_CREATURE)
        nId = BuildCreature(pGame, data.data(), nData);
    if (nId == -1) {
        m_bCreatingRemoteObject = 0;
        return FALSE;
    }
    pGame->m_remoteObjectArray.AddLocalObject(dwOwner, nRemoteId, nId);
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetDenyWait(nId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone) {
        pObject->m_controllingPlayer = static_cast<int32_t>(dwOwner);
        pObject->m_remoteId = nRemoteId;
        pGame->m_objectRegistry.ReleaseDeny(nId, 0);
    }
    m_bCreatingRemoteObject = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Control

void CGameMessageLayer::SendControlChanges()
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr)
        return;
    BYTE* pBuffer = nullptr;
    DWORD nSize = 0;
    if (!pGame->m_remoteObjectArray.MarshalControlChanges(pBuffer, nSize))
        return;
    SendToAll(layer::kObjects, layer::kObjectControl, pBuffer, nSize);
    delete[] pBuffer;
}

namespace {

// The control-change buffer as the remote object array marshals it: area
// entries (count, then name, owner, check base each) and changes (count,
// then 17 bytes each), nothing after them. The array treats a malformed
// buffer as fatal, so a message is checked here first.
BOOL IsControlChangeBuffer(const BYTE* pData, DWORD nSize)
{
    constexpr DWORD kChangeSize = 17;
    constexpr DWORD kMaxAreaName = 8;
    FieldReader reader(pData, nSize);
    uint16_t nAreas = 0;
    if (!reader.U16(nAreas) || nAreas > CGameRemoteObjectArray::kMaxAreaEntries)
        return FALSE;
    for (uint16_t i = 0; i < nAreas; ++i) {
        CString sName;
        uint32_t dwOwner = 0;
        uint16_t nCheckBase = 0;
        if (!reader.Name(kMaxAreaName, sName) || !reader.U32(dwOwner) || !reader.U16(nCheckBase))
            return FALSE;
    }
    uint16_t nChanges = 0;
    return reader.U16(nChanges) && reader.Block(kChangeSize * nChanges) != nullptr && reader.AtEnd();
}

} // namespace

BOOL CGameMessageLayer::OnControlChanges(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || pGame == nullptr)
        return FALSE;
    if (nSize < kHeaderSize || !IsControlChangeBuffer(pMessage + kHeaderSize, nSize - kHeaderSize))
        return FALSE;
    return pGame->m_remoteObjectArray.UnmarshalControlChanges(pMessage, nSize);
}

BOOL CGameMessageLayer::RequestControl(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen())
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(pGame, nObjectId, dwOwner, nRemoteId))
        return FALSE;
    const DWORD dwLocal = LayerNetwork().GetLocalPlayerId();
    if (dwOwner == dwLocal)
        return FALSE;   // nothing to do
    if (IsHostMachine()) {
        pGame->m_remoteObjectArray.ChangeControl(dwOwner, nRemoteId, dwLocal, nObjectId, 0);
        return TRUE;
    }
    BYTE payload[16];
    PutPair(payload, dwOwner, nRemoteId);
    layer::PutU32(payload + 8, dwLocal);
    layer::PutU32(payload + 12, static_cast<uint32_t>(nObjectId));
    return SendToHost(layer::kObjects, layer::kObjectControlRequest, payload, sizeof(payload));
}

// A player asks for control for himself: the new owner the request names
// must be its sender, unless the host sent it.
BOOL CGameMessageLayer::OnRequestControl(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr || !HasPayloadSize(nSize, 16))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const DWORD dwOwner = layer::GetU32(p);
    const int32_t nRemoteId = static_cast<int32_t>(layer::GetU32(p + 4));
    const DWORD dwNewOwner = layer::GetU32(p + 8);
    const int32_t nNewRemoteId = static_cast<int32_t>(layer::GetU32(p + 12));
    const DWORD dwSender = LayerNetwork().GetPlayerIdOfSlot(nSlot);
    if (dwSender == 0 || (dwNewOwner != dwSender && !IsFromHost(nSlot)))
        return FALSE;
    // The new pair must not already stand for another object: the array
    // takes one object per pair and stops on a clash.
    CGameRemoteObjectArray& remotes = pGame->m_remoteObjectArray;
    int32_t nLocalId = -1;
    int32_t nTaken = -1;
    if (!remotes.Find(dwOwner, nRemoteId, nLocalId) ||
        (remotes.Find(dwNewOwner, nNewRemoteId, nTaken) && nTaken != nLocalId))
        return FALSE;
    remotes.ChangeControl(dwOwner, nRemoteId, dwNewOwner, nNewRemoteId, 0);
    return TRUE;
}

BOOL CGameMessageLayer::GiveControl(uint32_t nNewController, int32_t nObjectId)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(Game(), nObjectId, dwOwner, nRemoteId))
        return FALSE;
    CNetwork& net = LayerNetwork();
    if (nNewController == net.GetLocalPlayerId())
        return RequestControl(nObjectId);
    if (nNewController == dwOwner)
        return FALSE;
    const int nSlot = net.GetSlotOfPlayer(nNewController, TRUE);
    if (nSlot < 0)
        return FALSE;
    CString sTo;
    net.GetPlayerNameOfSlot(nSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    BYTE payload[kPairSize];
    PutPair(payload, dwOwner, nRemoteId);
    return SendToPlayer(sTo, layer::kObjects, layer::kObjectControlGrant, payload, sizeof(payload));
}

BOOL CGameMessageLayer::OnGiveControl(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr || !HasPayloadSize(nSize, kPairSize))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    int32_t nLocalId = -1;
    if (!pGame->m_remoteObjectArray.Find(layer::GetU32(p), static_cast<int32_t>(layer::GetU32(p + 4)), nLocalId))
        return FALSE;
    RequestControl(nLocalId);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Removal

namespace {

// Removes an object here on another machine's order: out of its area, or,
// when it is in none, out of the registry and deleted. Removal
// announcements are held back meanwhile.
BOOL RemoveObjectHere(CGameMessageLayer& messageLayer, CVtxGame* pGame, int32_t nId)
{
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    CGameObject* pObject = nullptr;
    if (registry.GetDenyWait(nId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    messageLayer.m_bRemovingObject = 1;
    if (pObject->m_pArea != nullptr) {
        pObject->RemoveFromArea();
    } else {
        CGameObject* pTaken = nullptr;
        if (registry.Delete(nId, 0, &pTaken, INFINITE) == CGameObjectRegistry::kDone)
            delete pTaken;
    }
    messageLayer.m_bRemovingObject = 0;
    registry.ReleaseDeny(nId, 0);
    return TRUE;
}

} // namespace

// Only the object's owner announces its removal.
BOOL CGameMessageLayer::AnnounceObjectRemoval(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || m_bRemovingObject || pGame == nullptr || pGame->m_destroyingFlag)
        return FALSE;
    if (GetHostName().IsEmpty())
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(pGame, nObjectId, dwOwner, nRemoteId) || dwOwner != LayerNetwork().GetLocalPlayerId())
        return FALSE;
    if (IsHostMachine())
        return RemoveObjectEverywhere(nObjectId);
    BYTE payload[kPairSize];
    PutPair(payload, dwOwner, nRemoteId);
    return SendToHost(layer::kObjects, layer::kObjectRemovalRequest, payload, sizeof(payload));
}

// A request from a player who does not own the object is ignored.
BOOL CGameMessageLayer::OnObjectRemovalRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr || !HasPayloadSize(nSize, kPairSize))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    int32_t nLocalId = -1;
    if (!pGame->m_remoteObjectArray.Find(layer::GetU32(p), static_cast<int32_t>(layer::GetU32(p + 4)), nLocalId))
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(pGame, nLocalId, dwOwner, nRemoteId))
        return FALSE;
    if (LayerNetwork().GetPlayerIdOfSlot(nSlot) == dwOwner)
        RemoveObjectEverywhere(nLocalId);
    return TRUE;
}

// When the host owns the object the caller's own removal goes on; otherwise
// it is removed here too.
BOOL CGameMessageLayer::RemoveObjectEverywhere(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr || pGame->m_destroyingFlag)
        return FALSE;
    DWORD dwOwner = 0;
    int32_t nRemoteId = -1;
    if (!ReadPair(pGame, nObjectId, dwOwner, nRemoteId))
        return FALSE;
    BYTE payload[kPairSize];
    PutPair(payload, dwOwner, nRemoteId);
    SendToAll(layer::kObjects, layer::kObjectRemoval, payload, sizeof(payload));
    if (dwOwner == LayerNetwork().GetLocalPlayerId())
        return TRUE;
    return RemoveObjectHere(*this, pGame, nObjectId);
}

BOOL CGameMessageLayer::OnObjectRemoved(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || pGame == nullptr ||
        !HasPayloadSize(nSize, kPairSize))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    int32_t nLocalId = -1;
    if (!pGame->m_remoteObjectArray.Find(layer::GetU32(p), static_cast<int32_t>(layer::GetU32(p + 4)), nLocalId))
        return FALSE;
    return RemoveObjectHere(*this, pGame, nLocalId);
}
