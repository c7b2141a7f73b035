// The game's application object: construction, Init, destruction, the
// frame's slots the game overrides, and the program settings. Also the game
// layer's screen base and the progress display.
#include "app/CKelvorDravek.h"

#include "app/C2daTable.h"
#include "app/CMasterEngineScreen.h"
#include "area/CPathSearch.h"
#include "game/CVtxGame.h"
#include "frame/DkAssert.h"
#include "frame/DkWorkerThread.h"
#include "app/KvResTypes.h"
#include "animation/ObjAnimation.h"
#include "ui/VtxCursor.h"
#include "menuscreens/VtxScreenChapter.h"
#include "charscreens/VtxScreenCharacter.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Runs the game on top of the CDravek frame. The constructor reads the window and blitter settings
// and publishes the global pointers; Init then creates the cursor, the screens and the game and
// registers the screens, and ReadOptions can fill the game's options only after that. Two thread
// loops serve the network and the resources until their stop flags are set, and the destructor
// ends both before it deletes anything. The game pointer may be null, so methods test it before
// use. Settings live in an INI file, and a short list, newest first, remembers where songs stood.
CKelvorDravek* g_pKelvorDravek = nullptr;

// The reference is good from the end of the constructor, which stores the pointer, until the
// destructor sets it back to null.
CKelvorDravek& App()
{
    DK_ASSERT(g_pKelvorDravek != nullptr);
    return *g_pKelvorDravek;
}

namespace {

const char kOptions[] = "Program Options";

int32_t ReadInt(LPCSTR szKey, int32_t nDefault, LPCSTR szIniFile)
{
    // The call returns an unsigned number, and the cast restores the sign of a negative one, such
    // as the default window position on a desktop narrower than the screen.
    return static_cast<int32_t>(GetPrivateProfileIntA(kOptions, szKey, nDefault, szIniFile));
}

void WriteInt(LPCSTR szKey, int32_t nValue, LPCSTR szIniFile)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 hold every
    // number.
    char szValue[16];
    std::snprintf(szValue, sizeof(szValue), "%d", nValue);
    WritePrivateProfileStringA(kOptions, szKey, szValue, szIniFile);
}

void WriteSwitch(LPCSTR szKey, BOOL bValue, LPCSTR szIniFile)
{
    WritePrivateProfileStringA(kOptions, szKey, bValue ? "1" : "0", szIniFile);
}

// A volume outside 0 to 100 (compared unsigned, so negatives too) becomes
// its default.
int32_t BoundVolume(int32_t nValue, int32_t nDefault)
{
    // The value is replaced, not moved to the nearer end: 120 with a default of 80 gives 80, not
    // 100.
    return static_cast<uint32_t>(nValue) > 100u ? nDefault : nValue;
}

BOOL FileExists(const CString& sPath)
{
    const DWORD dwAttributes = GetFileAttributesA(sPath);
    // A directory of that name does not count as the file.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The network thread's idle wait, cut short by the stop: the stop event is set
// with the flag, so the thread sleeps in the kernel rather than polling.
void IdleWait(const std::atomic<LONG>& stopFlag, HANDLE hStopEvent, DWORD dwMilliseconds)
{
    if (stopFlag.load())
        return;
    // The wait ends on the event or on the timeout and does not tell which, so the caller has to
    // read the stop flag again afterwards.
    if (hStopEvent != nullptr) {
        WaitForSingleObject(hStopEvent, dwMilliseconds);
        return;
    }
    // Without an event the flag is read between slices, so a stop is noticed after about 50 ms at
    // most. The time is rounded up to whole slices: 120 ms sleeps three times, 150 ms in all.
    const DWORD dwSlice = 50;
    for (DWORD dwWaited = 0; dwWaited < dwMilliseconds && !stopFlag.load(); dwWaited += dwSlice)
        Sleep(dwSlice);
}

// Takes the pointer by reference and clears it after the delete, so code that runs later in the
// destruction and tests the member finds null rather than a dead object.
template <class T> void DeleteOwned(T*& p)
{
    if (p != nullptr) {
        delete p;
        p = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CKelvorDravek::CKelvorDravek()
    : m_pVtxCursor(nullptr), m_pVtxGame(nullptr), m_pMasterEngineScreen(nullptr), m_pKelvorProjector(nullptr),
      m_pUnusedScreen(nullptr), m_pScreenCharacter(nullptr), m_pScreenCreateChar(nullptr),
      m_pScreenInventory(nullptr), m_pScreenJournal(nullptr), m_pScreenLoad(nullptr), m_pScreenMap(nullptr),
      m_pScreenOptions(nullptr), m_pScreenPriestSpell(nullptr), m_pScreenSave(nullptr), m_pScreenStart(nullptr),
      m_pScreenWizSpell(nullptr), m_pScreenWorld(nullptr), m_pScreenStore(nullptr),
      m_pScreenMultiPlayer(nullptr), m_pScreenConnection(nullptr), m_pScreenWorldMap(nullptr),
      m_pScreenChapter(nullptr), m_pScreenMovies(nullptr), m_pScreenKeyMaps(nullptr),
      m_dwCloseQueryStyle(kDefaultCloseQueryStyle), m_strrefCloseQuery(kDefaultCloseQueryStrRef), m_bStartFlag(1),
      m_hostRequest(0), m_joinRequest(0), m_lobbyConnected(0), m_pMusicPositions(nullptr)
{
    const CString sIni = GetIniFileName();

    const BOOL bFullScreen = ReadInt("Full Screen", 1, sIni) != 0;
    m_fullScreen = bFullScreen;
    m_requestedFullScreen = bFullScreen;
    // The default centres the window: a desktop 1120 pixels wider than the screen puts the left
    // edge at 560. The desktop size must be known before these two lines.
    m_windowX = ReadInt("Screen Position X", (m_desktopWidth - ScreenWidth) / 2, sIni);
    m_windowY = ReadInt("Screen Position Y", (m_desktopHeight - ScreenHeight) / 2, sIni);

    CSoftwareBlitter& cBlitter = m_display.m_softwareBlitter;
    // The values have just come from the file, so they are stored directly rather than through the
    // public setters, which would write them back. FALSE asks for no re-initialising.
    StoreSoftBlitSwitch(cBlitter.m_softBlt, ReadInt("SoftBlt", 0, sIni) != 0, FALSE);
    StoreSoftBlitSwitch(cBlitter.m_softBltFast, ReadInt("SoftBltFast", 0, sIni) != 0, FALSE);
    StoreSoftBlitSwitch(cBlitter.m_softMirrorBlt, ReadInt("SoftMirrorBlt", 0, sIni) != 0, FALSE);
    StoreSoftBlitSwitch(cBlitter.m_softSrcKeyBlt, ReadInt("SoftSrcKeyBlt", 0, sIni) != 0, FALSE);
    StoreSoftBlitSwitch(cBlitter.m_softSrcKeyBltFast, ReadInt("SoftSrcKeyBltFast", 0, sIni) != 0, FALSE);

    // App() finds the object through the first pointer, and CIniFile::LoadFromResource reaches the
    // resource manager through the second, so neither works before this point.
    g_pKelvorDravek = this;
    g_pDravek = this;
    m_pMusicPositions = nullptr;
}

CKelvorDravek::~CKelvorDravek()
{
    // The worker threads run this object's slots: they end before any of it
    // goes away.
    StopWorkerThread(m_stopResourceThread, m_hResourceThread, nullptr);
    StopWorkerThread(m_stopNetworkThread, m_hNetworkThread, m_hNetworkStopEvent);

    // When there is no female file, OpenTalkTables has made the two gender numbers equal, and the
    // second call then names the same table as the first.
    m_cTlkTable.CloseFile(0, MaleTalkGender);
    m_cTlkTable.CloseFile(0, FemaleTalkGender);

    // The frame lets go of the screens first, as an orderly shut-down does:
    // ending a running game below tells every listed screen, and some are
    // deleted before the game.
    m_screenList.RemoveAll();
    DeleteOwned(m_pScreenChapter);
    DeleteOwned(m_pScreenStore);
    // The chapter and store pointers are already null here, while the screens below still exist.
    // Moving this line changes which screens the game's destructor can still reach.
    DeleteOwned(m_pVtxGame);
    DeleteOwned(m_pScreenWorld);
    DeleteOwned(m_pScreenWorldMap);
    DeleteOwned(m_pScreenConnection);
    DeleteOwned(m_pScreenMultiPlayer);
    DeleteOwned(m_pScreenWizSpell);
    DeleteOwned(m_pScreenStart);
    DeleteOwned(m_pScreenSave);
    DeleteOwned(m_pScreenPriestSpell);
    DeleteOwned(m_pScreenOptions);
    DeleteOwned(m_pScreenMap);
    DeleteOwned(m_pScreenLoad);
    DeleteOwned(m_pScreenJournal);
    DeleteOwned(m_pScreenInventory);
    DeleteOwned(m_pScreenCreateChar);
    DeleteOwned(m_pScreenCharacter);
    DeleteOwned(m_pUnusedScreen);
    DeleteOwned(m_pKelvorProjector);
    DeleteOwned(m_pMasterEngineScreen);
    DeleteOwned(m_pScreenMovies);
    DeleteOwned(m_pScreenKeyMaps);
    DeleteOwned(m_pVtxCursor);

    delete[] m_pMusicPositions;
    m_pMusicPositions = nullptr;

    // The test keeps this object from clearing a pointer that names another application object.
    if (g_pKelvorDravek == this)
        g_pKelvorDravek = nullptr;
}

void CKelvorDravek::Init(HINSTANCE /*hInstance*/)
{
    m_pMusicPositions = new (std::nothrow) CMusicPosition[kMusicPositions];
    // A failed allocation leaves the array null, which this and the other music methods test for.
    // Otherwise every entry is marked empty before any search can look at it.
    ClearMusicPositions();

    // The aliases are not read yet: the folder text is used as it stands.
    m_dimm.AddIndexedFolder(CString(".\\override\\"), FALSE);

    InitResources();

    // The non-throwing new leaves a null pointer when memory runs out, so code that uses these
    // members tests them first. The game is created last, when all the screen pointers have their
    // values.
    m_pVtxCursor = new (std::nothrow) CVtxCursor;
    m_pMasterEngineScreen = new (std::nothrow) CMasterEngineScreen;
    m_pKelvorProjector = new (std::nothrow) CKelvorProjector;
    m_pScreenCharacter = new (std::nothrow) CVtxScreenCharacter;
    m_pScreenCreateChar = new (std::nothrow) CVtxScreenCreateChar;
    m_pScreenInventory = new (std::nothrow) CVtxScreenInventory;
    m_pScreenJournal = new (std::nothrow) CVtxScreenJournal;
    m_pScreenLoad = new (std::nothrow) CVtxScreenLoad;
    m_pScreenMap = new (std::nothrow) CVtxScreenMap;
    m_pScreenOptions = new (std::nothrow) CVtxScreenOptions;
    m_pScreenPriestSpell = new (std::nothrow) CVtxScreenPriestSpell;
    m_pScreenSave = new (std::nothrow) CVtxScreenSave;
    m_pScreenStart = new (std::nothrow) CVtxScreenStart;
    m_pScreenWizSpell = new (std::nothrow) CVtxScreenWizSpell;
    m_pScreenWorld = new (std::nothrow) CZvVtxScreenWorld;
    m_pScreenStore = new (std::nothrow) CVtxScreenStore;
    m_pScreenMultiPlayer = new (std::nothrow) CVtxScreenMultiPlayer;
    m_pScreenConnection = new (std::nothrow) CVtxScreenConnection;
    m_pScreenWorldMap = new (std::nothrow) CVtxScreenWorldMap;
    m_pScreenChapter = new (std::nothrow) CVtxScreenChapter;
    m_pScreenMovies = new (std::nothrow) CVtxScreenMovies;
    m_pScreenKeyMaps = new (std::nothrow) CVtxScreenKeyMaps;
    m_pVtxGame = new (std::nothrow) CVtxGame;

    // The path search thread starts only once every screen and the game have been created, so it
    // cannot see half of them missing.
    if (m_pVtxGame != nullptr)
        m_pVtxGame->StartPathSearchThread();

    SetStartingScreen(m_pMasterEngineScreen);

    // The objects are registered in the order they were created; the cursor and the game are not
    // registered. A new screen needs a line here, one in the list above, and one in the
    // destructor.
    AddEngine(m_pMasterEngineScreen);
    AddEngine(m_pKelvorProjector);
    AddEngine(m_pScreenCharacter);
    AddEngine(m_pScreenCreateChar);
    AddEngine(m_pScreenInventory);
    AddEngine(m_pScreenJournal);
    AddEngine(m_pScreenLoad);
    AddEngine(m_pScreenMap);
    AddEngine(m_pScreenOptions);
    AddEngine(m_pScreenPriestSpell);
    AddEngine(m_pScreenSave);
    AddEngine(m_pScreenStart);
    AddEngine(m_pScreenWizSpell);
    AddEngine(m_pScreenWorld);
    AddEngine(m_pScreenStore);
    AddEngine(m_pScreenMultiPlayer);
    AddEngine(m_pScreenConnection);
    AddEngine(m_pScreenWorldMap);
    AddEngine(m_pScreenChapter);
    AddEngine(m_pScreenMovies);
    AddEngine(m_pScreenKeyMaps);

    OpenTalkTables();
}

// Table 0 under both genders: the female file when it exists and opens, the
// male file always; without a female file both genders use the male one.
// A "hd0:\dialog.tlk" that does not resolve adds nothing and reports nothing.
void CKelvorDravek::OpenTalkTables()
{
    CString sFemale;
    // The tests run from left to right, so AddFile is tried only on a file that exists. If it
    // fails, nothing is reported and control goes on to the male-only case below.
    if (m_driveAliasList.ResolveFileName(CString("hd0:\\dialogf.tlk"), sFemale) == 1 && FileExists(sFemale) &&
        m_cTlkTable.AddFile(sFemale, 0, FemaleTalkGender, TRUE)) {
        CString sMale;
        if (m_driveAliasList.ResolveFileName(CString("hd0:\\dialog.tlk"), sMale) == 1 &&
            !m_cTlkTable.AddFile(sMale, 0, MaleTalkGender, TRUE))
            ReportAssertionFailure(__LINE__, __FILE__, "Could not open male tlk file");
        return;
    }

    // From here on both names hold the same number, so a lookup made for either gender reaches the
    // male file. The number has to change before the file is added and any text is fetched.
    FemaleTalkGender = MaleTalkGender;
    CString sMale;
    if (m_driveAliasList.ResolveFileName(CString("hd0:\\dialog.tlk"), sMale) == 1 &&
        !m_cTlkTable.AddFile(sMale, 0, MaleTalkGender, TRUE))
        ReportAssertionFailure(__LINE__, __FILE__, "No tlk file");
}

// ---------------------------------------------------------------------------
// Slots

void CKelvorDravek::RenderFrame()
{
    if (m_pVtxGame == nullptr) {
        CDravek::RenderFrame();
        return;
    }
    // The lock is held until the function returns, so another thread that takes m_drawAndSaveLock
    // waits for the whole frame and never meets a half-drawn one.
    CSingleLock cLock(&m_pVtxGame->m_drawAndSaveLock, TRUE);
    CDravek::RenderFrame();
}

void CKelvorDravek::NetworkThreadMain()
{
    RegisterThread();
    // The outer loop waits for a session and the inner one serves it. While there is no session,
    // or the local player has no id yet, the thread looks again once a second.
    while (!m_stopNetworkThread.load()) {
        while (!m_stopNetworkThread.load() && !(m_network.IsSessionActive() && m_network.localPlayerId != 0))
            IdleWait(m_stopNetworkThread, m_hNetworkStopEvent, 1000);
        // The service answers how long it may wait, negative once the
        // session has ended.
        int32_t nResult = 0;
        // Starting nResult at 0 makes the first tick run at once. After that an answer of 40
        // sleeps for up to 40 ms, 0 ticks again without a pause, and -1 goes back to the outer
        // loop to wait for the next session.
        while (!m_stopNetworkThread.load() && nResult >= 0) {
            nResult = m_network.ThreadTick();
            if (nResult > 0)
                IdleWait(m_stopNetworkThread, m_hNetworkStopEvent, static_cast<DWORD>(nResult));
        }
    }
}

void CKelvorDravek::ResourceThreadMain()
{
    RegisterThread();
    while (!m_stopResourceThread.load()) {
        m_dimm.ServiceLoop();
        // After one pass the thread suspends itself and goes on only when another thread resumes
        // it. Whoever stops it must therefore set the flag first and resume it afterwards. Reading
        // the flag again here lets a stop set during the pass end the loop.
        if (!m_stopResourceThread.load())
            SuspendThread(GetCurrentThread());
    }
}

void CKelvorDravek::UpdateTick(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2)
{
    // Queued messages run before the frame's update, so the update works on the state they leave
    // behind. While the program is inactive they stay in the queue.
    if (!m_inactive.load())
        m_cMessageQueue.RunMessages();
    CDravek::UpdateTick(uTimerID, uMsg, dwUser, dw1, dw2);
    // The flag is read again because it may have changed during the frame's update, and the
    // session work depends on its present value.
    if (!m_inactive.load())
        m_cMessageQueue.UpdateSession();
}

namespace {

// One row serves both directions, extension to number in GetResourceType and number to extension
// in GetResourceExtension, so the two cannot disagree. CreateResourceObject keeps its own list of
// the numbers, and a new type needs an entry in both places.
struct GameResourceType {
    const char* extension;
    USHORT type;
};

// The game's rows, in the order its extension test runs.
constexpr GameResourceType GameResourceTypes[] = {
    {"CHU", 1002}, {"WED", 1001}, {"ITM", 1005}, {"SPL", 1006}, {"BCS", 1007}, {"IDS", 1008},
    {"CRE", 1009}, {"ARE", 1010}, {"GAM", 1013}, {"STO", 1014}, {"WMP", 1015}, {"DLG", 1011},
    {"2DA", 1012}, {"CHR", 1016}, {"BS", 1017},  {"INI", 2050}, {"SRC", 2051},
};

} // namespace

// The class made for a number must fit the casts made elsewhere: CIniFile::LoadFromResource treats
// the object for 2050 as a CIniResource. Numbers not listed go to the frame, so a case added here
// takes precedence over the frame's own handling.
CResource* CKelvorDravek::CreateResourceObject(USHORT nType)
{
    // An allocation failure answers null.
    switch (nType) {
    case 1001:
        return new (std::nothrow) CWedResource();
    case 1002:
        return new (std::nothrow) CDkuiResource();
    case 1005:
        return new (std::nothrow) CItmResource();
    case 1006:
        return new (std::nothrow) CSplResource();
    case 1007: // compiled scripts
    case 1008: // IDS lists
    case 1012: // 2DA tables
    case 1017: // compiled scripts of the second kind
        return new (std::nothrow) CTextResource();
    case 1009:
        return new (std::nothrow) CCreResource();
    case 1010:
        return new (std::nothrow) CAreResource();
    case 1011:
        return new (std::nothrow) CDlgResource();
    case 1013:
        return new (std::nothrow) CGamResource();
    case 1014:
        return new (std::nothrow) CStoResource();
    case 1015:
        return new (std::nothrow) CWmpResource();
    case 1016:
        return new (std::nothrow) CChrResource();
    case 2050:
        return new (std::nothrow) CIniResource();
    case 2051:
        return new (std::nothrow) CSrcResource();
    default:
        return CDravek::CreateResourceObject(nType);
    }
}

USHORT CKelvorDravek::GetResourceType(const CString& sExtension)
{
    // The whole extension has to match, without its dot and in either case: "ini" gives 2050,
    // while ".ini" matches no row and is left to the frame.
    for (const GameResourceType& row : GameResourceTypes)
        if (sExtension.CompareNoCase(row.extension) == 0)
            return row.type;
    return CDravek::GetResourceType(sExtension);
}

void CKelvorDravek::GetResourceExtension(USHORT nType, CString& sExtension)
{
    for (const GameResourceType& row : GameResourceTypes)
        if (row.type == nType) {
            sExtension = row.extension;
            return;
        }
    CDravek::GetResourceExtension(nType, sExtension);
}

void CKelvorDravek::ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    // A line number of -1 cannot come from __LINE__, and only a call that passes it saves the
    // settings; one that names a source line leaves the INI file alone. The save comes before the
    // frame's shut-down because it still reads the window, the current screen and the display
    // mode.
    if (nLine == -1)
        WriteOptions();
    CDravek::ShutDown(nLine, szFile, szMessage);
}

// The leading dot and backslash matter: the private-profile calls look for a bare file name in the
// Windows folder, and with this prefix they use the current directory.
CString CKelvorDravek::GetIniFileName()
{
    return CString(".\\Vesharn.ini");
}

CString CKelvorDravek::GetKeyFileName()
{
    return CString(".\\Dravek.key");
}

CString CKelvorDravek::GetLogFileName()
{
    return CString(".\\Vesharn.log");
}

CString CKelvorDravek::GetErrorFileName()
{
    return CString(".\\Vesharn.err");
}

void CKelvorDravek::WriteBitsPerPixel(int nBitsPerPixel)
{
    // Depths other than 24 and 32 are written as 16, so the file holds one of three values.
    LPCSTR szValue = "16";
    if (nBitsPerPixel == 24)
        szValue = "24";
    else if (nBitsPerPixel == 32)
        szValue = "32";
    WritePrivateProfileStringA(kOptions, "BitsPerPixel", szValue, GetIniFileName());
}

UINT CKelvorDravek::GetCloseQueryStyle()
{
    // The style, like the text reference that GetCloseQueryText uses, is a member with a default
    // from the constructor, so the question can be changed while the game runs.
    return m_dwCloseQueryStyle;
}

// Nothing calls it; no stored text is kept behind it.
CString CKelvorDravek::GetReservedText()
{
    return CString();
}

// ---------------------------------------------------------------------------
// Settings

void CKelvorDravek::ReadOptions()
{
    const CString sIni = GetIniFileName();

    int32_t nTooltips = ReadInt("Tooltips", 45, sIni);
    const int32_t bTranslucentShadows = ReadInt("Translucent Shadows", 1, sIni);
    // Valid values are 0 to 99 and the single number 0x7FFFFFFF. Others become 45, among them 100
    // and, through the unsigned comparison, -1.
    if (static_cast<uint32_t>(nTooltips) > 99u && nTooltips != 0x7FFFFFFF)
        nTooltips = 45;

    int32_t nGamma = ReadInt("Gamma Correction", 0, sIni);
    // The bound has to come before the cast to BYTE further down, which keeps only the low eight
    // bits: 261 would otherwise arrive as 5 and look valid.
    if (static_cast<uint32_t>(nGamma) > 5u)
        nGamma = 0;
    int32_t nBrightness = ReadInt("Brightness Correction", 0, sIni);
    if (static_cast<uint32_t>(nBrightness) > 40u)
        nBrightness = 0;
    if (CDisplayMode* pMainMode = m_display.GetDisplayMode(0)) {
        pMainMode->m_gammaCorrection = static_cast<BYTE>(nGamma);
        pMainMode->m_brightnessCorrection = static_cast<BYTE>(nBrightness);
    }

    // The present value serves as the default, so a file without this key changes nothing.
    g_bSpriteMirror = ReadInt("Sprite Mirror", g_bSpriteMirror.load(), sIni);

    const int32_t nMovie = BoundVolume(ReadInt("Volume Movie", 80, sIni), 80);
    const int32_t nMusic = BoundVolume(ReadInt("Volume Music", 30, sIni), 30);
    const int32_t nVoices = BoundVolume(ReadInt("Volume Voices", 80, sIni), 80);
    const int32_t nAmbients = BoundVolume(ReadInt("Volume Ambients", 80, sIni), 80);
    const int32_t nSFX = BoundVolume(ReadInt("Volume SFX", 80, sIni), 80);

    // The display and sprite settings above take effect even without a game. The options below are
    // stored in the game object, so when there is none the values read for them are dropped.
    if (m_pVtxGame == nullptr)
        return;
    CGameOptions& cOptions = m_pVtxGame->m_options;
    cOptions.m_tooltips = nTooltips;
    cOptions.m_translucentShadows = bTranslucentShadows;
    cOptions.m_movieVolume = nMovie;
    cOptions.m_musicVolume = nMusic;
    cOptions.m_voiceVolume = nVoices;
    cOptions.m_ambientVolume = nAmbients;
    cOptions.m_soundEffectVolume = nSFX;
    m_pVtxGame->ApplyVolumeSettings();
}

void CKelvorDravek::WriteOptions()
{
    const CString sIni = GetIniFileName();

    // In full screen the position is not written, so the file keeps the place the window last had
    // in windowed mode.
    if (!m_fullScreen) {
        RECT rcWindow;
        // If the window is already gone or its rectangle cannot be read, the last position held in
        // the members is written instead.
        if (m_mainWindow.GetSafeHwnd() != nullptr && GetWindowRect(m_mainWindow.GetSafeHwnd(), &rcWindow)) {
            m_windowX = rcWindow.left;
            m_windowY = rcWindow.top;
        }
        WriteInt("Screen Position X", m_windowX, sIni);
        WriteInt("Screen Position Y", m_windowY, sIni);
    }

    WriteInt("Maximum Frame Rate", static_cast<int32_t>(g_dwFrameRate), sIni);
    WriteInt("Path Search Nodes", CPathSearch::s_nodeMaxPriority, sIni);
    // Without a game-state object there are no options to keep: the file's
    // values stay as they are rather than being replaced by defaults.
    if (m_pVtxGame != nullptr) {
        WriteInt("Tooltips", m_pVtxGame->m_options.m_tooltips, sIni);
        WriteInt("Translucent Shadows", m_pVtxGame->m_options.m_translucentShadows, sIni);
    }
    WriteInt("Sprite Mirror", g_bSpriteMirror.load(), sIni);

    // The current screen's video mode; before the first screen switch there
    // is none, and the main display mode holds the values read at start-up.
    CDisplayMode* pMode = nullptr;
    if (CEngineScreen* pScreen = GetCurrentScreen())
        pMode = pScreen->m_videoMode;
    if (pMode == nullptr)
        pMode = m_display.GetDisplayMode(0);
    if (pMode != nullptr) {
        WriteInt("Gamma Correction", pMode->m_gammaCorrection, sIni);
        WriteInt("Brightness Correction", pMode->m_brightnessCorrection, sIni);
    }

    if (m_pVtxGame != nullptr) {
        const CGameOptions& cOptions = m_pVtxGame->m_options;
        WriteInt("Volume Movie", cOptions.m_movieVolume, sIni);
        WriteInt("Volume Music", cOptions.m_musicVolume, sIni);
        WriteInt("Volume Voices", cOptions.m_voiceVolume, sIni);
        WriteInt("Volume Ambients", cOptions.m_ambientVolume, sIni);
        WriteInt("Volume SFX", cOptions.m_soundEffectVolume, sIni);
    }

    const CSoftwareBlitter& cBlitter = m_display.m_softwareBlitter;
    // Each setter below writes its own switch at once. Writing all five here also puts into the
    // file those that were only read or took their default.
    WriteSwitch("SoftSrcKeyBltFast", cBlitter.m_softSrcKeyBltFast, sIni);
    WriteSwitch("SoftBltFast", cBlitter.m_softBltFast, sIni);
    WriteSwitch("SoftSrcKeyBlt", cBlitter.m_softSrcKeyBlt, sIni);
    WriteSwitch("SoftBlt", cBlitter.m_softBlt, sIni);
    WriteSwitch("SoftMirrorBlt", cBlitter.m_softMirrorBlt, sIni);
}

// Stores a switch and the re-initialise request in the blitter.
void CKelvorDravek::StoreSoftBlitSwitch(BYTE& bSwitch, BOOL bValue, BOOL bReInitialize)
{
    bSwitch = bValue ? 1 : 0;
    // The latest call decides the request: TRUE followed by FALSE leaves it off.
    m_display.m_softwareBlitter.m_reInitialize = bReInitialize ? 1 : 0;
}

// The blitter is changed first and the file straight after, so the choice is kept even when the
// program ends without WriteOptions. The four setters below work the same way.
void CKelvorDravek::SetSoftBlt(BOOL bValue, BOOL bReInitialize)
{
    StoreSoftBlitSwitch(m_display.m_softwareBlitter.m_softBlt, bValue, bReInitialize);
    WriteSwitch("SoftBlt", bValue, GetIniFileName());
}

void CKelvorDravek::SetSoftBltFast(BOOL bValue, BOOL bReInitialize)
{
    StoreSoftBlitSwitch(m_display.m_softwareBlitter.m_softBltFast, bValue, bReInitialize);
    WriteSwitch("SoftBltFast", bValue, GetIniFileName());
}

void CKelvorDravek::SetSoftMirrorBlt(BOOL bValue, BOOL bReInitialize)
{
    StoreSoftBlitSwitch(m_display.m_softwareBlitter.m_softMirrorBlt, bValue, bReInitialize);
    WriteSwitch("SoftMirrorBlt", bValue, GetIniFileName());
}

void CKelvorDravek::SetSoftSrcKeyBlt(BOOL bValue, BOOL bReInitialize)
{
    StoreSoftBlitSwitch(m_display.m_softwareBlitter.m_softSrcKeyBlt, bValue, bReInitialize);
    WriteSwitch("SoftSrcKeyBlt", bValue, GetIniFileName());
}

void CKelvorDravek::SetSoftSrcKeyBltFast(BOOL bValue, BOOL bReInitialize)
{
    StoreSoftBlitSwitch(m_display.m_softwareBlitter.m_softSrcKeyBltFast, bValue, bReInitialize);
    WriteSwitch("SoftSrcKeyBltFast", bValue, GetIniFileName());
}

// The caller takes over the list and has to delete it. A null answer means the list could not be
// allocated; no played movies gives an empty list.
CStringList* CKelvorDravek::GetPlayedMovies()
{
    CStringList* pList = new (std::nothrow) CStringList(10);
    if (pList == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return nullptr;
    }

    const CString sIni = GetIniFileName();
    std::vector<char> names(4096, '\0');
    // With a null key name the call returns the names of all keys in the section instead of one
    // value.
    const DWORD nLength = GetPrivateProfileStringA("Movies", nullptr, "", names.data(),
                                                   static_cast<DWORD>(names.size()), sIni);
    // The key names follow one another, each ended by a NUL, the list ended
    // by an empty name; a list cut short at the buffer's end is read up to
    // the last complete name.
    size_t nPos = 0;
    while (nPos < nLength && nPos < names.size() && names[nPos] != '\0') {
        // The keys A and BC arrive as A, NUL, B, C, NUL and a final NUL, so nPos goes from 0 to 2
        // and then to 5, where the loop ends.
        const size_t nEnd = std::strlen(names.data() + nPos) + nPos;
        const CString sName(names.data() + nPos);
        const int32_t nValue = static_cast<int32_t>(GetPrivateProfileIntA("Movies", sName, 0, sIni));
        // A name counts only with a value above 0 and a movie entry in the key table, so a line
        // for a movie that the game's data does not list is left out.
        if (nValue > 0 && IsMovieInKeyTable(sName))
            pList->AddTail(sName);
        nPos = nEnd + 1;
    }
    return pList;
}

BOOL CKelvorDravek::IsMovieInKeyTable(const CString& sName)
{
    const uint16_t kMovieType = 2;
    return m_dimm.m_keyTable.FindEntry(CResourceName(sName), kMovieType) != nullptr;
}

void CKelvorDravek::MarkMoviePlayed(const CResourceName& cMovie)
{
    // The 1 is what GetPlayedMovies looks for. Marking a movie again replaces the same key, so a
    // movie is listed once however often it is played.
    WritePrivateProfileStringA("Movies", cMovie.GetString(), "1", GetIniFileName());
}

// ---------------------------------------------------------------------------
// Music positions

namespace {

const char kEmptyArea[] = "XXXXXXXX";

void MakeEmpty(CMusicPosition& cEntry)
{
    // The eight characters are copied without a terminator, so the name has to be compared by
    // length, as RemoveMusicPosition does with memcmp.
    std::memcpy(cEntry.m_areaName, kEmptyArea, 8);
    // A stored song cannot be mistaken for an empty entry, because StoreMusicPosition accepts only
    // numbers above 0.
    cEntry.m_nSong = -1;
    cEntry.m_nSection = 0;
    cEntry.m_nPosition = 0;
}

} // namespace

void CKelvorDravek::ClearMusicPositions()
{
    if (m_pMusicPositions == nullptr)
        return;
    for (int i = 0; i < kMusicPositions; ++i)
        MakeEmpty(m_pMusicPositions[i]);
}

void CKelvorDravek::SaveMusicPosition(const CResourceName& cArea, int32_t nSong)
{
    if (m_pMusicPositions == nullptr || cArea == kEmptyArea || nSong <= 0)
        return;
    // The mixer knows the section and position of its current song only, so saving under another
    // number would record a place that belongs to a different song.
    if (m_audioMixer.GetCurrentSong() != nSong)
        return;
    const int32_t nSection = m_audioMixer.GetCurrentSection();
    // A negative section gives no place to return to, and an entry stored earlier for the song
    // stays as it is.
    if (nSection < 0)
        return;
    StoreMusicPosition(cArea, nSong, nSection, m_audioMixer.GetSectionPosition());
}

void CKelvorDravek::StoreMusicPosition(const CResourceName& cArea, int32_t nSong, int32_t nSection,
                                       int32_t nPosition)
{
    if (m_pMusicPositions == nullptr || cArea == kEmptyArea || nSong <= 0)
        return;

    // The song's old entry (the area is not compared) makes room; without
    // one the oldest entry drops out.
    int nFound = kMusicPositions - 1;
    // The last entry needs no test: it is the default for nFound and is overwritten whether or not
    // it holds this song.
    for (int i = 0; i < kMusicPositions - 1; ++i)
        if (m_pMusicPositions[i].m_nSong == nSong) {
            nFound = i;
            break;
        }
    // The copy runs from the back to the front, so no entry is overwritten before it has moved.
    // With songs 5, 7, 9 in front and 9 stored again, nFound is 2, the entries 7 and 5 each move
    // down one, and the list starts 9, 5, 7.
    for (int i = nFound; i > 0; --i)
        m_pMusicPositions[i] = m_pMusicPositions[i - 1];

    CMusicPosition& cEntry = m_pMusicPositions[0];
    cArea.CopyTo(reinterpret_cast<uint8_t*>(cEntry.m_areaName));
    cEntry.m_nSong = nSong;
    cEntry.m_nSection = nSection;
    cEntry.m_nPosition = nPosition;
}

// The area plays no part, as in StoreMusicPosition, which keeps at most one entry for a song, so
// the first match is the only one. Both outputs are set in either case; without a match they are
// section 0 and position -1.
BOOL CKelvorDravek::GetMusicPosition(const CResourceName& /*cArea*/, int32_t nSong, int32_t& nSection,
                                     int32_t& nPosition)
{
    if (m_pMusicPositions != nullptr)
        for (int i = 0; i < kMusicPositions; ++i)
            if (m_pMusicPositions[i].m_nSong == nSong) {
                nSection = m_pMusicPositions[i].m_nSection;
                nPosition = m_pMusicPositions[i].m_nPosition;
                return 1;
            }
    nSection = 0;
    nPosition = -1;
    return 0;
}

BOOL CKelvorDravek::RemoveMusicPosition(const CResourceName& cArea, int32_t nSong)
{
    if (m_pMusicPositions == nullptr)
        return 0;
    for (int i = 0; i < kMusicPositions; ++i) {
        // Here the area has to match as well as the song, unlike in the search and the store
        // above, so an entry saved from another area stays.
        if (m_pMusicPositions[i].m_nSong != nSong || std::memcmp(m_pMusicPositions[i].m_areaName, cArea.GetData(), 8) != 0)
            continue;
        // Moving the later entries up closes the gap and keeps the list newest first. The last
        // slot then repeats the one before it and has to be emptied.
        for (int j = i; j < kMusicPositions - 1; ++j)
            m_pMusicPositions[j] = m_pMusicPositions[j + 1];
        MakeEmpty(m_pMusicPositions[kMusicPositions - 1]);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Names and texts

CString CKelvorDravek::GetIconResourceName()
{
    return CString("IDI_KELVOR");
}

CString CKelvorDravek::GetShortProductName()
{
    return CString("Vshrn");
}

int CKelvorDravek::GetTextOption()
{
    return 0;
}

CString CKelvorDravek::GetListingGameName()
{
    return CString("kolvr");
}

CString CKelvorDravek::FetchText(DWORD strRef)
{
    CTalkEntry cEntry;
    // Nothing is checked after the fetch, so the caller gets whatever text the entry then holds.
    m_cTlkTable.Fetch(strRef, cEntry);
    return cEntry.m_text;
}

CString CKelvorDravek::GetCloseQueryText()
{
    return FetchText(m_strrefCloseQuery);
}

void CKelvorDravek::GetDiscPromptTexts(CString& sText1, CString& sText2, CString& sText3)
{
    const DWORD kNoText = 0xFFFFFFFFu;
    sText1 = FetchText(kNoText);
    sText2 = FetchText(kNoText);
    sText3 = FetchText(kNoText);
}

CString CKelvorDravek::GetVideoModeErrorText()
{
    return FetchText(31573);
}

CString CKelvorDravek::GetDepthQueryText()
{
    return FetchText(37695);
}

CString CKelvorDravek::GetDepthWarningText()
{
    return FetchText(38128);
}

CString CKelvorDravek::GetExclusiveModeText()
{
    return FetchText(31574);
}

// ---------------------------------------------------------------------------
// Progress display and disc prompt

void CKelvorDravek::DrawProgress(BYTE bShow, DWORD dwValue1, DWORD dwProgress, DWORD dwTotal, BYTE bByte1,
                                 DWORD dwValue2, BYTE bByte2, DWORD dwValue3, BYTE bWaiting, BYTE bByte3,
                                 DWORD dwValue4)
{
    // The status is marked as showing before the display is updated and cleared only after the
    // update that hides it, so it reads as showing for as long as the display is being drawn.
    if (bShow == 1) {
        m_progressStatus.m_showing = 1;
        m_progressStatus.m_byte1 = bByte1;
    }
    m_cProgressDisplay.Update(bShow, dwValue1, dwProgress, dwTotal, bByte1, dwValue2, bByte2, dwValue3, bWaiting,
                              bByte3, dwValue4);
    if (bShow == 0) {
        // Reset has to come before the two assignments, so that the values set here are the ones
        // that remain.
        m_progressStatus.Reset();
        m_progressStatus.m_showing = 0;
        m_progressStatus.m_byte1 = bByte1;
    }
}

void CKelvorDravek::SetProgressRedraw(BOOL bRedraw)
{
    m_cProgressDisplay.m_bReactivate.store(bRedraw ? 1 : 0);
}

void CKelvorDravek::SendProgress()
{
    // Outside a session there is nobody to tell. In one, the values sent are those held in
    // m_progressStatus, so that has to be up to date before this call.
    if (!m_network.IsSessionActive())
        return;
    const CProgressStatus& status = m_progressStatus;
    m_cMessageLayer.SendProgress(status.m_progress, status.m_total, status.m_byte1, status.m_value3,
                                 status.m_waitByte, status.m_value4);
}

void CKelvorDravek::DrawDiscPrompt(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE bFlag1,
                                   BYTE bFlag2, int nDriveReady)
{
    m_cSwitchCDStatus.Update(bShow, bDraw, nDisc, sDrive, bFlag1, bFlag2, nDriveReady);
}

void CKelvorDravek::SetDiscPromptRedraw(BOOL bRedraw)
{
    m_cSwitchCDStatus.m_bReactivate.store(bRedraw);
}

// ---------------------------------------------------------------------------
// Network hooks (network thread, only in a session)

void CKelvorDravek::OnPlayersReset(CString&, CString&, CString&) {}

void CKelvorDravek::OnSessionLeft()
{
    // This runs on the network thread, so it only sets an atomic flag and leaves the consequences
    // to the thread that reads it. OnSessionClosing does the same with its own flag.
    m_cMessageLayer.m_bSessionLeft.store(1);
}

void CKelvorDravek::OnSessionClosing()
{
    m_cMessageLayer.m_bSessionClosing.store(1);
}

void CKelvorDravek::OnPlayerJoined(DWORD /*dwPlayerId*/, const CString& sName)
{
    if (!m_network.IsSessionActive() || !m_network.IsHost())
        return;
    // The flag is raised before the version message goes out, so it is already set when an answer
    // from the new player comes in.
    if (m_pVtxGame != nullptr)
        m_pVtxGame->m_startPendingFlag.store(1);
    m_cMessageLayer.SendVersion(sName);
}

void CKelvorDravek::OnPlayerStateChanged(DWORD dwPlayerId)
{
    if (!m_network.IsSessionActive() || !m_network.IsHost() || m_pVtxGame == nullptr)
        return;
    const int nSlot = m_network.GetSlotOfPlayer(dwPlayerId, FALSE);
    // The slot is negative when the player has none, and the upper bound keeps the number within
    // the slots of the multiplayer settings.
    if (nSlot >= 0 && nSlot < CMultiplayerSettings::SLOT_COUNT)
        m_pVtxGame->m_multiplayerSettings.ResetPlayerPermissions(nSlot, 0);
}

void CKelvorDravek::OnMultiplayerLeave(DWORD dwPlayerId)
{
    if (!m_network.IsSessionActive())
        return;
    if (m_network.IsHost()) {
        const DWORD dwHost = m_network.GetHostPlayerId();
        // The host checks that it has a slot of its own before it changes anything, so a failure
        // here leaves the settings untouched and sends no message.
        if (dwHost == 0xFFFFFFFFu || m_network.GetSlotOfPlayer(dwHost, FALSE) < 0) {
            ReportAssertionFailure(__LINE__, __FILE__, "CKelvorDravek::OnMultiplayerLeave: Can't find host player slot!\n");
            return;
        }
        const int nSlot = m_network.GetSlotOfPlayer(dwPlayerId, FALSE);
        if (nSlot < 0 || nSlot >= CMultiplayerSettings::SLOT_COUNT)
            return;
        if (m_pVtxGame != nullptr) {
            m_pVtxGame->m_multiplayerSettings.ResetPlayerPermissions(nSlot, 0);
            m_pVtxGame->m_multiplayerSettings.RemovePlayer(dwPlayerId);
        }
        // The settings go out after the removal, so the other machines receive them without the
        // departed player.
        m_cMessageLayer.SendMultiplayerSettings(CString());
        m_cMessageLayer.AddDepartedPlayer(static_cast<int32_t>(dwPlayerId));
        return;
    }
    // Only the host resets permissions and sends the settings; another machine just takes the
    // player out of its own copy.
    if (m_network.GetSlotOfPlayer(dwPlayerId, FALSE) >= 0 && m_pVtxGame != nullptr)
        m_pVtxGame->m_multiplayerSettings.RemovePlayer(dwPlayerId);
}

BOOL CKelvorDravek::OnNetworkMessage(const BYTE* pData, DWORD dwSize)
{
    return m_cMessageQueue.IsPersistentMessage(pData, dwSize);
}

bool CKelvorDravek::ReservedNetworkQuery()
{
    return false;
}

void CKelvorDravek::ResetChat()
{
    // The shared buffer is emptied first, so a screen that reads it during its own reset finds
    // nothing old. Each screen is tested because the chat can be reset when some of them do not
    // exist.
    m_cMessageLayer.m_chatBuffer.Clear();
    if (m_pScreenWorld != nullptr)
        m_pScreenWorld->ResetChatLines();
    if (m_pScreenMultiPlayer != nullptr)
        m_pScreenMultiPlayer->ClearChatDisplays();
    if (m_pScreenWorldMap != nullptr)
        m_pScreenWorldMap->ResetChatCount();
}

// ---------------------------------------------------------------------------
// Sound

int CKelvorDravek::GetSoundChannelCount()
{
    // The channels are numbered 0 to 20. The loop in InitializeSoundSettings covers the same range
    // and has to change together with this number.
    return 21;
}

LONG CKelvorDravek::GetMovieVolume()
{
    int32_t nVolume = 80;
    // Without a game object the setting is read straight from the INI file, with the same default
    // and bound that ReadOptions uses.
    if (m_pVtxGame != nullptr)
        nVolume = m_pVtxGame->m_options.m_movieVolume;
    else
        nVolume = BoundVolume(ReadInt("Volume Movie", 80, GetIniFileName()), 80);
    // The options keep 0 to 100; anything else is taken at its nearer end.
    if (nVolume < 0)
        nVolume = 0;
    else if (nVolume > 100)
        nVolume = 100;
    // The distance from full volume is squared, so the result falls slowly near the top and
    // steeply towards silence: 100 gives 0, 80 gives -400, 50 gives -2500 and 0 gives -10000.
    const LONG nDistance = 100 - nVolume;
    return -(nDistance * nDistance);
}

void CKelvorDravek::ApplyVolumeSettings()
{
    // ReadOptions applies the volumes as soon as a game object exists; this call does so only
    // while a game is in progress.
    if (m_pVtxGame != nullptr && m_pVtxGame->m_gameInProgress.load() != 0)
        m_pVtxGame->ApplyVolumeSettings();
}

void CKelvorDravek::InitializeSoundSettings()
{
    CString sMusic;
    if (m_driveAliasList.ResolveFileName(CString("hd0:\\music"), sMusic)) {
        // The folder is handed to the mixer only if it exists as a directory; otherwise the mixer
        // keeps the one it has. This is settled before the song list is loaded.
        const DWORD dwAttributes = GetFileAttributesA(sMusic);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            m_audioMixer.SetMusicFolder(sMusic);
    }
    m_audioMixer.LoadSongList(CString("songlist.txt"));

    C2daTable cChannels;
    cChannels.Load("SNDCHANN");
    m_audioMixer.SetPanWidth(1024);

    // Voices and the party's sounds interrupt what their channel plays.
    for (int nChannel = 0; nChannel <= 20; ++nChannel) {
        CSoundChannel* pChannel = m_audioMixer.GetChannel(nChannel);
        if (pChannel == nullptr)
            continue;
        // Nine channels get mode 3: 0, 6 and 8 to 14. Channel 7 lies between them but gets mode 0
        // like the rest.
        const bool bInterrupt = nChannel == 0 || nChannel == 6 || (nChannel >= 8 && nChannel <= 14);
        pChannel->SetMode(bInterrupt ? 3 : 0);
        // A table that could not be loaded leaves the channel's default; a
        // value outside 0 to 100 is ignored by the channel.
        if (cChannels.GetHeight() > 0)
            pChannel->SetBaseVolume(cChannels.GetAtInt(0, nChannel));
    }

    // The restart comes last so that the narration begins with the channel modes and volumes just
    // set. It applies only while the chapter screen is the current one.
    if (m_pScreenChapter != nullptr && GetCurrentScreen() == m_pScreenChapter && m_pScreenChapter->HasNarration())
        m_pScreenChapter->RestartVoice();
}

// This and the four queries below answer off or zero while there is no game, so they can be asked
// before Init has created it and after the destructor has deleted it.
BOOL CKelvorDravek::IsReverbEnabled()
{
    if (m_pVtxGame == nullptr)
        return FALSE;
    return m_pVtxGame->m_options.m_environmentalAudio != 0;
}

int CKelvorDravek::ChannelUsesReverb(int nChannel)
{
    if (m_pVtxGame == nullptr)
        return 0;
    return m_pVtxGame->GetSoundChannelValue(nChannel) != 0;
}

float CKelvorDravek::GetChannelReverbMix(int nChannel, int nEnvironment)
{
    if (m_pVtxGame == nullptr)
        return 0.0f;
    return m_pVtxGame->GetSoundChannelReverb(nChannel, nEnvironment);
}

int CKelvorDravek::GetReverbEnvironment()
{
    if (m_pVtxGame == nullptr)
        return 0;
    // The value is atomic, so it can be read while another thread changes it.
    return m_pVtxGame->m_nReverbEnvironment.load();
}

int CKelvorDravek::GetReverbPreset(CReverbPreset* pPreset, int nIndex)
{
    // A null preset is answered with 0, the same as a missing game, and nothing is written.
    if (m_pVtxGame == nullptr || pPreset == nullptr)
        return 0;
    return m_pVtxGame->m_ruleTables.GetReverbPreset(*pPreset, nIndex);
}
