// The resource manager CDimm and the progress status CProgressStatus.
//
// CDimm is a member of the frame. For now it holds its construction, the
// memory budget and the low-memory queries, the list of indexed folders and
// the key file's header check; the key table, archives, lists and loading
// follow with the resource code. Its state is guarded by the frame's critical
// sections (resource-list, read-progress, service, file-write, archive); the
// stop and busy flags are atomics read by the service thread without a lock.
#pragma once

#include "mfc/Afx.h"

#include "DkDataTypes.h"

#include <atomic>
#include <cstdint>

class CResource;

// One slot of the key table: a resource's name, type and locator, and its
// resource object while anybody holds it. An empty name marks a free slot.
struct CKeyEntry {
    CResourceName m_name;
    CResource* m_pResource = nullptr;
    uint32_t m_locator = 0xFFFFFFFFu;
    uint16_t m_holderCount = 0;
    uint16_t m_type = 0xFFFF;
    int32_t m_seen = 0;
};

// The key table of the resource manager. Holds, for now, whether the key file
// was read; its entries are read with the resource code. Built on the main
// thread at start-up.
class CKeyTable {
public:
    CKeyTable();
    ~CKeyTable() = default;

    // The entry of (name, type), or null; null for an empty name. No entries
    // are read yet, so every lookup answers null.
    CKeyEntry* FindEntry(const CResourceName& name, uint16_t type);

    // 1 once the key file has been read; 0 after a failed load.
    int32_t m_loaded;
    uint32_t m_archiveCount;
    uint32_t m_resourceCount;
};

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

class CDimm {
public:
    // At most this many indexed folders; GetIndexedFolderIndex answers
    // NoFolder for a folder that is not listed.
    enum { MaxIndexedFolders = 32, NoFolder = 48 };

    CDimm();
    ~CDimm();

    CDimm(const CDimm&) = delete;
    CDimm& operator=(const CDimm&) = delete;

    // ---- Budget ------------------------------------------------------------
    // The budget the frame sets: physical memory less 16 MiB on the NT family,
    // less 8 MiB otherwise (the difference taken as a signed 32-bit value).
    static int32_t ComputeMemoryBudget(uint32_t physicalMemory, BOOL bNTFamily);
    void SetMemoryBudget(int32_t budget) { m_memoryBudget = budget; }
    // 2 below 15 MiB, 1 below 23 MiB, else 0; on the NT family 23 and 31 MiB.
    static int ComputeLowMemoryLevel(uint32_t physicalMemory, BOOL bNTFamily);
    int GetLowMemoryLevel() const;
    // Less than 1200000 bytes of the budget free.
    BOOL IsMemoryLow() const;
    BOOL IsUnderBudget() const;

    // ---- Key table and indexed folders --------------------------------------
    // Resolves the folder through the drive aliases (unchanged without an
    // alias, and while the aliases are not read yet) and appends it; 0 when
    // it is listed already (case ignored) or 32 folders are listed. Scanning
    // follows with the key table.
    BOOL AddIndexedFolder(const CString& sFolder, BOOL bScan);
    // The folder's index, NoFolder when absent.
    int GetIndexedFolderIndex(const CString& sFolder) const;
    // Reads the key file named by the frame's slot 31 ("Dravek.key" without a
    // frame). For now only its header is checked.
    BOOL LoadKeyTable();
    // The same with the key file's name given.
    BOOL LoadKeyTable(const CString& sKeyFile);
    // Teardown run by the frame's destructor; nothing to free yet.
    void DestroyKeyTable();
    void ClearLists();

    // ---- Service thread -----------------------------------------------------
    // Resumes the resource service thread when requests wait; 1 when it was
    // resumed. No requests exist yet: 0.
    BOOL ResumeServiceThread();
    // One run of the service loop; nothing to service yet.
    void ServiceLoop();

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
    CResource* m_pSliceResource;
    uint32_t m_sliceProgress;
    int32_t m_memoryBudget;
    uint32_t m_allocatedBytes;
    uint32_t m_physicalMemory;
    uint32_t m_archiveCount;
    uint32_t m_serviceHolds;
    // Bit 0 the hard disc (always set), bits 1 to 8 the disc drives.
    uint16_t m_discReadyMask;
    void** m_pArchiveTable;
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
};
