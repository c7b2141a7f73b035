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
