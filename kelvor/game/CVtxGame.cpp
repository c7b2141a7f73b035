#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CVariableDatabase.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/LoadingScreen.h"
#include "object/CGameObject.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstring>
#include <new>

namespace {

// The IDS lists preloaded when the game state is built, in this order.
const char* const kPreloadedIds[CVtxGame::kIdsPreloadCount] = {
    "ea",    "object",  "faction", "specific", "team",  "general",  "race",     "stats",
    "state", "scrlev",  "gender",  "class",    "spell", "boolean",  "wprof",    "astyles",
    "delta", "GTimes",  "eyesight", "animstat", "time", "timeoday", "internal"};

// The folders the resource manager indexes for the game, in this order.
const char* const kIndexedFolders[] = {".\\scripts\\", ".\\sounds\\", ".\\portraits\\", ".\\characters\\"};

// One progress step of DestroyGame; seven of them fill the 5000000.
constexpr DWORD kDestroyStep = 714285;
constexpr DWORD kDestroyTotal = 5000000;

constexpr int16_t kAnimationTestDefaults[5] = {49, 48, 48, -1, -1};

// The progress display of a game's end, and the sleeps of its two waits.
constexpr DWORD kEndOfGameDisplay = 7;
constexpr DWORD kOpenWaitMs = 25;
constexpr DWORD kCloseWaitMs = 50;

// The display opens only once no frame is pending, so that none draws it
// half set up.
void OpenEndOfGameDisplay()
{
    if (g_pDravek == nullptr)
        return;
    loadingscreen::WaitForFrame(kOpenWaitMs, FALSE);
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.Reset();
    g_pDravek->DrawProgress(1, kEndOfGameDisplay, 0, 0, 0, 0, 0, 0, 0, 0, 255);
    cStatus.m_showing = 1;
    cStatus.m_value1 = kEndOfGameDisplay;
    cStatus.m_total = kDestroyTotal;
}

// The work is complete; the display closes once a frame has shown it so.
void CloseEndOfGameDisplay()
{
    if (g_pDravek == nullptr)
        return;
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.m_progress = cStatus.m_total;
    cStatus.m_byte2 = 1;
    loadingscreen::WaitForDrawnFrame(kCloseWaitMs, TRUE);
    g_pDravek->DrawProgress(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255);
    cStatus.m_showing = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CVtxGame::CVtxGame()
{
    m_objectRegistry.m_pRemoteArray = &m_remoteObjectArray;
    g_pObjectRegistry = &m_objectRegistry;
    // The path search's node limit is read with the game state, so that the
    // value written back at shut-down is the one in force; "Environmental
    // Audio" is answered by the frame before a game reads the options.
    if (g_pDravek != nullptr) {
        const CString sIni = g_pDravek->GetIniFileName();
        CPathSearch::ReadNodeLimit(sIni);
        m_options.m_environmentalAudio =
            static_cast<int32_t>(GetPrivateProfileIntA("Game Options", "Environmental Audio", 1, sIni));
    }
    m_paletteBitmaps.Load(CString("pal"));
    m_masterPalette.SetResRef(CResourceName("MPALETTE"));

    m_temporaryFolder = ".\\temp\\";
    m_scriptsFolder = kIndexedFolders[0];
    m_soundsFolder = kIndexedFolders[1];
    m_portraitsFolder = kIndexedFolders[2];
    m_charactersFolder = kIndexedFolders[3];
    m_singlePlayerSaveFolder = ".\\save\\";
    m_multiplayerSaveFolder = ".\\mpsave\\";
    if (g_pDravek != nullptr) {
        DK_ASSERT(g_pDravek->m_dimm.DeleteFolderFiles(m_temporaryFolder, TRUE));
        for (const char* szFolder : kIndexedFolders)
            g_pDravek->m_dimm.AddIndexedFolder(CString(szFolder), TRUE);
    }

    m_worldMapPointerImage.SetResource(CResourceName("wmcpntr"));
    m_objectTypeSymbols.Load(CResourceName("SVTRIOBJ"), FALSE);

    m_searchMapBuffer = new (std::nothrow) CPathNode*[kSearchMapCells]();
    if (m_searchMapBuffer != nullptr)
        m_pathSearch = new CPathSearch(m_searchMapBuffer);

    pathSearchSemaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    if (pathSearchSemaphore.load() == nullptr)
        return;   // no default variables, no IDS preload, no spell-visual mode
    g_pSpellVisualMode = new CSpellVisualMode;
    ReadDefaultVariables();
    m_resourceData.LoadFromResource("resdata");
    for (const char* szName : kPreloadedIds)
        m_idsCache.Get(CString(szName));
}

CVtxGame::~CVtxGame()
{
    DestroyDisposableItems();
    if (m_gameInProgress.load()) {
        if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive())
            g_pDravek->m_network.LeaveSession(1);
        DestroyGame(FALSE, FALSE);
    }
    // An area can be loaded while no game runs (a character record from
    // another machine, a debug command); nothing else would free it.
    for (CGameArea*& pArea : m_areaSlots) {
        delete pArea;
        pArea = nullptr;
    }
    // A complete construction made the semaphore; a thread that has ended by
    // itself has closed it, but its handle is still here.
    if (pathSearchSemaphore.load() != nullptr || m_hPathSearchThread != nullptr) {
        StopPathSearchThread();
        delete m_pathSearch;
        m_pathSearch = nullptr;
        delete[] m_searchMapBuffer;
        m_searchMapBuffer = nullptr;
        m_controlledCreatures.RemoveAll();
        delete g_pSpellVisualMode;
        g_pSpellVisualMode = nullptr;
        if (g_pDravek != nullptr)
            for (const char* szFolder : kIndexedFolders)
                g_pDravek->m_dimm.RemoveIndexedFolder(CString(szFolder), FALSE);
    } else {
        delete m_pathSearch;
        delete[] m_searchMapBuffer;
    }
    if (g_pObjectRegistry == &m_objectRegistry)
        g_pObjectRegistry = nullptr;
}

// ---------------------------------------------------------------------------
// The path-search thread

BOOL CVtxGame::StartPathSearchThread()
{
    if (m_hPathSearchThread != nullptr)
        return TRUE;
    if (pathSearchSemaphore.load() == nullptr)
        return FALSE;
    m_hPathSearchThread = CreateThread(nullptr, 0, &PathSearchThreadProc, this, 0, nullptr);
    if (m_hPathSearchThread == nullptr) {
        // Without the thread there is no shutdown to wait for.
        CloseHandle(pathSearchSemaphore.exchange(nullptr));
        return FALSE;
    }
    return TRUE;
}

// The quit handshake: the quit member and one release of the semaphore end
// the thread, which closes the semaphore and zeroes the member. Only a
// thread that was started is waited for (joined, not polled); otherwise the
// semaphore is closed here.
void CVtxGame::StopPathSearchThread()
{
    {
        CSingleLock cLock(&searchLock, TRUE);
        pathThreadStop.store(1);
        ReleaseSemaphore(pathSearchSemaphore.load(), 1, nullptr);
    }
    if (m_hPathSearchThread != nullptr) {
        WaitForSingleObject(m_hPathSearchThread, INFINITE);
        CloseHandle(m_hPathSearchThread);
        m_hPathSearchThread = nullptr;
    }
    HANDLE hLeft = pathSearchSemaphore.exchange(nullptr);
    if (hLeft != nullptr)
        CloseHandle(hLeft);
}

// ---------------------------------------------------------------------------
// A game's start and end

void CVtxGame::InitGame()
{
    CDisplayMode* pMode = CurrentDisplayMode();
    m_tileMemoryPool.Init(pMode);
    ServiceFrameMusic();
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive())
        for (int32_t n : {1, 3, 2, 5, 6, 7, 4, 0})
            m_permissions.SetPermission(n, 1);
    ReadKeyMap();
    ReadGameOptions();
    if (g_pDravek != nullptr)
        g_pDravek->NotifyGameStarted();
    ServiceFrameMusic();
    m_actionButtons.SetMode(0);
    if (pMode != nullptr)
        pMode->m_tintColor = 0xFFFFFF;
    m_clock.m_gameTime = CTimerWorld::kDayStart + 1;
    m_clock.ApplyTimeOfDay();
    if (g_pKelvorDravek != nullptr)
        for (CTalkEntry& cEntry : m_talkEntries)
            g_pKelvorDravek->m_cTlkTable.Fetch(0xFFFFFFFFu, cEntry);
    for (BYTE i = 0; i < kCharacterSlotCount; ++i)
        EnablePortraitButton(i, FALSE);
    m_gameWord = 0;
    std::memset(m_ownedObjects, 0, sizeof(m_ownedObjects));
    m_gameMode = m_newGameFlag ? kGameModeCutScene : kGameModeNormal;
    cutSceneMode = m_newGameFlag ? 1 : 0;
    m_masterArea = nullptr;
    m_clickWord = 0;
    m_partyScriptsSwitch = 0;
    m_objectFlag = 0;
    m_gameInProgress.store(1);
    m_controlledCreatures.RemoveAll();
    m_journal.RemoveAll();
    m_globalVariables.Clear();
    m_objectNameTable.Clear();
    ServiceFrameMusic();
    for (CColorPalette& cPalette : m_colorPalettes)
        cPalette.SetType(1);
    m_colorPalettes[0].SetRangeFromBitmap(0, 54, m_masterPalette);
    m_colorPalettes[1].SetRangeFromBitmap(0, 65, m_masterPalette);
    ValidateArchiveCache();
    m_countdownWords[0] = 0;
    m_countdownWords[1] = 0;
    ReadDefaultVariables();
}

void CVtxGame::DestroyGame(BOOL bShowProgress, BOOL bNested)
{
    const BOOL bOwnDisplay = bShowProgress && !bNested;
    const BOOL bStep = bShowProgress || bNested;
    if (bOwnDisplay)
        OpenEndOfGameDisplay();
    auto step = [this, bStep]() {
        if (bStep)
            AdvanceProgress(kDestroyStep, FALSE);
    };

    m_destroyingFlag = 1;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr)
        pWorld->m_weather.ResetWeather(GetVisibleArea(), m_clock.m_gameTime);
    if (g_pDravek != nullptr)
        g_pDravek->m_dimm.RemoveIndexedFolder(m_temporaryFolder, TRUE);

    // The areas go under the world screen's lock, which its drawing holds.
    if (pWorld != nullptr)
        pWorld->m_lock.Lock();
    m_visibleAreaIndex = 0;
    for (CGameArea*& pArea : m_areaSlots) {
        delete pArea;
        pArea = nullptr;
    }
    if (pWorld != nullptr)
        pWorld->m_lock.Unlock();
    step();

    for (int i = 0; i < kCharacterSlotCount; ++i) {
        EnablePortraitButton(static_cast<BYTE>(i), FALSE);
        if (m_fixedCharacterSlots[i] != -1 && UnregisterAndDelete(m_fixedCharacterSlots[i]))
            m_fixedCharacterSlots[i] = -1;
        m_partyIds[i] = -1;
    }
    m_partyCount = 0;
    step();

    while (!m_formerPartyMembers.IsEmpty())
        UnregisterAndDelete(m_formerPartyMembers.RemoveHead());
    step();

    interactionMode = 0;
    m_respawnPending = 0;
    areaPointer = 4;
    targetKind = 255;
    m_highlightAll = 0;
    extendedSearch.store(1);
    std::memcpy(m_animationTestState, kAnimationTestDefaults, sizeof(m_animationTestState));
    m_gameInProgress.store(0);

    for (CGameObject*& pObject : m_ownedObjects) {
        delete pObject;
        pObject = nullptr;
    }
    step();

    selectionGroup.Clear();
    m_controlledCreatures.RemoveAll();
    if (g_pDravek != nullptr)
        g_pDravek->NotifyGameEnded();
    step();

    m_objectRegistry.Clear();
    step();

    if (g_pDravek != nullptr)
        DK_ASSERT(g_pDravek->m_dimm.DeleteFolderFiles(m_temporaryFolder, TRUE));
    step();
    m_destroyingFlag = 0;

    if (bOwnDisplay)
        CloseEndOfGameDisplay();
    m_tileMemoryPool.Destroy();
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->ClearMusicPositions();
}

// Unregisters a creature of the game (thread 0) and deletes it; false when
// the registry refuses, and then it is left alone.
BOOL CVtxGame::UnregisterAndDelete(int32_t nObjectId)
{
    CGameObject* pObject = nullptr;
    if (m_objectRegistry.Delete(nObjectId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return FALSE;
    delete pObject;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Variables, archives, palettes

void CVtxGame::ReadDefaultVariables()
{
    struct CScopeTarget {
        const char* scope;
        CVariableHash* table;
    };
    const CScopeTarget targets[] = {{"GLOBAL", &m_globalVariables}, {"KAPUTZ", &m_specialVariables}};
    for (const CScopeTarget& cTarget : targets) {
        CVariableDatabase cDatabase(CString("var.var"), CString(cTarget.scope), TRUE);
        for (INT_PTR i = 0; i < cDatabase.GetSize(); ++i) {
            const CVariableDatabaseRecord* pRecord = cDatabase.GetRecord(i);
            CGameVariable cVariable;
            cVariable.SetName(pRecord->GetName());
            cVariable.m_intValue = pRecord->value;
            cTarget.table->AddVariable(cVariable);
        }
    }
}

// Drops every cached archive copy that is shorter than CACHVALD expects: a
// copy cut short by a crash would otherwise be read as the archive.
void CVtxGame::ValidateArchiveCache()
{
    if (g_pDravek == nullptr)
        return;
    CDimm& cDimm = g_pDravek->m_dimm;
    CString sFolder;
    if (!g_pDravek->m_driveAliasList.ResolveFileName(cDimm.m_discCache.GetCacheFolder() + "data\\", sFolder))
        sFolder = cDimm.m_discCache.GetCacheFolder() + "data\\";
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(sFolder + "*.*", &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        CString sName(data.cFileName);
        CString sUpper(sName);
        sUpper.MakeUpper();
        if (sUpper.GetLength() < 4 || sUpper.Right(4) != ".BIF")
            continue;
        const CString sBase = sName.Left(sName.GetLength() - 4);
        C2daPosition cCell{};
        const C2daTable& cTable = m_ruleTables.CACHVALD;
        const CString sSize = cTable.Find(sBase, cCell, FALSE) ? cTable.GetAt(1, cCell.y) : cTable.GetDefault();
        const uint32_t nLocator = cDimm.FindArchiveLocator(sBase);
        if (nLocator != static_cast<uint32_t>(-1))
            cDimm.m_discCache.ValidateArchiveSize(nLocator >> 20, static_cast<uint32_t>(atoi(sSize)));
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

CBitmapImage* CVtxGame::GetColorRangeSource(int32_t nNumber, int32_t nVariant)
{
    if (nNumber == CPaletteBitmapSet::kFirstNumber && nVariant == 0)
        return &m_masterPalette;
    return m_paletteBitmaps.Get(nNumber, nVariant);
}

int32_t CVtxGame::GetCurrentChapter()
{
    const CGameVariable* pVariable = GetVariables()->FindVariable("CHAPTER");
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// Changes an existing "CHAPTER" variable; never makes one.
void CVtxGame::SetCurrentChapter(int32_t nChapter)
{
    if (CGameVariable* pVariable = GetVariables()->FindVariable("CHAPTER"))
        pVariable->m_intValue = nChapter;
}
