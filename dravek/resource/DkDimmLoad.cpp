// The resource manager's loading: servicing one resource for a demand or for
// the service thread, reading on in the slice resource, the service loop and
// the resumption of the service thread. Locks: see DkDimm.h; nesting order
// service, then resource-list, then read-progress.

#include "resource/DkDimm.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Settles the reads a read step leaves behind when the step ends, on every
// path out of it (after the step's own locks are let go).
class CSettleReads {
public:
    explicit CSettleReads(std::function<void()> settle) : m_settle(std::move(settle)) {}
    ~CSettleReads() { m_settle(); }
    CSettleReads(const CSettleReads&) = delete;
    CSettleReads& operator=(const CSettleReads&) = delete;

private:
    std::function<void()> m_settle;
};

} // namespace

// ---- Reads under way ----------------------------------------------------------------------

void CDimm::ClearUnread(const UnreadTail& tail, uint32_t to)
{
    const uint32_t markerStart =
        tail.length >= sizeof(CResource::EndMarker) ? tail.length - sizeof(CResource::EndMarker) : tail.length;
    to = std::min(to, tail.length);
    for (uint32_t i = tail.from; i < to;) {
        if (i < markerStart) {
            const uint32_t end = std::min(to, markerStart);
            std::memset(tail.pData + i, 0, end - i);
            i = end;
        } else {
            tail.pData[i] = CResource::EndMarker[i - markerStart];
            ++i;
        }
    }
}

void CDimm::NoteRead(CResource* pResource, uint32_t o, uint32_t n, uint32_t got)
{
    CDimmLock progressLock(ReadProgressLock());
    for (size_t i = 0; i < m_unreadTails.size(); ++i) {
        UnreadTail& tail = m_unreadTails[i];
        if (tail.pResource != pResource || tail.pData != pResource->m_pData)
            continue;
        // Reads go on from where the last one ended; a gap is cleared.
        if (o > tail.from)
            ClearUnread(tail, o);
        if (o + got > tail.from)
            tail.from = o + got;
        // A short read found the end of the data: what is left stays as a
        // cleared buffer holds it, also while the resource waits for more.
        if (got < n)
            ClearUnread(tail, tail.length);
        if (got < n || tail.from >= tail.length) {
            m_unreadTails[i] = m_unreadTails.back();
            m_unreadTails.pop_back();
        }
        return;
    }
}

void CDimm::SettleReads()
{
    CDimmLock progressLock(ReadProgressLock());
    for (size_t i = 0; i < m_unreadTails.size();) {
        const UnreadTail& tail = m_unreadTails[i];
        if (tail.pResource == m_pSliceResource && tail.pData == tail.pResource->m_pData) {
            ++i;
            continue;
        }
        if (tail.pData == tail.pResource->m_pData)
            ClearUnread(tail, tail.length);
        m_unreadTails[i] = m_unreadTails.back();
        m_unreadTails.pop_back();
    }
    if (m_pLooseResource != nullptr && m_pLooseResource != m_pSliceResource)
        CloseLooseRead();
}

void CDimm::DropReads(CResource* pResource)
{
    CDimmLock progressLock(ReadProgressLock());
    for (size_t i = 0; i < m_unreadTails.size();) {
        if (m_unreadTails[i].pResource == pResource) {
            m_unreadTails[i] = m_unreadTails.back();
            m_unreadTails.pop_back();
        } else {
            ++i;
        }
    }
    if (m_pLooseResource == pResource)
        CloseLooseRead();
}

// ---- Reads ---------------------------------------------------------------------------------

uint32_t CDimm::GetResourceLength(CResource* pResource)
{
    if (CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator))
        return pArchive->GetEntrySize(pResource->m_locator);
    return GetLooseFileSize(pResource);
}

uint32_t CDimm::ReadResourceData(CResource* pResource, uint32_t n, uint32_t o)
{
    if (pResource->m_pData == nullptr || o >= pResource->m_size)
        return 0;
    // Never past the buffer.
    n = std::min(n, pResource->m_size - o);
    uint32_t got;
    if (CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator))
        got = pArchive->ReadEntry(pResource->m_locator, pResource->m_pData, n, o);
    else
        got = ReadLooseFile(pResource, n, o);
    got = std::min(got, n);
    NoteRead(pResource, o, n, got);
    return got;
}

void CDimm::FinishRead(CResource* pResource, uint32_t r, uint32_t k, uint32_t readSoFar)
{
    // The read was made under the read-progress lock alone; the flags are the
    // resource-list lock's, which comes first. What was let go meanwhile is
    // checked again: an unload clears the targets.
    CDimmLock listLock(ResourceListLock());
    CDimmLock progressLock(ReadProgressLock());
    if (m_pServiceTarget != pResource && m_pDemandTarget != pResource)
        return;
    if (m_pSliceResource != pResource && m_pSliceResource != nullptr)
        return; // another resource is being sliced: the data read stays
    if (k < r) {
        m_pSliceResource = pResource;
        m_sliceProgress = readSoFar;
    } else {
        m_pSliceResource = nullptr;
        m_sliceProgress = k;
        pResource->m_flags = (pResource->m_flags & ~CResource::FlagPartial) | CResource::FlagResident;
    }
}

// ---- Servicing one resource -----------------------------------------------------------------------

void CDimm::ServiceRequest(CResource* pResource)
{
    CSettleReads settle([this] { SettleReads(); });
    {
        CDimmLock progressLock(ReadProgressLock());
        if (m_pDemandTarget == nullptr)
            return;
    }

    auto clearTarget = [this]() {
        CDimmLock progressLock(ReadProgressLock());
        m_pDemandTarget = nullptr;
    };

    CDimmLock listLock(ResourceListLock());
    if ((pResource->m_flags & CResource::FlagResident) != 0) {
        CObList* pList = pResource->m_pList;
        bool bOnRequestList = pList == &m_requestLow || pList == &m_requestMedium || pList == &m_requestHigh;
        if (bOnRequestList && m_pDemandTarget != nullptr && pResource->m_pData != nullptr)
            AddToList(pResource, GetRequestList(pResource->GetPriority(), TRUE));
        listLock.Unlock();
        clearTarget();
        return;
    }
    DK_ASSERT_MSG((pResource->m_flags & CResource::FlagPartial) == 0, "ServiceRequest on a partly loaded resource");
    if (!IsServiceableLocator(pResource->m_locator)) {
        listLock.Unlock();
        clearTarget();
        return;
    }

    // The old buffer goes with the size it was allocated for.
    FreeData(pResource);
    uint32_t length = GetResourceLength(pResource);
    pResource->m_size = length;
    if (length == 0 || !AllocateForRead(pResource, length)) {
        listLock.Unlock();
        clearTarget();
        return;
    }
    pResource->m_flags |= CResource::FlagPartial;
    AddToList(pResource, GetRequestList(pResource->GetPriority(), TRUE));
    listLock.Unlock();

    CDimmLock progressLock(ReadProgressLock());
    if (m_pDemandTarget == pResource) {
        uint32_t k = ReadResourceData(pResource, length, 0);
        progressLock.Unlock();
        FinishRead(pResource, length, k, k);
        progressLock.Lock();
    }
    m_pDemandTarget = nullptr;
}

void CDimm::ServiceSlice(CResource* pResource, uint32_t n)
{
    CSettleReads settle([this] { SettleReads(); });
    auto notServiced = [this, pResource]() {
        pResource->m_flags &= ~CResource::FlagPartial;
        CDimmLock progressLock(ReadProgressLock());
        if (m_pServiceTarget == pResource)
            m_pServiceTarget = nullptr;
    };

    CDimmLock listLock(ResourceListLock());
    CObList* pList = pResource->m_pList;
    bool bOnRequestList = pList == &m_requestLow || pList == &m_requestMedium || pList == &m_requestHigh;
    if ((pResource->m_flags & CResource::FlagResident) != 0) {
        // Nothing to read; it only moves to the resident list. Without data
        // it leaves the list, so that the loop does not offer it again.
        if (bOnRequestList) {
            if (m_pServiceTarget != nullptr && pResource->m_pData != nullptr)
                AddToList(pResource, GetRequestList(pResource->GetPriority(), TRUE));
            else
                RemoveFromList(pResource);
        }
        return;
    }
    if (!IsServiceableLocator(pResource->m_locator) || (pResource->m_flags & CResource::FlagPartial) != 0) {
        // A request that cannot be read leaves its list, else the loop would
        // turn on it without end.
        if (bOnRequestList)
            RemoveFromList(pResource);
        notServiced();
        return;
    }

    FreeData(pResource);
    uint32_t length = GetResourceLength(pResource);
    pResource->m_size = length;
    if (length == 0) {
        // The data is simply not there: off the list, else the loop would
        // offer it again at every turn.
        if (bOnRequestList)
            RemoveFromList(pResource);
        return;
    }
    if (!AllocateForRead(pResource, length))
        return; // over budget: the request stays where it is
    pResource->m_flags |= CResource::FlagPartial;
    AddToList(pResource, GetRequestList(pResource->GetPriority(), TRUE));
    listLock.Unlock();

    CDimmLock progressLock(ReadProgressLock());
    if (m_pServiceTarget != pResource)
        return;
    if (n < length) {
        uint32_t k = ReadResourceData(pResource, n, 0);
        m_pSliceResource = pResource;
        m_sliceProgress = k;
    } else {
        uint32_t k = ReadResourceData(pResource, length, 0);
        progressLock.Unlock();
        FinishRead(pResource, length, k, k);
    }
}

void CDimm::ContinueSliceLoad(CResource* pResource, uint32_t n)
{
    CSettleReads settle([this] { SettleReads(); });
    CDimmLock progressLock(ReadProgressLock());
    // The read is made for whichever target names the resource: the service
    // thread's or a demand's. Unloading clears them, so a resource unloaded
    // meanwhile is never read into freed memory.
    if (pResource == nullptr || (m_pServiceTarget != pResource && m_pDemandTarget != pResource))
        return;
    if (!IsServiceableLocator(pResource->m_locator))
        return;
    uint32_t progress = m_pSliceResource == pResource ? m_sliceProgress : 0;
    if (progress >= pResource->m_size)
        return;
    uint32_t remaining = pResource->m_size - progress;
    if (n < remaining) {
        uint32_t k = ReadResourceData(pResource, n, progress);
        if (m_pSliceResource == pResource || m_pSliceResource == nullptr) {
            m_pSliceResource = pResource;
            m_sliceProgress = progress + k;
        }
    } else {
        uint32_t k = ReadResourceData(pResource, remaining, progress);
        progressLock.Unlock();
        FinishRead(pResource, remaining, k, progress + k);
    }
}

// ---- The service loop and thread ----------------------------------------------------------------------

void CDimm::ServiceLoop()
{
    int32_t idle = 0;
    if (!m_busy.compare_exchange_strong(idle, 1))
        return;

    {
        CDimmLock listLock(ResourceListLock());
        m_pLastStarted = nullptr;
    }
    bool bMoreWork = true;
    bool bOverBudget = false;
    while (bMoreWork && !IsStoppingThreads() && m_stop.load() == 0 && !bOverBudget) {
        uint32_t counted = 0;

        // a. Read on in a pending slice resource; it becomes the service
        // target, also when an earlier run started it.
        CResource* pSlice = nullptr;
        {
            CDimmLock serviceLock(ServiceLock());
            {
                CDimmLock progressLock(ReadProgressLock());
                pSlice = m_pSliceResource;
                if (pSlice != nullptr)
                    m_pServiceTarget = pSlice;
            }
            if (pSlice != nullptr) {
                ContinueSliceLoad(pSlice, PassBytes);
                CDimmLock progressLock(ReadProgressLock());
                counted = m_sliceProgress;
            }
        }

        // b. Its hook, when it was finished and not unloaded meanwhile.
        CDimmLock listLock(ResourceListLock());
        if (pSlice != nullptr) {
            bool bTarget;
            {
                CDimmLock progressLock(ReadProgressLock());
                bTarget = m_pServiceTarget == pSlice;
            }
            if (bTarget)
                RunLoadedHook(pSlice);
        }

        // c. Start requests by priority while the pass has room.
        while (counted < PassStartBytes && !IsStoppingThreads() && m_stop.load() == 0 &&
               m_allocatedBytes < static_cast<uint32_t>(m_memoryBudget)) {
            CObList* lists[] = {&m_requestHigh, &m_requestMedium, &m_requestLow};
            CResource* pResource = nullptr;
            for (CObList* pList : lists) {
                if (!pList->IsEmpty()) {
                    pResource = static_cast<CResource*>(pList->GetHead());
                    break;
                }
            }
            if (pResource == nullptr) {
                bMoreWork = false;
                counted = PassBytes + 1;
                break;
            }
            {
                CDimmLock progressLock(ReadProgressLock());
                m_pServiceTarget = pResource;
            }
            m_pLastStarted = pResource;
            listLock.Unlock();
            {
                CDimmLock serviceLock(ServiceLock());
                bool bTarget;
                {
                    CDimmLock progressLock(ReadProgressLock());
                    bTarget = m_pServiceTarget == pResource;
                }
                if (bTarget)
                    ServiceSlice(pResource, PassBytes - counted);
            }
            listLock.Lock();
            bool bTarget;
            {
                CDimmLock progressLock(ReadProgressLock());
                counted += m_sliceProgress;
                bTarget = m_pServiceTarget == pResource;
            }
            if (bTarget)
                RunLoadedHook(pResource);
        }

        // d. Over budget: purge, and stop when that is not enough.
        if (m_allocatedBytes > static_cast<uint32_t>(m_memoryBudget)) {
            PurgeFreedList(PurgeBytes);
            if (m_allocatedBytes > static_cast<uint32_t>(m_memoryBudget))
                bOverBudget = true;
        }
        listLock.Unlock();
    }
    {
        CDimmLock listLock(ResourceListLock());
        m_pLastStarted = nullptr;
    }
    ClearBusy();
}

BOOL CDimm::ResumeServiceThread()
{
    if (!HasRequests(-1))
        return FALSE;
    {
        CDimmLock listLock(ResourceListLock());
        if (static_cast<uint32_t>(m_memoryBudget) < m_allocatedBytes) {
            PurgeFreedList(PurgeBytes);
            if (m_allocatedBytes >= static_cast<uint32_t>(m_memoryBudget))
                return FALSE;
        }
    }
    if (g_pDravek == nullptr || &g_pDravek->m_dimm != this || g_pDravek->m_hResourceThread == nullptr)
        return FALSE;
    ResumeThread(g_pDravek->m_hResourceThread);
    return TRUE;
}
