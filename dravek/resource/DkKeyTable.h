// The key table: every resource's (name, type) mapped to its 32-bit locator,
// and the one resource object of each entry while anybody holds it.
//
// Locator layout: bits 20 to 31 the location (below 0xFE0 an archive index,
// 0xFE0 to 0xFFF the indexed folder (location XOR 0xFFF), 0xFFF the override
// folder); bits 14 to 19 a 1-based tile set of the archive (0 a plain file);
// bits 0 to 13 the file index, or the tile within its set. -1 is no location.
//
// The table is open addressing with linear probing in one flat slot array.
// It has no lock of its own: it is built on the main thread at start-up and
// changed on the thread that runs the game state; re-pointing an object goes
// through the manager's unload, which takes the resource-list lock.
#pragma once

#include "mfc/Afx.h"

#include "resource/DkDataTypes.h"

#include <cstdint>

class CResource;
class CDimm;

// One slot of the key table. An empty name marks a free slot, which holds no
// object, locator -1, holder count 0, type 0xFFFF and seen flag 0.
struct CKeyEntry {
    CResourceName m_name;
    // Owned by the table while set.
    CResource* m_pResource = nullptr;
    uint32_t m_locator = 0xFFFFFFFFu;
    uint16_t m_holderCount = 0;
    uint16_t m_type = 0xFFFF;
    // 1 when inserted or met in the current load or reload.
    int32_t m_seen = 0;

    BOOL IsFree() const { return m_name.IsEmpty(); }
    void MakeFree();
};

class CKeyTable {
public:
    // Size of one archive entry in the key file's archive table.
    enum { ArchiveEntrySize = 12, ResourceEntrySize = 14, HeaderSize = 24, GrowBy = 128 };
    static constexpr uint32_t NoLocator = 0xFFFFFFFFu;

    CKeyTable();
    // Frees the archive-entry block; the slots are freed by Clear.
    ~CKeyTable();

    CKeyTable(const CKeyTable&) = delete;
    CKeyTable& operator=(const CKeyTable&) = delete;

    // trunc(n / 0.85) + 1024 free slots become the table (any old slots are
    // freed first, their objects untouched). FALSE when the allocation fails.
    BOOL Create(uint32_t resourceCount);
    // Inserts (name, type, locator) or updates the existing entry, re-pointing
    // its object when the locator changes. 0 for an empty name or when growing
    // fails.
    BOOL Insert(const CResourceName& name, uint16_t type, uint32_t locator);
    // The entry of (name, type), or null (also for an empty name).
    CKeyEntry* FindEntry(const CResourceName& name, uint16_t type) const;
    // The locator of (name, type), or -1.
    uint32_t GetLocator(const CResourceName& name, uint16_t type) const;
    // The entry's object, made by the frame's factory (slot 4) on first use;
    // one holder counted per call. Null when absent or the factory fails.
    CResource* GetResourceObject(const CResourceName& name, uint16_t type);
    // Drops one holder; at 0 the object is unloaded with force and deleted.
    // A release at holder count 0 (or of an object without an entry) is
    // ignored.
    void ReleaseObject(CResource* pResource);
    // Stores a new locator in the object's entry and re-points the object.
    void SetObjectLocator(CResource* pResource, uint32_t locator);
    // Frees the entry's slot (the object is not deleted) and re-inserts the
    // rest of its probe run so that it stays reachable. An absent entry is an
    // assertion failure.
    void RemoveEntry(const CResourceName& name, uint16_t type);
    // Name and type of slot n; FALSE for n outside the table.
    BOOL GetEntryAt(uint32_t n, CResourceName& name, uint16_t& type) const;
    // The entry of slot n, or null outside the table (tests and reports).
    const CKeyEntry* GetSlot(uint32_t n) const;
    static uint16_t GetHolderCount(const CKeyEntry* pEntry);
    // Unloads with force, unlinks and deletes an object whose entry has no
    // holder.
    void DeleteUnheldObject(CResource* pResource);
    // Empties every slot (objects unloaded with force and deleted), frees the
    // slots; the size becomes 0.
    void Clear();
    // Re-reads the key file's resource table and the folders; entries not met
    // again that have an object get locator -1. 0 when the key file fails.
    BOOL Reload();
    // Scans indexed folder k of the manager's list into the table.
    void ScanFolderAt(int k);
    // Scans the folder when it is in the manager's list.
    void ScanFolder(const CString& sFolder);
    // Enters every file of the folder whose extension names a type (slot 7),
    // with locator (k XOR 0xFFF) << 20.
    void ScanFolderFiles(int k, const CString& sFolder);

    // The slot a (name, type) starts probing at in a table of tableSize slots.
    static uint32_t Hash(const CResourceName& name, uint16_t type, uint32_t tableSize);
    // Whether a resource name may be joined into a path: no backslash, slash
    // or colon, and not "." or "..".
    static BOOL IsSafeResourceName(const CResourceName& name);
    // Whether an archive name of the key file may be joined to a drive: no
    // ".." component, no drive letter or alias (no colon); a leading
    // backslash is allowed.
    static BOOL IsSafeArchiveName(const char* szName);

    // ---- The key file's archive table (index below the archive count) ----
    // Length field of archive entry k (0 outside).
    uint32_t GetArchiveLength(uint32_t k) const;
    // Location flags of archive entry k (0 outside).
    uint16_t GetArchiveFlags(uint32_t k) const;
    // Sets archive entry k's location flags in the block (nothing outside).
    void SetArchiveFlags(uint32_t k, uint16_t flags);
    // The archive's name; FALSE outside, or when the name is unsafe to join
    // into a path (IsSafeArchiveName).
    BOOL GetArchiveName(uint32_t k, CString& sName) const;

    uint32_t GetTableSize() const { return m_tableSize; }
    BOOL IsLoaded() const { return m_loaded; }

    // ---- Members, in order ----
    // 1 once the key file has been read; 0 after a failed load.
    int32_t m_loaded;
    // The key file's bytes from the archive-table offset up to the resource
    // table; the name offsets stored in it are made relative to the block
    // and checked to lie inside it when it is read.
    uint8_t* m_pArchiveBlock;
    uint32_t m_archiveBlockSize;
    uint32_t m_archiveCount;
    uint32_t m_tableSize;
    CKeyEntry* m_pSlots;
    // Only while the table grows.
    uint32_t m_newTableSize;
    CKeyEntry* m_pNewSlots;
    // The manager that owns the table (set by CDimm::LoadKeyTable); its
    // folder list is scanned and its key file re-read.
    CDimm* m_pDimm;
    // The key file's name of the last successful load (for Reload).
    CString m_keyFileName;
    // The key file's resource count of the last load.
    uint32_t m_resourceCount;

    // Inserts count 14-byte records of a key file's resource table.
    void InsertResourceTable(const uint8_t* pTable, uint32_t count);

private:
    uint32_t ProbeInsertSlot(CKeyEntry* pSlots, uint32_t size, const CResourceName& name, uint16_t type) const;
    BOOL Grow();
    void RepointObject(CKeyEntry& entry);
};
