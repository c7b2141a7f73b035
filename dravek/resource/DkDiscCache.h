// The disc cache: archives that live on a disc are copied, whole, into a
// cache folder on the hard disc ("hd0:\cache\"), where the location search
// finds them before it looks at the discs. The cache keeps a list of its
// copies with each copy's time and size, newest first, and evicts the oldest
// copies when room is needed. It never starts a copy by itself: the archive's
// CopyToCache does (the game's area preparation calls it).
//
// One CDiscCache is a member of the resource manager CDimm.
//
// Locks and shared state:
//  - m_cacheLock guards the entry list, the free budget, the entry count and
//    the size limit;
//  - MakeRoom takes m_cacheLock first and then the frame's archive lock; no
//    code takes them in the other order;
//  - the busy flag is set and cleared under the frame's archive lock and
//    polled without it by every thread that waits to open an archive, so it
//    is an atomic; the enabled and copy-in-progress flags are atomics too
//    (set on one thread, read on others);
//  - the program folder and the cache folder are written before the cache is
//    enabled (main thread, start-up) and only read afterwards.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CDimm;

// One copy in the cache: the archive's index in the key file, the copy's time
// (seconds, the file's modification time) and its size in bytes.
struct CDiscCacheEntry {
    uint32_t m_archiveIndex;
    uint32_t m_time;
    uint32_t m_size;
};

class CDiscCache {
public:
    // The default size limit, and the bounds of [Config] "CacheSize" (in
    // megabytes of 1000000 bytes) outside which the default is used.
    enum : int32_t {
        DefaultCacheSizeMB = 140,
        MinCacheSizeMB = 60,
        MaxCacheSizeMB = 2147,
    };
    // Entries of at most this size are evicted first; the disc keeps this much
    // free beyond the cache.
    static constexpr int64_t SmallArchiveSize = 10000000;
    static constexpr int64_t DiscReserve = 10000000;
    // Largest 32-bit signed value: free space that counts as unlimited.
    static constexpr int64_t Unlimited = 0x7FFFFFFF;
    // Bytes per read and write of a copy.
    enum { CopyBlockSize = 1024 };

    // The free-space query of the disc, with the signature of
    // GetDiskFreeSpaceA (tests put their own in).
    using FreeSpaceFunction = BOOL (*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);

    CDiscCache();
    ~CDiscCache();

    // The resource manager that holds this cache (its key table, folders and
    // archive lock). Without one, the frame's manager is used.
    void SetOwner(CDimm* pDimm) { m_pDimm = pDimm; }

    CDiscCache(const CDiscCache&) = delete;
    CDiscCache& operator=(const CDiscCache&) = delete;

    // Reads the size limit from the settings, adds the cache folder to the
    // resource manager's indexed folders, and records every copy present in
    // the cache folder. An empty folder keeps "hd0:\cache\". 1 when the cache
    // is now enabled, 0 when it stays disabled.
    BOOL Init(const CString& sFolder);

    // Copies an archive from sSource into sDestination (both resolved paths)
    // and records it; 1 when copied. Runs on the caller's thread while the
    // archive's CopyToCache holds the busy flag. Never copies more than the
    // source's length, and deletes a partial copy.
    BOOL CopyArchive(uint32_t nArchive, const CString& sSource, const CString& sDestination);

    // Marks the copy of an archive as just used: its modification time
    // becomes now and it moves to the newest end. Nothing while disabled.
    void Touch(uint32_t nArchive);

    // Adds or updates the entry of an archive and marks the archive cached in
    // the key table.
    void RecordEntry(uint32_t nArchive, uint32_t nTime, uint32_t nSize);

    // Deletes the copy of an archive; 1 when it was deleted. The entry stays
    // on the list (the caller takes it off). Nothing while disabled. An
    // archive that is held (open, or held for the cache) is never deleted.
    BOOL RemoveArchive(uint32_t nArchive);

    // Evicts the oldest copies until nNeed bytes are available (0 or less
    // means the whole limit); small copies first, unless a network game runs
    // or the need is large.
    void MakeRoom(int64_t nNeed);

    // The free budget, or the disc's free space less 10000000 bytes when that
    // is smaller (the budget alone when the free space cannot be asked).
    int64_t GetAvailableSpace();
    // Whether GetAvailableSpace equals the free budget.
    BOOL IsBudgetCovered();

    // Every entry removed and its archive marked not cached (the copies stay
    // on the disc); count 0; budget back to the limit.
    void Clear();

    // Drops the copy of the locator's archive when it is shorter than the
    // archive's length in the key file; 0 when the cache folder is not indexed
    // or the archive has no name, else 1.
    BOOL ValidateArchive(uint32_t nLocator);
    // The same check against an expected size instead of the key file's
    // length: a copy shorter than nExpectedSize is dropped.
    BOOL ValidateArchiveSize(uint32_t nArchive, uint32_t nExpectedSize);

    // ---- Helpers ------------------------------------------------------------------
    // The limit in bytes for a "CacheSize" setting: values outside 60..2147
    // give the default of 140.
    static int64_t ComputeLimit(int nCacheSizeMB);
    // The available space for a budget and a disc's free-space answer
    // (bHaveFreeSpace false: the budget alone). Free space of 2097152 KB or
    // more counts as unlimited.
    static int64_t ComputeAvailableSpace(int64_t nBudget, BOOL bHaveFreeSpace, DWORD dwSectorsPerCluster,
                                         DWORD dwBytesPerSector, DWORD dwFreeClusters);
    // The cached copy's path of an archive: the cache folder followed by the
    // archive's name from the key file, alias-resolved (the unresolved text
    // when the alias does not resolve). 0 when the archive has no name or the
    // name is refused (a ".." component or a drive letter).
    BOOL GetCopyPath(uint32_t nArchive, CString& sPath) const;

    BOOL IsEnabled() const { return m_enabled.load(); }
    BOOL IsBusy() const { return m_busy.load(); }
    void SetBusy(BOOL bBusy) { m_busy.store(bBusy); }
    const CString& GetCacheFolder() const { return m_cacheFolder; }
    int64_t GetLimit();
    int64_t GetBudget();
    uint32_t GetEntryCount();
    // The archive indexes from the newest to the oldest entry.
    void GetEntryOrder(CDWordArray& order);
    // The entry of an archive, copied out; false when there is none.
    BOOL GetEntry(uint32_t nArchive, CDiscCacheEntry& entry);

    // ---- Members, in order ------------------------------------------------------------
    std::atomic<BOOL> m_enabled;
    // The current folder when the cache was constructed, "C:\..." form.
    CString m_programFolder;
    // "hd0:\cache\" unless Init was given another.
    CString m_cacheFolder;
    // Set while an archive is copied or touched; every archive hold waits.
    std::atomic<BOOL> m_busy;
    std::atomic<BOOL> m_copyInProgress;
    BOOL m_copyFailed;
    // Bytes; only grows during a run (a copy may raise it).
    int64_t m_limit;
    // Bytes still free under the limit; never above it.
    int64_t m_budget;
    uint32_t m_entryCount;
    // CDiscCacheEntry*, newest first; owned.
    CPtrList m_entries;
    CCriticalSection m_cacheLock;
    // GetDiskFreeSpaceA unless a test replaced it.
    FreeSpaceFunction m_pfnFreeSpace;
    // Not owned; null means the frame's manager.
    CDimm* m_pDimm;

private:
    CDimm* Owner() const;
    // Under m_cacheLock: the position of an archive's entry, or null.
    POSITION FindEntry(uint32_t nArchive) const;
    // Under m_cacheLock: takes the entry off the list and frees it, giving
    // its size back to the budget.
    void DropEntryAt(POSITION pos);
    // Makes sure the cache folder is one of the indexed folders.
    BOOL EnsureFolderIndexed();
    // Whether the archive's object is held (open, or held for the cache);
    // called under the archive lock.
    BOOL IsArchiveHeld(uint32_t nArchive) const;
    void SetArchiveCachedFlag(uint32_t nArchive, BOOL bOn);
    // One log line, flushed at once.
    void LogLine(LPCSTR szFormat, const CString& sPath);
};
