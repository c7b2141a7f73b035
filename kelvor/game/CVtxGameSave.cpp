// New game, load game and save game.
//
// While a game runs its area files, game file and world map live in the
// temporary folder, which the resource manager indexes. A save writes the
// game's files there, then builds the save in a working folder below it
// (which neither the save lists nor the resource index read), packs it,
// writes it through to the disc, and only then puts it in the save's place
// by exchanging the two folders' names in one step, so that the save's name
// stands for a whole save at every moment: a failure on the way, or the
// program's end, leaves the previous save as it was. The previous save lands
// in the working folder, outside the save root, and is deleted there. No
// other name of the save root is touched.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"
#include "game/LoadingScreen.h"
#include "message/CGameMessageLayer.h"
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"
#include "video/DkVideo.h"

#include <cstring>

namespace {

// Progress displays: kind, total, what a nested operation adds, step.
constexpr DWORD kNewGameKind = 4;
constexpr DWORD kLoadGameKind = 3;
constexpr DWORD kSaveGameKind = 5;
constexpr DWORD kGameTotal = 30000000;
constexpr DWORD kGameAdded = 625000;
// The sleep of the wait for the frame that shows the work complete.
constexpr DWORD kProgressCloseWaitMs = 50;
constexpr DWORD kNewGameStep = 156250;
constexpr DWORD kLoadGameStep = 312500;
constexpr DWORD kSaveTotal = 5000000;
constexpr DWORD kSaveAdded = 2500000;
constexpr DWORD kSaveSessionAdded = 6000000;
constexpr DWORD kSaveAreaAdded = 3000000;
constexpr DWORD kSaveStep = 312500;
constexpr DWORD kSaveLastStep = 1250000;

// The host signal that tells the clients the host saves (each answers with
// the client signal of the same code), and one pass of the wait for them.
constexpr uint8_t kSaveSignalCode = 'E';
constexpr DWORD kSessionWaitMs = 60;

// Refusals and the low-disk texts.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kRefusedInDialog = 34593;
constexpr DWORD kRefusedSuspended = 34594;
constexpr DWORD kRefusedGameWord = 34595;
constexpr DWORD kRefusedInStore = 34596;
constexpr DWORD kLowDiskBefore = 31577;
constexpr DWORD kLowDiskAfter = 31576;
constexpr DWORD kLowDiskBeforeStyle = 0x34;   // yes/no, exclamation
constexpr DWORD kLowDiskAfterStyle = 0x10;    // stop icon

// The free space a save needs: sectors, and bytes.
constexpr DWORD kMinFreeSectors = 1500;
constexpr DWORD kMinFreeBytes = 5000000;

constexpr uint16_t kGameType = 1013;
constexpr uint16_t kBitmapType = 1;
constexpr const char* kGameName = "VESHARN";
constexpr const char* kWorldMapName = "WORLDMAP";
constexpr const char* kPictureFile = "VESHARN.BMP";
// The save's picture: the top of the screen above the interface, captured
// from surface 0 reduced by five (128 x 81).
constexpr RECT kSnapshotRect = {0, 0, 640, 405};
constexpr int kSnapshotSurface = 0;
constexpr int kSnapshotReduction = 5;
constexpr const char* kPortraitPrefix = "PORTRT";
constexpr const char* kNoPortrait = "noportsm";
// The row of working folders under the temporary folder ("saving\",
// "saving1\", ...): one that cannot be deleted leaves the next to the next
// save.
constexpr const char* kWorkingFolder = "saving";
constexpr int kWorkingFolderCount = 16;
// Under the temporary folder: where the previous save waits while a save
// replaces it by two renames, for the single and the network save root.
constexpr const char* kOldSaveHolders[2] = {"oldsave\\", "oldmpsave\\"};
// A file name under a folder that makes CDimm::CreateFolderPath make the
// whole folder.
constexpr const char* kFolderPlaceholder = "foo.bar";
constexpr const char* kIndexedFolders[] = {".\\scripts\\", ".\\sounds\\", ".\\portraits\\", ".\\characters\\"};

BOOL IsSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// The multiplayer screen saves the game itself: the characters and the wait
// for the other players are its own.
BOOL IsMultiplayerScreenSaving()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenMultiPlayer != nullptr &&
           g_pKelvorDravek->m_pScreenMultiPlayer->m_saving != 0;
}

// The frame shows the progress display while the operation runs.
void OpenProgress(DWORD nKind, DWORD nTotal)
{
    if (g_pDravek == nullptr)
        return;
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.Reset();
    cStatus.m_value1 = nKind;
    cStatus.m_total = nTotal;
    cStatus.m_showing = 1;
}

// The work is complete; once the frame has drawn it (only while the engine
// draws frames at all) the display is closed.
void CloseProgress()
{
    if (g_pDravek == nullptr)
        return;
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.m_progress = cStatus.m_total;
    loadingscreen::WaitForDrawnFrame(kProgressCloseWaitMs, TRUE);
    cStatus.m_showing = 0;
}

// The application is asked to close, with a confirmation box of that style
// and text.
void RequestClose(DWORD dwStyle, DWORD dwText)
{
    if (g_pKelvorDravek == nullptr)
        return;
    g_pKelvorDravek->m_dwCloseQueryStyle = dwStyle;
    g_pKelvorDravek->m_strrefCloseQuery = dwText;
    PostMessageA(g_pKelvorDravek->GetMainWindow()->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

// Deletes a file of the folder; only "not found" counts as done.
void DeleteTemporaryFile(const CString& sFolder, const CString& sName)
{
    if (!DeleteFileA(sFolder + sName))
        DK_ASSERT(GetLastError() == ERROR_FILE_NOT_FOUND);
}

void DeletePicturesAndPortraits(const CString& sFolder)
{
    DeleteTemporaryFile(sFolder, kPictureFile);
    for (int i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
        CString sName;
        sName.Format("%s%d.BMP", kPortraitPrefix, i);
        DeleteTemporaryFile(sFolder, sName);
    }
}

// Empties one of the program's own folders (read-only files too) and
// removes it; TRUE when it is gone.
BOOL RemoveFolder(const CString& sFolder)
{
    if (GetFileAttributesA(sFolder) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    return g_pDravek->m_dimm.DeleteFolderFiles(sFolder, TRUE) && RemoveDirectoryA(sFolder);
}

// The folder name without its closing backslash, as renames take it.
CString WithoutSeparator(const CString& sFolder)
{
    CString sName = sFolder;
    sName.TrimRight('\\');
    return sName;
}

// The working folder of that place in the row, with its backslash.
CString WorkingFolder(const CString& sTemporaryFolder, int nIndex)
{
    CString sName;
    if (nIndex == 0)
        sName.Format("%s%s\\", static_cast<LPCSTR>(sTemporaryFolder), kWorkingFolder);
    else
        sName.Format("%s%s%d\\", static_cast<LPCSTR>(sTemporaryFolder), kWorkingFolder, nIndex);
    return sName;
}

BOOL MakeFolder(const CString& sFolder)
{
    CString sCreated;
    return g_pDravek->m_dimm.CreateFolderPath(sFolder + kFolderPlaceholder, sCreated);
}

// A bitmap of 8 or 24 bits per pixel, demanded; null otherwise.
CBmpResource* DemandPortrait(const CResourceName& cName)
{
    CDimm& dimm = g_pDravek->m_dimm;
    auto* pBitmap = static_cast<CBmpResource*>(dimm.GetResourceObject(cName, kBitmapType));
    if (pBitmap == nullptr)
        return nullptr;
    if (pBitmap->Demand() != nullptr) {
        const int nBits = pBitmap->GetBitCount();
        if (nBits == 8 || nBits == 24)
            return pBitmap;
        pBitmap->Release();
    }
    dimm.ReleaseResourceObject(pBitmap);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// New game and load game

void CVtxGame::NewGame(BOOL bShowProgress, BOOL bNested)
{
    const BOOL bOwn = bShowProgress && !bNested;
    auto step = [this, bShowProgress, bNested]() {
        if (bShowProgress || bNested)
            AdvanceProgress(kNewGameStep, FALSE);
    };
    if (bOwn)
        OpenProgress(kNewGameKind, kGameTotal);
    else if (bNested && g_pDravek != nullptr)
        g_pDravek->m_progressStatus.AddToTotal(kGameAdded);

    m_buildingFlag = 1;
    m_newGameFlag = 1;
    InitGame();
    step();
    if (g_pDravek != nullptr) {
        CDimm& dimm = g_pDravek->m_dimm;
        const BOOL bEmptied = dimm.DeleteFolderFiles(m_temporaryFolder, TRUE);
        DK_ASSERT(bEmptied);
        for (const char* szFolder : kIndexedFolders)
            dimm.AddIndexedFolder(szFolder, TRUE);
        dimm.AddIndexedFolder(m_temporaryFolder, TRUE);
    }
    step();
    m_worldMap.Load(CResourceName(kWorldMapName));
    m_startPendingFlag.store(0);
    m_currentSaveName = "default";
    m_buildingFlag = 0;
    m_saveTimeWord = m_clock.m_gameTime;
    step();
    if (bOwn)
        CloseProgress();
    SetReputation(-1, FALSE);
    m_startFlag = 1;
}

BOOL CVtxGame::LoadGame(BOOL bShowProgress, BOOL bNested)
{
    DK_ASSERT(!m_currentSaveName.IsEmpty());
    if (!IsSafeFolderName(m_currentSaveName) || g_pDravek == nullptr)
        return FALSE;
    m_startFlag = 0;
    const BOOL bOwn = bShowProgress && !bNested;
    auto step = [this, bShowProgress, bNested]() {
        if (bShowProgress || bNested)
            AdvanceProgress(kLoadGameStep, FALSE);
    };
    if (bOwn)
        OpenProgress(kLoadGameKind, kGameTotal);
    else if (bNested)
        g_pDravek->m_progressStatus.AddToTotal(kGameAdded);

    m_buildingFlag = 1;
    m_newGameFlag = 0;
    InitGame();
    step();
    CDimm& dimm = g_pDravek->m_dimm;
    const BOOL bEmptied = dimm.DeleteFolderFiles(m_temporaryFolder, TRUE);
    DK_ASSERT(bEmptied);
    RestoreOldSaves();
    // The save named "default" of a single game lies with the network saves.
    CString sSource = GetSaveFolder();
    if (sSource == m_singlePlayerSaveFolder + "default\\")
        sSource = m_multiplayerSaveFolder + m_currentSaveName + "\\";
    const BOOL bCopied = dimm.CopyFolderFiles(sSource, m_temporaryFolder);
    DK_ASSERT(bCopied);
    const BOOL bUnpacked = dimm.ReadSaveArchive(m_temporaryFolder, sSource);
    DK_ASSERT(bUnpacked);
    step();
    DeletePicturesAndPortraits(m_temporaryFolder);
    dimm.RemoveIndexedFolder(m_temporaryFolder, TRUE);
    dimm.AddIndexedFolder(m_temporaryFolder, TRUE);
    m_worldMap.Load(CResourceName(kWorldMapName));

    CResource* pGameFile = dimm.GetResourceObject(CResourceName(kGameName), kGameType);
    const BYTE* pData = pGameFile != nullptr ? static_cast<const BYTE*>(pGameFile->Demand()) : nullptr;
    const BOOL bRead =
        pData != nullptr && ReadGameFile(pData, pGameFile->GetSize(), bShowProgress || bNested);
    if (pData != nullptr)
        pGameFile->Release();
    if (pGameFile != nullptr)
        dimm.ReleaseResourceObject(pGameFile);
    m_startPendingFlag.store(0);
    m_buildingFlag = 0;
    if (!bRead) {
        // A damaged save: the half-built game is ended and the caller told.
        if (bOwn)
            CloseProgress();
        DestroyGame(FALSE, FALSE);
        return FALSE;
    }
    if (IsSessionOpen() && g_pDravek->m_network.IsHost())
        m_remoteObjectArray.ChangeControlOnLoadGame();
    m_saveTimeWord = m_clock.m_gameTime;
    if (bOwn)
        CloseProgress();
    m_startFlag = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Saving

BOOL CVtxGame::CanSaveGame(DWORD& dwReason, BOOL bForce, BOOL bAllowAfterDialog)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CEngineScreen* pCurrent = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetCurrentScreen() : nullptr;
    dwReason = kNoText;
    if (!bForce && IsSessionOpen() && !g_pDravek->m_network.IsHost())
        return FALSE;
    if (m_gameMode == kGameModeDialog || m_gameMode == kGameModeDialogLocked) {
        dwReason = kRefusedInDialog;
        return FALSE;
    }
    if (pWorld != nullptr && pWorld->m_cutSceneLeaveTicks > 0 && !bAllowAfterDialog) {
        dwReason = kRefusedInDialog;
        return FALSE;
    }
    if (m_multiplayerSettings.dialogueOwnerActive == 1)
        return FALSE;
    if ((pWorld != nullptr && pWorld->m_resting == 1) ||
        (pCurrent != nullptr && (pCurrent == g_pKelvorDravek->m_pKelvorProjector ||
                                 pCurrent == g_pKelvorDravek->m_pScreenChapter))) {
        dwReason = kRefusedSuspended;
        return FALSE;
    }
    if (m_gameWord != 0) {
        dwReason = kRefusedGameWord;
        return FALSE;
    }
    if (!bForce && pCurrent != nullptr && pCurrent == g_pKelvorDravek->m_pScreenStore) {
        dwReason = kRefusedInStore;
        return FALSE;
    }
    for (CGameArea* pArea : m_areaSlots)
        if (pArea != nullptr && !pArea->CanSaveGame(dwReason))
            return FALSE;
    dwReason = kNoText;
    return TRUE;
}

CResource* CVtxGame::WriteSnapshot()
{
    if (g_pDravek == nullptr)
        return nullptr;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->RenderAreaSnapshot();
    CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen();
    if (pCurrent == nullptr || pCurrent->m_videoMode == nullptr)
        return nullptr;
    BYTE* pData = nullptr;
    DWORD nDataSize = 0;
    if (!pCurrent->m_videoMode->CaptureBitmap(&pData, kSnapshotSurface, kSnapshotRect, nDataSize, kSnapshotReduction) ||
        pData == nullptr)
        return nullptr;
    CResource* pResource = g_pDravek->m_dimm.GetResourceObject(CResourceName(kGameName), kBitmapType);
    if (pResource != nullptr) {
        pResource->Request();
        pResource->WriteToFolder(m_temporaryFolder, pData, nDataSize);
    }
    delete[] pData;
    return pResource;
}

void CVtxGame::ReleaseSnapshot(CResource* pResource)
{
    if (pResource == nullptr || g_pDravek == nullptr)
        return;
    pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(pResource);
}

// The game file, the areas that may be saved and the world map into the
// temporary folder; FALSE at the first one that cannot be written. An area
// flagged as never saved is left out: the player's saves are refused while
// one is loaded, but a save on travel does not ask first.
static BOOL WriteSaveFiles(CVtxGame& game, BOOL bCount)
{
    CDimm& dimm = g_pDravek->m_dimm;
    BYTE* pGameFile = nullptr;
    DWORD nGameFileSize = 0;
    game.WriteGameFile(pGameFile, nGameFileSize, bCount);
    DK_ASSERT(pGameFile != nullptr);
    const BOOL bGameWritten =
        dimm.WriteFileToFolder(game.m_temporaryFolder, CString(kGameName) + ".GAM", pGameFile, nGameFileSize);
    delete[] pGameFile;
    if (!bGameWritten)
        return FALSE;
    for (CGameArea* pArea : game.m_areaSlots) {
        if (pArea == nullptr || pArea->IsNeverSaved())
            continue;
        uint8_t* pAreaData = nullptr;
        uint32_t nAreaSize = 0;
        pArea->Marshal(&pAreaData, &nAreaSize, static_cast<uint8_t>(bCount));
        DK_ASSERT(pAreaData != nullptr);
        const BOOL bAreaWritten = dimm.WriteFileToFolder(
            game.m_temporaryFolder, pArea->resourceName.GetString() + ".ARE", pAreaData, nAreaSize);
        delete[] pAreaData;
        if (!bAreaWritten)
            return FALSE;
        ServiceFrameMusic();
    }
    return game.m_worldMap.Marshal(game.m_temporaryFolder);
}

// Enough free space on the current drive: 1500 free sectors and 5,000,000
// bytes.
static BOOL HasFreeSpaceForSave(CVtxGame::FreeSpaceQuery pfnQuery)
{
    DWORD nSectorsPerCluster = 0;
    DWORD nBytesPerSector = 0;
    DWORD nFreeClusters = 0;
    DWORD nClusters = 0;
    if (pfnQuery == nullptr || !pfnQuery(nullptr, &nSectorsPerCluster, &nBytesPerSector, &nFreeClusters, &nClusters) ||
        nBytesPerSector == 0)
        return FALSE;
    const uint64_t nFreeSectors = uint64_t{nFreeClusters} * nSectorsPerCluster;
    return nFreeSectors >= kMinFreeSectors && nFreeSectors >= kMinFreeBytes / nBytesPerSector;
}

int32_t CVtxGame::SaveGame(BOOL bShowProgress, BOOL bNested, BOOL /*bThirdFlag*/)
{
    DK_ASSERT(!m_currentSaveName.IsEmpty());
    // A name the file system would refuse for a folder is refused before
    // anything is written.
    if (!IsSafeFolderName(m_currentSaveName) || m_currentSaveName.GetLength() > kMaxSaveNameLength ||
        g_pDravek == nullptr)
        return 0;
    const BOOL bOwn = bShowProgress && !bNested;
    const BOOL bCount = bShowProgress || bNested;
    auto step = [this, bCount](DWORD nAmount) {
        if (bCount)
            AdvanceProgress(nAmount, FALSE);
    };
    if (!HasFreeSpaceForSave(m_pfnFreeSpace)) {
        if (bNested)
            CloseProgress();
        RequestClose(kLowDiskBeforeStyle, kLowDiskBefore);
        return 0;
    }
    const BOOL bSessionSave = IsSessionOpen() && !IsMultiplayerScreenSaving();
    if (bOwn)
        OpenProgress(kSaveGameKind, kSaveTotal);
    if (bCount) {
        DWORD nAdded = kSaveAdded + (bSessionSave ? kSaveSessionAdded : 0);
        for (CGameArea* pArea : m_areaSlots)
            if (pArea != nullptr)
                nAdded += kSaveAreaAdded;
        g_pDravek->m_progressStatus.AddToTotal(nAdded);
        AdvanceProgress(0, TRUE);
    }
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (bSessionSave)
        BeginSessionSave(pWorld, bCount);

    m_drawAndSaveLock.Lock();
    const BOOL bPortraits = WritePortraits();
    m_drawAndSaveLock.Unlock();
    if (!bPortraits) {
        if (bOwn)
            CloseProgress();
        return 0;
    }
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cProgressDisplay.Reset();
    if (bNested)
        step(kSaveStep);
    step(kSaveStep);

    CDimm& dimm = g_pDravek->m_dimm;
    // Any file of the save that cannot be written (a full disc, a save
    // folder that cannot be written) stops it: the previous save stays as
    // it was and the game goes on.
    if (!WriteSaveFiles(*this, bCount) || !StoreSaveFolder()) {
        DeletePicturesAndPortraits(m_temporaryFolder);
        dimm.m_keyTable.Reload();
        if (bSessionSave)
            WaitForSessionSave(pWorld);
        if (bOwn)
            CloseProgress();
        return 0;
    }
    DeletePicturesAndPortraits(m_temporaryFolder);
    step(kSaveStep);
    // Re-indexes the folders in place: the resource objects that loaded
    // areas still hold (tile maps among them) stay where they are.
    dimm.m_keyTable.Reload();
    step(kSaveStep);
    WriteGameOptions();
    m_saveTimeWord = m_clock.m_gameTime;
    if (bSessionSave && !WaitForSessionSave(pWorld)) {
        // The session ended while the others were awaited: the save stands.
        if (bCount)
            CloseProgress();
        return 1;
    }
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cProgressDisplay.Reset();
    step(kSaveLastStep);
    if (bOwn)
        CloseProgress();
    if (!HasFreeSpaceForSave(m_pfnFreeSpace)) {
        RequestClose(kLowDiskAfterStyle, kLowDiskAfter);
        return 0;
    }
    return 1;
}

// A save in a network game: play pauses for everybody, the party's
// characters are fetched from the players that control them and sent to
// all, and the clients are told that the host saves.
void CVtxGame::BeginSessionSave(CZvVtxScreenWorld* pWorld, BOOL bShowProgress)
{
    if (pWorld != nullptr)
        pWorld->BeginSavePause();
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    if (pLayer == nullptr)
        return;
    pLayer->DemandCharacters(1, 0, static_cast<BYTE>(bShowProgress));
    pLayer->SendCharacters(1, 0, static_cast<BYTE>(bShowProgress));
    pLayer->SendHostSignal(kSaveSignalCode);
}

// Waits, serving the other machines' blocking requests, until every player
// has confirmed the save and the world screen resumes. FALSE when the
// session ended meanwhile; the pause is then ended here, as nobody is left
// to confirm it, so that the world screen is not left holding play and
// refusing every later save.
BOOL CVtxGame::WaitForSessionSave(CZvVtxScreenWorld* pWorld)
{
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.m_waitByte = 1;
    cStatus.m_value4 = static_cast<DWORD>(-1);   // no one player waited for
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    while (pWorld != nullptr && pWorld->m_resting == 1 && IsSessionOpen()) {
        pWorld->EndSavePause();
        if (pLayer != nullptr)
            pLayer->ServiceBlockingRequests();
        g_pDravek->m_frameDue.store(1);
        Sleep(kSessionWaitMs);
    }
    cStatus.m_waitByte = 0;
    if (IsSessionOpen())
        return TRUE;
    if (pWorld != nullptr && pWorld->m_resting == 1)
        pWorld->ResumeAfterSavePause();
    return FALSE;
}

// Each character's small portrait, in character-slot order, becomes
// "PORTRT<n>" in the temporary folder, n counting the portraits written; a
// portrait that is missing or not of 8 or 24 bits per pixel is replaced by
// "noportsm".
BOOL CVtxGame::WritePortraits()
{
    int32_t nWritten = 0;
    for (int32_t nId : m_fixedCharacterSlots) {
        if (nId == -1)
            continue;
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            return FALSE;
        const CResourceName cPortrait = CResourceName::FromField(
            pCreature->m_baseStats + (CGameSprite::OFS_SMALL_PORTRAIT - CGameSprite::BASE_STATS_OFFSET));
        vtxgame::ReleaseShare(nId);
        CBmpResource* pBitmap = cPortrait.IsValid() ? DemandPortrait(cPortrait) : nullptr;
        if (pBitmap == nullptr)
            pBitmap = DemandPortrait(CResourceName(kNoPortrait));
        if (pBitmap == nullptr)
            continue;
        CString sName;
        sName.Format("%s%d.BMP", kPortraitPrefix, nWritten);
        if (g_pDravek->m_dimm.WriteFileToFolder(m_temporaryFolder, sName, pBitmap->GetData(), pBitmap->GetSize()))
            ++nWritten;
        pBitmap->Release();
        g_pDravek->m_dimm.ReleaseResourceObject(pBitmap);
    }
    return TRUE;
}

// The save is built in a working folder: the temporary folder's files and
// their archive, written through to the disc with the folder itself. Then it
// takes the save's place: the two folders' names are exchanged in one step,
// and the previous save, now in the working folder, is deleted (when it
// cannot be, the next save takes the next working folder). The first save of
// a name is one rename. Where the file system cannot exchange names the old
// save is moved out to wait in the temporary folder before the new one moves
// in (ReplaceSaveByRenames). Last the save root is written through, so that
// the new name lasts.
BOOL CVtxGame::StoreSaveFolder()
{
    CDimm& dimm = g_pDravek->m_dimm;
    RestoreOldSaves();
    CString sWorking;
    if (!PrepareWorkingFolder(sWorking))
        return FALSE;
    if (!dimm.CopyFolderFiles(m_temporaryFolder, sWorking) || !dimm.WriteSaveArchive(sWorking) ||
        !dimm.FlushFolderFiles(sWorking)) {
        RemoveFolder(sWorking);
        return FALSE;
    }
    const CString sRoot = GetSaveRootFolder();
    const CString sSave = sRoot + m_currentSaveName;
    const CString sWorkingName = WithoutSeparator(sWorking);
    BOOL bStored = MakeFolder(sRoot);
    if (bStored) {
        if (GetFileAttributesA(sSave) == INVALID_FILE_ATTRIBUTES)
            bStored = MoveFileA(sWorkingName, sSave);
        else if (!platform::ExchangeFileNames(sWorkingName, sSave))
            bStored = GetLastError() == ERROR_NOT_SUPPORTED && ReplaceSaveByRenames(sWorkingName, sSave);
    }
    // The previous save after an exchange, the unused new one after a
    // failure; a folder that cannot be deleted stays for a later save.
    RemoveFolder(sWorking);
    // The new save has taken its place and loads whether or not the root's
    // write-through succeeds; a failed flush only leaves the rename to the
    // file system's own time, so the save still stands.
    if (bStored)
        dimm.FlushFolder(sRoot);
    return bStored;
}

BOOL CVtxGame::PrepareWorkingFolder(CString& sWorking)
{
    sWorking.Empty();
    for (int i = 0; i < kWorkingFolderCount; ++i) {
        const CString sFolder = WorkingFolder(m_temporaryFolder, i);
        if (RemoveFolder(sFolder) && sWorking.IsEmpty())
            sWorking = sFolder;
    }
    return !sWorking.IsEmpty();
}

BOOL CVtxGame::MoveFolderAside(const CString& sFolder)
{
    for (int i = 0; i < kWorkingFolderCount; ++i) {
        const CString sFree = WithoutSeparator(WorkingFolder(m_temporaryFolder, i));
        if (GetFileAttributesA(sFree) == INVALID_FILE_ATTRIBUTES)
            return MoveFileA(WithoutSeparator(sFolder), sFree);
    }
    return FALSE;
}

// A crash between the two renames leaves the save's name missing and the old
// save whole in its holder, from where RestoreOldSaves puts it back.
BOOL CVtxGame::ReplaceSaveByRenames(const CString& sWorking, const CString& sSave)
{
    const CString sHolder = GetOldSaveHolder(IsSessionOpen());
    const CString sOld = sHolder + m_currentSaveName;
    if (!MakeFolder(sHolder))
        return FALSE;
    // An earlier old copy of the name that could not be deleted.
    if (!RemoveFolder(sOld) && !MoveFolderAside(sOld))
        return FALSE;
    if (!MoveFileA(sSave, sOld))
        return FALSE;
    if (!MoveFileA(sWorking, sSave)) {
        MoveFileA(sOld, sSave);
        return FALSE;
    }
    RemoveFolder(sOld);
    return TRUE;
}

CString CVtxGame::GetOldSaveHolder(BOOL bMultiplayer)
{
    return m_temporaryFolder + kOldSaveHolders[bMultiplayer ? 1 : 0];
}

void CVtxGame::RestoreOldSaves()
{
    if (g_pDravek == nullptr)
        return;
    for (const BOOL bMultiplayer : {FALSE, TRUE}) {
        const CString sHolder = GetOldSaveHolder(bMultiplayer);
        WIN32_FIND_DATAA cFound;
        HANDLE hFind = FindFirstFileA(sHolder + "*.*", &cFound);
        if (hFind == INVALID_HANDLE_VALUE)
            continue;
        const CString sRoot = ResolveSaveRoot(bMultiplayer);
        do {
            const CString sName(cFound.cFileName);
            if ((cFound.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !IsSafeFolderName(sName))
                continue;
            const CString sOld = sHolder + sName;
            if (GetFileAttributesA(sRoot + sName) != INVALID_FILE_ATTRIBUTES)
                RemoveFolder(sOld);   // its save went through
            else if (MakeFolder(sRoot))
                MoveFileA(sOld, sRoot + sName);
        } while (FindNextFileA(hFind, &cFound));
        FindClose(hFind);
    }
}
