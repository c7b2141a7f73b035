// resource/: the resource manager, key table, archives, disc cache, resource
// types, text scrambling and talk tables.
//
// The resource manager CDimm and the progress status CProgressStatus.
//
// CDimm is a member of the frame. It owns the key table, the archive table,
// the indexed folders, the disc cache, the seven resource lists and the memory
// budget, and it loads resource data on the caller's thread (a demand) or on
// the resource service thread (a request).
//
// Its operations are spread over several files by topic:
//  - DkDimm.cpp: construction, budget, purges, object table, demand, release,
//    request, cancel, unload, priority, holds, LoadFromFile;
//  - DkDimmLoad.cpp: the servicing of one resource, the service loop and the
//    resumption of the service thread;
//  - DkKeyTable.cpp: the key file and the indexed folders;
//  - DkDimmFile.cpp: archive locations, discs and loose-file access;
//  - DkDimmFolders.cpp: the save-folder helpers, the progress status's
//    arithmetic and the memory report.
//
// Locks. The manager's locks are the frame's critical sections (a manager
// that is not the frame's own uses critical sections of its own, so that it
// can be driven alone):
//  - the resource-list lock guards the seven lists, every resource's list,
//    position, flag bits and counts that decide list membership, the
//    allocated and demanded bytes, the resource a service run last started,
//    and the object table's unload paths;
//  - the service lock serialises the reads of the service thread against the
//    reads of a demand;
//  - the read-progress lock guards the slice resource, its progress and the
//    demand and service targets;
//  - the archive lock guards opening and closing archives and the disc wait;
//  - the file-write lock is held while a file is written into a folder.
// Nesting order: service, then resource-list, then read-progress. The
// critical sections are recursive. The stop and busy flags, the hold count
// and the disc prompt's showing and cancel flags are atomics, read without a
// lock.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDiscCache.h"
#include "resource/DkKeyTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CResource;
class CResourceArchive;

// Where loading and saving count their work, so that the progress display can
// show a fraction. A member of the frame; written by the loading or saving
// code and read by the draw step; it has no lock of its own.
class CProgressStatus {
public:
    enum { PlayerSlots = 6 };

    CProgressStatus();

    // Progress, total and every byte and word after them 0 except the last
    // word, which becomes 255; every per-player entry 0. The first two words
    // are left alone.
    void Reset();

    // Adds n to the expected work while the shown fraction stays as it was;
    // complete work stays complete. A total of 0 before, or of 0 or less
    // after, is an assertion failure.
    void AddToTotal(DWORD n);

    // Per-player entries; a slot outside 0 to 5 is an assertion failure.
    DWORD GetPlayerProgress(SHORT nSlot) const;
    void SetPlayerProgress(SHORT nSlot, DWORD dwValue);
    DWORD GetPlayerTotal(SHORT nSlot) const;
    void SetPlayerTotal(SHORT nSlot, DWORD dwValue);
    BYTE GetPlayerState(SHORT nSlot) const;
    void SetPlayerState(SHORT nSlot, BYTE bState);
    DWORD GetPlayerValue(SHORT nSlot) const;
    void SetPlayerValue(SHORT nSlot, DWORD dwValue);

    // Two words the progress display reads (Reset leaves them alone).
    DWORD m_value1;
    DWORD m_value2;
    // Work done and work expected.
    DWORD m_progress;
    DWORD m_total;
    // Two bytes and a word after the total.
    BYTE m_byte1;
    BYTE m_byte2;
    DWORD m_value3;
    // Three bytes: the first decides the waiting flag of the draw step, the
    // middle one is passed to the progress display, the last says that the
    // progress display is showing.
    BYTE m_waitByte;
    BYTE m_byte3;
    BYTE m_showing;
    // The last word; 255 after Reset.
    DWORD m_value4;
    // Per player slot 0..5, from the other players' progress messages.
    DWORD m_playerProgress[PlayerSlots];
    DWORD m_playerTotal[PlayerSlots];
    BYTE m_playerState[PlayerSlots];
    DWORD m_playerValue[PlayerSlots];
};

class CSaveWorkspace;

class CDimm {
public:
    // At most this many indexed folders; GetIndexedFolderIndex answers
    // NoFolder for a folder that is not listed.
    enum { MaxIndexedFolders = 32, NoFolder = 48 };

    // Resource priorities: the request lists by priority.
    enum { PriorityLow = 0, PriorityMedium = 1, PriorityHigh = 2 };

    // Location results of ResolveArchivePath besides a drive's bit.
    enum : uint16_t { LocationHardDisc = 0x0001, LocationCache = 0x0200 };

    // Bytes every purge asks room for; the byte budget of one service pass;
    // a pass starts requests while it has counted fewer bytes than this.
    static constexpr uint32_t PurgeBytes = 1200000u;
    static constexpr uint32_t PassBytes = 310048u;
    static constexpr uint32_t PassStartBytes = 30000u;

    CDimm();
    ~CDimm();

    CDimm(const CDimm&) = delete;
    CDimm& operator=(const CDimm&) = delete;

    // ---- Budget and memory (DkDimm.cpp) -------------------------------------------
    // The budget the frame sets: physical memory less 16 MiB on the NT family,
    // less 8 MiB otherwise (the difference taken as a signed 32-bit value).
    static int32_t ComputeMemoryBudget(uint32_t physicalMemory, BOOL bNTFamily);
    void SetMemoryBudget(int32_t budget) { m_memoryBudget = budget; }
    // 2 below 15 MiB, 1 below 23 MiB, else 0; on the NT family 23 and 31 MiB.
    static int ComputeLowMemoryLevel(uint32_t physicalMemory, BOOL bNTFamily);
    int GetLowMemoryLevel() const;
    // The allocated bytes, read under the resource-list lock.
    uint32_t AllocatedBytes() const;
    // Less than 1200000 bytes of the budget free.
    BOOL IsMemoryLow() const;
    BOOL IsUnderBudget() const;
    // Purges the freed list, then the resident request lists Low and Medium
    // (never High) while over budget; true when 1200000 bytes are free after.
    BOOL MakeRoom();
    // Unloads undemanded resources of the freed list, oldest first, until n
    // further bytes fit the budget; n = 0 does nothing.
    void PurgeFreedList(uint32_t n);
    // Frees the resource's old buffer, purges, and allocates n + 8 bytes for
    // its data, counted in the allocated bytes; false over budget or when the
    // allocation fails. A buffer of 4 bytes or more ends in "Quon" until the
    // read reaches its end.
    BOOL AllocateData(CResource* pResource, uint32_t n);
    // Frees the resource's data and takes off the bytes its allocation added.
    void FreeData(CResource* pResource);

    // ---- Object table (DkDimm.cpp) -------------------------------------------------
    // The one object of (name, type), created through the frame's factory on
    // the first call; null for an unknown entry, an empty name or a type the
    // factory does not make. Each non-null answer counts one holder.
    CResource* GetResourceObject(const CResourceName& name, uint16_t nType);
    // Drops one holder; the last one unloads and deletes the object.
    void ReleaseResourceObject(CResource* pResource);
    // The entry's locator, -1 without one.
    uint32_t GetResourceLocator(const CResourceName& name, uint16_t nType);

    // ---- Teardown (DkDimm.cpp) -----------------------------------------------------
    // Empties the key table (objects unloaded and deleted), deletes the
    // archives and the archive table.
    void DestroyKeyTable();
    // Unloads with force what is on the freed list and the resident request
    // lists High, Medium, Low, then empties the seven lists.
    void ClearLists();

    // ---- Demand, release, request, cancel, unload (DkDimm.cpp) ---------------------
    // Counts one demand and makes the data resident now; the data or null.
    void* Demand(CResource* pResource);
    // Drops one demand; the resource goes to the freed list when neither
    // demands nor requests are left.
    void Release(CResource* pResource);
    // Counts one request; the first one queues the resource.
    void Request(CResource* pResource);
    // Drops one request; nothing for a resource without one.
    void CancelRequest(CResource* pResource);
    // Frees the data; without force, a requested resource is queued again
    // (on the Low list when bDemote is set).
    void Unload(CResource* pResource, BOOL bForce, BOOL bDemote);
    // Moves a requested resource to the tail of the list of priority p and
    // stores p (0 for anything but 1 and 2).
    void SetPriority(CResource* pResource, int nPriority);
    // Gives up to n resources at the head of the not-resident list of
    // nFrom the priority nTo; nFrom outside 0 to 2 is an assertion failure.
    void ChangeRequestPriority(int nFrom, int nTo, int n);
    // Whether the not-resident request list of the priority (any other value:
    // any of the three) holds something; and how many.
    BOOL HasRequests(int nPriority);
    int GetRequestCount(int nPriority);
    // Takes a hold that keeps the service loop from starting; returns 1.
    int HoldService();
    // Gives one hold back; 1 when it was the last (the busy flag is then
    // cleared), 0 otherwise and with no hold.
    int ReleaseServiceHold();
    // Reads a whole file into the resource, outside the budget; 1 or 0. The
    // resource's size is left 0 (nothing was counted), so a caller that
    // must know how many bytes are valid asks for them in pnRead.
    BOOL LoadFromFile(CResource* pResource, const CString& sPath, uint32_t* pnRead = nullptr);
    // Runs the resource's loaded hook once per load.
    void RunLoadedHook(CResource* pResource);

    // ---- Servicing and the service thread (DkDimmLoad.cpp) -------------------------
    // Resumes the resource service thread when requests wait and memory
    // allows; 1 when it was resumed.
    BOOL ResumeServiceThread();
    // One run of the service loop (the service thread's body).
    void ServiceLoop();
    // Services a resource whole for a demand (under the service lock).
    void ServiceRequest(CResource* pResource);
    // Starts the service of a request with a byte budget n (service thread).
    void ServiceSlice(CResource* pResource, uint32_t n);
    // Reads on in the slice resource with a byte budget n.
    void ContinueSliceLoad(CResource* pResource, uint32_t n);
    // The resource's length: its archive entry's or its loose file's.
    uint32_t GetResourceLength(CResource* pResource);
    // Reads n bytes at offset o of the resource into its buffer at o; the
    // count read.
    uint32_t ReadResourceData(CResource* pResource, uint32_t n, uint32_t o);
    // Whether the locator's location is an archive below the archive count
    // or an indexed folder.
    BOOL IsServiceableLocator(uint32_t locator) const;
    // Whether the locator lies in an archive of the loaded key table.
    BOOL IsArchiveLocator(uint32_t locator) const;
    // Ends a read of the remaining r bytes of which k were read, readSoFar
    // being the resource's bytes read in all. Called after the read with
    // neither the resource-list nor the read-progress lock held (it takes
    // both, in that order); nothing for a resource no target names any more.
    void FinishRead(CResource* pResource, uint32_t r, uint32_t k, uint32_t readSoFar);
    // Whether the frame is stopping its worker threads.
    BOOL IsStoppingThreads() const;
    // Clears the busy flag unless a service hold is held.
    void ClearBusy();
    // The manager's archive of the locator, or null.
    CResourceArchive* GetLocatorArchive(uint32_t locator) const;

    // ---- Key table and indexed folders (DkKeyTable.cpp) ----------------------------
    // Reads the key file named by the frame's slot 31 ("Dravek.key" without a
    // frame), or the given one.
    BOOL LoadKeyTable();
    BOOL LoadKeyTable(const CString& sKeyFile);
    // Appends an alias-resolved folder; 0 for a listed folder (case ignored)
    // or a 33rd; scans it when the table is loaded and bScan is set.
    BOOL AddIndexedFolder(const CString& sFolder, BOOL bScan);
    BOOL RemoveIndexedFolder(const CString& sFolder, BOOL bReload);
    BOOL ReplaceIndexedFolder(const CString& sOldFolder, const CString& sNewFolder, BOOL bReload);
    // The folder's index, NoFolder when absent.
    int GetIndexedFolderIndex(const CString& sFolder) const;
    // The folder at the index, resolved through the aliases again.
    BOOL GetIndexedFolder(int nIndex, CString& sFolder) const;
    // The first folder in list order holding a file of that name.
    BOOL FindInIndexedFolders(const CString& sFileName, CString& sFolder) const;
    // Registers (and unregisters) one resource as a loose file of a folder.
    BOOL AddLooseResource(const CString& sFolder, const CResourceName& name, uint16_t nType);
    BOOL RemoveLooseResource(const CString& sFolder, const CResourceName& name, uint16_t nType);
    // Writes the resource's own data (demanded for it) or the given data into
    // the folder and re-points its entry; 1 or 0.
    BOOL WriteResourceToFolder(const CString& sFolder, CResource* pResource);
    BOOL WriteResourceToFolder(const CString& sFolder, CResource* pResource, const void* pData, uint32_t nLength);
    // The same for the resource of a name and type, looked up for the write;
    // 0 when the manager does not know it.
    BOOL WriteResourceToFolder(const CString& sFolder, const CResourceName& name, uint16_t nType, const void* pData,
                               uint32_t nLength);

    // ---- Locations, discs and loose files (DkDimmFile.cpp) -------------------------
    // The bit of disc drive n (2 << n), 0 outside 0 to 7.
    static uint16_t GetDiscBit(int n);
    // Finds archive k's file: hard disc, cache folder, a ready disc, or after
    // the disc prompt. The path keeps its alias prefix; the location is 1,
    // 0x200, the drive's bit, or 0 after the prompt. 0 for a bad index.
    BOOL ResolveArchivePath(uint32_t nArchive, CString& sPath, uint16_t& location);
    // Tests every disc drive the flags name and updates the ready mask.
    BOOL CheckDiscs(uint16_t flags);
    // Shows the disc prompt until the archive is found on the needed drive;
    // returns the drive's bit.
    uint16_t WaitForDisc(uint16_t flags, const CString& sArchiveName);
    // Whether disc drive n holds a readable disc.
    BOOL ProbeDrive(int n);
    BOOL GetArchiveName(uint32_t nArchive, CString& sName);
    uint32_t GetArchiveSize(uint32_t nArchive);
    uint16_t GetArchiveFlags(uint32_t nArchive);
    void SetArchiveCached(uint32_t nArchive, BOOL bOn);
    // index << 20 of the first archive whose name contains BASE.BIF; -1.
    uint32_t FindArchiveLocator(const CString& sBaseName);
    CResourceArchive* GetArchive(uint32_t locator);
    // Takes a hold on the locator's archive and lends its open file.
    CFile* GetArchiveFile(uint32_t locator);
    void ReleaseArchive(uint32_t locator);
    uint32_t GetArchiveDataOffset(uint32_t locator);
    uint32_t GetArchiveEntrySize(uint32_t locator);
    uint32_t GetTileCount(uint32_t locator, const CResourceName& name, uint16_t nType);
    BOOL OpenLooseFile(CFile& file, const CString& sPath);
    // The resolved path of the resource's loose file; false without one.
    BOOL GetLooseFilePath(CResource* pResource, CString& sPath);
    // The size of the resource's loose file (of its tile, for a tile); the
    // file is kept open for the read that follows.
    uint32_t GetLooseFileSize(CResource* pResource);
    // Reads n bytes at offset o of the resource's loose file (or tile) into
    // its buffer at o, never past the buffer; the count read.
    uint32_t ReadLooseFile(CResource* pResource, uint32_t n, uint32_t o);
    BOOL WriteFileToFolder(const CString& sFolder, const CString& sFileName, const void* pData, uint32_t nLength);
    BOOL CreateFolderPath(const CString& sPath, CString& sResolved);

    // ---- Save folders and the memory report (DkDimmFolders.cpp) --------------------
    // Copies every file (not sub-folder) of the source into the target,
    // which is made when missing. The copies are writable whatever the
    // originals' mode: the target is always one of the program's own working
    // folders, whose files it must be able to replace and delete.
    BOOL CopyFolderFiles(const CString& sSource, const CString& sTarget);
    // Deletes every file (not sub-folder) of the folder; 1 when all went.
    // With bReadOnlyToo a read-only file is made writable first: for the
    // program's own folders, whose files are all of its own making.
    BOOL DeleteFolderFiles(const CString& sFolder, BOOL bReadOnlyToo = FALSE);
    // Writes every file of the folder, and then the folder itself (the names
    // in it), through to the disc; 1, or 0 when one could not be.
    BOOL FlushFolderFiles(const CString& sFolder);
    // Writes the folder itself through to the disc: the names made, renamed
    // or deleted in it last.
    BOOL FlushFolder(const CString& sFolder);
    BOOL DeleteMazeAreaFiles(const CString& sFolder);
    void DumpMemoryStats();
    // A folder through the drive aliases; unchanged without an alias (or a
    // frame).
    static CString ResolveFolder(const CString& sFolder);
    // The folder with a backslash at its end, so that names join to it.
    static CString WithSeparator(const CString& sFolder);

    // Unloads undemanded resources of the resident request lists Low, then
    // Medium, while over budget (resource-list lock held).
    void PurgeResidentLists();

    // ---- Saved-game archive (DkDimmSave.cpp) -----------------------------------------
    // The archive's file name and signature.
    static constexpr const char* SaveArchiveName = "VESHARN.SAV";
    static constexpr const char* SaveArchiveSignature = "SAV V1.0";
    // Packs the folder's files (all but sub-folders, the archive, the saved-
    // game file, the world map and bitmaps) into "VESHARN.SAV" in the folder
    // and deletes the packed files; 1, or 0 leaving no archive and every
    // file in place.
    BOOL WriteSaveArchive(const CString& sFolder);
    // Cleans the target folder, expands the archive found there (the one
    // named after the save folder first, then "VESHARN.SAV") and deletes the
    // archive; 1, or 0 when the archive is missing (but for the save named
    // default), has a wrong signature, holds a malformed record or a file
    // cannot be written.
    BOOL ReadSaveArchive(const CString& sTargetFolder, const CString& sSaveFolder);
    // The save's name: the last folder name of the path with a leading run of
    // digits and the "-" right after it removed.
    static CString GetSaveName(const CString& sSaveFolder);

    // ---- Locks --------------------------------------------------------------------
    // The frame's critical sections when this is the frame's manager, else
    // the manager's own.
    CRITICAL_SECTION* ResourceListLock();
    CRITICAL_SECTION* ReadProgressLock();
    CRITICAL_SECTION* ServiceLock();
    CRITICAL_SECTION* FileWriteLock();
    CRITICAL_SECTION* ArchiveLock();

    // ---- Lists --------------------------------------------------------------------
    // The request list of a priority, resident or not.
    CObList* GetRequestList(int nPriority, BOOL bResident);
    // Takes the resource off the list it sits on (resource-list lock held).
    void RemoveFromList(CResource* pResource);
    // Puts the resource at the tail of a list (resource-list lock held).
    void AddToList(CResource* pResource, CObList* pList);

    // ---- Members, in order ------------------------------------------------------
    // Tells the service loop to end its pass; set by demands and loading
    // screens.
    std::atomic<int32_t> m_stop;
    // Set while the service loop, a loading demand or a service hold runs.
    std::atomic<int32_t> m_busy;
    // The seven resource lists: resident requests Low, Medium, High;
    // not-resident requests Low, Medium, High; freed.
    CObList m_residentLow;
    CObList m_residentMedium;
    CObList m_residentHigh;
    CObList m_requestLow;
    CObList m_requestMedium;
    CObList m_requestHigh;
    CObList m_freedList;
    // The resource the service thread reads in slices, and its bytes read.
    CResource* m_pSliceResource;
    uint32_t m_sliceProgress;
    int32_t m_memoryBudget;
    uint32_t m_allocatedBytes;
    uint32_t m_physicalMemory;
    uint32_t m_archiveCount;
    std::atomic<uint32_t> m_serviceHolds;
    // Bit 0 the hard disc (always set), bits 1 to 8 the disc drives.
    uint16_t m_discReadyMask;
    // One archive per archive of the key file, in key-file order.
    CResourceArchive** m_pArchiveTable;
    CDiscCache m_discCache;
    CKeyTable m_keyTable;
    CResource* m_pDemandTarget;
    CResource* m_pServiceTarget;
    // Alias-resolved folder paths; a folder's position is its index.
    CStringList m_indexedFolders;
    // The disc prompt: showing flag, the two prompt bytes (kept at 0), the
    // needed drive's index and root text.
    std::atomic<BYTE> m_discPromptShowing;
    BYTE m_promptByte1;
    BYTE m_promptByte2;
    BYTE m_driveIndex;
    CString m_driveRoot;
    uint32_t m_demandedBytes;
    // Last result of the disc wait's drive test.
    BYTE m_driveReady;
    BYTE m_looseResourceRegistered;
    BYTE m_looseFolderAdded;
    // Set by the window procedure when the window is closed during the disc
    // prompt.
    std::atomic<int32_t> m_promptCancel;

    // The resource a service run last started (none at the start of a run);
    // the resource-list lock's.
    CResource* m_pLastStarted;

private:
    // Locks of a manager that is not the frame's.
    CRITICAL_SECTION m_ownLocks[5];

    // ---- Reads under way (DkDimmLoad.cpp, DkDimmFile.cpp) --------------------------
    // A resource buffer is allocated for a read without being cleared: the
    // read overwrites it. While the read goes on, the part it has not reached
    // yet is recorded here; a read that comes back short, a read that never
    // starts and a slice read given up clear that part ("Quon" written again
    // at its place), so that the buffer is then exactly what a cleared one
    // would hold. Only between two full passes of a slice read are the bytes
    // ahead of its progress not yet cleared; a demand finishes the read
    // before it hands the data out. Guarded by the read-progress lock.
    struct UnreadTail {
        CResource* pResource;
        BYTE* pData;
        uint32_t from;   // the first byte not read yet
        uint32_t length; // the resource's length (the slack is cleared)
    };
    std::vector<UnreadTail> m_unreadTails;

    // The loose file of the resource being read, kept open from its size
    // query through the slices of its read and closed when the read ends, the
    // resource leaves the slice or its data is freed. It is opened again when
    // its path changes or when any name may have changed through the
    // platform (platform::NameChangeCount), so that a file deleted, renamed
    // or replaced meanwhile is not read through the old descriptor. Guarded
    // by the read-progress lock.
    CFile m_looseFile;
    CResource* m_pLooseResource = nullptr;
    CString m_sLoosePath;
    uint64_t m_looseNames = 0;
    uint64_t m_loosePosition = 0;

    // AllocateData without clearing the bytes the read will overwrite.
    BOOL AllocateForRead(CResource* pResource, uint32_t n);
    BOOL AllocateBuffer(CResource* pResource, uint32_t n, bool bClear);
    // Counts got of n bytes read at o into the resource's unread tail; a
    // short read clears the rest of it.
    void NoteRead(CResource* pResource, uint32_t o, uint32_t n, uint32_t got);
    // Clears bytes [from, to) of a tail's buffer as a cleared, marked buffer
    // holds them.
    static void ClearUnread(const UnreadTail& tail, uint32_t to);
    // Ends what a read step leaves behind: every tail and the kept loose
    // file of a resource that is not the slice resource (whose read goes on).
    void SettleReads();
    // Forgets the resource's tail and closes its loose file (its data is
    // being freed).
    void DropReads(CResource* pResource);
    // The kept loose file of the resource and path, opened when it is not.
    CFile* OpenLooseRead(CResource* pResource, const CString& sPath);
    void CloseLooseRead();

    // The saved-game writer's compressor and buffers (DkDimmSave.cpp): made
    // by the first pack and kept for the manager's life, so that a pack does
    // not fault fresh memory in; the workspace's own lock guards it.
    struct CSaveWorkspaceDeleter {
        void operator()(CSaveWorkspace* p) const;
    };
    std::unique_ptr<CSaveWorkspace, CSaveWorkspaceDeleter> m_pSaveWorkspace;
};

// Holds one of the manager's critical sections for a scope; Unlock lets go
// early and Lock takes it again.
class CDimmLock {
public:
    explicit CDimmLock(CRITICAL_SECTION* pSection) : m_pSection(pSection), m_held(false) { Lock(); }
    ~CDimmLock() { Unlock(); }
    void Lock()
    {
        if (!m_held) {
            EnterCriticalSection(m_pSection);
            m_held = true;
        }
    }
    void Unlock()
    {
        if (m_held) {
            LeaveCriticalSection(m_pSection);
            m_held = false;
        }
    }
    CDimmLock(const CDimmLock&) = delete;
    CDimmLock& operator=(const CDimmLock&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
    bool m_held;
};
