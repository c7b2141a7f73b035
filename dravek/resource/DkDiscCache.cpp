/*
 * Keeps whole archives on the hard disc and accounts for their bytes: an entry's size comes off
 * the free budget when it is listed and goes back when it is dropped. Init rebuilds the list from
 * the files it finds, and until it succeeds Touch and RemoveArchive do nothing. CopyArchive checks
 * the available space, has MakeRoom evict if that is short, writes the file, and ends in
 * RecordEntry, which sorts the entry in by time. Eviction has two steps: RemoveArchive deletes the
 * file and clears the key table's flag, then its caller takes the entry off with DropEntryAt.
 */
#include "resource/DkDiscCache.h"

#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "frame/Dravek.h"

#include <new>

namespace {

// Milliseconds between redraw requests of the progress display during a copy,
// the yield after each request, and the interval of the progress sending.
constexpr DWORD kRedrawInterval = 200;
constexpr DWORD kRedrawYield = 25;
constexpr DWORD kSendInterval = 2000;
// Location flag of an archive whose copy lies in the cache.
constexpr uint16_t kCachedFlag = 0x0200;

// The archive lock of a manager, held for a scope.
class CArchiveLockScope {
public:
    // A critical section may be entered again by the thread that owns it, which this scope relies
    // on: MakeRoom holds one while RemoveArchive opens another.
    explicit CArchiveLockScope(CDimm* pDimm) : m_pLock(pDimm->ArchiveLock()) { EnterCriticalSection(m_pLock); }
    ~CArchiveLockScope() { LeaveCriticalSection(m_pLock); }
    CArchiveLockScope(const CArchiveLockScope&) = delete;
    CArchiveLockScope& operator=(const CArchiveLockScope&) = delete;

private:
    CRITICAL_SECTION* m_pLock;
};

uint32_t Now()
{
    return static_cast<uint32_t>(CTime::GetCurrentTime().GetTime());
}

CString ReadCurrentFolder()
{
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryA(sizeof(buffer), buffer);
    // On success the call returns the length without the terminator; a value as large as the
    // buffer means that the path did not fit and the buffer is unusable. The empty string then
    // makes GetAvailableSpace pass a null root, which asks about the current disc.
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer);
}

} // namespace

CDiscCache::CDiscCache()
    : m_enabled(FALSE),
      m_programFolder(ReadCurrentFolder()),
      m_cacheFolder("hd0:\\cache\\"),
      m_busy(FALSE),
      m_copyInProgress(FALSE),
      m_copyFailed(FALSE),
      m_limit(static_cast<int64_t>(DefaultCacheSizeMB) * 1000000),
      m_budget(static_cast<int64_t>(DefaultCacheSizeMB) * 1000000),
      m_entryCount(0),
      m_entries(10),
      m_pfnFreeSpace(&GetDiskFreeSpaceA),
      m_pDimm(nullptr)
{
}

CDiscCache::~CDiscCache()
{
    // The key table may be gone already: only the list is emptied here.
    CSingleLock lock(&m_cacheLock, TRUE);
    while (!m_entries.IsEmpty())
        delete static_cast<CDiscCacheEntry*>(m_entries.RemoveHead());
    m_entryCount = 0;
    m_budget = m_limit;
}

// ---- Helpers ----------------------------------------------------------------------------

int64_t CDiscCache::ComputeLimit(int nCacheSizeMB)
{
    // A setting of 60 gives 60000000 bytes and 2147 gives 2147000000, still below the largest
    // signed 32-bit value; 59 or 2148 falls back to 140000000.
    if (nCacheSizeMB < MinCacheSizeMB || nCacheSizeMB > MaxCacheSizeMB)
        nCacheSizeMB = DefaultCacheSizeMB;
    return static_cast<int64_t>(nCacheSizeMB) * 1000000;
}

int64_t CDiscCache::ComputeAvailableSpace(int64_t nBudget, BOOL bHaveFreeSpace, DWORD dwSectorsPerCluster,
                                          DWORD dwBytesPerSector, DWORD dwFreeClusters)
{
    if (!bHaveFreeSpace)
        return nBudget;
    // Free kilobytes, counted as the clusters by 128, times the sector
    // bytes by 8, so that no step overflows on a large disc.
    uint64_t freeKB = static_cast<uint64_t>(dwFreeClusters / 128) * dwSectorsPerCluster * dwBytesPerSector / 8;
    int64_t freeBytes;
    if (freeKB >= 2097152)
        freeBytes = Unlimited;
    else
        freeBytes = static_cast<int64_t>(static_cast<uint64_t>(dwFreeClusters) * dwSectorsPerCluster *
                                         dwBytesPerSector);
    // The result is negative when the disc has less free than the reserve, so callers must compare
    // it as a signed value. With 10000 free clusters of 4096 bytes, 40960000 - 10000000 leaves
    // 30960000, and that wins over a budget of 140000000.
    int64_t fromDisc = freeBytes - DiscReserve;
    return fromDisc < nBudget ? fromDisc : nBudget;
}

BOOL CDiscCache::GetCopyPath(uint32_t nArchive, CString& sPath) const
{
    CString name;
    // On failure sPath is left as the caller passed it.
    if (!Owner()->m_keyTable.GetArchiveName(nArchive, name))
        return FALSE;
    // The key table refuses names with a ".." component or a drive; a
    // leading backslash is allowed and joins without a doubled separator.
    CString joined = m_cacheFolder;
    if (name.Left(1) == "\\" && joined.Right(1) == "\\")
        joined += name.Mid(1);
    else
        joined += name;
    CString resolved;
    if (g_pDravek != nullptr && g_pDravek->m_driveAliasList.ResolveFileName(joined, resolved))
        sPath = resolved;
    else
        sPath = joined;
    return TRUE;
}

int64_t CDiscCache::GetLimit()
{
    CSingleLock lock(&m_cacheLock, TRUE);
    return m_limit;
}

int64_t CDiscCache::GetBudget()
{
    CSingleLock lock(&m_cacheLock, TRUE);
    return m_budget;
}

uint32_t CDiscCache::GetEntryCount()
{
    CSingleLock lock(&m_cacheLock, TRUE);
    return m_entryCount;
}

void CDiscCache::GetEntryOrder(CDWordArray& order)
{
    CSingleLock lock(&m_cacheLock, TRUE);
    order.RemoveAll();
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != nullptr)
        order.Add(static_cast<CDiscCacheEntry*>(m_entries.GetNext(pos))->m_archiveIndex);
}

BOOL CDiscCache::GetEntry(uint32_t nArchive, CDiscCacheEntry& entry)
{
    CSingleLock lock(&m_cacheLock, TRUE);
    POSITION pos = FindEntry(nArchive);
    if (pos == nullptr)
        return FALSE;
    // Copied while the lock is held, because the entry itself may be evicted and freed as soon as
    // the lock is released.
    entry = *static_cast<CDiscCacheEntry*>(m_entries.GetAt(pos));
    return TRUE;
}

POSITION CDiscCache::FindEntry(uint32_t nArchive) const
{
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext moves pos on to the following element, so the current position has to be kept
        // first.
        POSITION here = pos;
        const CDiscCacheEntry* pEntry = static_cast<const CDiscCacheEntry*>(m_entries.GetNext(pos));
        if (pEntry->m_archiveIndex == nArchive)
            return here;
    }
    return nullptr;
}

void CDiscCache::DropEntryAt(POSITION pos)
{
    // The pointer is fetched before RemoveAt, which frees only the list node; the entry itself is
    // deleted here after its size has been given back. Callers call this only after RemoveArchive
    // returned TRUE, so that the budget does not count bytes still on the disc.
    CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetAt(pos));
    m_entries.RemoveAt(pos);
    m_budget += pEntry->m_size;
    if (m_entryCount > 0)
        --m_entryCount;
    delete pEntry;
}

BOOL CDiscCache::EnsureFolderIndexed()
{
    CDimm* pDimm = Owner();
    if (pDimm->GetIndexedFolderIndex(m_cacheFolder) != CDimm::NoFolder)
        return TRUE;
    // The cache folder holds whole archives, not loose resources: it is
    // listed for the location search and not scanned.
    return pDimm->AddIndexedFolder(m_cacheFolder, FALSE);
}

BOOL CDiscCache::IsArchiveHeld(uint32_t nArchive) const
{
    CDimm* pDimm = Owner();
    if (nArchive >= pDimm->m_archiveCount || pDimm->m_pArchiveTable == nullptr)
        return FALSE;
    // An index past the table, or an archive without an object, counts as not held.
    const CResourceArchive* pArchive = pDimm->m_pArchiveTable[nArchive];
    if (pArchive == nullptr)
        return FALSE;
    return pArchive->m_openCount > 0 || pArchive->m_cacheHoldCount > 0;
}

CDimm* CDiscCache::Owner() const
{
    // Either SetOwner has been called or the frame must exist; nearly every operation here goes
    // through this pointer.
    if (m_pDimm != nullptr)
        return m_pDimm;
    DK_ASSERT(g_pDravek != nullptr);
    return &g_pDravek->m_dimm;
}

void CDiscCache::SetArchiveCachedFlag(uint32_t nArchive, BOOL bOn)
{
    CKeyTable& table = Owner()->m_keyTable;
    if (nArchive >= table.m_archiveCount)
        return;
    uint16_t flags = table.GetArchiveFlags(nArchive);
    // Only the one bit changes: 0x0001 becomes 0x0201 when set and 0x0001 again when cleared. The
    // casts are needed because the operators widen the value to int.
    flags = bOn ? static_cast<uint16_t>(flags | kCachedFlag) : static_cast<uint16_t>(flags & ~kCachedFlag);
    table.SetArchiveFlags(nArchive, flags);
}

void CDiscCache::LogLine(LPCSTR szFormat, const CString& sPath)
{
    CString line;
    // The format must hold exactly one %s, since the path is the only argument.
    line.Format(szFormat, (LPCSTR)sPath);
    WriteToLogFile(GetLogFile(), line);
    FlushLogFile(GetLogFile());
}

// ---- Operations -------------------------------------------------------------------------

BOOL CDiscCache::Init(const CString& sFolder)
{
    CDimm* pDimm = Owner();
    // A key table loaded again is checked again: until this run succeeds the
    // cache stays disabled.
    m_enabled.store(FALSE);

    CString ini = g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString("Dravek.ini");
    int setting = static_cast<int>(GetPrivateProfileIntA("Config", "CacheSize", DefaultCacheSizeMB, (LPCSTR)ini));
    {
        CSingleLock lock(&m_cacheLock, TRUE);
        // Setting the limit anew also discards any increase that CopyArchive made earlier.
        m_limit = ComputeLimit(setting);
        m_budget = m_limit;
    }

    if (!sFolder.IsEmpty())
        m_cacheFolder = sFolder;

    if (!EnsureFolderIndexed())
        return FALSE;

    // Runs after the new limit is in place, because it sets the budget to that limit, and before
    // the scan, so that entries of an earlier run do not survive.
    Clear();

    uint32_t count = pDimm->m_keyTable.m_archiveCount;
    for (uint32_t k = 0; k < count; ++k) {
        CString path;
        // One archive without a usable path ends the run, and the cache stays disabled.
        if (!GetCopyPath(k, path))
            return FALSE;
        CFile file;
        if (file.Open((LPCSTR)path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
            CFileStatus status;
            BOOL bStatus = file.GetStatus(status);
            DK_ASSERT(bStatus);
            file.Close();
            // The file's modification time is the sort key, so the list comes out newest first
            // whatever the order of the archive indexes. Copies may exceed the limit: 150000000
            // bytes found under a limit of 140000000 leave a budget of -10000000, and the next
            // copy then has to evict first.
            RecordEntry(k, static_cast<uint32_t>(status.m_mtime.GetTime()), static_cast<uint32_t>(status.m_size));
        } else {
            // Clear resets the flag only for archives that were on the list; this covers a flag
            // that the key table holds for an archive with no copy.
            SetArchiveCachedFlag(k, FALSE);
        }
    }

    m_enabled.store(TRUE);
    return TRUE;
}

// One walk finds both the archive's present entry and the first entry older than nTime, in front
// of which the new one belongs. With times 50, 40, 30 and a new time of 35, the entry goes before
// 30. The comparison is strict, so an entry goes behind others of the same time, and with nothing
// older it goes to the tail.
void CDiscCache::RecordEntry(uint32_t nArchive, uint32_t nTime, uint32_t nSize)
{
    {
        CSingleLock lock(&m_cacheLock, TRUE);

        POSITION own = nullptr;
        POSITION older = nullptr;
        POSITION pos = m_entries.GetHeadPosition();
        while (pos != nullptr) {
            POSITION here = pos;
            CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetNext(pos));
            // The archive's own entry is never taken as the older one, since it is removed below
            // and its position would no longer be valid for the insertion.
            if (pEntry->m_archiveIndex == nArchive) {
                if (own == nullptr)
                    own = here;
            } else if (older == nullptr && pEntry->m_time < nTime) {
                older = here;
            }
        }

        CDiscCacheEntry* pEntry;
        if (own != nullptr) {
            pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetAt(own));
            m_entries.RemoveAt(own);
            // Only the difference is charged: growing from 3000000 to 5000000 lowers the budget by
            // 2000000. Both sizes are widened first, as the unsigned 32-bit difference would wrap.
            m_budget += static_cast<int64_t>(pEntry->m_size) - static_cast<int64_t>(nSize);
        } else {
            pEntry = new CDiscCacheEntry{nArchive, 0, 0};
            ++m_entryCount;
            m_budget -= nSize;
        }
        pEntry->m_time = nTime;
        pEntry->m_size = nSize;
        if (m_budget > m_limit)
            m_budget = m_limit;

        // A POSITION stays valid across the removal of another element.
        if (older != nullptr)
            m_entries.InsertBefore(older, pEntry);
        else
            m_entries.AddTail(pEntry);
    }
    SetArchiveCachedFlag(nArchive, TRUE);
}

void CDiscCache::Touch(uint32_t nArchive)
{
    if (!m_enabled.load())
        return;
    if (!EnsureFolderIndexed())
        return;
    CString path;
    if (!GetCopyPath(nArchive, path))
        return;

    CFile file;
    // Without a copy on the disc nothing is recorded, so a touch cannot create an entry for a
    // missing file.
    if (!file.Open((LPCSTR)path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return;
    CFileStatus status;
    BOOL bStatus = file.GetStatus(status);
    DK_ASSERT(bStatus);
    // This handle denies writing to others, so it is closed before the status of the same file is
    // set.
    file.Close();

    // The same time goes into the file and into the entry, so the order of use is still there when
    // a later Init rebuilds the list from the files. If the file's time cannot be set, the entry
    // keeps its old place.
    CTime now = CTime::GetCurrentTime();
    status.m_mtime = now;
    status.m_atime = now;
    try {
        CFile::SetStatus((LPCSTR)path, status);
    } catch (CFileException* e) {
        e->Delete();
        return;
    }
    RecordEntry(nArchive, static_cast<uint32_t>(now.GetTime()), static_cast<uint32_t>(status.m_size));
}

BOOL CDiscCache::RemoveArchive(uint32_t nArchive)
{
    if (!m_enabled.load())
        return FALSE;
    if (!EnsureFolderIndexed())
        return FALSE;
    CString path;
    if (!GetCopyPath(nArchive, path))
        return FALSE;

    // An open archive's file is in use by its readers, and the file layer
    // here would let it be deleted under them: a held archive is never
    // removed. The holds are counted under the archive lock, kept until the
    // copy is gone so that no hold slips in between.
    CArchiveLockScope archiveLock(Owner());
    if (IsArchiveHeld(nArchive))
        return FALSE;

    {
        // Checks that the copy exists and can be opened; the inner scope ends before the delete so
        // that no handle of ours is left on the file.
        CFile file;
        if (!file.Open((LPCSTR)path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
            return FALSE;
        file.Close();
    }
    try {
        CFile::Remove((LPCSTR)path);
    } catch (CFileException* e) {
        e->Delete();
        LogLine("%s :REMOVE FROM CACHE FAILED\n", path);
        return FALSE;
    }
    // Cleared only once the file is gone: after a failed delete the copy still exists and stays
    // marked as cached.
    SetArchiveCachedFlag(nArchive, FALSE);
    LogLine("%s: Removed\n", path);
    return TRUE;
}

int64_t CDiscCache::GetAvailableSpace()
{
    int64_t budget;
    {
        // The lock covers only the read of the budget, not the query of the disc. MakeRoom calls
        // this with the lock already held, which works because the owning thread may take it
        // again.
        CSingleLock lock(&m_cacheLock, TRUE);
        budget = m_budget;
    }
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    // The disc of the program folder, asked by path: the process's working
    // folder is never changed for it.
    LPCSTR root = m_programFolder.IsEmpty() ? nullptr : (LPCSTR)m_programFolder;
    BOOL bHave = m_pfnFreeSpace != nullptr &&
                 m_pfnFreeSpace(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    return ComputeAvailableSpace(budget, bHave, sectorsPerCluster, bytesPerSector, freeClusters);
}

BOOL CDiscCache::IsBudgetCovered()
{
    // FALSE means that the disc, not the limit, is what restricts the cache: a budget of 50000000
    // with only 30000000 usable on the disc is not covered.
    int64_t available = GetAvailableSpace();
    return available == GetBudget();
}

// Both locks are held through the whole eviction, so neither the list nor the holds on archives
// change between choosing an entry, deleting its file and dropping it. It may end with less than
// nNeed available, because held archives are passed over; the caller has to ask again.
void CDiscCache::MakeRoom(int64_t nNeed)
{
    CSingleLock lock(&m_cacheLock, TRUE);
    // The available space never exceeds the budget, so asking for the whole limit evicts every
    // copy that can be removed.
    if (nNeed <= 0)
        nNeed = m_limit;

    CArchiveLockScope archiveLock(Owner());
    int64_t available = GetAvailableSpace();

    // First pass: small copies only, so that a small need does not throw out
    // a large archive.
    BOOL bNetworkGame = g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
    // With 2000000 available, a need of 8000000 and sizes of 40000000, 4000000 and 3000000 from
    // the tail, this pass skips the first and drops the other two, reaching 9000000 if the budget
    // is the tighter bound. The second pass then has nothing to do.
    if (!bNetworkGame && nNeed <= SmallArchiveSize) {
        POSITION pos = m_entries.GetTailPosition();
        while (pos != nullptr && available < nNeed) {
            POSITION here = pos;
            // GetPrev steps towards newer entries before the current one may be dropped, so the
            // walk goes on from a valid position.
            CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetPrev(pos));
            if (pEntry->m_size <= SmallArchiveSize && RemoveArchive(pEntry->m_archiveIndex)) {
                DropEntryAt(here);
                // Asked again rather than added up, since a deletion changes both the budget and
                // the free space of the disc, and the smaller one counts.
                available = GetAvailableSpace();
            }
        }
    }

    // Second pass: whatever the size.
    POSITION pos = m_entries.GetTailPosition();
    while (pos != nullptr && available < nNeed) {
        POSITION here = pos;
        CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetPrev(pos));
        if (RemoveArchive(pEntry->m_archiveIndex)) {
            DropEntryAt(here);
            available = GetAvailableSpace();
        }
    }

    if (m_budget > m_limit)
        m_budget = m_limit;
}

void CDiscCache::Clear()
{
    CSingleLock lock(&m_cacheLock, TRUE);
    while (!m_entries.IsEmpty()) {
        CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.RemoveHead());
        // The key table must not go on naming copies that the list no longer tracks.
        SetArchiveCachedFlag(pEntry->m_archiveIndex, FALSE);
        delete pEntry;
    }
    m_entryCount = 0;
    m_budget = m_limit;
}

BOOL CDiscCache::ValidateArchive(uint32_t nLocator)
{
    // The archive index is the top 12 bits of the locator: 0x00300005 gives archive 3.
    const uint32_t nArchive = nLocator >> 20;
    return ValidateArchiveSize(nArchive, Owner()->m_keyTable.GetArchiveLength(nArchive));
}

BOOL CDiscCache::ValidateArchiveSize(uint32_t nArchive, uint32_t nExpectedSize)
{
    CDimm* pDimm = Owner();
    if (pDimm->GetIndexedFolderIndex(m_cacheFolder) == CDimm::NoFolder)
        return FALSE;
    CString path;
    if (!GetCopyPath(nArchive, path))
        return FALSE;

    CFileStatus status;
    // A missing copy, or one at least as long as expected, is left alone. The result is TRUE in
    // these cases and also when a short copy could not be removed, so it does not tell whether a
    // complete copy exists.
    if (CFile::GetStatus((LPCSTR)path, status) && static_cast<uint32_t>(status.m_size) < nExpectedSize) {
        // Taken before RemoveArchive enters the archive lock, which keeps the same order as
        // MakeRoom.
        CSingleLock lock(&m_cacheLock, TRUE);
        POSITION pos = m_entries.GetHeadPosition();
        while (pos != nullptr) {
            POSITION here = pos;
            CDiscCacheEntry* pEntry = static_cast<CDiscCacheEntry*>(m_entries.GetNext(pos));
            if (pEntry->m_archiveIndex == nArchive && RemoveArchive(nArchive))
                DropEntryAt(here);
        }
    }
    return TRUE;
}

BOOL CDiscCache::CopyArchive(uint32_t nArchive, const CString& sSource, const CString& sDestination)
{
    CFile source;
    if (!source.Open((LPCSTR)sSource, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    // Read once and used for the space checks and as the bound of the copy loop.
    const int64_t length = source.GetLength();
    m_copyFailed = FALSE;

    // Refused before MakeRoom runs, so an archive that could never fit does not cost the cache its
    // other copies.
    if (GetLimit() < length) {
        LogLine("%s: Cache too small:File too big\n", sSource);
        source.Close();
        return FALSE;
    }

    if (GetAvailableSpace() < length) {
        MakeRoom(length);
        int64_t available = GetAvailableSpace();
        if (available < length) {
            int64_t shortfall = length - available;
            {
                CSingleLock lock(&m_cacheLock, TRUE);
                // Reached when the copies left could not be evicted. With a limit of 140000000 and
                // 110000000 of it held, 30000000 is available; an archive of 50000000 is short by
                // 20000000, so the limit becomes 160000000 and the budget 50000000.
                m_limit += shortfall;
                m_budget += shortfall;
            }
            // Raising the budget does not help when the disc's free space is the tighter bound;
            // the same amount is then taken off both values again.
            if (GetAvailableSpace() < length) {
                {
                    CSingleLock lock(&m_cacheLock, TRUE);
                    m_limit -= shortfall;
                    m_budget -= shortfall;
                }
                LogLine("%s: Cache too small:Unable to removed enough entries\n", sSource);
                source.Close();
                return FALSE;
            }
        }
    }

    // The nothrow form is what makes the null test below meaningful; plain new reports failure by
    // throwing.
    BYTE* pBlock = new (std::nothrow) BYTE[CopyBlockSize];
    if (pBlock == nullptr) {
        source.Close();
        return FALSE;
    }
    CFile destination;
    if (!destination.Open((LPCSTR)sDestination, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        LogLine("%s: Can't Read from CD\n", sSource);
        delete[] pBlock;
        source.Close();
        return FALSE;
    }

    m_copyInProgress.store(TRUE);
    int64_t copied = 0;
    DWORD lastRedraw = GetTickCount();
    DWORD lastSend = lastRedraw;
    while (copied < length) {
        const int64_t block = CopyBlockSize;
        // The last block is cut to what remains: 2500 bytes are read as 1024, 1024 and 452.
        UINT want = static_cast<UINT>(length - copied < block ? length - copied : block);
        UINT got = 0;
        try {
            got = source.Read(pBlock, want);
            destination.Write(pBlock, got);
        } catch (CFileException* e) {
            e->Delete();
            m_copyFailed = TRUE;
            break;
        }
        if (got == 0) {
            // The source is shorter than it was when opened.
            m_copyFailed = TRUE;
            break;
        }
        // Counts what was really read, so a short read is simply followed by another for the rest.
        copied += got;
        if (g_pDravek == nullptr)
            continue;
        g_pDravek->m_progressStatus.m_progress += got;

        DWORD now = GetTickCount();
        // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x000000B8 is 200 milliseconds.
        if (now - lastRedraw >= kRedrawInterval) {
            g_pDravek->SetProgressRedraw(TRUE);
            Sleep(kRedrawYield);
            lastRedraw = now;
        }
        if (now - lastSend >= kSendInterval) {
            g_pDravek->SendProgress();
            lastSend = now;
        }
    }
    m_copyInProgress.store(FALSE);
    try {
        // Closing can still fail on the last writes, so a failure here counts as a failed copy.
        // Abort then releases the handle without throwing.
        destination.Close();
    } catch (CFileException* e) {
        e->Delete();
        destination.Abort();
        m_copyFailed = TRUE;
    }
    source.Close();
    delete[] pBlock;

    if (m_copyFailed) {
        try {
            // A partial file left in the folder would be recorded as a copy by the next Init,
            // which checks only that a file opens. A failure to delete it is ignored.
            CFile::Remove((LPCSTR)sDestination);
        } catch (CFileException* e) {
            e->Delete();
        }
        LogLine("%s: Copy Failed\n", sDestination);
        return FALSE;
    }

    // Recorded only after the file was closed without error, when copied equals length. If the
    // archive was already listed, its old size is replaced, not added.
    RecordEntry(nArchive, Now(), static_cast<uint32_t>(copied));
    LogLine("%s: Cached\n", sDestination);
    return TRUE;
}
