// The game state's save folders: the save root of single and network play,
// the folder of the current save, and finding, listing, testing and deleting
// the saved games in the root.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include <cstring>
#include <new>

namespace {

// The game file whose presence makes a sub-folder a saved game.
constexpr const char* kSaveMarker = "\\VESHARN.gam";

BOOL IsSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// Inserts the name before the first entry that compares greater (byte-wise),
// or appends it.
void InsertSorted(CStringList& cList, const CString& sName)
{
    POSITION pos = cList.GetHeadPosition();
    while (pos != nullptr) {
        POSITION posHere = pos;
        if (std::strcmp(cList.GetNext(pos), sName) > 0) {
            cList.InsertBefore(posHere, sName);
            return;
        }
    }
    cList.AddTail(sName);
}

} // namespace

// A save or character name is joined into a path as it stands: only a bare
// name is taken (no separator, no drive, not "." or "..", not empty).
BOOL CVtxGame::IsSafeFolderName(const CString& sName)
{
    const int nLength = sName.GetLength();
    if (nLength == 0 || sName == "." || sName == "..")
        return FALSE;
    const char* szName = static_cast<LPCSTR>(sName);
    return std::strpbrk(szName, "\\/:") == nullptr && static_cast<int>(std::strlen(szName)) == nLength;
}

CString CVtxGame::GetSaveRootFolder()
{
    return ResolveSaveRoot(IsSessionOpen());
}

CString CVtxGame::ResolveSaveRoot(BOOL bMultiplayer)
{
    const CString& sRoot = bMultiplayer ? m_multiplayerSaveFolder : m_singlePlayerSaveFolder;
    // Only a name that starts with a drive alias is resolved; a folder
    // relative to the current one stays as stored.
    CString sResolved;
    if (sRoot.Find(':') >= 0 && g_pDravek != nullptr && g_pDravek->m_driveAliasList.ResolveFileName(sRoot, sResolved))
        return sResolved;
    return sRoot;
}

CString CVtxGame::GetSaveFolder()
{
    const CString& sRoot = IsSessionOpen() ? m_multiplayerSaveFolder : m_singlePlayerSaveFolder;
    return sRoot + m_currentSaveName + "\\";
}

CString CVtxGame::GetMultiplayerSaveFolder()
{
    return m_multiplayerSaveFolder + m_currentSaveName + "\\";
}

BOOL CVtxGame::IsSaveFolder(CString sFolderName)
{
    if (!IsSafeFolderName(sFolderName))
        return FALSE;
    const CString sPath = GetSaveRootFolder() + sFolderName + kSaveMarker;
    HANDLE hFile = CreateFileA(sPath, 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(hFile);
    return TRUE;
}

// The saved games of the root in ascending byte order; names that compare
// equal keep the order in which they were found.
CStringList* CVtxGame::GetSaveFolderList()
{
    CStringList* pList = new (std::nothrow) CStringList(10);
    if (pList == nullptr)
        return nullptr;
    RestoreOldSaves();
    WIN32_FIND_DATAA cFound;
    HANDLE hFind = FindFirstFileA(GetSaveRootFolder() + "*.*", &cFound);
    if (hFind == INVALID_HANDLE_VALUE)
        return pList;
    do {
        const CString sName(cFound.cFileName);
        if ((cFound.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || sName == "." || sName == ".."
            || !IsSaveFolder(sName))
            continue;
        InsertSorted(*pList, sName);
    } while (FindNextFileA(hFind, &cFound));
    FindClose(hFind);
    return pList;
}

BOOL CVtxGame::DeleteSaveFolder(CString sFolderName)
{
    if (!IsSafeFolderName(sFolderName) || g_pDravek == nullptr)
        return FALSE;
    const CString sFolder = GetSaveRootFolder() + sFolderName + "\\";
    if (!g_pDravek->m_dimm.DeleteFolderFiles(sFolder))
        return FALSE;
    return RemoveDirectoryA(sFolder);
}
