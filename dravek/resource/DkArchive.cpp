// CResourceArchive: one archive file of the key file, opened while something
// holds it, and its copy into the disc cache.
//
// Locks: the open count, the cache hold count and opening and closing run
// under the frame's archive lock (CDimm::ArchiveLock); the disc cache's busy
// flag is an atomic, set and cleared under that lock and polled without it.
// Reads take no lock here: the manager serialises them (its service lock).

#include "resource/DkDataTypes.h"

#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// The manager whose archive table holds the archives: the frame's.
CDimm* Manager()
{
    return g_pDravek != nullptr ? &g_pDravek->m_dimm : nullptr;
}

BOOL ResolveAlias(const CString& sPath, CString& sResolved)
{
    return g_pDravek != nullptr && g_pDravek->m_driveAliasList.ResolveFileName(sPath, sResolved);
}

// Takes the archive lock, first waiting (50 ms at a time, without the lock)
// while the disc cache copies or touches an archive.
void EnterArchiveLockWhenCacheIdle(CDimm* pDimm)
{
    EnterCriticalSection(pDimm->ArchiveLock());
    while (pDimm->m_discCache.IsBusy()) {
        LeaveCriticalSection(pDimm->ArchiveLock());
        while (pDimm->m_discCache.IsBusy())
            Sleep(50);
        EnterCriticalSection(pDimm->ArchiveLock());
    }
}

// Locator fields: the 1-based tile set (0 a plain file) and the file or tile.
uint32_t TileSetOf(uint32_t locator) { return (locator >> 14) & 0x3Fu; }
uint32_t EntryOf(uint32_t locator) { return locator & 0x3FFFu; }

// A path joined from a drive (or folder) and a name: a leading backslash of
// the name is never doubled.
CString JoinFolder(const CString& sFolder, const CString& sName)
{
    bool folderSep = !sFolder.IsEmpty() && sFolder[sFolder.GetLength() - 1] == '\\';
    bool nameSep = !sName.IsEmpty() && sName[0] == '\\';
    if (folderSep && nameSep)
        return sFolder.Left(sFolder.GetLength() - 1) + sName;
    if (folderSep || nameSep)
        return sFolder + sName;
    return sFolder + "\\" + sName;
}

void CloseQuietly(CFile& file)
{
    if (file.m_hFile == CFile::hFileNull)
        return;
    try {
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
    }
}

// Reads up to n bytes; the count read, 0 on a file error.
UINT ReadQuietly(CFile& file, void* pBuffer, UINT n)
{
    try {
        return file.Read(pBuffer, n);
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
}

} // namespace

CResourceArchive::CResourceArchive()
    : m_openCount(0),
      m_cacheHoldCount(0),
      m_archiveIndex(0),
      m_pHeader(nullptr),
      m_pFileEntries(nullptr),
      m_pTileSetEntries(nullptr),
      m_open(FALSE),
      m_file(),
      m_onDisc(0)
{
}

CResourceArchive::~CResourceArchive()
{
    if (m_open)
        Close();
    CloseQuietly(m_file);
}

BOOL CResourceArchive::Open()
{
    if (m_open)
        Close();

    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return FALSE;
    CString sPath;
    uint16_t location = 0;
    if (!pDimm->ResolveArchivePath(m_archiveIndex, sPath, location))
        return FALSE;
    CString sResolved;
    if (!ResolveAlias(sPath, sResolved))
        sResolved = sPath;
    if (!m_file.Open((LPCSTR)sResolved, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;

    auto fail = [this]() {
        CloseQuietly(m_file);
        delete[] m_pHeader;
        delete[] m_pFileEntries;
        delete[] m_pTileSetEntries;
        m_pHeader = m_pFileEntries = m_pTileSetEntries = nullptr;
        return FALSE;
    };

    m_pHeader = new uint8_t[HeaderSize];
    if (ReadQuietly(m_file, m_pHeader, HeaderSize) != HeaderSize || memcmp(m_pHeader, "BIFF", 4) != 0 ||
        memcmp(m_pHeader + 4, "V1  ", 4) != 0)
        return fail();

    // The counts size the tables: tables that would reach past the end of the
    // file are refused, before anything is allocated for them.
    const uint64_t fileCount = GetFileCount();
    const uint64_t tileSetCount = GetTileSetCount();
    const uint64_t entryOffset = GetFileEntryOffset();
    uint64_t length = 0;
    try {
        length = m_file.GetLength();
    } catch (CFileException* e) {
        e->Delete();
        return fail();
    }
    const uint64_t tablesEnd = entryOffset + fileCount * FileEntrySize + tileSetCount * TileSetEntrySize;
    if (tablesEnd > length || tablesEnd > 0x7FFFFFFFu)
        return fail();

    try {
        m_file.Seek(static_cast<LONG>(entryOffset), CFile::begin);
    } catch (CFileException* e) {
        e->Delete();
        return fail();
    }
    if (fileCount != 0) {
        UINT bytes = static_cast<UINT>(fileCount * FileEntrySize);
        m_pFileEntries = new uint8_t[bytes];
        if (ReadQuietly(m_file, m_pFileEntries, bytes) != bytes)
            return fail();
    }
    if (tileSetCount != 0) {
        UINT bytes = static_cast<UINT>(tileSetCount * TileSetEntrySize);
        m_pTileSetEntries = new uint8_t[bytes];
        if (ReadQuietly(m_file, m_pTileSetEntries, bytes) != bytes)
            return fail();
    }

    m_open = TRUE;
    m_onDisc = sPath.Left(2) == "cd" ? 1 : 0;
    return TRUE;
}

BOOL CResourceArchive::Close()
{
    if (!m_open)
        return TRUE;
    delete[] m_pHeader;
    delete[] m_pFileEntries;
    delete[] m_pTileSetEntries;
    m_pHeader = m_pFileEntries = m_pTileSetEntries = nullptr;
    CloseQuietly(m_file);
    m_open = FALSE;
    m_onDisc = 0;
    return TRUE;
}

void CResourceArchive::AddHold()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return;
    EnterArchiveLockWhenCacheIdle(pDimm);
    if (m_openCount == 0)
        Open(); // a failed open leaves the archive closed: its reads answer 0
    ++m_openCount;
    LeaveCriticalSection(pDimm->ArchiveLock());
}

void CResourceArchive::ReleaseHold()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return;
    CDimmLock lock(pDimm->ArchiveLock());
    if (m_openCount > 1) {
        --m_openCount;
    } else {
        Close();
        m_openCount = 0;
    }
}

uint32_t CResourceArchive::ReadEntry(uint32_t locator, void* pDestination, uint32_t nCount, uint32_t nStart)
{
    if (pDestination == nullptr || !m_open)
        return 0;
    const uint32_t t = TileSetOf(locator);
    const uint32_t n = EntryOf(locator);
    uint64_t offset = 0;
    uint32_t size = 0;
    if (t == 0) {
        if (n >= GetFileCount())
            return 0;
        const uint8_t* entry = m_pFileEntries + static_cast<size_t>(n) * FileEntrySize;
        offset = platform::ReadLE32(entry + 4);
        size = platform::ReadLE32(entry + 8);
    } else {
        if (t > GetTileSetCount())
            return 0;
        const uint8_t* entry = m_pTileSetEntries + static_cast<size_t>(t - 1) * TileSetEntrySize;
        if (n >= platform::ReadLE32(entry + 8))
            return 0;
        size = platform::ReadLE32(entry + 12);
        offset = platform::ReadLE32(entry + 4) + static_cast<uint64_t>(n) * size;
    }
    // The count is cut to what is left of the entry after the start, so that
    // the bytes never go past the entry's end in the caller's buffer.
    if (nStart >= size)
        return 0;
    if (nCount > size - nStart)
        nCount = size - nStart;
    const uint64_t position = offset + nStart;
    if (nCount == 0 || position > 0x7FFFFFFFu)
        return 0;
    try {
        m_file.Seek(static_cast<LONG>(position), CFile::begin);
        return m_file.Read(static_cast<uint8_t*>(pDestination) + nStart, nCount);
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
}

uint32_t CResourceArchive::GetEntrySize(uint32_t locator)
{
    if (!m_open)
        return 0;
    const uint32_t t = TileSetOf(locator);
    const uint32_t n = EntryOf(locator);
    uint32_t size = 0;
    uint64_t dataEnd = 0;
    if (t == 0) {
        if (n >= GetFileCount())
            return 0;
        const uint8_t* entry = m_pFileEntries + static_cast<size_t>(n) * FileEntrySize;
        size = platform::ReadLE32(entry + 8);
        dataEnd = static_cast<uint64_t>(platform::ReadLE32(entry + 4)) + size;
    } else {
        if (t > GetTileSetCount())
            return 0;
        const uint8_t* entry = m_pTileSetEntries + static_cast<size_t>(t - 1) * TileSetEntrySize;
        // Every tile number answers the tile size; a set of no tiles still
        // needs one tile's bytes in the archive, or its size would go
        // unchecked.
        const uint32_t count = std::max<uint32_t>(platform::ReadLE32(entry + 8), 1);
        size = platform::ReadLE32(entry + 12);
        dataEnd = platform::ReadLE32(entry + 4) + static_cast<uint64_t>(count) * size;
    }
    // An entry whose data run past the archive's end cannot be loaded: it
    // answers 0, as a missing file does, before anyone allocates for it.
    return dataEnd <= GetFileLength() ? size : 0;
}

uint64_t CResourceArchive::GetFileLength()
{
    try {
        return m_file.GetLength();
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
}

uint32_t CResourceArchive::GetTileCount(uint32_t locator)
{
    if (!m_open)
        return 0;
    const uint32_t t = TileSetOf(locator);
    if (t == 0)
        return 1;
    if (t <= GetTileSetCount())
        return platform::ReadLE32(m_pTileSetEntries + static_cast<size_t>(t - 1) * TileSetEntrySize + 8);
    return 0;
}

bool CResourceArchive::LockForCache()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return false;
    EnterArchiveLockWhenCacheIdle(pDimm);
    bool locked = false;
    if (!m_open && m_openCount == 0) {
        ++m_cacheHoldCount;
        pDimm->m_discCache.SetBusy(TRUE);
        locked = true;
    }
    LeaveCriticalSection(pDimm->ArchiveLock());
    return locked;
}

void CResourceArchive::UnlockForCache(BOOL bClearBusy)
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return;
    CDimmLock lock(pDimm->ArchiveLock());
    if (m_cacheHoldCount > 1)
        --m_cacheHoldCount;
    else
        m_cacheHoldCount = 0;
    if (bClearBusy)
        pDimm->m_discCache.SetBusy(FALSE);
}

uint32_t CResourceArchive::GetSourceFileSize()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr || m_open)
        return 0;
    // Checked before the search, so that an archive of the hard disc or the
    // cache never brings up the disc prompt.
    const uint16_t flags = pDimm->GetArchiveFlags(m_archiveIndex);
    if ((flags & (CDimm::LocationHardDisc | CDimm::LocationCache)) != 0)
        return 0;
    CString sPath;
    uint16_t location = 0;
    if (!pDimm->ResolveArchivePath(m_archiveIndex, sPath, location))
        return 0;
    CString sResolved;
    if (!ResolveAlias(sPath, sResolved))
        return 0;
    CFile file;
    if (!file.Open((LPCSTR)sResolved, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return 0;
    uint32_t length = 0;
    try {
        length = file.GetLength();
    } catch (CFileException* e) {
        e->Delete();
    }
    CloseQuietly(file);
    return length;
}

BOOL CResourceArchive::CopyToCache()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr || m_open || !pDimm->m_discCache.IsEnabled())
        return FALSE;

    CString sPath;
    CString sName;
    uint16_t location = 0;
    if (!pDimm->ResolveArchivePath(m_archiveIndex, sPath, location) || !pDimm->GetArchiveName(m_archiveIndex, sName))
        return FALSE;
    const uint16_t flags = pDimm->GetArchiveFlags(m_archiveIndex);
    if ((flags & CDimm::LocationHardDisc) != 0)
        return FALSE;
    if ((flags & CDimm::LocationCache) != 0) {
        if (!LockForCache())
            return FALSE;
        pDimm->m_discCache.Touch(m_archiveIndex);
        pDimm->m_discCache.SetBusy(FALSE);
        return TRUE;
    }

    CString sSource;
    if (!ResolveAlias(sPath, sSource))
        return FALSE;
    CString sDestination;
    if (!pDimm->CreateFolderPath(JoinFolder(pDimm->m_discCache.GetCacheFolder(), sName), sDestination))
        return FALSE;

    // Let the main thread finish a pending redraw of the progress display
    // before the copy holds the cache busy.
    if (g_pDravek != nullptr) {
        while (g_pDravek->m_progressStatus.m_showing &&
               (g_pDravek->m_frameDue.load() != 0 || g_pDravek->m_inDraw.load() != 0) &&
               !g_pDravek->m_shuttingDown.load())
            Sleep(5);
    }

    if (!LockForCache())
        return FALSE;
    if (pDimm->m_discCache.CopyArchive(m_archiveIndex, sSource, sDestination)) {
        // The cache hold stays for FinishCaching.
        pDimm->m_discCache.SetBusy(FALSE);
        return TRUE;
    }
    UnlockForCache(TRUE);
    return FALSE;
}

void CResourceArchive::FinishCaching()
{
    CDimm* pDimm = Manager();
    if (pDimm == nullptr)
        return;
    UnlockForCache(FALSE);
    pDimm->m_discCache.Touch(m_archiveIndex);
}

bool CResourceArchive::GetBaseName(CString& sName)
{
    CDimm* pDimm = Manager();
    CString sFull;
    if (pDimm == nullptr || !pDimm->GetArchiveName(m_archiveIndex, sFull))
        return false;
    CString sFile = sFull.Mid(sFull.ReverseFind('\\') + 1);
    sName = sFile.GetLength() >= 4 ? sFile.Left(sFile.GetLength() - 4) : CString();
    return true;
}
