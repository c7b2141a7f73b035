// The key table, the indexed folders, the loose resource and writing a
// resource into a folder.
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Flag bit of a resource: reload on release (its entry's locator changed
// while it was demanded).
constexpr uint32_t kRepointFlag = CResource::FlagRepoint;

// The owning manager's resource-list lock for a scope; a table without a
// manager (built by hand) has nobody to share it with and takes none.
class ListLock {
public:
    // The section pointer is read once and kept, so the destructor leaves exactly the section
    // entered here. With no manager it stays null and both ends of the scope do nothing.
    explicit ListLock(CDimm* pDimm) : m_pSection(pDimm != nullptr ? pDimm->ResourceListLock() : nullptr)
    {
        if (m_pSection != nullptr)
            EnterCriticalSection(m_pSection);
    }
    ~ListLock()
    {
        if (m_pSection != nullptr)
            LeaveCriticalSection(m_pSection);
    }
    // A copy would leave the section a second time for a single enter.
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};

// The index is mirrored into the top twelve bits: folder 0 gives 0xFFF00000, folder 1 gives
// 0xFFE00000 and folder 31 gives 0xFE000000. The low 20 bits stay zero.
uint32_t FolderLocator(int k)
{
    return ((static_cast<uint32_t>(k) ^ 0xFFFu) & 0xFFFu) << 20;
}

// The folder through the drive aliases (unchanged without an alias, or while
// the aliases are not read yet), ending in a backslash.
CString ResolveIndexedFolder(const CString& sFolder)
{
    CString folder = sFolder;
    if (g_pDravek != nullptr && !g_pDravek->m_driveAliasList.IsEmpty()) {
        CString resolved;
        if (g_pDravek->m_driveAliasList.ResolveFileName(sFolder, resolved))
            folder = resolved;
    }
    // The empty test comes first because the index of the last character would be -1. A name that
    // already ends in a backslash is left alone, so passing a folder through here twice adds
    // nothing.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder;
}

// The whole key file, or false when it does not open or cannot be read.
bool ReadWholeFile(const CString& sFileName, std::vector<uint8_t>& bytes)
{
    CFile file;
    if (!file.Open(sFileName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    bool ok = true;
    try {
        DWORD length = file.GetLength();
        // The buffer is sized to the reported length and then cut to the bytes really read, so
        // CheckKeyFile measures its offsets against data that exists.
        bytes.resize(length);
        UINT got = length != 0 ? file.Read(bytes.data(), length) : 0;
        bytes.resize(got);
    } catch (CFileException* e) {
        // MFC throws file exceptions by pointer, and the catcher has to delete them.
        e->Delete();
        ok = false;
    }
    // Abort closes the file without throwing, so it can serve the path after a read error as well
    // as the normal one.
    file.Abort();
    return ok;
}

// The checked layout of a key file: every table and every archive name lies
// inside the file.
struct KeyFileLayout {
    uint32_t archiveCount = 0;
    uint32_t resourceCount = 0;
    uint32_t archiveOffset = 0;
    uint32_t resourceOffset = 0;
};

// Everything the loaders later index by is checked here, before they allocate or change the table.
// When the result is false the layout may be half filled and must not be used.
bool CheckKeyFile(const std::vector<uint8_t>& file, KeyFileLayout& layout)
{
    // The sums below are done in 64 bits because 32 would wrap: 306783379 records of 14 bytes come
    // to 4294967306, which would look like 10 bytes.
    const uint64_t size = file.size();
    if (size < CKeyTable::HeaderSize)
        return false;
    const uint8_t* p = file.data();
    if (std::memcmp(p, "KEY ", 4) != 0 || std::memcmp(p + 4, "V1  ", 4) != 0)
        return false;
    layout.archiveCount = platform::ReadLE32(p + 8);
    layout.resourceCount = platform::ReadLE32(p + 12);
    layout.archiveOffset = platform::ReadLE32(p + 16);
    layout.resourceOffset = platform::ReadLE32(p + 20);
    if (layout.archiveCount == 0 && layout.resourceCount == 0)
        return false;

    // The resource table lies inside the file.
    if (uint64_t(layout.resourceOffset) + uint64_t(layout.resourceCount) * CKeyTable::ResourceEntrySize > size)
        return false;
    // Without archives the archive offset means nothing and is left unchecked; LoadKeyTable builds
    // no block in that case.
    if (layout.archiveCount == 0)
        return true;

    // The archive block runs from the archive table up to the resource table
    // and holds the archive entries and their names.
    if (layout.archiveOffset > layout.resourceOffset)
        return false;
    // The order test above keeps this from wrapping, and the resource table check has already
    // shown that the block's end lies inside the file.
    const uint64_t blockSize = layout.resourceOffset - layout.archiveOffset;
    if (uint64_t(layout.archiveCount) * CKeyTable::ArchiveEntrySize > blockSize)
        return false;
    const uint8_t* block = p + layout.archiveOffset;
    for (uint32_t k = 0; k < layout.archiveCount; ++k) {
        // Bytes 4 to 7 of an entry hold the name's offset from the start of the file. With the
        // archive table at 24 and two 12-byte entries, a first name at 48 gives a relative offset
        // of 24.
        uint32_t nameOffset = platform::ReadLE32(block + k * CKeyTable::ArchiveEntrySize + 4);
        if (nameOffset < layout.archiveOffset)
            return false;
        uint64_t rel = nameOffset - layout.archiveOffset;
        if (rel >= blockSize)
            return false;
        // The name's terminator lies inside the block too.
        if (std::memchr(block + rel, 0, static_cast<size_t>(blockSize - rel)) == nullptr)
            return false;
    }
    return true;
}

} // namespace

// ---- CKeyEntry ------------------------------------------------------------------

void CKeyEntry::MakeFree()
{
    // The empty name is what makes the slot free for IsFree. The object pointer is only dropped,
    // so a caller must have unlinked or deleted the object first.
    m_name = CResourceName();
    m_pResource = nullptr;
    m_locator = 0xFFFFFFFFu;
    m_holderCount = 0;
    m_type = 0xFFFF;
    m_seen = 0;
}

// ---- CKeyTable ------------------------------------------------------------------

CKeyTable::CKeyTable()
    : m_loaded(0),
      m_pArchiveBlock(nullptr),
      m_archiveBlockSize(0),
      m_archiveCount(0),
      m_tableSize(0),
      m_pSlots(nullptr),
      m_newTableSize(0),
      m_pNewSlots(nullptr),
      m_pDimm(nullptr),
      m_resourceCount(0)
{
}

CKeyTable::~CKeyTable()
{
    delete[] m_pArchiveBlock;
    m_pArchiveBlock = nullptr;
    // Objects are the manager's to delete (Clear at shut-down); a table that
    // was never cleared still gives its slot memory back.
    delete[] m_pSlots;
    m_pSlots = nullptr;
}

// Adds a position-weighted sum and a product of the name bytes. For the bytes 'A', 'B', type 1 and
// 1024 slots, the terms are 18 and 19 * 8 = 152, the sum is 27 + 18 + 152 = 197, the product is
// 2736, and 2933 % 1024 gives slot 885. The slot depends on the table size, so entries cannot keep
// their positions when the size changes.
uint32_t CKeyTable::Hash(const CResourceName& name, uint16_t type, uint32_t tableSize)
{
    if (tableSize == 0)
        return 0;
    const uint8_t* bytes = name.GetData();
    uint32_t sum = static_cast<uint32_t>(type) * 27u;
    uint32_t product = 1;
    for (int i = 0; i < 8 && bytes[i] != 0; ++i) {
        uint32_t c = (static_cast<uint32_t>(bytes[i]) % 47u) << (3 * i);
        sum += c;
        // One term that is a multiple of the table size makes the product zero for good; the slot
        // then comes from the sum alone.
        product *= c % tableSize;
    }
    return (sum + product) % tableSize;
}

// Looks at no more than eight bytes and stops at the first zero. An empty name passes, so callers
// that need a name test for that separately.
BOOL CKeyTable::IsSafeResourceName(const CResourceName& name)
{
    const uint8_t* bytes = name.GetData();
    int length = 0;
    for (; length < 8 && bytes[length] != 0; ++length) {
        uint8_t c = bytes[length];
        if (c == '\\' || c == '/' || c == ':')
            return FALSE;
    }
    if (length == 1 && bytes[0] == '.')
        return FALSE;
    if (length == 2 && bytes[0] == '.' && bytes[1] == '.')
        return FALSE;
    return TRUE;
}

// Works component by component: "data\..\x" fails on its middle part, while "a..b" passes because
// the dots are not a whole component.
BOOL CKeyTable::IsSafeArchiveName(const char* szName)
{
    if (szName == nullptr || szName[0] == 0)
        return FALSE;
    // A drive letter or an alias would leave the drive the name is joined to.
    if (std::strchr(szName, ':') != nullptr)
        return FALSE;
    // No ".." component, whichever separator bounds it.
    const char* p = szName;
    while (*p != 0) {
        const char* end = p;
        while (*end != 0 && *end != '\\' && *end != '/')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return FALSE;
        // Steps over one separator, or stays on the terminator to end the loop. A leading or
        // doubled separator yields an empty component, which passes.
        p = *end != 0 ? end + 1 : end;
    }
    return TRUE;
}

// Sizes the table so that the key file's own entries fill at most about 85 percent, with 1024
// slots more for files found in folders. For 100 resources, 100 / 0.85 is cut to 117 and the table
// gets 1141 slots.
BOOL CKeyTable::Create(uint32_t resourceCount)
{
    uint32_t size = static_cast<uint32_t>(static_cast<double>(resourceCount) / 0.85) + 1024u;
    // Allocated before the old slots are freed, so a failure leaves the table as it was. The
    // member initialisers of CKeyEntry make each new slot a free one.
    CKeyEntry* pSlots = new (std::nothrow) CKeyEntry[size];
    if (pSlots == nullptr)
        return FALSE;
    delete[] m_pSlots;
    m_pSlots = pSlots;
    m_tableSize = size;
    return TRUE;
}

// Probes from the hash slot until it meets the entry, a free slot or its own start. Stopping at a
// free slot is right only while no run has a gap, which RemoveEntry has to maintain. The returned
// pointer goes stale when the table grows, is cleared or has an entry removed.
CKeyEntry* CKeyTable::FindEntry(const CResourceName& name, uint16_t type) const
{
    // An empty name is the mark of a free slot and can never be a key.
    if (name.IsEmpty() || m_tableSize == 0)
        return nullptr;
    const uint32_t start = Hash(name, type, m_tableSize);
    uint32_t slot = start;
    do {
        CKeyEntry& entry = m_pSlots[slot];
        if (entry.IsFree())
            return nullptr;
        if (entry.m_type == type && entry.m_name == name)
            return &entry;
        slot = slot + 1 == m_tableSize ? 0 : slot + 1;
    } while (slot != start);
    return nullptr;
}

// The result -1 does not prove that the entry is absent: Reload also stores it in an entry that
// has an object but was not met again.
uint32_t CKeyTable::GetLocator(const CResourceName& name, uint16_t type) const
{
    const CKeyEntry* pEntry = FindEntry(name, type);
    return pEntry != nullptr ? pEntry->m_locator : NoLocator;
}

// Finds where a key lives or would be placed: its existing slot, else the first free one on its
// path. The array is a parameter so that Grow can use the same probing on the new slots before
// they become the table.
uint32_t CKeyTable::ProbeInsertSlot(CKeyEntry* pSlots, uint32_t size, const CResourceName& name,
                                    uint16_t type) const
{
    // Slot 0 equals the size here, so the caller reads it as a full table and grows it.
    if (size == 0)
        return 0;
    const uint32_t start = Hash(name, type, size);
    uint32_t slot = start;
    do {
        const CKeyEntry& entry = pSlots[slot];
        if (entry.IsFree() || (entry.m_type == type && entry.m_name == name))
            return slot;
        slot = slot + 1 == size ? 0 : slot + 1;
    } while (slot != start);
    // Came back to the start: the table is full.
    return size;
}

// Brings an object in line with its entry. The new locator must already be stored in the entry,
// because it is read from there.
void CKeyTable::RepointObject(CKeyEntry& entry)
{
    CResource* pResource = entry.m_pResource;
    if (pResource == nullptr)
        return;
    if (pResource->GetDemandCount() > 0) {
        // The data stays until the last release, which unloads it and takes
        // the entry's locator. The flags are guarded by the resource-list
        // lock.
        ListLock lock(m_pDimm);
        pResource->m_flags |= kRepointFlag;
    } else {
        // The data came from the old location, so it is dropped before the object takes the new
        // locator; otherwise old data would stand under the new place.
        pResource->Unload(TRUE);
        pResource->SetLocator(entry.m_locator);
    }
}

// The latest insert of a key wins. Loading relies on this: folders are entered after the key file,
// so a loose file replaces the archived one, and a later folder replaces an earlier one.
BOOL CKeyTable::Insert(const CResourceName& name, uint16_t type, uint32_t locator)
{
    if (name.IsEmpty())
        return FALSE;
    // A name that could leave a folder when joined into a path is not entered.
    if (!IsSafeResourceName(name))
        return FALSE;
    // Growing changes both the array and the hash slots, so the key is probed again afterwards. An
    // empty table also starts here: size 0 grows to 128 and the second pass finds a free slot.
    for (;;) {
        uint32_t slot = ProbeInsertSlot(m_pSlots, m_tableSize, name, type);
        if (slot >= m_tableSize) {
            if (!Grow())
                return FALSE;
            continue;
        }
        CKeyEntry& entry = m_pSlots[slot];
        // A free slot holds locator -1, which would look like a change, hence the first test.
        // During a first load m_loaded is 0 and a repeated key simply overwrites the locator.
        if (!entry.IsFree() && entry.m_locator != locator) {
            entry.m_locator = locator;
            if (m_loaded)
                RepointObject(entry);
        }
        entry.m_locator = locator;
        entry.m_name = name;
        entry.m_type = type;
        // Set even when nothing changed, since Reload's last pass withdraws the locator of objects
        // whose entries were not marked.
        entry.m_seen = 1;
        return TRUE;
    }
}

// Moves the entries into an array 128 slots larger, holder counts and objects included. If the
// allocation fails, the old table is untouched. Pointers to entries kept outside the table are
// invalid afterwards, apart from the objects' own links, which are corrected here.
BOOL CKeyTable::Grow()
{
    const uint32_t newSize = m_tableSize + GrowBy;
    m_pNewSlots = new (std::nothrow) CKeyEntry[newSize];
    if (m_pNewSlots == nullptr)
        return FALSE;
    m_newTableSize = newSize;
    for (uint32_t i = 0; i < m_tableSize; ++i) {
        CKeyEntry& old = m_pSlots[i];
        if (old.IsFree())
            continue;
        // Each entry is probed afresh because its hash is taken modulo the new size. Keys are
        // unique and the new array is larger, so a free slot turns up.
        uint32_t slot = ProbeInsertSlot(m_pNewSlots, m_newTableSize, old.m_name, old.m_type);
        DK_ASSERT(slot < m_newTableSize && m_pNewSlots[slot].IsFree());
        m_pNewSlots[slot] = old;
        // The object must follow its entry; otherwise its link would point into the array deleted
        // below.
        if (old.m_pResource != nullptr)
            old.m_pResource->m_pKeyEntry = &m_pNewSlots[slot];
    }
    delete[] m_pSlots;
    m_pSlots = m_pNewSlots;
    m_tableSize = m_newTableSize;
    m_pNewSlots = nullptr;
    m_newTableSize = 0;
    return TRUE;
}

void CKeyTable::RemoveEntry(const CResourceName& name, uint16_t type)
{
    CKeyEntry* pEntry = FindEntry(name, type);
    DK_ASSERT(pEntry != nullptr);
    if (pEntry == nullptr)
        return;
    // The object is not deleted; it no longer belongs to the table.
    if (pEntry->m_pResource != nullptr)
        pEntry->m_pResource->m_pKeyEntry = nullptr;
    pEntry->MakeFree();

    // Every entry further along the same run is placed again, so that a
    // lookup that starts before the freed slot still reaches it.
    uint32_t slot = static_cast<uint32_t>(pEntry - m_pSlots);
    // Example with 10 slots: A, B and C all hash to 8 and sit in 8, 9 and 0. Removing A frees 8,
    // then B moves from 9 to 8 and C from 0 to 9, and the free slot 1 ends the walk. Without this
    // a search for B would stop at the gap in 8.
    for (;;) {
        slot = slot + 1 == m_tableSize ? 0 : slot + 1;
        // Copied out because the slot is wiped before probing. Wiping it first lets the entry fall
        // back into its own place when no earlier slot is free, and leaves no second copy when one
        // is.
        CKeyEntry moved = m_pSlots[slot];
        if (moved.IsFree())
            break;
        m_pSlots[slot].MakeFree();
        uint32_t target = ProbeInsertSlot(m_pSlots, m_tableSize, moved.m_name, moved.m_type);
        m_pSlots[target] = moved;
        if (moved.m_pResource != nullptr)
            moved.m_pResource->m_pKeyEntry = &m_pSlots[target];
    }
}

// The index counts slots, not resources. A free slot also returns TRUE, with an empty name and
// type 0xFFFF, so a caller walking the table has to skip those.
BOOL CKeyTable::GetEntryAt(uint32_t n, CResourceName& name, uint16_t& type) const
{
    if (n >= m_tableSize)
        return FALSE;
    name = m_pSlots[n].m_name;
    type = m_pSlots[n].m_type;
    return TRUE;
}

const CKeyEntry* CKeyTable::GetSlot(uint32_t n) const
{
    return n < m_tableSize ? &m_pSlots[n] : nullptr;
}

uint16_t CKeyTable::GetHolderCount(const CKeyEntry* pEntry)
{
    return pEntry != nullptr ? pEntry->m_holderCount : 0;
}

// Creates the object on first use and hands the same one to later callers. Each non-null result
// counts one holder and needs one matching release.
CResource* CKeyTable::GetResourceObject(const CResourceName& name, uint16_t type)
{
    // The game tick and the drawing side both ask; the holder count and the
    // entry's object are guarded by the resource-list lock, as the release is.
    ListLock lock(m_pDimm);
    CKeyEntry* pEntry = FindEntry(name, type);
    if (pEntry == nullptr)
        return nullptr;
    if (pEntry->m_pResource == nullptr) {
        if (g_pDravek == nullptr)
            return nullptr;
        // A failed creation returns before the entry is touched, so no holder is counted and a
        // later call can try again.
        CResource* pResource = g_pDravek->CreateResourceObject(type);
        if (pResource == nullptr)
            return nullptr;
        // The object gets its locator and both links are set before anybody receives it;
        // ReleaseObject finds the entry only through the object's link.
        pResource->SetLocator(pEntry->m_locator);
        pResource->m_pKeyEntry = pEntry;
        pEntry->m_pResource = pResource;
    }
    ++pEntry->m_holderCount;
    return pEntry->m_pResource;
}

void CKeyTable::ReleaseObject(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    CKeyEntry* pEntry = pResource->m_pKeyEntry;
    if (pEntry == nullptr)
        return;
    // A release with no holder left would wrap the count; it is ignored.
    if (pEntry->m_holderCount == 0)
        return;
    if (--pEntry->m_holderCount != 0)
        return;
    // The object is unloaded while still linked, then both links are cut before it is deleted. The
    // entry keeps its name and locator, so the next request can create a fresh object.
    pResource->Unload(TRUE);
    pResource->m_pKeyEntry = nullptr;
    pEntry->m_pResource = nullptr;
    delete pResource;
}

// An unchanged locator is a no-op: the object is neither unloaded nor flagged.
void CKeyTable::SetObjectLocator(CResource* pResource, uint32_t locator)
{
    if (pResource == nullptr)
        return;
    CKeyEntry* pEntry = pResource->m_pKeyEntry;
    if (pEntry == nullptr || pEntry->m_locator == locator)
        return;
    // Stored first because RepointObject copies the locator from the entry.
    pEntry->m_locator = locator;
    RepointObject(*pEntry);
}

// Unlike ReleaseObject this lowers no count: an object that still has a holder is left alone.
void CKeyTable::DeleteUnheldObject(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    CKeyEntry* pEntry = pResource->m_pKeyEntry;
    if (pEntry == nullptr || pEntry->m_holderCount != 0)
        return;
    pResource->Unload(TRUE);
    pResource->m_pKeyEntry = nullptr;
    pEntry->m_pResource = nullptr;
    delete pResource;
}

// Deletes objects whatever their holder counts, so no caller may still use one. The archive block
// and the key file name are kept. With size 0 a later lookup finds nothing, and an insert starts
// by growing the table.
void CKeyTable::Clear()
{
    for (uint32_t i = 0; i < m_tableSize; ++i) {
        CKeyEntry& entry = m_pSlots[i];
        CResource* pResource = entry.m_pResource;
        entry.m_pResource = nullptr;
        if (pResource != nullptr) {
            pResource->Unload(TRUE);
            pResource->m_pKeyEntry = nullptr;
            delete pResource;
        }
        entry.MakeFree();
    }
    delete[] m_pSlots;
    m_pSlots = nullptr;
    m_tableSize = 0;
    m_loaded = 0;
}

// A record is an 8-byte name, a 16-bit type at byte 8 and a 32-bit locator at byte 10, so record 2
// starts at byte 28 with its type at 36. The caller must have checked that all the records lie
// inside the buffer.
void CKeyTable::InsertResourceTable(const uint8_t* pTable, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = pTable + static_cast<size_t>(i) * ResourceEntrySize;
        CResourceName name = CResourceName::FromField(record);
        uint16_t type = platform::ReadLE16(record + 8);
        uint32_t locator = platform::ReadLE32(record + 10);
        // The result is not looked at, so a record whose name is refused is skipped and the rest
        // still load.
        Insert(name, type, locator);
    }
}

void CKeyTable::ScanFolderFiles(int k, const CString& sFolder)
{
    if (g_pDravek == nullptr)
        return;
    WIN32_FIND_DATAA data{};
    // The pattern is appended directly, so the folder must end in a backslash, as GetIndexedFolder
    // provides.
    CString pattern = sFolder + "*.*";
    HANDLE hFind = FindFirstFileA(pattern, &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    const uint32_t locator = FolderLocator(k);
    do {
        // In a do-while loop, continue goes to the condition, so the search still advances to the
        // next file.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        const char* fileName = data.cFileName;
        size_t length = strnlen(fileName, 32);
        // The last full stop, looked for from the end down to position 2.
        size_t dot = 0;
        // For "door.abc" the stop is found at 4. The bound also means that names of fewer than two
        // characters never enter the loop, and that a stop at position 0 or 1 is not accepted.
        for (size_t i = length; i >= 2; --i) {
            if (fileName[i] == '.') {
                dot = i;
                break;
            }
        }
        if (dot == 0)
            continue;
        USHORT type = g_pDravek->GetResourceType(CString(fileName + dot + 1));
        if (type == 0)
            continue;
        uint8_t field[8] = {};
        // At most eight characters of the stem are taken and shorter ones stay zero-filled:
        // "longfilename.abc" is entered as "longfile".
        std::memcpy(field, fileName, dot < 8 ? dot : 8);
        Insert(CResourceName::FromField(field), type, locator);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

void CKeyTable::ScanFolderAt(int k)
{
    if (m_pDimm == nullptr)
        return;
    CString folder;
    if (m_pDimm->GetIndexedFolder(k, folder))
        ScanFolderFiles(k, folder);
}

void CKeyTable::ScanFolder(const CString& sFolder)
{
    if (m_pDimm == nullptr)
        return;
    int k = m_pDimm->GetIndexedFolderIndex(sFolder);
    if (k != CDimm::NoFolder)
        ScanFolderAt(k);
}

// Works in three passes: clear the marks, enter the key file and the folders again, then withdraw
// the locator of objects whose entries were not met. Entries are updated in place, so holders keep
// their objects.
BOOL CKeyTable::Reload()
{
    for (uint32_t i = 0; i < m_tableSize; ++i) {
        if (!m_pSlots[i].IsFree())
            m_pSlots[i].m_seen = 0;
    }

    std::vector<uint8_t> file;
    KeyFileLayout layout;
    // A failure here leaves locators and objects as they were; only the marks have been cleared.
    if (!ReadWholeFile(m_keyFileName, file) || !CheckKeyFile(file, layout))
        return FALSE;
    if (m_tableSize == 0 && !Create(layout.resourceCount))
        return FALSE;

    // Since the table is already loaded, each locator change re-points at once. A resource
    // overridden by a folder file goes to its archive locator here and back during the scan, so
    // its object is unloaded or flagged even if the final locator is the old one.
    InsertResourceTable(file.data() + layout.resourceOffset, layout.resourceCount);
    if (m_pDimm != nullptr) {
        for (int k = 0; k < m_pDimm->m_indexedFolders.GetCount(); ++k)
            ScanFolderAt(k);
    }
    m_loaded = 1;

    for (uint32_t i = 0; i < m_tableSize; ++i) {
        CKeyEntry& entry = m_pSlots[i];
        if (entry.IsFree() || entry.m_seen != 0 || entry.m_pResource == nullptr)
            continue;
        // The entry stays in the table with its object, so holders can still release it normally.
        entry.m_locator = NoLocator;
        RepointObject(entry);
    }
    return TRUE;
}

// An archive entry has its length at byte 0, its name offset at 4 and its flags at 10. For archive
// 2 the entry starts at byte 24 of the block and the flags lie at 34.
uint32_t CKeyTable::GetArchiveLength(uint32_t k) const
{
    if (k >= m_archiveCount || m_pArchiveBlock == nullptr)
        return 0;
    return platform::ReadLE32(m_pArchiveBlock + k * ArchiveEntrySize);
}

uint16_t CKeyTable::GetArchiveFlags(uint32_t k) const
{
    if (k >= m_archiveCount || m_pArchiveBlock == nullptr)
        return 0;
    return platform::ReadLE16(m_pArchiveBlock + k * ArchiveEntrySize + 10);
}

// Changes only the copy in memory; loading the key file again brings back the flags stored there.
void CKeyTable::SetArchiveFlags(uint32_t k, uint16_t flags)
{
    if (k >= m_archiveCount || m_pArchiveBlock == nullptr)
        return;
    platform::WriteLE16(m_pArchiveBlock + k * ArchiveEntrySize + 10, flags);
}

BOOL CKeyTable::GetArchiveName(uint32_t k, CString& sName) const
{
    if (k >= m_archiveCount || m_pArchiveBlock == nullptr)
        return FALSE;
    // Checked when the key file was read: the offset lies inside the block
    // and the name ends there.
    uint32_t rel = platform::ReadLE32(m_pArchiveBlock + k * ArchiveEntrySize + 4);
    const char* name = reinterpret_cast<const char*>(m_pArchiveBlock + rel);
    // The name is judged when asked for, not at load, so a refused name does not fail the whole
    // key file. sName is then left unchanged.
    if (!IsSafeArchiveName(name))
        return FALSE;
    sName = name;
    return TRUE;
}

// ---- CDimm: key file and indexed folders ---------------------------------------

BOOL CDimm::LoadKeyTable()
{
    CString keyFile = g_pDravek != nullptr ? g_pDravek->GetKeyFileName() : CString("Dravek.key");
    return LoadKeyTable(keyFile);
}

BOOL CDimm::LoadKeyTable(const CString& sKeyFile)
{
    // Needed before the folder scans below, which do nothing without a manager.
    m_keyTable.m_pDimm = this;
    // Kept at 0 until the end, so that Insert does not re-point objects while the table is being
    // filled.
    m_keyTable.m_loaded = 0;

    std::vector<uint8_t> file;
    KeyFileLayout layout;
    // Checked before anything is torn down: a bad file leaves the former entries in place, though
    // the table no longer counts as loaded.
    if (!ReadWholeFile(sKeyFile, file) || !CheckKeyFile(file, layout))
        return FALSE;

    // A second load starts from nothing.
    if (m_keyTable.m_pSlots != nullptr || m_pArchiveTable != nullptr || m_keyTable.m_pArchiveBlock != nullptr)
        DestroyKeyTable();
    delete[] m_keyTable.m_pArchiveBlock;
    m_keyTable.m_pArchiveBlock = nullptr;
    m_keyTable.m_archiveBlockSize = 0;

    if (!m_keyTable.Create(layout.resourceCount))
        return FALSE;

    // The archive block, its name offsets made relative to it.
    if (layout.archiveCount != 0) {
        uint32_t blockSize = layout.resourceOffset - layout.archiveOffset;
        uint8_t* block = new (std::nothrow) uint8_t[blockSize];
        if (block == nullptr) {
            m_keyTable.Clear();
            return FALSE;
        }
        std::memcpy(block, file.data() + layout.archiveOffset, blockSize);
        for (uint32_t k = 0; k < layout.archiveCount; ++k) {
            uint8_t* entry = block + k * CKeyTable::ArchiveEntrySize;
            // Offsets in the file count from its start, but only this block is kept. With the
            // block taken from offset 24, a name at 48 becomes 24, which GetArchiveName adds to
            // the block pointer.
            platform::WriteLE32(entry + 4, platform::ReadLE32(entry + 4) - layout.archiveOffset);
        }
        m_keyTable.m_pArchiveBlock = block;
        m_keyTable.m_archiveBlockSize = blockSize;
    }
    m_keyTable.m_archiveCount = layout.archiveCount;
    m_archiveCount = layout.archiveCount;

    // One archive object per archive, each knowing its index.
    if (layout.archiveCount != 0) {
        CResourceArchive** table = new (std::nothrow) CResourceArchive*[layout.archiveCount];
        if (table == nullptr) {
            // Undoes what was built so far, so that no archive count remains without the table it
            // describes.
            delete[] m_keyTable.m_pArchiveBlock;
            m_keyTable.m_pArchiveBlock = nullptr;
            m_keyTable.m_archiveBlockSize = 0;
            m_keyTable.m_archiveCount = 0;
            m_archiveCount = 0;
            m_keyTable.Clear();
            return FALSE;
        }
        for (uint32_t k = 0; k < layout.archiveCount; ++k) {
            table[k] = new CResourceArchive();
            table[k]->m_archiveIndex = k;
        }
        m_pArchiveTable = table;
    }

    // The key file goes in before the folders, so that loose files override archived resources.
    m_keyTable.InsertResourceTable(file.data() + layout.resourceOffset, layout.resourceCount);
    for (int k = 0; k < m_indexedFolders.GetCount(); ++k)
        m_keyTable.ScanFolderAt(k);

    // Recorded only after success, so Reload goes back to the last key file that loaded.
    m_keyTable.m_keyFileName = sKeyFile;
    m_keyTable.m_resourceCount = layout.resourceCount;
    m_keyTable.m_loaded = 1;
    m_discCache.Init(CString());
    return TRUE;
}

BOOL CDimm::AddIndexedFolder(const CString& sFolder, BOOL bScan)
{
    m_keyTable.m_pDimm = this;
    CString folder = ResolveIndexedFolder(sFolder);
    if (GetIndexedFolderIndex(folder) != NoFolder)
        return FALSE;
    if (m_indexedFolders.GetCount() >= MaxIndexedFolders)
        return FALSE;
    // Added at the end so that the folders already listed keep their index, which is part of the
    // locators stored for their files.
    m_indexedFolders.AddTail(folder);
    // Before the key file is loaded no scan is needed, because LoadKeyTable scans every listed
    // folder itself.
    if (m_keyTable.m_loaded && bScan)
        m_keyTable.ScanFolderAt(static_cast<int>(m_indexedFolders.GetCount()) - 1);
    return TRUE;
}

BOOL CDimm::RemoveIndexedFolder(const CString& sFolder, BOOL bReload)
{
    m_keyTable.m_pDimm = this;
    CString folder = ResolveIndexedFolder(sFolder);
    int k = GetIndexedFolderIndex(folder);
    if (k == NoFolder)
        return FALSE;
    // Folders behind the removed one move down by one: with index 1 removed, folder 2 becomes
    // folder 1 and its locator changes from 0xFFD00000 to 0xFFE00000. Table entries keep the old
    // numbers until they are entered again.
    m_indexedFolders.RemoveAt(m_indexedFolders.FindIndex(k));
    if (m_keyTable.m_loaded && bReload)
        m_keyTable.Reload();
    return TRUE;
}

BOOL CDimm::ReplaceIndexedFolder(const CString& sOld, const CString& sNew, BOOL bReload)
{
    m_keyTable.m_pDimm = this;
    CString oldFolder = ResolveIndexedFolder(sOld);
    CString newFolder = ResolveIndexedFolder(sNew);
    int k = GetIndexedFolderIndex(oldFolder);
    if (k == NoFolder)
        return FALSE;
    // Replaced in place, so the other folders keep their index. Locators with this index now refer
    // to the new folder.
    m_indexedFolders.SetAt(m_indexedFolders.FindIndex(k), newFolder);
    if (m_keyTable.m_loaded && bReload)
        m_keyTable.Reload();
    return TRUE;
}

// The argument is resolved and given its backslash before comparing, so an alias and its full path
// find the same folder. Case is ignored.
int CDimm::GetIndexedFolderIndex(const CString& sFolder) const
{
    CString folder = ResolveIndexedFolder(sFolder);
    int index = 0;
    POSITION pos = m_indexedFolders.GetHeadPosition();
    while (pos != nullptr) {
        const CString& listed = m_indexedFolders.GetNext(pos);
        if (listed.CompareNoCase(folder) == 0)
            return index;
        ++index;
    }
    return NoFolder;
}

BOOL CDimm::GetIndexedFolder(int nIndex, CString& sFolder) const
{
    if (nIndex < 0 || nIndex >= m_indexedFolders.GetCount())
        return FALSE;
    POSITION pos = m_indexedFolders.FindIndex(nIndex);
    if (pos == nullptr)
        return FALSE;
    // Resolved again on each request, so a folder listed before the aliases were read still comes
    // out right later.
    sFolder = ResolveIndexedFolder(m_indexedFolders.GetAt(pos));
    return TRUE;
}

BOOL CDimm::FindInIndexedFolders(const CString& sFileName, CString& sFolder) const
{
    if (!CKeyTable::IsSafeArchiveName(sFileName))
        return FALSE;
    CString name = sFileName;
    // The folder already ends in a backslash. Reading the first character is valid because the
    // check above refuses an empty name.
    if (name[0] == '\\')
        name = name.Mid(1);
    // The first folder in list order that has the file wins; a directory of that name does not
    // count.
    for (int k = 0; k < m_indexedFolders.GetCount(); ++k) {
        CString folder;
        if (!GetIndexedFolder(k, folder))
            continue;
        DWORD attributes = GetFileAttributesA(folder + name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            sFolder = folder;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- CDimm: the loose resource ------------------------------------------------------

BOOL CDimm::AddLooseResource(const CString& sFolder, const CResourceName& name, uint16_t nType)
{
    DK_ASSERT_MSG(!m_looseResourceRegistered, "A loose resource is registered already");
    m_keyTable.m_pDimm = this;
    BOOL added = FALSE;
    int k = GetIndexedFolderIndex(sFolder);
    if (k == NoFolder) {
        // A folder that cannot be listed (32 folders) would give an invalid
        // locator: nothing is registered.
        if (!AddIndexedFolder(sFolder, FALSE))
            return FALSE;
        added = TRUE;
        k = GetIndexedFolderIndex(sFolder);
    }
    // The folder has to be listed first because its index forms the locator. If the insert fails,
    // a folder added just for this call is taken out again.
    if (!m_keyTable.Insert(name, nType, FolderLocator(k))) {
        if (added)
            RemoveIndexedFolder(sFolder, FALSE);
        return FALSE;
    }
    // Remembered so that RemoveLooseResource leaves a folder that was listed beforehand.
    m_looseFolderAdded = added ? 1 : 0;
    m_looseResourceRegistered = 1;
    return TRUE;
}

BOOL CDimm::RemoveLooseResource(const CString& sFolder, const CResourceName& name, uint16_t nType)
{
    DK_ASSERT_MSG(m_looseResourceRegistered, "No loose resource is registered");
    // The entry goes before its folder, so it never points at an index that is no longer listed.
    m_keyTable.RemoveEntry(name, nType);
    if (m_looseFolderAdded)
        RemoveIndexedFolder(sFolder, FALSE);
    m_looseFolderAdded = 0;
    m_looseResourceRegistered = 0;
    return TRUE;
}

// ---- CDimm: writing a resource into a folder --------------------------------------------

namespace {

BOOL WriteIntoFolder(CDimm& dimm, const CString& sFolder, CResource* pResource, const void* pData, uint32_t nLength)
{
    if (g_pDravek == nullptr || pResource == nullptr)
        return FALSE;
    CResourceName name = pResource->GetResourceName();
    if (name.IsEmpty() || !CKeyTable::IsSafeResourceName(name))
        return FALSE;
    int k = dimm.GetIndexedFolderIndex(sFolder);
    if (k == CDimm::NoFolder) {
        // Listed without a scan, so the folder's other files do not enter the table through this
        // write.
        if (!dimm.AddIndexedFolder(sFolder, FALSE))
            return FALSE;
        k = dimm.GetIndexedFolderIndex(sFolder);
    }
    CString folder;
    if (!dimm.GetIndexedFolder(k, folder))
        return FALSE;
    // Only the location is exchanged and the low 20 bits are kept: 0x0030400A written to folder 1
    // becomes 0xFFE0400A.
    uint32_t locator = (pResource->GetLocator() & 0x000FFFFFu) | FolderLocator(k);

    CString extension;
    g_pDravek->GetResourceExtension(pResource->GetType(), extension);
    CString fileName = name.GetString() + "." + extension;
    if (!dimm.WriteFileToFolder(folder, fileName, pData, nLength))
        return FALSE;
    // Done only after the file is written, so a failed write leaves the resource pointing at its
    // old data.
    dimm.m_keyTable.SetObjectLocator(pResource, locator);
    return TRUE;
}

} // namespace

BOOL CDimm::WriteResourceToFolder(const CString& sFolder, CResource* pResource)
{
    if (pResource == nullptr)
        return FALSE;
    // The demand keeps the data in memory during the write. It also makes RepointObject set the
    // flag instead of unloading, so the data outlives the locator change until the release below.
    const void* pData = pResource->Demand();
    if (pData == nullptr)
        return FALSE;
    BOOL result = WriteIntoFolder(*this, sFolder, pResource, pData, pResource->m_size);
    pResource->Release();
    return result;
}

// Writes the caller's bytes without demanding the object. If nobody else demands it, a changed
// locator unloads it at once and the next demand has to load it anew.
BOOL CDimm::WriteResourceToFolder(const CString& sFolder, CResource* pResource, const void* pData, uint32_t nLength)
{
    return WriteIntoFolder(*this, sFolder, pResource, pData, nLength);
}

BOOL CDimm::WriteResourceToFolder(const CString& sFolder, const CResourceName& name, uint16_t nType,
                                  const void* pData, uint32_t nLength)
{
    CResource* pResource = GetResourceObject(name, nType);
    if (pResource == nullptr)
        return FALSE;
    // The result is saved first because the release may delete the object. The holder is given
    // back whether or not the write succeeded.
    const BOOL bWritten = pResource->WriteToFolder(sFolder, pData, nLength);
    ReleaseResourceObject(pResource);
    return bWritten;
}

