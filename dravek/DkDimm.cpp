#include "DkDimm.h"
#include "util/ByteOrder.h"

#include "Dravek.h"

#include <cstring>

namespace {

constexpr uint32_t kMiB = 1024u * 1024u;
// Bytes that every purge asks room for.
constexpr uint32_t kPurgeBytes = 1200000u;
// The budget before the frame replaces it.
constexpr int32_t kInitialBudget = 12000000;

// The key file's header: signature, version, archive count, resource count,
// archive-table offset, resource-table offset.
constexpr UINT kKeyHeaderSize = 24;

BOOL IsNTFamily()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return FALSE;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

// ---- CKeyTable ---------------------------------------------------------------------

CKeyTable::CKeyTable() : m_loaded(0), m_archiveCount(0), m_resourceCount(0) {}

CKeyEntry* CKeyTable::FindEntry(const CResourceName& name, uint16_t /*type*/)
{
    // An empty name is never found; the entries themselves are not read yet.
    (void)name;
    return nullptr;
}

// ---- CProgressStatus ------------------------------------------------------------------

CProgressStatus::CProgressStatus() : m_value1(0), m_value2(0)
{
    Reset();
}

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
    m_value4 = 255;
    for (int i = 0; i < PlayerSlots; ++i) {
        m_playerProgress[i] = 0;
        m_playerTotal[i] = 0;
        m_playerState[i] = 0;
        m_playerValue[i] = 0;
    }
}

// ---- CDimm ------------------------------------------------------------------------------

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
      m_promptCancel(0)
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // The platform caps the total at 0x7FFFFFFF, so it fits 32 bits.
    m_physicalMemory = static_cast<uint32_t>(status.dwTotalPhys);
}

CDimm::~CDimm()
{
    ClearLists();
    DestroyKeyTable();
}

int32_t CDimm::ComputeMemoryBudget(uint32_t physicalMemory, BOOL bNTFamily)
{
    uint32_t reserve = bNTFamily ? 16u * kMiB : 8u * kMiB;
    // Kept as a signed value: a machine with less memory than the reserve
    // gets a negative budget, which the service loop compares unsigned.
    return static_cast<int32_t>(physicalMemory - reserve);
}

int CDimm::ComputeLowMemoryLevel(uint32_t physicalMemory, BOOL bNTFamily)
{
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
    return ComputeLowMemoryLevel(m_physicalMemory, IsNTFamily());
}

BOOL CDimm::IsMemoryLow() const
{
    return static_cast<int64_t>(m_memoryBudget) < static_cast<int64_t>(m_allocatedBytes) + kPurgeBytes;
}

BOOL CDimm::IsUnderBudget() const
{
    return static_cast<int64_t>(m_allocatedBytes) < static_cast<int64_t>(m_memoryBudget);
}

BOOL CDimm::AddIndexedFolder(const CString& sFolder, BOOL /*bScan*/)
{
    // Through the drive aliases once they are read; a folder named without
    // an alias, or before the aliases are read, is used unchanged.
    CString folder = sFolder;
    if (g_pDravek != nullptr && !g_pDravek->m_driveAliasList.IsEmpty()) {
        CString resolved;
        if (g_pDravek->m_driveAliasList.ResolveFileName(sFolder, resolved))
            folder = resolved;
    }
    if (GetIndexedFolderIndex(folder) != NoFolder)
        return FALSE;
    if (m_indexedFolders.GetCount() >= MaxIndexedFolders)
        return FALSE;
    m_indexedFolders.AddTail(folder);
    // Scanning the folder into the key table comes with the key table.
    return TRUE;
}

int CDimm::GetIndexedFolderIndex(const CString& sFolder) const
{
    int index = 0;
    POSITION pos = m_indexedFolders.GetHeadPosition();
    while (pos != nullptr) {
        const CString& folder = m_indexedFolders.GetNext(pos);
        if (folder.CompareNoCase(sFolder) == 0)
            return index;
        ++index;
    }
    return NoFolder;
}

BOOL CDimm::LoadKeyTable()
{
    CString keyFile = g_pDravek != nullptr ? g_pDravek->GetKeyFileName() : CString("Dravek.key");
    return LoadKeyTable(keyFile);
}

BOOL CDimm::LoadKeyTable(const CString& sKeyFile)
{
    m_keyTable.m_loaded = 0;

    CFile file;
    if (!file.Open(sKeyFile, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;

    uint8_t header[kKeyHeaderSize];
    UINT got = 0;
    try {
        got = file.Read(header, kKeyHeaderSize);
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    file.Abort();

    if (got < kKeyHeaderSize)
        return FALSE;
    if (std::memcmp(header, "KEY ", 4) != 0 || std::memcmp(header + 4, "V1  ", 4) != 0)
        return FALSE;
    uint32_t archiveCount = platform::ReadLE32(header + 8);
    uint32_t resourceCount = platform::ReadLE32(header + 12);
    if (archiveCount == 0 && resourceCount == 0)
        return FALSE;

    // The tables themselves are read with the key table.
    m_keyTable.m_archiveCount = archiveCount;
    m_keyTable.m_resourceCount = resourceCount;
    m_keyTable.m_loaded = 1;
    return TRUE;
}

void CDimm::DestroyKeyTable()
{
    m_keyTable.m_loaded = 0;
    m_keyTable.m_archiveCount = 0;
    m_keyTable.m_resourceCount = 0;
    m_archiveCount = 0;
}

void CDimm::ClearLists()
{
    m_residentLow.RemoveAll();
    m_residentMedium.RemoveAll();
    m_residentHigh.RemoveAll();
    m_requestLow.RemoveAll();
    m_requestMedium.RemoveAll();
    m_requestHigh.RemoveAll();
    m_freedList.RemoveAll();
}

BOOL CDimm::ResumeServiceThread()
{
    // No request can wait yet, so the thread stays suspended.
    return FALSE;
}

void CDimm::ServiceLoop()
{
    // Nothing to service yet; the loop only marks itself busy while it runs.
    if (m_busy.load() != 0)
        return;
    m_busy.store(1);
    m_busy.store(0);
}
