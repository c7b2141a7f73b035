// The resource manager: construction, budget and purges, the object table,
// the lists, demand, release, request, cancel, unload, priority, service holds
// and loading a file straight into a resource. Locks: see DkDimm.h.

#include "resource/DkDimm.h"
#include "resource/DkSpareBuffers.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kMiB = 1024u * 1024u;
// The budget before the frame replaces it.
constexpr int32_t kInitialBudget = 12000000;
// The bytes an allocation adds beyond the resource's own length.
constexpr uint32_t kAllocationSlack = 8;

// Freed data buffers kept for the next resource of about their length, shared
// by every manager. Never destroyed, so that a manager ending after the
// program's statics still hands its buffers back.
CSpareBuffers& SpareBuffers()
{
    static CSpareBuffers* const pSpares = new CSpareBuffers;
    return *pSpares;
}

// If the version query fails, the system counts as outside the NT family, which gives the smaller
// reserve and the lower memory thresholds.
BOOL IsNTFamily()
{
    OSVERSIONINFOA info{};
    // GetVersionExA needs the structure size filled in beforehand and fails without it.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return FALSE;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Whether the manager is the frame's own, whose locks are the frame's.
bool IsFramesManager(const CDimm* pDimm)
{
    // Compares addresses, so a second manager is told apart from the frame's. While g_pDravek is
    // null no manager qualifies, and each one uses its own locks.
    return g_pDravek != nullptr && &g_pDravek->m_dimm == pDimm;
}

// Partial counts as loaded because a read that has only begun already owns a buffer that must be
// freed or kept.
bool IsLoaded(const CResource* pResource)
{
    return (pResource->m_flags & (CResource::FlagResident | CResource::FlagPartial)) != 0;
}

} // namespace

// ---- CProgressStatus ------------------------------------------------------------------

CProgressStatus::CProgressStatus() : m_value1(0), m_value2(0)
{
    Reset();
}

// Leaves m_value1 and m_value2 as they are; only the constructor zeroes those two.
void CProgressStatus::Reset()
{
    m_progress = 0;
    m_total = 0;
    m_byte1 = 0;
    m_byte2 = 0;
    m_value3 = 0;
    m_waitByte = 0;
    m_byte3 = 0;
    m_showing = 0;
    // The one field that does not start at zero.
    m_value4 = 255;
    for (int i = 0; i < PlayerSlots; ++i) {
        m_playerProgress[i] = 0;
        m_playerTotal[i] = 0;
        m_playerState[i] = 0;
        m_playerValue[i] = 0;
    }
}

// ---- CDimm: construction and teardown ----------------------------------------------------

CDimm::CDimm()
    : m_stop(0),
      m_busy(0),
      m_residentLow(10),
      m_residentMedium(10),
      m_residentHigh(10),
      m_requestLow(10),
      m_requestMedium(10),
      m_requestHigh(10),
      m_freedList(10),
      m_pSliceResource(nullptr),
      m_sliceProgress(0),
      m_memoryBudget(kInitialBudget),
      m_allocatedBytes(0),
      m_physicalMemory(0),
      m_archiveCount(0),
      m_serviceHolds(0),
      m_discReadyMask(1),
      m_pArchiveTable(nullptr),
      m_pDemandTarget(nullptr),
      m_pServiceTarget(nullptr),
      m_indexedFolders(10),
      m_discPromptShowing(0),
      m_promptByte1(0),
      m_promptByte2(0),
      m_driveIndex(0),
      m_demandedBytes(0),
      m_driveReady(0),
      m_looseResourceRegistered(0),
      m_looseFolderAdded(0),
      m_promptCancel(0),
      m_pLastStarted(nullptr)
{
    // Set up even for the frame's manager, because the choice between these and the frame's locks
    // is made anew at each call.
    for (CRITICAL_SECTION& section : m_ownLocks)
        InitializeCriticalSection(&section);
    m_discCache.SetOwner(this);

    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // The platform caps the total at 0x7FFFFFFF, so it fits 32 bits.
    m_physicalMemory = static_cast<uint32_t>(status.dwTotalPhys);
}

CDimm::~CDimm()
{
    // The order matters: emptying the table and the lists still takes locks and unloads resources,
    // so the critical sections are deleted last.
    DestroyKeyTable();
    ClearLists();
    m_discCache.Clear();
    for (CRITICAL_SECTION& section : m_ownLocks)
        DeleteCriticalSection(&section);
}

void CDimm::DestroyKeyTable()
{
    // Objects first: unloading them lets go of their archive holds.
    m_keyTable.Clear();
    // The table owns both the pointer array and the archives in it, so each archive is deleted
    // before the array.
    if (m_pArchiveTable != nullptr) {
        for (uint32_t i = 0; i < m_archiveCount; ++i)
            delete m_pArchiveTable[i];
        delete[] m_pArchiveTable;
        m_pArchiveTable = nullptr;
    }
    // With a count of zero IsArchiveLocator refuses every archive index, so the unloads that
    // ClearLists does next cannot reach a deleted archive.
    m_archiveCount = 0;
    m_keyTable.m_archiveCount = 0;
}

void CDimm::ClearLists()
{
    // Works in two passes: the first unloads what sits on the freed and resident lists, the second
    // detaches whatever any list still holds. Request lists take part only in the second.
    CDimmLock lock(ResourceListLock());
    CObList* unloaded[] = {&m_freedList, &m_residentHigh, &m_residentMedium, &m_residentLow};
    for (CObList* pList : unloaded) {
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr) {
            // GetNext moves pos on before the unload, which removes this node and may delete the
            // object.
            CResource* pResource = static_cast<CResource*>(pList->GetNext(pos));
            Unload(pResource, TRUE, FALSE);
        }
    }
    // What is left stays alive (its owner deletes it) but sits on no list.
    CObList* all[] = {&m_residentLow, &m_residentMedium, &m_residentHigh, &m_requestLow,
                      &m_requestMedium, &m_requestHigh, &m_freedList};
    for (CObList* pList : all) {
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr) {
            CResource* pResource = static_cast<CResource*>(pList->GetNext(pos));
            // A position kept beyond RemoveAll would point at a freed node, and a later
            // RemoveFromList would use it.
            pResource->m_pList = nullptr;
            pResource->m_listPosition = nullptr;
            pResource->m_flags &= ~CResource::FlagFreed;
        }
        pList->RemoveAll();
    }
}

// ---- Locks ------------------------------------------------------------------------------------

CRITICAL_SECTION* CDimm::ResourceListLock()
{
    // Each lock accessor has its own index into m_ownLocks. Two threads keep each other out only
    // if both get the same answer from IsFramesManager.
    return IsFramesManager(this) ? &g_pDravek->m_resourceListLock : &m_ownLocks[0];
}

CRITICAL_SECTION* CDimm::ReadProgressLock()
{
    return IsFramesManager(this) ? &g_pDravek->m_readProgressLock : &m_ownLocks[1];
}

CRITICAL_SECTION* CDimm::ServiceLock()
{
    return IsFramesManager(this) ? &g_pDravek->m_serviceLock : &m_ownLocks[2];
}

CRITICAL_SECTION* CDimm::FileWriteLock()
{
    return IsFramesManager(this) ? &g_pDravek->m_fileWriteLock : &m_ownLocks[3];
}

CRITICAL_SECTION* CDimm::ArchiveLock()
{
    return IsFramesManager(this) ? &g_pDravek->m_archiveLock : &m_ownLocks[4];
}

BOOL CDimm::IsStoppingThreads() const
{
    // Only the frame's manager ever sees the stop flag; for any other manager this is always
    // FALSE.
    return IsFramesManager(this) && g_pDravek->m_stopResourceThread.load() != 0;
}

// ---- Budget and memory ----------------------------------------------------------------------

int32_t CDimm::ComputeMemoryBudget(uint32_t physicalMemory, BOOL bNTFamily)
{
    // On the NT family 64 MiB gives a budget of 48 MiB. On other systems 4 MiB less the 8 MiB
    // reserve wraps to 0xFFC00000, which reads as -4194304.
    uint32_t reserve = bNTFamily ? 16u * kMiB : 8u * kMiB;
    // Kept as a signed value: a machine with less memory than the reserve
    // gets a negative budget, which the service loop compares unsigned.
    return static_cast<int32_t>(physicalMemory - reserve);
}

int CDimm::ComputeLowMemoryLevel(uint32_t physicalMemory, BOOL bNTFamily)
{
    // Level 2 is the most severe and 0 means enough memory. A machine with 20 MiB is at level 2 on
    // the NT family but at level 1 elsewhere; exactly 23 MiB on the NT family is level 1, as the
    // limits are exclusive.
    uint32_t severe = bNTFamily ? 23u * kMiB : 15u * kMiB;
    uint32_t low = bNTFamily ? 31u * kMiB : 23u * kMiB;
    if (physicalMemory < severe)
        return 2;
    if (physicalMemory < low)
        return 1;
    return 0;
}

int CDimm::GetLowMemoryLevel() const
{
    // Uses the physical memory measured once in the constructor, so the level does not follow the
    // current load.
    return ComputeLowMemoryLevel(m_physicalMemory, IsNTFamily());
}

uint32_t CDimm::AllocatedBytes() const
{
    // The lock is only taken and let go; the manager itself is not changed.
    CDimmLock lock(const_cast<CDimm*>(this)->ResourceListLock());
    return m_allocatedBytes;
}

BOOL CDimm::IsMemoryLow() const
{
    // Low means that less than PurgeBytes is left under the budget, the same limit that MakeRoom
    // tests. The 64-bit sum cannot wrap, and a negative budget always counts as low.
    return static_cast<int64_t>(m_memoryBudget) < static_cast<int64_t>(AllocatedBytes()) + PurgeBytes;
}

BOOL CDimm::IsUnderBudget() const
{
    // Being exactly at the budget does not count as under it.
    return static_cast<int64_t>(AllocatedBytes()) < static_cast<int64_t>(m_memoryBudget);
}

void CDimm::PurgeFreedList(uint32_t n)
{
    // Here n is the room wanted under the budget. Zero purges nothing, even when the budget is
    // already exceeded.
    if (n == 0)
        return;
    CDimmLock lock(ResourceListLock());
    // AddToList appends at the tail, so starting at the head gives up the resources freed longest
    // ago. With a budget of 12000000, 11900000 allocated and n = 200000, the sum is 12100000 and
    // the head goes; if that returns 150000 bytes, the sum is 11950000 and the loop ends.
    POSITION pos = m_freedList.GetHeadPosition();
    while (pos != nullptr &&
           static_cast<int64_t>(m_memoryBudget) < static_cast<int64_t>(m_allocatedBytes) + n) {
        CResource* pResource = static_cast<CResource*>(m_freedList.GetNext(pos));
        // Demand does not take a resource off the freed list, so one found here may be in use and
        // its data must stay.
        if (pResource->m_demandCount != 0)
            continue;
        // Unloading from the freed list takes it off and deletes an object
        // whose class asks for it.
        Unload(pResource, pResource->IsDeletedOnPurge() ? TRUE : FALSE, FALSE);
    }
}

void CDimm::PurgeResidentLists()
{
    // Unlike PurgeFreedList this leaves no margin: it runs only while the allocated bytes exceed
    // the budget and stops as soon as they fit.
    CDimmLock lock(ResourceListLock());
    // The High list is never touched.
    CObList* lists[] = {&m_residentLow, &m_residentMedium};
    for (CObList* pList : lists) {
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr && static_cast<int64_t>(m_memoryBudget) < static_cast<int64_t>(m_allocatedBytes)) {
            CResource* pResource = static_cast<CResource*>(pList->GetNext(pos));
            if (pResource->m_demandCount != 0)
                continue;
            bool bDelete = pResource->IsDeletedOnPurge();
            // Without force, a resource that still has requests goes back to a request list and
            // can be read again. A forced unload drops the requests, since the object is deleted
            // below.
            Unload(pResource, bDelete ? TRUE : FALSE, FALSE);
            if (bDelete) {
                // Unload deletes only objects on the freed list, so one from a resident list is
                // still alive here and has to be deleted by hand. Its table entry is cleared
                // first, so that a later lookup does not find a dead pointer.
                if (pResource->m_pKeyEntry != nullptr && pResource->m_pKeyEntry->m_pResource == pResource)
                    pResource->m_pKeyEntry->m_pResource = nullptr;
                delete pResource;
            }
        }
    }
}

BOOL CDimm::MakeRoom()
{
    CDimmLock lock(ResourceListLock());
    // Data that nobody wants goes first; resident data is touched only if the total is still over
    // the budget. As that second purge stops at the budget itself, the result can be FALSE
    // although something was freed.
    PurgeFreedList(PurgeBytes);
    PurgeResidentLists();
    return static_cast<int64_t>(m_memoryBudget) >= static_cast<int64_t>(m_allocatedBytes) + PurgeBytes;
}

BOOL CDimm::AllocateData(CResource* pResource, uint32_t n)
{
    return AllocateBuffer(pResource, n, true);
}

BOOL CDimm::AllocateForRead(CResource* pResource, uint32_t n)
{
    // The buffer may hold old bytes, so the caller has to fill it. AllocateBuffer records the
    // whole length as an unread tail.
    return AllocateBuffer(pResource, n, false);
}

BOOL CDimm::AllocateBuffer(CResource* pResource, uint32_t n, bool bClear)
{
    {
        CDimmLock lock(ResourceListLock());
        // FreeData takes off the bytes by m_size, so m_size must still be the old buffer's length
        // at this point.
        if (pResource->m_pData != nullptr)
            FreeData(pResource);
        PurgeFreedList(PurgeBytes);
        PurgeResidentLists();
        // Tests only what is already counted, not n, so one allocation may carry the total past
        // the budget.
        if (static_cast<int64_t>(m_memoryBudget) < static_cast<int64_t>(m_allocatedBytes))
            return FALSE;
    }
    // Keeps the 32-bit sum below from wrapping; the largest length accepted is 0xFFFFFFF7.
    if (n > 0xFFFFFFFFu - kAllocationSlack)
        return FALSE;
    const size_t nLength = static_cast<size_t>(n) + kAllocationSlack;
    BYTE* pData = bClear ? SpareBuffers().Take(nLength) : SpareBuffers().TakeUncleared(nLength);
    if (pData == nullptr)
        return FALSE;
    // The rest of an uncleared buffer is left for the read to fill, but no read covers the slack
    // after the resource's length.
    if (!bClear)
        std::memset(pData + n, 0, kAllocationSlack);
    {
        CDimmLock lock(ResourceListLock());
        // FreeData later takes off m_size + 8, so the count balances only if m_size equals n by
        // then: a length of 1000 adds 1008 here and gives back 1008.
        m_allocatedBytes += n + kAllocationSlack;
        // The end marker in the last four bytes of the resource's own length,
        // overwritten by a read that reaches the end. A buffer shorter than the
        // marker is not marked.
        if (n >= sizeof(CResource::EndMarker))
            std::memcpy(pData + n - sizeof(CResource::EndMarker), CResource::EndMarker, sizeof(CResource::EndMarker));
        pResource->m_pData = pData;
        if (!bClear) {
            // The read-progress lock is taken inside the resource-list lock throughout this code.
            // Taking them the other way round could deadlock.
            CDimmLock progressLock(ReadProgressLock());
            m_unreadTails.push_back(UnreadTail{pResource, pData, 0, n});
        }
    }
    return TRUE;
}

void CDimm::FreeData(CResource* pResource)
{
    CDimmLock lock(ResourceListLock());
    if (pResource->m_pData == nullptr)
        return;
    // Runs while m_pData still names the buffer, and before SpareBuffers can hand that buffer to
    // another resource.
    DropReads(pResource);
    SpareBuffers().Give(pResource->m_pData);
    pResource->m_pData = nullptr;
    // A buffer of AllocateData added size + 8; one of LoadFromFile (size 0)
    // added nothing.
    if (pResource->m_size != 0) {
        uint32_t added = pResource->m_size + kAllocationSlack;
        // Stops at zero instead of wrapping, since a wrapped count would look like a huge
        // allocation and set off purges.
        m_allocatedBytes = added <= m_allocatedBytes ? m_allocatedBytes - added : 0;
    }
}

// ---- Object table -----------------------------------------------------------------------------

CResource* CDimm::GetResourceObject(const CResourceName& name, uint16_t nType)
{
    if (name.IsEmpty())
        return nullptr;
    return m_keyTable.GetResourceObject(name, nType);
}

void CDimm::ReleaseResourceObject(CResource* pResource)
{
    // An object without a table entry has nothing to release there.
    if (pResource == nullptr || pResource->m_pKeyEntry == nullptr)
        return;
    CDimmLock lock(ResourceListLock());
    m_keyTable.ReleaseObject(pResource);
}

uint32_t CDimm::GetResourceLocator(const CResourceName& name, uint16_t nType)
{
    return m_keyTable.GetLocator(name, nType);
}

// ---- Lists ----------------------------------------------------------------------------------------

CObList* CDimm::GetRequestList(int nPriority, BOOL bResident)
{
    // Any value other than Medium or High means Low, matching what SetPriority stores.
    switch (nPriority) {
    case PriorityMedium:
        return bResident ? &m_residentMedium : &m_requestMedium;
    case PriorityHigh:
        return bResident ? &m_residentHigh : &m_requestHigh;
    default:
        return bResident ? &m_residentLow : &m_requestLow;
    }
}

// Does no harm to an object that is on no list. As it also clears FlagFreed, and AddToList sets it
// again only for the freed list, the flag always tells whether the object is on that list.
void CDimm::RemoveFromList(CResource* pResource)
{
    CDimmLock lock(ResourceListLock());
    if (pResource->m_pList != nullptr && pResource->m_listPosition != nullptr)
        pResource->m_pList->RemoveAt(pResource->m_listPosition);
    pResource->m_pList = nullptr;
    pResource->m_listPosition = nullptr;
    pResource->m_flags &= ~CResource::FlagFreed;
}

void CDimm::AddToList(CResource* pResource, CObList* pList)
{
    // The thread that holds a critical section may enter it again, so the nested lock in
    // RemoveFromList does not block.
    CDimmLock lock(ResourceListLock());
    // An object has room for one list and one position, so it must leave its old list before it
    // joins another. Adding it to the list it is on moves it to the tail.
    RemoveFromList(pResource);
    pResource->m_listPosition = pList->AddTail(pResource);
    pResource->m_pList = pList;
    if (pList == &m_freedList)
        pResource->m_flags |= CResource::FlagFreed;
}

BOOL CDimm::HasRequests(int nPriority)
{
    return GetRequestCount(nPriority) > 0;
}

int CDimm::GetRequestCount(int nPriority)
{
    CDimmLock lock(ResourceListLock());
    if (nPriority >= PriorityLow && nPriority <= PriorityHigh)
        return static_cast<int>(GetRequestList(nPriority, FALSE)->GetCount());
    // Any value outside Low to High asks for all three request lists together.
    return static_cast<int>(m_requestLow.GetCount() + m_requestMedium.GetCount() + m_requestHigh.GetCount());
}

// ---- Archives of locators ---------------------------------------------------------------------

BOOL CDimm::IsArchiveLocator(uint32_t locator) const
{
    // The top 12 bits are the location: 0x00512345 gives 5, the sixth archive of the table, valid
    // only if there are at least six. Locations from 0xFE0 up are never table indexes.
    uint32_t location = locator >> 20;
    return location < 0xFE0u && location < m_archiveCount && m_pArchiveTable != nullptr;
}

BOOL CDimm::IsServiceableLocator(uint32_t locator) const
{
    // Refuses just the locations below 0xFE0 that have no archive in the table.
    return IsArchiveLocator(locator) || (locator >> 20) >= 0xFE0u;
}

CResourceArchive* CDimm::GetLocatorArchive(uint32_t locator) const
{
    return IsArchiveLocator(locator) ? m_pArchiveTable[locator >> 20] : nullptr;
}

// ---- Demand and release -------------------------------------------------------------------------

void CDimm::ClearBusy()
{
    // A service hold keeps the loop from starting: the flag stays set while
    // one is held.
    if (m_serviceHolds.load() == 0)
        m_busy.store(0);
}

// Returns the data, loading it first if need be: finished data is returned at once, a partial load
// is completed, anything else is read through ServiceRequest. The result is null if no data
// arrived, but the demand still counts and needs its Release.
void* CDimm::Demand(CResource* pResource)
{
    if (pResource == nullptr)
        return nullptr;
    {
        CDimmLock lock(ResourceListLock());
        // Counted before anything else, because both purges skip a resource with a demand.
        ++pResource->m_demandCount;
    }
    // Set before waiting for the service lock, and every way out below calls ClearBusy.
    m_busy.store(1);
    if (CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator))
        pArchive->AddHold();

    // Adds the size only for the first of several demands, as Release takes it off only when the
    // last one ends. Call it with the resource-list lock held.
    auto countDemanded = [this, pResource]() {
        if (pResource->m_demandCount == 1)
            m_demandedBytes += pResource->m_size;
    };

    {
        CDimmLock listLock(ResourceListLock());
        bool bSlice;
        {
            CDimmLock progressLock(ReadProgressLock());
            bSlice = m_pSliceResource == pResource;
        }
        // This path does without the service lock, so finished data is returned without waiting
        // for a read of some other resource.
        if ((pResource->m_flags & CResource::FlagResident) != 0 && !bSlice &&
            (pResource->m_flags & CResource::FlagPartial) == 0) {
            RunLoadedHook(pResource);
            countDemanded();
            ClearBusy();
            return pResource->m_pData;
        }
    }

    // Taken before the other two locks, never inside them.
    CDimmLock serviceLock(ServiceLock());
    uint32_t flags;
    bool bSlice;
    {
        CDimmLock listLock(ResourceListLock());
        CDimmLock progressLock(ReadProgressLock());
        // Read again, because the service thread may have finished or begun this resource while
        // this thread waited for the service lock.
        flags = pResource->m_flags;
        bSlice = m_pSliceResource == pResource;
    }

    if ((flags & CResource::FlagPartial) != 0) {
        // The service thread began it: finish it here.
        m_stop.store(1);
        if (bSlice) {
            {
                CDimmLock progressLock(ReadProgressLock());
                // Names the resource so that an unload in the meantime can be noticed: Unload
                // clears the target, and the hook below is then skipped.
                m_pDemandTarget = pResource;
            }
            // Asking for the full size finishes the load in this call, whatever part was read
            // before.
            ContinueSliceLoad(pResource, pResource->m_size);
        }
        m_stop.store(0);
        ClearBusy();
        // Let go before the resource-list lock is taken, so the hook does not hold up the service
        // thread's reads.
        serviceLock.Unlock();
        CDimmLock listLock(ResourceListLock());
        bool bTarget;
        {
            CDimmLock progressLock(ReadProgressLock());
            bTarget = m_pDemandTarget == pResource;
            if (bTarget)
                m_pDemandTarget = nullptr;
        }
        if (bTarget)
            RunLoadedHook(pResource);
        countDemanded();
        return pResource->m_pData;
    }

    if ((flags & CResource::FlagResident) != 0) {
        // Resident but still named as the slice resource.
        ClearBusy();
        serviceLock.Unlock();
        CDimmLock listLock(ResourceListLock());
        RunLoadedHook(pResource);
        countDemanded();
        return pResource->m_pData;
    }

    {
        CDimmLock progressLock(ReadProgressLock());
        m_pDemandTarget = pResource;
    }
    ServiceRequest(pResource);
    ClearBusy();
    serviceLock.Unlock();
    CDimmLock listLock(ResourceListLock());
    // The hook runs only on data that the read completed.
    RunLoadedHook(pResource);
    countDemanded();
    return pResource->m_pData;
}

void CDimm::Release(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    CResourceArchive* pArchive = nullptr;
    {
        CDimmLock lock(ResourceListLock());
        // A release without a demand would let go of somebody else's archive
        // hold: it is ignored.
        if (pResource->m_demandCount <= 0) {
            // The count never stays below zero, and the early return leaves the demanded bytes and
            // the archive alone.
            pResource->m_demandCount = 0;
            return;
        }
        if (--pResource->m_demandCount == 0)
            m_demandedBytes = pResource->m_size <= m_demandedBytes ? m_demandedBytes - pResource->m_size : 0;

        // A new locator had to wait while the data was in demand; the last release carries it out.
        if (pResource->m_demandCount == 0 && (pResource->m_flags & CResource::FlagRepoint) != 0) {
            pResource->m_flags &= ~CResource::FlagRepoint;
            // The hold belongs to the archive of the old locator, so it is released before
            // SetLocator changes what GetLocatorArchive finds. The return below then skips the
            // usual release at the end.
            if (CResourceArchive* pOld = GetLocatorArchive(pResource->m_locator))
                pOld->ReleaseHold();
            Unload(pResource, TRUE, FALSE);
            if (pResource->m_pKeyEntry != nullptr)
                pResource->SetLocator(pResource->m_pKeyEntry->m_locator);
            return;
        }

        // Once nobody demands or requests it, a loaded resource keeps its data on the freed list
        // until a purge needs the room; one without data ends on no list. A resource already on
        // the freed list keeps its place there.
        if (pResource->m_demandCount == 0 && pResource->m_requestCount == 0 &&
            (pResource->m_flags & CResource::FlagFreed) == 0) {
            RemoveFromList(pResource);
            if (IsLoaded(pResource))
                AddToList(pResource, &m_freedList);
        }
        // Looked up before the lock goes, since another thread may then purge and delete the
        // resource.
        pArchive = GetLocatorArchive(pResource->m_locator);
    }
    if (pArchive != nullptr)
        pArchive->ReleaseHold();
}

// ---- Request and cancel -----------------------------------------------------------------------

void CDimm::Request(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    {
        CDimmLock lock(ResourceListLock());
        // Only the first request moves the resource, and only if it is not in demand. Later ones
        // just raise the count, but each takes its own archive hold.
        if (pResource->m_requestCount == 0 && pResource->m_demandCount == 0) {
            // Off the freed list, to the tail of its priority's list.
            BOOL bResident = (pResource->m_flags & CResource::FlagResident) != 0;
            AddToList(pResource, GetRequestList(pResource->GetPriority(), bResident));
        }
        ++pResource->m_requestCount;
    }
    if (CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator))
        pArchive->AddHold();
}

void CDimm::CancelRequest(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    {
        CDimmLock lock(ResourceListLock());
        // A cancel without a request returns before the archive hold is released, so the holds
        // stay matched.
        if (pResource->m_requestCount <= 0) {
            pResource->m_requestCount = 0;
            return;
        }
        --pResource->m_requestCount;
        // With a demand still open the resource stays where it is, and the last Release moves it.
        if (pResource->m_requestCount == 0 && pResource->m_demandCount == 0 &&
            (pResource->m_flags & CResource::FlagFreed) == 0) {
            RemoveFromList(pResource);
            if (IsLoaded(pResource))
                AddToList(pResource, &m_freedList);
        }
    }
    if (CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator))
        pArchive->ReleaseHold();
}

// ---- Unload and priority ---------------------------------------------------------------------------

void CDimm::Unload(CResource* pResource, BOOL bForce, BOOL bDemote)
{
    // With bForce the requests are given up too. Without it a requested resource returns to a
    // request list, with its priority bits cleared if bDemote is set.
    if (pResource == nullptr)
        return;
    CDimmLock lock(ResourceListLock());
    if (pResource->m_demandCount > 0 && pResource->m_pList == nullptr)
        pResource->m_demandCount = 0;

    {
        // A read in progress holds this lock: the data is freed only after it.
        CDimmLock progressLock(ReadProgressLock());
        // No pointer may go on naming the resource once its data is gone; otherwise a later slice
        // would continue into a freed buffer.
        if (m_pServiceTarget == pResource)
            m_pServiceTarget = nullptr;
        if (m_pDemandTarget == pResource)
            m_pDemandTarget = nullptr;
        if (m_pSliceResource == pResource) {
            m_pSliceResource = nullptr;
            m_sliceProgress = 0;
        }
    }
    if (m_pLastStarted == pResource)
        m_pLastStarted = nullptr;

    auto dropRequests = [this, pResource]() {
        CResourceArchive* pArchive = GetLocatorArchive(pResource->m_locator);
        // Each request took one archive hold, so three requests give back three.
        for (int32_t i = 0; i < pResource->m_requestCount && pArchive != nullptr; ++i)
            pArchive->ReleaseHold();
        pResource->m_requestCount = 0;
    };

    // Without force, a resource that is not loaded keeps its list place and its requests.
    if (!IsLoaded(pResource)) {
        // Data left by a read that was not finished would be lost otherwise.
        FreeData(pResource);
        // A forced unload leaves no list holding the object, whatever its
        // counts: a demand that found no data leaves it on a request list
        // with no request, and the object may be deleted next.
        if (bForce && pResource->m_pList != nullptr) {
            RemoveFromList(pResource);
            dropRequests();
        }
        return;
    }

    // The object may be deleted in this branch, so a caller cannot count on pResource afterwards.
    if ((pResource->m_flags & CResource::FlagFreed) != 0) {
        // Clearing FlagHookDone lets RunLoadedHook call the hook again after the next load.
        pResource->m_flags &= ~(CResource::FlagFreed | CResource::FlagResident | CResource::FlagPartial |
                                CResource::FlagHookDone);
        RemoveFromList(pResource);
        FreeData(pResource);
        if (pResource->IsDeletedOnPurge()) {
            if (pResource->m_pKeyEntry != nullptr && pResource->m_pKeyEntry->m_pResource == pResource)
                pResource->m_pKeyEntry->m_pResource = nullptr;
            delete pResource;
        }
        return;
    }

    RemoveFromList(pResource);
    pResource->m_flags &= ~(CResource::FlagResident | CResource::FlagPartial);
    FreeData(pResource);
    // Still wanted, so it joins the tail of the request list for its priority.
    if (!bForce && pResource->m_requestCount > 0) {
        if (bDemote)
            pResource->m_flags &= ~CResource::PriorityMask;
        AddToList(pResource, GetRequestList(pResource->GetPriority(), FALSE));
    } else {
        dropRequests();
    }
}

void CDimm::SetPriority(CResource* pResource, int nPriority)
{
    if (pResource == nullptr)
        return;
    CDimmLock lock(ResourceListLock());
    int stored = (nPriority == PriorityMedium || nPriority == PriorityHigh) ? nPriority : PriorityLow;
    bool bOnRequestList = pResource->m_pList != nullptr && pResource->m_pList != &m_freedList;
    // Compared with the old priority, so the flags may change only after this. A resource on the
    // freed list just gets new bits, which the next Request uses to choose its list.
    if (pResource->m_requestCount > 0 && stored != pResource->GetPriority() && bOnRequestList) {
        BOOL bResident = (pResource->m_flags & CResource::FlagResident) != 0;
        AddToList(pResource, GetRequestList(stored, bResident));
    }
    pResource->m_flags = (pResource->m_flags & ~CResource::PriorityMask) | static_cast<uint32_t>(stored);
}

void CDimm::ChangeRequestPriority(int nFrom, int nTo, int n)
{
    DK_ASSERT(nFrom >= PriorityLow && nFrom <= PriorityHigh);
    CDimmLock lock(ResourceListLock());
    CObList* pList = GetRequestList(nFrom, FALSE);
    // SetPriority moves a requested head to the other list, which brings up the next one. With n =
    // 3 and A, B, C, D waiting, A, B and C are appended to the new list in that order and D stays.
    for (int i = 0; i < n && !pList->IsEmpty(); ++i)
        SetPriority(static_cast<CResource*>(pList->GetHead()), nTo);
}

// ---- Service holds ------------------------------------------------------------------------------------

int CDimm::HoldService()
{
    // Holds add up, and each needs its own ReleaseServiceHold.
    ++m_serviceHolds;
    m_busy.store(1);
    return 1;
}

int CDimm::ReleaseServiceHold()
{
    // Returns 1 only when the last hold goes: after two holds, three releases return 0, 1 and 0.
    uint32_t holds = m_serviceHolds.load();
    do {
        if (holds == 0)
            return 0;
    } while (!m_serviceHolds.compare_exchange_weak(holds, holds - 1));
    if (holds - 1 != 0)
        return 0;
    m_busy.store(0);
    return 1;
}

// ---- Loaded hook and files ------------------------------------------------------------------------------

void CDimm::RunLoadedHook(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    CDimmLock lock(ResourceListLock());
    uint32_t flags = pResource->m_flags;
    // Runs the hook once for finished data. FlagInHook stops a second run when OnLoaded itself
    // demands the resource, since the same thread passes the lock again.
    if ((flags & CResource::FlagResident) == 0 || (flags & (CResource::FlagInHook | CResource::FlagHookDone)) != 0)
        return;
    pResource->m_flags |= CResource::FlagInHook;
    pResource->OnLoaded();
    // Starts from the current flags, not the copy taken above, so that changes made by OnLoaded
    // are kept.
    pResource->m_flags = (pResource->m_flags & ~CResource::FlagInHook) | CResource::FlagHookDone;
}

BOOL CDimm::LoadFromFile(CResource* pResource, const CString& sPath, uint32_t* pnRead)
{
    if (pnRead != nullptr)
        *pnRead = 0;
    if (pResource == nullptr)
        return FALSE;
    CString path = sPath;
    if (g_pDravek != nullptr) {
        CString resolved;
        // A name that the alias list does not resolve is opened as given.
        if (g_pDravek->m_driveAliasList.ResolveFileName(sPath, resolved))
            path = resolved;
    }

    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    ULONGLONG length = 0;
    try {
        length = file.GetLength();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    // Refuses an empty file, and one whose length would not fit a signed 32-bit value; the casts
    // below rely on that.
    if (length == 0 || length > 0x7FFFFFFFu) {
        file.Abort();
        return FALSE;
    }
    // Exactly the file's length, without the slack and end marker that AllocateBuffer adds, so
    // nothing may read past the end.
    BYTE* pData = new (std::nothrow) BYTE[static_cast<size_t>(length)];
    if (pData == nullptr) {
        file.Abort();
        return FALSE;
    }

    UINT got = 0;
    try {
        got = file.Read(pData, static_cast<UINT>(length));
    } catch (CFileException* e) {
        e->Delete();
        got = 0;
    }
    // Abort closes the file without throwing, unlike Close, so pData cannot be lost here.
    file.Abort();

    {
        // An earlier buffer is given back first, so that none is lost. The
        // flags are the resource-list lock's, the data the read-progress
        // lock's too.
        CDimmLock listLock(ResourceListLock());
        // Must come before m_size is overwritten below, because it takes the old buffer off the
        // count by its old size.
        FreeData(pResource);
        CDimmLock progressLock(ReadProgressLock());
        pResource->m_pData = pData;
        pResource->m_flags |= CResource::FlagResident;
        pResource->m_size = got;
    }

    // The hook must run while m_size still holds the number of bytes read. Afterwards the caller
    // can learn the length only through pnRead.
    RunLoadedHook(pResource);
    if (pnRead != nullptr)
        *pnRead = pResource->m_size;
    // Not counted in the allocated bytes: freeing it takes nothing off.
    pResource->m_size = 0;
    return TRUE;
}
