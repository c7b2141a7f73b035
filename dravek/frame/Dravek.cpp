// The engine frame: construction and teardown, the base bodies of the virtual
// operations, the thread registry, the screen list and the drive aliases.
#include "frame/Dravek.h"

#include "frame/DkAssert.h"
#include "frame/DkWorkerThread.h"
#include "frame/DkEngineScreen.h"
#include "crt/Crt.h"

#include <ctime>

// The frame's destructor sets this back to null when it still names that frame, so the accessors
// below test it on every call.
CDravek* g_pDravek = nullptr;

CDisplayMode* CurrentDisplayMode()
{
    return g_pDravek != nullptr ? g_pDravek->m_display.GetCurrentDisplayMode() : nullptr;
}

// The mode the current screen has chosen for itself, or null without a frame or a current screen.
// CurrentDisplayMode asks the display instead.
CDisplayMode* CurrentScreenVideoMode()
{
    CEngineScreen* pScreen = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
    return pScreen != nullptr ? pScreen->m_videoMode : nullptr;
}

void ServiceFrameMusic()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.UpdateMusic();
}

namespace {

// How long each wait for a stopping worker thread lasts before it is resumed
// again.
constexpr DWORD WorkerStopSliceMs = 25;

} // namespace

// Resumes the thread as often as it was suspended, in slices, until it has
// ended: a thread that was about to suspend itself again is resumed again.
void StopWorkerThread(std::atomic<LONG>& stopFlag, HANDLE& hThread, HANDLE hStopEvent)
{
    // Set before the event and the resume, so that the thread finds the flag set as soon as it
    // wakes.
    stopFlag.store(1);
    if (hStopEvent != nullptr)
        SetEvent(hStopEvent);
    if (hThread == nullptr)
        return;
    for (;;) {
        while (true) {
            // ResumeThread answers the suspend count from before the call. A thread suspended
            // three times gives 3, 2, 1, and at 1 it runs; 0 means it was not suspended, and -1
            // that the call failed.
            DWORD previous = ResumeThread(hThread);
            if (previous == static_cast<DWORD>(-1) || previous <= 1)
                break;
        }
        // Ends on a finished thread and on a failed wait alike. There is no overall time limit, so
        // the worker has to notice the flag or the event for this loop to end.
        if (WaitForSingleObject(hThread, WorkerStopSliceMs) != WAIT_TIMEOUT)
            break;
    }
    CloseHandle(hThread);
    // Cleared through the reference, so a second call for the same thread returns at the null test
    // above. The base destructor can therefore repeat the call that a derived frame has already
    // made.
    hThread = nullptr;
}

CDravek::CDravek()
    : m_screenList(10),
      m_audioMixer(),
      m_dimm(),
      m_display(),
      m_network(),
      m_driveAliasList(),
      m_mousePositionLock(),
      m_progressStatus()
{
    // Step 2: the thread registry, with the main thread in it.
    for (int i = 0; i < MAX_THREADS; ++i) {
        m_threadIds[i].store(0);
        m_threadHandles[i].store(nullptr);
    }
    m_threadCount.store(0);
    m_timerThreadRegistered.store(0);
    // Registers whichever thread is calling and gives it slot 0, so the frame has to be
    // constructed on the main thread. The count must already be 0 here.
    RegisterThread();

    // Step 3.
    InitializeCriticalSection(&m_resourceListLock);
    InitializeCriticalSection(&m_readProgressLock);
    InitializeCriticalSection(&m_serviceLock);
    InitializeCriticalSection(&m_fileWriteLock);
    InitializeCriticalSection(&m_archiveLock);
    InitializeCriticalSection(&m_spareLock);

    // Step 4.
    InitState();

    // Step 5: the platform and the resource budget.
    OSVERSIONINFOA version = {};
    // GetVersionExA reads this size to tell which structure it was given, and fails when it is not
    // set.
    version.dwOSVersionInfoSize = sizeof(version);
    // A failed query leaves 0, which is not the NT value, so the memory budget is then worked out
    // as for a system other than NT.
    m_platformId = GetVersionExA(&version) ? version.dwPlatformId : 0;
    m_dimm.SetMemoryBudget(CDimm::ComputeMemoryBudget(m_dimm.m_physicalMemory, m_platformId == VER_PLATFORM_WIN32_NT));

    // Step 6.
    m_capsLockState = 0;
    m_diagnostics = 0;
    m_countersValue = 0;
    for (CProfileCounter& counter : m_profileCounters) {
        // The smallest sum of both accumulators at which UpdateStatistics works out a new
        // percentage.
        counter.m_period = 1000;
        counter.m_accumulator1 = 0;
        counter.m_accumulator2 = 0;
        counter.m_startMark = 0;
        counter.m_percentage = 0;
    }
    m_reservedValue1 = 0;
    m_reservedValue2 = 0;
    m_reservedByte = 0;
    m_queryCancelAutoPlayMessage = 0;
    m_hInstance = nullptr;
    SetRectEmpty(&m_clientRect);
}

// Gives the frame its starting state and reads the mouse and keyboard settings from Windows. It
// creates two events and overwrites the thread handles without closing old ones, so it is meant
// for a frame that holds none yet.
void CDravek::InitState()
{
    m_inactive.store(0);
    m_fullScreen = TRUE;
    m_requestedFullScreen = TRUE;
    m_windowX = 0;
    m_windowY = 0;
    m_recreating.store(0);
    m_productVersion.Empty();
    m_productName.Empty();
    // These two metrics give the client area of a maximised window on the primary monitor, which
    // is smaller than the screen where a caption or taskbar takes room.
    m_desktopWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    m_desktopHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    m_activatedOnce.store(0);
    for (CButtonState& button : m_buttons)
        button.m_down = FALSE;

    // Timing values, with the frame rate in force now (30 at start-up).
    DWORD frameRate = g_dwFrameRate != 0 ? g_dwFrameRate : 30;
    UINT doubleClickTime = GetDoubleClickTime();
    if (doubleClickTime == 0)
        doubleClickTime = 500;
    // Converts milliseconds to ticks through tenths of a millisecond. For 500 ms at 30 frames a
    // second this is 5000 / 333 = 15, plus 1, so 16 ticks.
    m_doubleClickInterval = doubleClickTime * 10 / (10000 / frameRate) + 1;
    for (CButtonState& button : m_buttons) {
        // Starts at the full interval and not at 0, as if the last press already lay that long
        // ago.
        button.m_ticksSincePress = m_doubleClickInterval;
        button.m_lastPress.x = 0;
        button.m_lastPress.y = 0;
    }
    m_doubleClickWidth = GetSystemMetrics(SM_CXDOUBLECLK);
    m_doubleClickHeight = GetSystemMetrics(SM_CYDOUBLECLK);

    int keyboardDelay = 0;
    if (!SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &keyboardDelay, 0))
        keyboardDelay = 1;
    // Windows answers 0 to 3 for the delay, which gives 15, 30, 45 or 60 ticks.
    m_keyRepeatDelay = static_cast<DWORD>(keyboardDelay) * 15 + 15;
    DWORD keyboardSpeed = 0;
    if (!SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &keyboardSpeed, 0))
        keyboardSpeed = 8;
    // A higher speed setting gives fewer ticks between repeats: at 30 frames a second, setting 0
    // gives 31, setting 8 gives 4 and setting 31 gives 1. The added 1 keeps the result from
    // reaching 0.
    m_keyRepeatRate = frameRate / (keyboardSpeed + 1) + 1;

    // With the buttons swapped in Windows, the logical left button is the physical right one, so
    // the two key codes change places.
    if (GetSystemMetrics(SM_SWAPBUTTON)) {
        m_leftButtonKey = VK_RBUTTON;
        m_rightButtonKey = VK_LBUTTON;
    } else {
        m_leftButtonKey = VK_LBUTTON;
        m_rightButtonKey = VK_RBUTTON;
    }

    m_shuttingDown.store(0);
    m_frameDue.store(0);
    // An auto-reset event: one satisfied wait consumes the signal.
    m_hFrameEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_inTick.store(0);
    m_inDraw.store(0);
    m_pointerDrawn.store(0);
    m_mouseX = 0;
    m_mouseY = 0;
    m_tickCount = 0;
    m_engineActive.store(0);
    m_resourceThreadStarted.store(0);
    m_stopResourceThread.store(0);
    m_stopNetworkThread.store(0);
    // A manual-reset event: once StopWorkerThread has set it, it stays set, so the network thread
    // sees it however late it begins to wait.
    m_hNetworkStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Null marks a thread that was not started, and StopWorkerThread then returns without waiting.
    m_hResourceThread = nullptr;
    m_hNetworkThread = nullptr;
    m_hMainThread = nullptr;
    m_timerId = 0;
    m_timerPeriod = 0;
    m_pCurrentScreen.store(nullptr);
    m_pStartingScreen = nullptr;

    // The seed is the clock time, and the first number drawn from it is thrown away.
    crt::srand(static_cast<unsigned int>(std::time(nullptr)));
    crt::rand();

    // The transport calls this frame's network slots.
    m_network.SetFrame(this);
}

CDravek::~CDravek()
{
    // No tick may reach a frame that is going away, and no worker thread may
    // use its locks or members afterwards.
    StopFrameTimer();
    StopWorkerThread(m_stopResourceThread, m_hResourceThread, nullptr);
    StopWorkerThread(m_stopNetworkThread, m_hNetworkThread, m_hNetworkStopEvent);
    // The derived frame is gone: the transport, which may still close a
    // session in its own destructor, calls no slot any more.
    m_network.SetFrame(nullptr);

    m_dimm.DestroyKeyTable();
    m_dimm.ClearLists();

    // The locks go only after both workers have ended, because deleting a critical section that
    // another thread still uses has undefined results.
    DeleteCriticalSection(&m_resourceListLock);
    DeleteCriticalSection(&m_readProgressLock);
    DeleteCriticalSection(&m_serviceLock);
    DeleteCriticalSection(&m_fileWriteLock);
    DeleteCriticalSection(&m_archiveLock);
    DeleteCriticalSection(&m_spareLock);

    if (m_hMainThread != nullptr) {
        CloseHandle(m_hMainThread);
        m_hMainThread = nullptr;
    }
    if (m_hFrameEvent != nullptr) {
        CloseHandle(m_hFrameEvent);
        m_hFrameEvent = nullptr;
    }
    if (m_hNetworkStopEvent != nullptr) {
        CloseHandle(m_hNetworkStopEvent);
        m_hNetworkStopEvent = nullptr;
    }
    // Handles a shut-down did not close already.
    uint16_t count = m_threadCount.load();
    for (uint16_t i = 0; i < count && i < MAX_THREADS; ++i) {
        // The exchange empties the slot as it takes the handle, so a handle cannot be closed twice
        // through the registry.
        HANDLE h = m_threadHandles[i].exchange(nullptr);
        if (h != nullptr)
            CloseHandle(h);
    }
    m_driveAliasList.DeleteAll();
    // Left alone when it names another frame.
    if (g_pDravek == this)
        g_pDravek = nullptr;
}

// ---- Base bodies of the virtual operations ---------------------------------------

CResource* CDravek::CreateResourceObject(USHORT nType)
{
    // The engine's rows; any other type gets a plain resource object. An
    // allocation failure answers null.
    switch (nType) {
    // These numbers have to agree with the rows of EngineResourceTypes below. A type that is only
    // in that table would be given the plain object.
    case 1:
        return new (std::nothrow) CBmpResource();
    case 4:
        return new (std::nothrow) CWavResource();
    case 1000:
        return new (std::nothrow) CBamResource();
    case 1003:
        return new (std::nothrow) CTisResource();
    case 1004:
        return new (std::nothrow) CMosResource();
    default:
        return new (std::nothrow) CResource();
    }
}

CString CDravek::GetIconResourceName()
{
    return CString();
}

CString CDravek::GetShortProductName()
{
    return CString("Vshrn");
}

namespace {

// One table serves both directions: GetResourceType looks up the extension and
// GetResourceExtension the number, so a new row takes effect in both.
struct EngineResourceType {
    const char* extension;
    USHORT type;
};

// The engine's rows, in the order its extension test runs.
constexpr EngineResourceType EngineResourceTypes[] = {
    {"TIS", 1003}, {"BAM", 1000}, {"BMP", 1}, {"MOS", 1004}, {"WAV", 4},
};

} // namespace

// Letter case is ignored, so "bam" and "BAM" both give 1000. An extension outside the table gives
// 0.
USHORT CDravek::GetResourceType(const CString& sExtension)
{
    for (const EngineResourceType& row : EngineResourceTypes)
        if (sExtension.CompareNoCase(row.extension) == 0)
            return row.type;
    return 0;
}

// The "RES" given for an unknown type does not lead back to it: GetResourceType answers 0 for that
// extension.
void CDravek::GetResourceExtension(USHORT nType, CString& sExtension)
{
    for (const EngineResourceType& row : EngineResourceTypes)
        if (row.type == nType) {
            sExtension = row.extension;
            return;
        }
    sExtension = "RES";
}

int CDravek::GetTextOption()
{
    return 0;
}

// These empty bodies make progress display, disc prompts and session events optional for a derived
// frame, and an override has no base work to call.
void CDravek::DrawProgress(BYTE, DWORD, DWORD, DWORD, BYTE, DWORD, BYTE, DWORD, BYTE, BYTE, DWORD) {}
void CDravek::SetProgressRedraw(BOOL) {}
void CDravek::SendProgress() {}
void CDravek::DrawDiscPrompt(BYTE, BYTE, int, const CString&, BYTE, BYTE, int) {}
void CDravek::SetDiscPromptRedraw(BOOL) {}
void CDravek::OnPlayersReset(CString&, CString&, CString&) {}
void CDravek::OnSessionLeft() {}
void CDravek::OnSessionClosing() {}
void CDravek::OnPlayerJoined(DWORD, const CString&) {}
void CDravek::OnPlayerStateChanged(DWORD) {}
void CDravek::OnMultiplayerLeave(DWORD) {}

BOOL CDravek::OnNetworkMessage(const BYTE*, DWORD)
{
    return 0;
}

bool CDravek::ReservedNetworkQuery()
{
    return false;
}

// Flips the current and the requested setting together and answers the new one. Only the two flags
// change here; the window and the display mode are not touched.
BOOL CDravek::ToggleFullScreen()
{
    BOOL bNew = m_fullScreen ? FALSE : TRUE;
    m_fullScreen = bNew;
    m_requestedFullScreen = bNew;
    return bNew;
}

// ReadBitsPerPixel and ReadAliases both take their file from here. Windows looks for a settings
// file named without a path in its own directory, so a frame that keeps the file elsewhere has to
// answer a full path.
CString CDravek::GetIniFileName()
{
    return CString("Dravek.ini");
}

CString CDravek::GetKeyFileName()
{
    return CString("Dravek.key");
}

CString CDravek::GetLogFileName()
{
    return CString("Dravek.log");
}

CString CDravek::GetErrorFileName()
{
    return CString("Dravek.err");
}

void CDravek::WriteBitsPerPixel(int) {}

// Answers 16 when the file, section or key is missing. Any number found is passed on as it stands,
// without a check that it is a usable depth.
int CDravek::ReadBitsPerPixel()
{
    CString ini = GetIniFileName();
    return static_cast<int>(GetPrivateProfileIntA("Program Options", "BitsPerPixel", 16, (LPCSTR)ini));
}

int CDravek::GetSoundChannelCount()
{
    return 16;
}

LONG CDravek::GetMovieVolume()
{
    return 0;
}

void CDravek::ReadOptions() {}
void CDravek::ApplyVolumeSettings() {}

UINT CDravek::GetCloseQueryStyle()
{
    return MB_YESNO | MB_ICONQUESTION;
}

CString CDravek::GetCloseQueryText()
{
    return CString("Do you really want to close without saving?");
}

CString CDravek::GetListingGameName()
{
    return CString();
}

CString CDravek::GetReservedText()
{
    return CString();
}

// Empties all three texts, so nothing the caller had in them before survives the call.
void CDravek::GetDiscPromptTexts(CString& sText1, CString& sText2, CString& sText3)
{
    sText1.Empty();
    sText2.Empty();
    sText3.Empty();
}

CString CDravek::GetVideoModeErrorText()
{
    return CString("Windows video mode not supported, use <ALT-Tab> to switch to Windows.");
}

CString CDravek::GetDepthQueryText()
{
    return CString("Movies will not play unless the desktop is set at 16-bit color depth.  Continue?");
}

CString CDravek::GetDepthWarningText()
{
    return CString("Movies will not play unless the desktop is set at 16-bit color depth.  Please switch to "
                   "16-bit color depth if you want movies to play.");
}

CString CDravek::GetExclusiveModeText()
{
    return CString("This program Needs to run in \nDirect Draw Exclusive Mode\n\nPlease restart after closing "
                   "other \nDirect Draw programs.");
}

void CDravek::InitializeSoundSettings() {}

int CDravek::ChannelUsesReverb(int)
{
    return 0;
}

float CDravek::GetChannelReverbMix(int, int)
{
    return 0.0f;
}

int CDravek::GetReverbEnvironment()
{
    return 0;
}

// Answers 0 and leaves the preset unwritten, so a caller must not read it after that answer.
int CDravek::GetReverbPreset(CReverbPreset*, int)
{
    return 0;
}

BOOL CDravek::IsReverbEnabled()
{
    return FALSE;
}

// ---- Screens ----------------------------------------------------------------------

void CDravek::AddEngine(CEngineScreen* pScreen)
{
    // Dropping null here lets the notification loops call every entry without a test. A screen
    // added twice is listed twice and gets each notification twice.
    if (pScreen != nullptr)
        m_screenList.AddTail(pScreen);
}

void CDravek::NotifyGameStarted()
{
    POSITION pos = m_screenList.GetHeadPosition();
    while (pos != nullptr) {
        CEngineScreen* pScreen = m_screenList.GetNext(pos);
        // Run before each screen's hook, so that a long series of start hooks does not hold up the
        // music until the last one is done.
        m_audioMixer.UpdateMusic();
        pScreen->OnGameStart();
    }
}

void CDravek::NotifyGameEnded()
{
    POSITION pos = m_screenList.GetHeadPosition();
    while (pos != nullptr)
        m_screenList.GetNext(pos)->OnGameEnd();
}

void CDravek::UpdateStatistics()
{
    for (CProfileCounter& counter : m_profileCounters) {
        DWORD sum = counter.m_accumulator1 + counter.m_accumulator2;
        // Below the period both sums keep growing and the old percentage stands. The test for 0
        // guards the division in case the period itself is 0.
        if (sum != 0 && sum >= counter.m_period) {
            // Accumulators of 300 and 900 give 300 * 100 / 1200 = 25. The product is formed in 64
            // bits, since it leaves 32 bits once the first accumulator passes 42949672.
            counter.m_percentage = static_cast<DWORD>(static_cast<uint64_t>(counter.m_accumulator1) * 100 / sum);
            counter.m_accumulator1 = 0;
            counter.m_accumulator2 = 0;
        }
    }
}

// ---- Thread registry ------------------------------------------------------------------

void CDravek::RegisterThread()
{
    // Reserve a slot first, so that two threads registering at once never
    // share one; a reader sees a reserved slot as empty until it is filled.
    uint16_t index = m_threadCount.load();
    // A failed exchange loads the present count into index, so the limit is tested again on each
    // attempt and the count never passes MAX_THREADS.
    do {
        if (index >= MAX_THREADS) {
            ReportAssertionFailure(__LINE__, __FILE__, "CDravek::RegisterThread: too many threads");
            // The thread runs on unregistered, so SuspendThreads and TerminateThreads do not reach
            // it.
            return;
        }
    } while (!m_threadCount.compare_exchange_weak(index, static_cast<uint16_t>(index + 1)));

    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so a real one is
    // made for the others. If that fails, the handle stays null and the loops over the registry
    // skip the slot.
    HANDLE hThread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &hThread, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    // The id goes in before the handle. The loops below test the handle first, so a handle they
    // see already has its id and the calling thread can recognise itself.
    m_threadIds[index].store(GetCurrentThreadId());
    m_threadHandles[index].store(hThread);
}

// Suspends every registered thread but the caller. Windows counts suspensions, so a thread
// suspended twice needs two resumes.
void CDravek::SuspendThreads()
{
    DWORD self = GetCurrentThreadId();
    uint16_t count = m_threadCount.load();
    for (uint16_t i = 0; i < count && i < MAX_THREADS; ++i) {
        HANDLE h = m_threadHandles[i].load();
        if (h != nullptr && m_threadIds[i].load() != self)
            SuspendThread(h);
    }
}

// A terminated thread runs no destructors and releases no locks, so the caller must not wait
// afterwards for a lock that one of them may hold. The handles stay in the registry for the
// destructor to close.
void CDravek::TerminateThreads(DWORD dwExitCode)
{
    DWORD self = GetCurrentThreadId();
    uint16_t count = m_threadCount.load();
    for (uint16_t i = 0; i < count && i < MAX_THREADS; ++i) {
        HANDLE h = m_threadHandles[i].load();
        if (h != nullptr && m_threadIds[i].load() != self)
            TerminateThread(h, dwExitCode);
    }
}

// ---- Drive aliases and the key table ---------------------------------------------------

void CDravek::ReadAliases()
{
    // Once the resource thread runs, the list may be read without a lock, so nothing may be added
    // to it any more.
    if (m_resourceThreadStarted.load())
        return;
    CString ini = GetIniFileName();
    char value[256];

    GetPrivateProfileStringA("Alias", "HD0:", "", value, sizeof(value), (LPCSTR)ini);
    // Without an HD0: entry the only alias is "path:\" for the current folder, and the CD entries
    // are not read.
    if (value[0] == '\0') {
        CDriveAlias* pAlias = new CDriveAlias(CString("path:=.\\"));
        if (!m_driveAliasList.Add(pAlias))
            delete pAlias;
        return;
    }

    CString definition = CString("HD0:=") + value;
    // ResolveFileName compares names with regard to case, so the alias has to be in lower case to
    // match names such as "hd0:\dialog.tlk". The paths are lowered too, which Windows file names
    // allow.
    definition.MakeLower();
    CDriveAlias* pAlias = new CDriveAlias(definition);
    if (!m_driveAliasList.Add(pAlias))
        delete pAlias;

    // A missing disc is passed over without ending the loop. For n = 1 and the value "D:\" the
    // definition is "cd1:=d:\", which gives the name "cd1:\".
    for (int n = 1; n <= 5; ++n) {
        CString key;
        key.Format("CD%d:", n);
        GetPrivateProfileStringA("Alias", (LPCSTR)key, "", value, sizeof(value), (LPCSTR)ini);
        if (value[0] == '\0')
            continue;
        definition = key + "=" + value;
        definition.MakeLower();
        pAlias = new CDriveAlias(definition);
        if (!m_driveAliasList.Add(pAlias))
            delete pAlias;
    }
}

// Has to run before the resource thread starts, since ReadAliases does nothing afterwards. A key
// table that fails to load is reported, but the caller gets no result to test.
void CDravek::InitResources()
{
    ReadAliases();
    if (!m_dimm.LoadKeyTable(GetKeyFileName()))
        ReportAssertionFailure(__LINE__, __FILE__, "Error initializing key table, bad key file");
}

// Answers a number from 0 to nRange - 1, with the offset added before the limits are applied. For
// range 6, offset 2 and a draw of 1700, 17 % 6 = 5 becomes 7 and is cut to 5. A range of 1 or less
// always gives 0.
int32_t GetRandomInRange(int32_t nRange, int32_t nOffset)
{
    int32_t n = nRange > 1 ? nRange : 1;
    int32_t r = crt::rand();
    // In 64 bits, so that an offset near the ends of the range cannot overflow.
    int64_t v = static_cast<int64_t>((r / 100) % n) + nOffset;
    if (v > n - 1)
        v = n - 1;
    if (v < 0)
        v = 0;
    return static_cast<int32_t>(v);
}
