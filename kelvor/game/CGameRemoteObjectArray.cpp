#include "game/CGameObjectRegistry.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "object/CGameObject.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

int32_t SlotIndexOf(int32_t nRemoteId)
{
    return (nRemoteId >> 16) & 0x7FFF;
}

BOOL IsHostOfSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && g_pDravek->m_network.IsHost();
}

DWORD LocalPlayerId()
{
    return g_pDravek != nullptr ? g_pDravek->m_network.GetLocalPlayerId() : 0;
}

// Little-endian field writers and a bounded reader of the control-change
// buffer.
void PutU16(BYTE*& p, uint16_t n)
{
    p[0] = static_cast<BYTE>(n);
    p[1] = static_cast<BYTE>(n >> 8);
    p += 2;
}
void PutU32(BYTE*& p, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(n >> (8 * i));
    p += 4;
}

class CBufferReader {
public:
    CBufferReader(const BYTE* pData, DWORD nSize, DWORD nOffset) : m_data(pData), m_size(nSize), m_offset(nOffset) {}
    // Each read answers false, and reads nothing, when the field would pass
    // the end of the buffer.
    bool U8(uint8_t& n)
    {
        if (!Has(1))
            return false;
        n = m_data[m_offset++];
        return true;
    }
    bool U16(uint16_t& n)
    {
        if (!Has(2))
            return false;
        n = static_cast<uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
        m_offset += 2;
        return true;
    }
    bool U32(uint32_t& n)
    {
        if (!Has(4))
            return false;
        n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<uint32_t>(m_data[m_offset + i]) << (8 * i);
        m_offset += 4;
        return true;
    }
    bool Bytes(char* pOut, DWORD nCount)
    {
        if (!Has(nCount))
            return false;
        std::memcpy(pOut, m_data + m_offset, nCount);
        m_offset += nCount;
        return true;
    }
    bool AtEnd() const { return m_offset == m_size; }

private:
    bool Has(DWORD nCount) const { return m_offset <= m_size && m_size - m_offset >= nCount; }
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_offset;
};

constexpr DWORD kMessageHeaderSize = 3;
constexpr DWORD kControlChangeSize = 17;
constexpr int kMaxNameLength = 8;

} // namespace

CGameRemoteObjectArray::CGameRemoteObjectArray(int16_t nBucketCount) : m_buckets(nullptr), m_bucketCount(nBucketCount)
{
    m_buckets = new (std::nothrow) CPair*[static_cast<size_t>(nBucketCount > 0 ? nBucketCount : 0)]();
    DK_ASSERT(m_buckets != nullptr);
}

CGameRemoteObjectArray::~CGameRemoteObjectArray()
{
    RemoveAll();
    delete[] m_buckets;
}

BOOL CGameRemoteObjectArray::Find(DWORD dwOwner, int32_t nRemoteId, int32_t& nLocalId)
{
    const int32_t nBucket = SlotIndexOf(nRemoteId);
    if (nBucket >= m_bucketCount)
        return FALSE;
    for (CPair* pPair = m_buckets[nBucket]; pPair != nullptr; pPair = pPair->m_next)
        if (pPair->m_owner == dwOwner && pPair->m_remoteId == nRemoteId) {
            nLocalId = pPair->m_localId;
            return TRUE;
        }
    return FALSE;
}

BOOL CGameRemoteObjectArray::Add(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId, BYTE bStamp)
{
    const int32_t nBucket = SlotIndexOf(nRemoteId);
    if (nBucket >= m_bucketCount) {
        CPair** pNew = new (std::nothrow) CPair*[static_cast<size_t>(nBucket + 1)]();
        if (pNew == nullptr) {
            ReportAssertionFailure(__LINE__, __FILE__, "CGameRemoteObjectArray::Add: new failed in expanding array.");
            return FALSE;
        }
        for (int32_t i = 0; i < m_bucketCount; ++i)
            pNew[i] = m_buckets[i];
        delete[] m_buckets;
        m_buckets = pNew;
        m_bucketCount = nBucket + 1;
    }
    int32_t nExisting = -1;
    if (Find(dwOwner, nRemoteId, nExisting)) {
        // One pair maps to one local object.
        DK_ASSERT(nExisting == nLocalId);
        return FALSE;
    }
    CPair* pPair = new (std::nothrow) CPair{dwOwner, nRemoteId, nLocalId, m_buckets[nBucket]};
    if (pPair == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, "CGameRemoteObjectArray::Add: new failed.");
        return FALSE;
    }
    m_buckets[nBucket] = pPair;
    if (!bStamp)
        return TRUE;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(nLocalId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return FALSE;
    }
    pObject->m_remoteId = nRemoteId;
    pObject->m_controllingPlayer = static_cast<int32_t>(dwOwner);
    g_pObjectRegistry->ReleaseDeny(nLocalId, CGameObjectRegistry::kGameThread);
    return TRUE;
}

BOOL CGameRemoteObjectArray::AddLocalObject(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId)
{
    const BOOL bAdded = Add(dwOwner, nRemoteId, nLocalId, FALSE);
    if (IsHostOfSession())
        Add(LocalPlayerId(), nLocalId, nLocalId, FALSE);
    return bAdded;
}

void CGameRemoteObjectArray::RemoveLocalId(int32_t nLocalId)
{
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        CPair** ppLink = &m_buckets[i];
        while (*ppLink != nullptr) {
            CPair* pPair = *ppLink;
            if (pPair->m_localId == nLocalId) {
                *ppLink = pPair->m_next;
                delete pPair;
            } else {
                ppLink = &pPair->m_next;
            }
        }
    }
}

void CGameRemoteObjectArray::RemoveAll()
{
    for (int32_t i = m_bucketCount - 1; i >= 0; --i) {
        CPair* pPair = m_buckets[i];
        while (pPair != nullptr) {
            CPair* pNext = pPair->m_next;
            delete pPair;
            pPair = pNext;
        }
        m_buckets[i] = nullptr;
    }
    ClearControlChanges();
}

void CGameRemoteObjectArray::ClearControlChanges()
{
    CSingleLock cLock(&m_lock, TRUE);
    while (m_pendingHead != nullptr) {
        CControlChange* pNext = m_pendingHead->m_next;
        delete m_pendingHead;
        m_pendingHead = pNext;
    }
    m_pendingTail = nullptr;
    m_pendingCount = 0;
    m_areaEntryCount = 0;
}

BOOL CGameRemoteObjectArray::ChangeControl(DWORD dwOwner, int32_t nRemoteId, DWORD dwNewOwner, int32_t nNewRemoteId,
                                           BYTE bToLocal)
{
    int32_t nLocalId = -1;
    if (!Find(dwOwner, nRemoteId, nLocalId))
        return FALSE;
    const BOOL bResult = bToLocal ? Add(LocalPlayerId(), nLocalId, nLocalId, TRUE)
                                  : Add(dwNewOwner, nNewRemoteId, nLocalId, TRUE);
    if (IsHostOfSession()) {
        CControlChange* pChange = new CControlChange{dwOwner, nRemoteId, dwNewOwner, nNewRemoteId, bToLocal, nullptr};
        CSingleLock cLock(&m_lock, TRUE);
        if (m_pendingTail != nullptr)
            m_pendingTail->m_next = pChange;
        else
            m_pendingHead = pChange;
        m_pendingTail = pChange;
        ++m_pendingCount;
    }
    return bResult;
}

BOOL CGameRemoteObjectArray::MarshalControlChanges(BYTE*& pBuffer, DWORD& nSize)
{
    CSingleLock cLock(&m_lock, TRUE);
    if (m_pendingCount == 0)
        return FALSE;
    DWORD nTotal = 2 + 2 + kControlChangeSize * static_cast<DWORD>(m_pendingCount);
    for (int i = 0; i < m_areaEntryCount; ++i)
        nTotal += static_cast<DWORD>(m_areaNames[i].GetString().GetLength()) + 7;
    BYTE* pData = new (std::nothrow) BYTE[nTotal];
    DK_ASSERT(pData != nullptr);
    BYTE* p = pData;
    PutU16(p, static_cast<uint16_t>(m_areaEntryCount));
    for (int i = 0; i < m_areaEntryCount; ++i) {
        const CString sName = m_areaNames[i].GetString();
        const int nLength = sName.GetLength();
        *p++ = static_cast<BYTE>(nLength);
        std::memcpy(p, static_cast<LPCSTR>(sName), static_cast<size_t>(nLength));
        p += nLength;
        PutU32(p, m_areaOwners[i]);
        PutU16(p, static_cast<uint16_t>(m_areaCheckBases[i]));
    }
    PutU16(p, static_cast<uint16_t>(m_pendingCount));
    for (int i = 0; i < m_pendingCount; ++i) {
        CControlChange* pChange = m_pendingHead;
        DK_ASSERT_MSG(pChange != nullptr,
                      "CGameRemoteObjectArray::MarshalControlChanges(): Not enough control changes in list!\n");
        PutU32(p, pChange->m_owner);
        PutU32(p, static_cast<uint32_t>(pChange->m_remoteId));
        PutU32(p, pChange->m_newOwner);
        PutU32(p, static_cast<uint32_t>(pChange->m_newRemoteId));
        *p++ = pChange->m_toLocal;
        m_pendingHead = pChange->m_next;
        delete pChange;
    }
    DK_ASSERT(m_pendingHead == nullptr);
    DK_ASSERT(static_cast<DWORD>(p - pData) == nTotal);
    m_pendingTail = nullptr;
    m_pendingCount = 0;
    m_areaEntryCount = 0;
    pBuffer = pData;
    nSize = nTotal;
    return TRUE;
}

// Every field is checked against the size before it is read; a buffer too
// short for its counts, one with bytes left over, or a name longer than a
// resource name ends in the assertion.
BOOL CGameRemoteObjectArray::UnmarshalControlChanges(const BYTE* pBuffer, DWORD nSize)
{
    DK_ASSERT(pBuffer != nullptr && nSize != 0);
    CBufferReader cReader(pBuffer, nSize, kMessageHeaderSize);
    uint16_t nAreaCount = 0;
    DK_ASSERT(cReader.U16(nAreaCount));
    DK_ASSERT(nAreaCount <= kMaxAreaEntries);
    for (uint16_t i = 0; i < nAreaCount; ++i) {
        uint8_t nLength = 0;
        char szName[kMaxNameLength + 1] = {};
        uint32_t nOwner = 0;
        uint16_t nCheckBase = 0;
        DK_ASSERT(cReader.U8(nLength));
        DK_ASSERT(nLength <= kMaxNameLength);
        DK_ASSERT(cReader.Bytes(szName, nLength));
        DK_ASSERT(cReader.U32(nOwner));
        DK_ASSERT(cReader.U16(nCheckBase));
    }
    uint16_t nChangeCount = 0;
    DK_ASSERT(cReader.U16(nChangeCount));
    struct CReceived {
        uint32_t owner, remoteId, newOwner, newRemoteId;
        uint8_t toLocal;
    };
    std::unique_ptr<CReceived[]> pChanges(new CReceived[nChangeCount > 0 ? nChangeCount : 1]);
    for (uint16_t i = 0; i < nChangeCount; ++i) {
        CReceived& c = pChanges[i];
        DK_ASSERT(cReader.U32(c.owner) && cReader.U32(c.remoteId) && cReader.U32(c.newOwner) &&
                  cReader.U32(c.newRemoteId) && cReader.U8(c.toLocal));
    }
    DK_ASSERT(cReader.AtEnd());
    // The translation of ids through the area entries needs each area's
    // owner and first object check, which come with area loading in a
    // network game; until then the changes apply to the pairs as sent.
    for (uint16_t i = 0; i < nChangeCount; ++i) {
        const CReceived& c = pChanges[i];
        ChangeControl(c.owner, static_cast<int32_t>(c.remoteId), c.newOwner, static_cast<int32_t>(c.newRemoteId),
                      c.toLocal);
    }
    return TRUE;
}

BOOL CGameRemoteObjectArray::RemovePlayer(DWORD dwPlayerId)
{
    // Gather first: ChangeControl adds pairs to the buckets.
    CDWordArray cRemoteIds;
    CDWordArray cLocalIds;
    for (int32_t i = 0; i < m_bucketCount; ++i)
        for (CPair* pPair = m_buckets[i]; pPair != nullptr; pPair = pPair->m_next)
            if (pPair->m_owner == dwPlayerId) {
                cRemoteIds.Add(static_cast<DWORD>(pPair->m_remoteId));
                cLocalIds.Add(static_cast<DWORD>(pPair->m_localId));
            }
    for (INT_PTR i = 0; i < cLocalIds.GetSize(); ++i) {
        const int32_t nLocalId = static_cast<int32_t>(cLocalIds[i]);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetDenyWait(nLocalId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
                CGameObjectRegistry::kDone) {
            ReportAssertionFailure(__LINE__, __FILE__,
                                   "CGameRemoteObjectArray::RemovePlayer:  Deny not allowed on object.\n");
            continue;
        }
        const DWORD dwOwner = static_cast<DWORD>(pObject->m_controllingPlayer);
        g_pObjectRegistry->ReleaseDeny(nLocalId, CGameObjectRegistry::kGameThread);
        if (dwOwner == dwPlayerId)
            ChangeControl(dwPlayerId, static_cast<int32_t>(cRemoteIds[i]), LocalPlayerId(), nLocalId, FALSE);
    }
    return TRUE;
}

// Least body until the remote object messages are built: the hand-over of
// the loaded objects to their players needs a session, which is never
// opened; nothing is handed over.
BOOL CGameRemoteObjectArray::ChangeControlOnLoadGame()
{
    return TRUE;
}
