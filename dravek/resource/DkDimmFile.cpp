// CDimm: where an archive's file lies (hard disc, disc cache, a disc drive),
// the disc test and the disc prompt's wait, and the file side of loose
// resources in the indexed folders.
//
// Locks: the disc ready mask and the disc prompt state change under the
// frame's archive lock (CDimm::ArchiveLock); the prompt's showing and cancel
// flags are atomics read by the main thread without it. A file written into a
// folder is written under the file-write lock. Folders are tested and made by
// path: the process's working folder is never changed, since other threads
// resolve ".\" names meanwhile.

#include "resource/DkDimm.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include "crt/Crt.h"
#include "util/ByteOrder.h"
#include "win32/PathMap.h"

#include <cstring>

namespace {

// Disc drive bits 1 to 8 of the location flags.
constexpr uint16_t AnyDiscBits = 0x01FE;

// Polls of 5 ms the disc wait gives a frame in progress before it shows the
// prompt (one second).
constexpr int MaxDrawWaitPolls = 200;

// Appended to a written file's name while its bytes are written.
constexpr const char* kPartSuffix = ".part";

BOOL ResolveAlias(const CString& sPath, CString& sResolved)
{
    return g_pDravek != nullptr && g_pDravek->m_driveAliasList.ResolveFileName(sPath, sResolved);
}

// The path resolved through the aliases, or unchanged without an alias.
CString Resolved(const CString& sPath)
{
    CString sResolved;
    return ResolveAlias(sPath, sResolved) ? sResolved : sPath;
}

bool IsFile(const CString& sPath)
{
    DWORD attributes = GetFileAttributesA((LPCSTR)sPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const CString& sPath)
{
    DWORD attributes = GetFileAttributesA((LPCSTR)sPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether any backslash- or slash-separated component of the text is "..".
bool HasParentComponent(const CString& sPath)
{
    const int length = sPath.GetLength();
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i == length || sPath[i] == '\\' || sPath[i] == '/') {
            if (i - start == 2 && sPath[start] == '.' && sPath[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

// A drive (or folder) followed by a name: a name beginning with a backslash
// follows the drive without its own last backslash; otherwise one backslash
// separates them.
CString JoinDrive(const CString& sDrive, const CString& sName)
{
    const bool driveSep = !sDrive.IsEmpty() && sDrive[sDrive.GetLength() - 1] == '\\';
    if (!sName.IsEmpty() && sName[0] == '\\')
        return (driveSep ? sDrive.Left(sDrive.GetLength() - 1) : sDrive) + sName;
    return driveSep ? sDrive + sName : sDrive + "\\" + sName;
}

CString DiscAlias(int n)
{
    CString s;
    s.Format("cd%01d:", n);
    return s;
}

// The lowest disc drive whose bit is in the flags, -1 for none.
int LowestDisc(uint16_t flags)
{
    for (int n = 0; n < 8; ++n)
        if ((flags & CDimm::GetDiscBit(n)) != 0)
            return n;
    return -1;
}

bool OnMainThread()
{
    return g_pDravek != nullptr && g_pDravek->m_threadIds[0].load() == GetCurrentThreadId();
}

// The main thread's own share of the disc wait: the window messages it would
// otherwise handle in its run loop (a quit message is kept for the run loop).
void PumpWindowMessages(bool& quitSeen, int& quitCode)
{
    MSG msg = {};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitSeen = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CloseQuietly(CFile& file)
{
    try {
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
    }
}

} // namespace

uint16_t CDimm::GetDiscBit(int n)
{
    return (n >= 0 && n <= 7) ? static_cast<uint16_t>(2u << n) : 0;
}

BOOL CDimm::GetArchiveName(uint32_t nArchive, CString& sName)
{
    if (!m_keyTable.m_loaded || nArchive >= m_keyTable.m_archiveCount)
        return FALSE;
    return m_keyTable.GetArchiveName(nArchive, sName);
}

uint32_t CDimm::GetArchiveSize(uint32_t nArchive)
{
    return m_keyTable.GetArchiveLength(nArchive);
}

uint16_t CDimm::GetArchiveFlags(uint32_t nArchive)
{
    return m_keyTable.GetArchiveFlags(nArchive);
}

void CDimm::SetArchiveCached(uint32_t nArchive, BOOL bOn)
{
    if (nArchive >= m_keyTable.m_archiveCount)
        return;
    CDimmLock lock(ArchiveLock());
    uint16_t flags = m_keyTable.GetArchiveFlags(nArchive);
    flags = bOn == 1 ? static_cast<uint16_t>(flags | LocationCache) : static_cast<uint16_t>(flags & ~LocationCache);
    m_keyTable.SetArchiveFlags(nArchive, flags);
}

BOOL CDimm::ResolveArchivePath(uint32_t nArchive, CString& sPath, uint16_t& location)
{
    location = 0;
    CString sName;
    // GetArchiveName refuses a name with a ".." component or a drive.
    if (!GetArchiveName(nArchive, sName))
        return FALSE;
    const uint16_t flags = GetArchiveFlags(nArchive);

    CString sDrive;
    uint16_t found = 0;
    if ((flags & LocationHardDisc) != 0) {
        sDrive = "hd0:";
        CString sFile;
        if (ResolveAlias(JoinDrive(sDrive, sName), sFile) && IsFile(sFile))
            found = LocationHardDisc;
        else
            sDrive.Empty();
    }

    if (sDrive.IsEmpty() && (flags & LocationCache) != 0) {
        CString sFolder;
        if (FindInIndexedFolders(sName, sFolder)) {
            sDrive = sFolder;
            found = LocationCache;
        }
    }

    if (sDrive.IsEmpty()) {
        // Flags that name no disc have no drive to wait for: refused at once.
        if ((flags & AnyDiscBits) == 0)
            return FALSE;
        CheckDiscs(flags);
        int ready = -1;
        for (int n = 0; n < 8 && ready < 0; ++n)
            if ((flags & GetDiscBit(n)) != 0 && (m_discReadyMask & GetDiscBit(n)) != 0)
                ready = n;
        CString sFile;
        if (ready >= 0 && ResolveAlias(JoinDrive(DiscAlias(ready), sName), sFile) && IsFile(sFile)) {
            sDrive = DiscAlias(ready);
            found = GetDiscBit(ready);
        } else {
            uint16_t bit = WaitForDisc(flags, sName);
            int n = LowestDisc(bit);
            if (n < 0)
                return FALSE;
            sDrive = DiscAlias(n);
            found = 0;
        }
    }

    sPath = JoinDrive(sDrive, sName);
    location = found;
    return TRUE;
}

BOOL CDimm::CheckDiscs(uint16_t flags)
{
    CDimmLock lock(ArchiveLock());
    for (int n = 0; n < 8; ++n) {
        const uint16_t bit = GetDiscBit(n);
        if ((flags & bit) == 0)
            continue;
        CString sRoot;
        if (ResolveAlias(DiscAlias(n) + "\\", sRoot) && IsFolder(sRoot))
            m_discReadyMask = static_cast<uint16_t>(m_discReadyMask | bit);
        else
            m_discReadyMask = static_cast<uint16_t>(m_discReadyMask & ~bit);
    }
    return TRUE;
}

BOOL CDimm::ProbeDrive(int n)
{
    if (GetDiscBit(n) == 0)
        return FALSE;
    // A drive here is the folder its alias names; its root is that folder.
    CString sRoot;
    if (!ResolveAlias(DiscAlias(n) + "\\", sRoot) || sRoot.IsEmpty())
        return FALSE;
    if (sRoot[sRoot.GetLength() - 1] != '\\')
        sRoot += '\\';

    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    char volumeName[MAX_PATH];
    char fileSystem[MAX_PATH];
    DWORD serial = 0;
    DWORD maxComponent = 0;
    DWORD fsFlags = 0;
    BOOL answered = GetVolumeInformationA((LPCSTR)sRoot, volumeName, MAX_PATH, &serial, &maxComponent, &fsFlags,
                                          fileSystem, MAX_PATH);
    SetErrorMode(oldMode);
    if (!answered)
        return FALSE;

    // Ready when the disc holds something ("." and ".." are not contents).
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((LPCSTR)(sRoot + "*.*"), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL found = FALSE;
    do {
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0)
            found = TRUE;
    } while (!found && FindNextFileA(hFind, &data));
    FindClose(hFind);
    return found;
}

uint16_t CDimm::WaitForDisc(uint16_t flags, const CString& sArchiveName)
{
    const int needed = LowestDisc(flags);
    // Nothing to wait for: flags naming no disc, or a name that may not be
    // joined to a drive.
    if (needed < 0 || !CKeyTable::IsSafeArchiveName((LPCSTR)sArchiveName))
        return 0;

    CRITICAL_SECTION* pLock = ArchiveLock();
    EnterCriticalSection(pLock);
    while (m_discCache.IsBusy()) {
        LeaveCriticalSection(pLock);
        while (m_discCache.IsBusy())
            Sleep(50);
        EnterCriticalSection(pLock);
    }

    // Every archive read from a disc lets go of it, so that it can change.
    for (uint32_t k = 0; m_pArchiveTable != nullptr && k < m_archiveCount; ++k) {
        CResourceArchive* pArchive = m_pArchiveTable[k];
        if (pArchive != nullptr && pArchive->m_open && pArchive->m_onDisc) {
            pArchive->Close();
            pArchive->m_openCount = 0;
        }
    }

    CString sRootPath;
    m_promptByte1 = 0;
    m_driveIndex = static_cast<BYTE>(needed);
    m_driveRoot = ResolveAlias(DiscAlias(needed) + "\\", sRootPath) ? sRootPath.Left(2) : CString();
    m_discPromptShowing.store(1);

    const bool mainThread = OnMainThread();
    bool quitSeen = false;
    int quitCode = 0;
    // Off the main thread, the main thread draws the prompt: let a frame in
    // progress end first. The wait is bounded: a draw that is itself waiting
    // for the archive lock held here, or a run loop that is not running yet,
    // would otherwise keep it waiting for ever. The main thread draws the
    // prompt itself below.
    if (g_pDravek != nullptr && !mainThread) {
        for (int i = 0; i < MaxDrawWaitPolls; ++i) {
            const bool drawing = g_pDravek->m_frameDue.load() != 0 || g_pDravek->m_inDraw.load() != 0;
            if (!drawing || g_pDravek->m_shuttingDown.load())
                break;
            Sleep(5);
        }
    }

    m_driveReady = ProbeDrive(needed) ? 1 : 0;
    if (g_pDravek != nullptr)
        g_pDravek->DrawDiscPrompt(1, 0, 0, CString(), 0, 0, m_driveReady);

    const CString sTarget = JoinDrive(DiscAlias(needed), sArchiveName);
    for (;;) {
        if (g_pDravek != nullptr) {
            if (mainThread) {
                PumpWindowMessages(quitSeen, quitCode);
                if (!g_pDravek->m_inactive.load())
                    g_pDravek->DrawDiscPrompt(1, 1, m_driveIndex, m_driveRoot, m_promptByte2, m_promptByte1,
                                              m_driveReady);
            } else {
                g_pDravek->m_frameDue.store(1);
            }
        }
        for (int i = 0; i < 6; ++i) {
            if (mainThread)
                PumpWindowMessages(quitSeen, quitCode);
            if (m_promptCancel.load() != 0) {
                if (g_pDravek != nullptr) {
                    g_pDravek->SuspendThreads();
                    g_pDravek->ShutDown(-1, nullptr, nullptr);
                }
                crt::AbortProcess();
            }
            Sleep(200);
        }
        m_driveReady = ProbeDrive(needed) ? 1 : 0;
        CString sFile;
        if (m_driveReady && ResolveAlias(sTarget, sFile) && IsFile(sFile))
            break;
    }

    if (g_pDravek != nullptr)
        g_pDravek->DrawDiscPrompt(0, 0, 0, CString(), 0, 0, 0);
    m_discPromptShowing.store(0);
    m_promptByte1 = 0;
    m_driveIndex = 0;
    m_driveRoot.Empty();
    LeaveCriticalSection(pLock);
    if (quitSeen)
        PostQuitMessage(quitCode);
    return GetDiscBit(needed);
}

uint32_t CDimm::FindArchiveLocator(const CString& sBaseName)
{
    CString sWanted = sBaseName;
    sWanted.MakeUpper();
    sWanted += ".BIF";
    for (uint32_t k = 0; k < m_keyTable.m_archiveCount; ++k) {
        CString sName;
        if (!GetArchiveName(k, sName))
            continue;
        sName.MakeUpper();
        if (sName.Find((LPCSTR)sWanted) >= 0)
            return k << 20;
    }
    return 0xFFFFFFFFu;
}

CResourceArchive* CDimm::GetArchive(uint32_t locator)
{
    const uint32_t k = locator >> 20;
    if (!m_keyTable.m_loaded || m_pArchiveTable == nullptr || k >= m_archiveCount)
        return nullptr;
    return m_pArchiveTable[k];
}

CFile* CDimm::GetArchiveFile(uint32_t locator)
{
    CResourceArchive* pArchive = GetArchive(locator);
    if (pArchive == nullptr)
        return nullptr;
    pArchive->AddHold();
    if (pArchive->m_open)
        return &pArchive->m_file;
    // Nothing is lent: the hold goes back at once.
    pArchive->ReleaseHold();
    return nullptr;
}

void CDimm::ReleaseArchive(uint32_t locator)
{
    CResourceArchive* pArchive = GetArchive(locator);
    if (pArchive != nullptr)
        pArchive->ReleaseHold();
}

uint32_t CDimm::GetArchiveDataOffset(uint32_t locator)
{
    CResourceArchive* pArchive = GetArchive(locator);
    if (pArchive == nullptr || !pArchive->m_open)
        return 0;
    const uint32_t t = (locator >> 14) & 0x3Fu;
    const uint32_t n = locator & 0x3FFFu;
    if (t != 0)
        return t <= pArchive->GetTileSetCount()
                   ? platform::ReadLE32(pArchive->m_pTileSetEntries +
                                        static_cast<size_t>(t - 1) * CResourceArchive::TileSetEntrySize + 4)
                   : 0;
    if (n >= pArchive->GetFileCount())
        return 0;
    return platform::ReadLE32(pArchive->m_pFileEntries + static_cast<size_t>(n) * CResourceArchive::FileEntrySize + 4);
}

uint32_t CDimm::GetArchiveEntrySize(uint32_t locator)
{
    CResourceArchive* pArchive = GetArchive(locator);
    return (pArchive != nullptr && pArchive->m_open) ? pArchive->GetEntrySize(locator) : 0;
}

uint32_t CDimm::GetTileCount(uint32_t locator, const CResourceName& name, uint16_t nType)
{
    const uint32_t location = locator >> 20;
    if (location < 0xFE0) {
        CResourceArchive* pArchive = GetArchive(locator);
        if (pArchive == nullptr)
            return 0;
        pArchive->AddHold();
        uint32_t count = pArchive->GetTileCount(locator);
        pArchive->ReleaseHold();
        return count;
    }
    if (name.IsEmpty() || !CKeyTable::IsSafeResourceName(name) || g_pDravek == nullptr)
        return 0;
    CString sFolder;
    if (!GetIndexedFolder(static_cast<int>(location ^ 0xFFFu), sFolder))
        return 0;
    CString sExtension;
    g_pDravek->GetResourceExtension(nType, sExtension);
    CFile file;
    if (!OpenLooseFile(file, sFolder + name.GetString() + "." + sExtension))
        return 0;
    uint8_t header[20];
    UINT read = 0;
    try {
        read = file.Read(header, sizeof(header));
    } catch (CFileException* e) {
        e->Delete();
    }
    CloseQuietly(file);
    return read >= 12 ? platform::ReadLE32(header + 8) : 0;
}

BOOL CDimm::OpenLooseFile(CFile& file, const CString& sPath)
{
    return file.Open((LPCSTR)sPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
}

BOOL CDimm::GetLooseFilePath(CResource* pResource, CString& sPath)
{
    if (pResource == nullptr || g_pDravek == nullptr)
        return FALSE;
    const CResourceName name = pResource->GetResourceName();
    if (name.IsEmpty() || !CKeyTable::IsSafeResourceName(name))
        return FALSE;
    CString sFolder;
    if (!GetIndexedFolder(static_cast<int>((pResource->m_locator >> 20) ^ 0xFFFu), sFolder))
        return FALSE;
    CString sExtension;
    g_pDravek->GetResourceExtension(pResource->GetType(), sExtension);
    sPath = sFolder + name.GetString() + "." + sExtension;
    return TRUE;
}

uint32_t CDimm::GetLooseFileSize(CResource* pResource)
{
    if (pResource == nullptr)
        return 0;
    const int32_t tileSize = pResource->GetTileSize();
    CString sPath;
    if (tileSize != -1) {
        // A tile of a loose tile set: its size, when the file holds it.
        if (!GetLooseFilePath(pResource, sPath))
            return 0;
    } else if (pResource->m_pKeyEntry == nullptr || !GetLooseFilePath(pResource, sPath)) {
        return 0;
    }
    // The size query begins the resource's read: the file stays open for
    // the read that follows.
    CDimmLock progressLock(ReadProgressLock());
    CloseLooseRead();
    CFile* pFile = OpenLooseRead(pResource, sPath);
    if (pFile == nullptr)
        return 0;
    uint64_t length = 0;
    try {
        length = pFile->GetLength();
    } catch (CFileException* e) {
        e->Delete();
    }
    uint32_t size = static_cast<uint32_t>(length);
    if (tileSize != -1) {
        const uint64_t tileEnd =
            static_cast<uint64_t>(static_cast<uint32_t>(pResource->GetFileHeaderSize())) +
            (static_cast<uint64_t>(pResource->m_locator & 0x3FFFu) + 1) * static_cast<uint32_t>(tileSize);
        size = tileEnd <= length ? static_cast<uint32_t>(tileSize) : 0;
    }
    if (size == 0)
        CloseLooseRead();
    return size;
}

CFile* CDimm::OpenLooseRead(CResource* pResource, const CString& sPath)
{
    CDimmLock progressLock(ReadProgressLock());
    if (m_pLooseResource == pResource && m_sLoosePath == sPath && m_looseNames == platform::NameChangeCount())
        return &m_looseFile;
    CloseLooseRead();
    // Read before the open: a change counted during the open makes the next
    // read open again.
    const uint64_t names = platform::NameChangeCount();
    if (!OpenLooseFile(m_looseFile, sPath))
        return nullptr;
    m_pLooseResource = pResource;
    m_sLoosePath = sPath;
    m_looseNames = names;
    m_loosePosition = 0;
    return &m_looseFile;
}

void CDimm::CloseLooseRead()
{
    CDimmLock progressLock(ReadProgressLock());
    if (m_pLooseResource == nullptr)
        return;
    CloseQuietly(m_looseFile);
    m_pLooseResource = nullptr;
    m_sLoosePath.Empty();
}

uint32_t CDimm::ReadLooseFile(CResource* pResource, uint32_t n, uint32_t o)
{
    if (pResource == nullptr || pResource->m_pData == nullptr)
        return 0;
    CString sPath;
    if (!GetLooseFilePath(pResource, sPath))
        return 0;
    // Never past the end of the resource's buffer.
    if (o >= pResource->m_size)
        return 0;
    if (n > pResource->m_size - o)
        n = pResource->m_size - o;

    uint64_t start = static_cast<uint32_t>(pResource->GetFileHeaderSize());
    const int32_t tileSize = pResource->GetTileSize();
    if (tileSize >= 0)
        start += static_cast<uint64_t>(pResource->m_locator & 0x3FFFu) * static_cast<uint32_t>(tileSize);
    const uint64_t position = start + o;
    if (n == 0 || position > 0x7FFFFFFFu)
        return 0;

    CDimmLock progressLock(ReadProgressLock());
    CFile* pFile = OpenLooseRead(pResource, sPath);
    if (pFile == nullptr)
        return 0;
    uint32_t read = 0;
    bool failed = false;
    try {
        if (m_loosePosition != position) {
            pFile->Seek(static_cast<LONG>(position), CFile::begin);
            m_loosePosition = position;
        }
        read = pFile->Read(pResource->m_pData + o, n);
        m_loosePosition += read;
    } catch (CFileException* e) {
        e->Delete();
        read = 0;
        failed = true;
    }
    // The file stays open only while the read has more to do.
    if (failed || read < n || o + read >= pResource->m_size)
        CloseLooseRead();
    return read;
}

BOOL CDimm::CreateFolderPath(const CString& sPath, CString& sResolved)
{
    const CString sFull = Resolved(sPath);
    if (HasParentComponent(sFull))
        return FALSE;
    const int lastSep = sFull.ReverseFind('\\');
    DK_ASSERT(lastSep >= 0);
    if (lastSep < 0)
        return FALSE;
    const CString sFolder = sFull.Left(lastSep);

    if (!IsFolder(sFolder)) {
        for (int i = 2; i < sFolder.GetLength(); ++i) {
            if (sFolder[i - 1] == '\\' && sFolder[i - 2] != '\\' && sFolder[i] != '\\') {
                const CString sStep = sFolder.Left(i - 1);
                // A drive ("C:") is no folder to make.
                if (sStep[sStep.GetLength() - 1] == ':')
                    continue;
                if (!IsFolder(sStep) && !CreateDirectoryA((LPCSTR)sStep, nullptr))
                    return FALSE;
            }
        }
        if (!IsFolder(sFolder) && !CreateDirectoryA((LPCSTR)sFolder, nullptr))
            return FALSE;
    }
    sResolved = sFull;
    return TRUE;
}

BOOL CDimm::WriteFileToFolder(const CString& sFolder, const CString& sFileName, const void* pData, uint32_t nLength)
{
    // The file name is a bare name: no folder, no drive, no parent.
    if (sFileName.IsEmpty() || sFileName.FindOneOf("\\/:") >= 0 || sFileName == "." || sFileName == "..")
        return FALSE;
    CString sPath;
    if (!CreateFolderPath(sFolder + sFileName, sPath))
        return FALSE;

    // The bytes go to a file of their own first, which then takes the name
    // in one step: a write that fails part-way (a full disc) leaves the file
    // of that name as it was, never cut short, and removes its own.
    const CString sPartPath = sPath + kPartSuffix;
    BOOL written = FALSE;
    CDimmLock lock(FileWriteLock());
    CFile file;
    if (file.Open((LPCSTR)sPartPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        written = TRUE;
        try {
            if (nLength != 0)
                file.Write(pData, nLength);
        } catch (CFileException* e) {
            e->Delete();
            written = FALSE;
        }
        try {
            file.Close();
        } catch (CFileException* e) {
            e->Delete();
            file.Abort();
            written = FALSE;
        }
        if (written)
            written = MoveFileExA((LPCSTR)sPartPath, (LPCSTR)sPath, MOVEFILE_REPLACE_EXISTING);
        if (!written)
            DeleteFileA((LPCSTR)sPartPath);
    }
    return written;
}
