// The save-folder helpers of the resource manager (copy and delete every file
// of a folder, the sweep of the maze areas' saved states), the work counting
// of CProgressStatus and the memory report.
//
// The folder helpers run on the thread that saves, loads or resets the maze;
// they keep no state. Folders are tested and created by path: the process's
// working folder is never changed, since other threads resolve ".\" names
// meanwhile. The memory report reads the manager's lists under its
// resource-list lock.
#include "resource/DkDimm.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include <cstddef>
#include <cstdint>

namespace {

// The maze area whose saved state the maze sweep keeps.
constexpr const char* kSparedMazeArea = "AR13FD";

// The name up to its last full stop.
CString StemOf(const char* szName)
{
    CString name(szName);
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

// Calls act(name) for every file (not sub-folder) that the pattern lists in
// the folder (which ends in a separator), going on after a failed call. -1
// when the folder cannot be listed; otherwise 1 when every call succeeded, 0
// when one failed.
template <class Action>
int ForEachListedFile(const CString& folder, LPCSTR szPattern, Action act)
{
    WIN32_FIND_DATAA data{};
    HANDLE hFind = FindFirstFileA((LPCSTR)(folder + szPattern), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return -1;
    int result = 1;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !act(data.cFileName))
            result = 0;
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return result;
}

// Deletes every file (not sub-folder) that the pattern lists in the folder,
// but for those the filter spares. 1 when every deletion succeeded or the
// folder cannot be listed; goes on after a failure.
template <class Spare>
BOOL DeleteListedFiles(const CString& sFolder, LPCSTR szPattern, Spare spare)
{
    const CString folder = CDimm::WithSeparator(CDimm::ResolveFolder(sFolder));
    return ForEachListedFile(folder, szPattern, [&](const char* szName) {
               return spare(szName) || DeleteFileA((LPCSTR)(folder + szName));
           }) != 0;
}

// Clears the read-only attribute of a file that has it.
bool MakeWritable(const CString& path)
{
    const DWORD attributes = GetFileAttributesA((LPCSTR)path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return true;
    return SetFileAttributesA((LPCSTR)path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// Writes a file (or, with FILE_FLAG_BACKUP_SEMANTICS, a folder) through to
// the disc.
bool Flush(const CString& path, DWORD dwFlags)
{
    HANDLE hFile = CreateFileA((LPCSTR)path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | dwFlags, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(hFile) != FALSE;
    CloseHandle(hFile);
    return flushed;
}

// The slot's entry of a per-player array, after the check of its number.
template <class T, size_t N>
T& PlayerSlot(T (&values)[N], SHORT nSlot)
{
    DK_ASSERT(nSlot >= 0 && nSlot < static_cast<int>(N));
    return values[nSlot];
}

// A float product truncated toward zero into 32 bits, as the 32-bit store of
// the original arithmetic leaves it (out-of-range values wrap, never trap).
DWORD TruncateToDword(float value)
{
    if (!(value > -9.0e18f && value < 9.0e18f))
        return 0;
    return static_cast<DWORD>(static_cast<int64_t>(value));
}

} // namespace

// A folder through the drive aliases; unchanged without an alias (or a frame).
CString CDimm::ResolveFolder(const CString& sFolder)
{
    CString resolved;
    if (g_pDravek != nullptr && g_pDravek->m_driveAliasList.ResolveFileName(sFolder, resolved))
        return resolved;
    return sFolder;
}

// The folder with a backslash at its end, so that names join to it.
CString CDimm::WithSeparator(const CString& sFolder)
{
    if (sFolder.IsEmpty() || sFolder.Right(1) == "\\")
        return sFolder;
    return sFolder + "\\";
}


// ---- CDimm folder helpers ------------------------------------------------------------

BOOL CDimm::CopyFolderFiles(const CString& sSource, const CString& sTarget)
{
    CString source = WithSeparator(ResolveFolder(sSource));
    CString target = WithSeparator(ResolveFolder(sTarget));

    // The placeholder file name makes the whole target count as the folder.
    CString created;
    if (!CreateFolderPath(target + "foo.bar", created))
        return FALSE;

    return ForEachListedFile(source, "*.*", [&](const char* szName) {
               const CString copy = target + szName;
               return CopyFileA((LPCSTR)(source + szName), (LPCSTR)copy, FALSE) != 0 && MakeWritable(copy);
           }) == 1;
}

BOOL CDimm::DeleteFolderFiles(const CString& sFolder, BOOL bReadOnlyToo)
{
    if (!bReadOnlyToo)
        return DeleteListedFiles(sFolder, "*.*", [](const char*) { return false; });
    const CString folder = WithSeparator(ResolveFolder(sFolder));
    return DeleteListedFiles(sFolder, "*.*", [&](const char* szName) {
        MakeWritable(folder + szName);
        return false;
    });
}

BOOL CDimm::FlushFolderFiles(const CString& sFolder)
{
    const CString folder = WithSeparator(ResolveFolder(sFolder));
    if (ForEachListedFile(folder, "*.*", [&](const char* szName) { return Flush(folder + szName, 0); }) == 0)
        return FALSE;
    return Flush(folder, FILE_FLAG_BACKUP_SEMANTICS);
}

BOOL CDimm::FlushFolder(const CString& sFolder)
{
    return Flush(WithSeparator(ResolveFolder(sFolder)), FILE_FLAG_BACKUP_SEMANTICS);
}

BOOL CDimm::DeleteMazeAreaFiles(const CString& sFolder)
{
    // The spared area is matched by its name without the extension and
    // without regard to case, whatever extension the area's save gives it.
    return DeleteListedFiles(sFolder, "AR13*.*",
                             [](const char* szName) { return StemOf(szName).CompareNoCase(kSparedMazeArea) == 0; });
}

// ---- Memory report ---------------------------------------------------------------------

namespace {

const char* const kDashLine = "--------------------------------------------------\n";

void WriteLine(const CString& text)
{
    WriteToLogFile(GetLogFile(), text);
}

void WriteLine(LPCSTR szText)
{
    WriteToLogFile(GetLogFile(), CString(szText));
}

void WriteHeading(LPCSTR szTitle)
{
    WriteLine(kDashLine);
    WriteLine(szTitle);
    WriteLine(kDashLine);
}

// One record per resource of the list that has a key entry; answers the sum
// of the sizes of every resource of the list.
uint32_t WriteResourceList(const CObList& list)
{
    uint32_t total = 0;
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        const CResource* pResource = static_cast<const CResource*>(list.GetNext(pos));
        total += pResource->GetSize();
        const CKeyEntry* pEntry = pResource->m_pKeyEntry;
        if (pEntry == nullptr)
            continue;
        CString extension("RES");
        if (g_pDravek != nullptr)
            g_pDravek->GetResourceExtension(pEntry->m_type, extension);
        CString line;
        line.Format("Res:%s %s   size %d\n\n", (LPCSTR)pEntry->m_name.GetString(), (LPCSTR)extension,
                    static_cast<int32_t>(pResource->GetSize()));
        WriteLine(line);
    }
    return total;
}

uint32_t WritePriorityLists(const CObList& high, const CObList& medium, const CObList& low)
{
    uint32_t total = 0;
    WriteLine("    Priority: High\n");
    total += WriteResourceList(high);
    WriteLine("    Priority: Medium\n");
    total += WriteResourceList(medium);
    WriteLine("    Priority: Low\n");
    total += WriteResourceList(low);
    return total;
}

} // namespace

void CDimm::DumpMemoryStats()
{
    // The lists change on the service thread; they are read under their lock.
    CRITICAL_SECTION* pLock = ResourceListLock();
    EnterCriticalSection(pLock);

    WriteHeading("--              Current Memory Stats            --\n");

    CString line;
    line.Format("\nTotal Physical Memory Available: %d\n", static_cast<int32_t>(m_physicalMemory));
    WriteLine(line);
    line.Format("Total Resource Memory Available: %d\n", m_memoryBudget);
    WriteLine(line);
    line.Format("Total Resource Memory Allocated: %d\n\n", static_cast<int32_t>(AllocatedBytes()));
    WriteLine(line);

    WriteHeading("--              Freed List Resources            --\n");
    uint32_t freed = WriteResourceList(m_freedList);
    line.Format("Total Freed Resources: %d\n\n", static_cast<int32_t>(freed));
    WriteLine(line);

    WriteHeading("--               Serviced Resources             --\n");
    uint32_t serviced = WritePriorityLists(m_residentHigh, m_residentMedium, m_residentLow);
    line.Format("Total Serviced Resources: %d\n\n", static_cast<int32_t>(serviced));
    WriteLine(line);

    WriteHeading("--              Requested Resources             --\n");
    uint32_t requested = WritePriorityLists(m_requestHigh, m_requestMedium, m_requestLow);
    line.Format("Total Requested Resources: %d\n\n", static_cast<int32_t>(requested));
    WriteLine(line);

    WriteLine("--------------------------------------------\n");
    FlushLogFile(GetLogFile());

    LeaveCriticalSection(pLock);
}

// ---- CProgressStatus --------------------------------------------------------------------

void CProgressStatus::AddToTotal(DWORD n)
{
    DK_ASSERT(m_total != 0);
    const DWORD p = m_progress;
    const DWORD t = m_total;
    if (p < t && p < t + n) {
        // Scale both by the same factor: the remaining work grows by n while
        // the shown fraction stays.
        float r = static_cast<float>(t - p);
        float f = (r + static_cast<float>(static_cast<int32_t>(n))) / r;
        m_total = TruncateToDword(static_cast<float>(t) * f);
        m_progress = TruncateToDword(static_cast<float>(p) * f);
    } else {
        // Complete work (or a sum that wrapped) stays complete.
        m_total = t + n;
        m_progress = t + n;
    }
    DK_ASSERT(static_cast<int32_t>(m_total) > 0);
}

DWORD CProgressStatus::GetPlayerProgress(SHORT nSlot) const { return PlayerSlot(m_playerProgress, nSlot); }

void CProgressStatus::SetPlayerProgress(SHORT nSlot, DWORD dwValue) { PlayerSlot(m_playerProgress, nSlot) = dwValue; }

DWORD CProgressStatus::GetPlayerTotal(SHORT nSlot) const { return PlayerSlot(m_playerTotal, nSlot); }

void CProgressStatus::SetPlayerTotal(SHORT nSlot, DWORD dwValue) { PlayerSlot(m_playerTotal, nSlot) = dwValue; }

BYTE CProgressStatus::GetPlayerState(SHORT nSlot) const { return PlayerSlot(m_playerState, nSlot); }

void CProgressStatus::SetPlayerState(SHORT nSlot, BYTE bState) { PlayerSlot(m_playerState, nSlot) = bState; }

DWORD CProgressStatus::GetPlayerValue(SHORT nSlot) const { return PlayerSlot(m_playerValue, nSlot); }

void CProgressStatus::SetPlayerValue(SHORT nSlot, DWORD dwValue) { PlayerSlot(m_playerValue, nSlot) = dwValue; }
