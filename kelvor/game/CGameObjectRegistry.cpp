#include "game/CGameObjectRegistry.h"

#include "object/CGameObject.h"
#include "frame/DkAssert.h"

#include <new>

CGameObjectRegistry* g_pObjectRegistry = nullptr;

// ---------------------------------------------------------------------------
// CGameObjectRegistry

CGameObjectRegistry::CGameObjectRegistry(int16_t nSize, int16_t nGrowth) : m_entries(nullptr), m_size(0), m_growth(nGrowth)
{
    DK_ASSERT(nSize >= 0);
    DK_ASSERT(nGrowth > 0);
    m_entries = new (std::nothrow) CEntry[static_cast<size_t>(nSize > 0 ? nSize : 0)];
    if (m_entries == nullptr)
        return;   // the first Add grows the table
    for (int16_t i = 0; i < nSize; ++i)
        m_entries[i] = CEntry{{0, 0, 0}, {0, 0, 0}, -1, reinterpret_cast<CGameObject*>(~uintptr_t(0))};
    m_size = nSize;
}

// Frees the table. Deleting the object of every used slot (as Clear does,
// without the lock and the remote object array) comes with the game objects'
// own code: nothing can register an object yet, and deleting through
// CGameObject needs its virtual operations' bodies.
CGameObjectRegistry::~CGameObjectRegistry()
{
    delete[] m_entries;
    m_entries = nullptr;
}

// ---------------------------------------------------------------------------
// CGameRemoteObjectArray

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
    while (m_pendingHead != nullptr) {
        CControlChange* pNext = m_pendingHead->m_next;
        delete m_pendingHead;
        m_pendingHead = pNext;
    }
    m_pendingTail = nullptr;
    m_pendingCount = 0;
    m_areaEntryCount = 0;
}

// ---------------------------------------------------------------------------
// Holds of the game tick (thread 0). Least bodies: the counted holds of the
// other threads and their waiting come with the registry's own work.

namespace {

// The slot of a valid id, or null: -1, a slot beyond the table or a free
// slot is a bad id, another check value a stale one.
CGameObjectRegistry::CEntry* FindEntry(CGameObjectRegistry& registry, int32_t nId, BYTE& nResult)
{
    const int32_t nIndex = static_cast<int32_t>(static_cast<uint32_t>(nId) >> 16);
    if (nId == -1 || nIndex >= registry.m_size || registry.m_entries == nullptr) {
        nResult = CGameObjectRegistry::kBadId;
        return nullptr;
    }
    CGameObjectRegistry::CEntry& entry = registry.m_entries[nIndex];
    if (entry.m_check == -1) {
        nResult = CGameObjectRegistry::kBadId;
        return nullptr;
    }
    if (entry.m_check != static_cast<int16_t>(nId & 0xFFFF)) {
        nResult = CGameObjectRegistry::kStaleId;
        return nullptr;
    }
    nResult = CGameObjectRegistry::kDone;
    return &entry;
}

} // namespace

BYTE CGameObjectRegistry::GetShareFast(int32_t nId, CGameObject** ppObject)
{
    *ppObject = nullptr;
    BYTE nResult = kDone;
    CEntry* pEntry = FindEntry(*this, nId, nResult);
    if (pEntry != nullptr)
        *ppObject = pEntry->m_object;
    return nResult;
}

BYTE CGameObjectRegistry::ReleaseShareFast(int32_t nId)
{
    BYTE nResult = kDone;
    FindEntry(*this, nId, nResult);
    return nResult;
}
