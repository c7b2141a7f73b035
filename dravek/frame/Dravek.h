// frame/: the engine's application frame (CDravek), the engine screen base,
// assertions and logs, CPU facts and drive aliases.
//
// The engine's application frame CDravek.
//
// One object of a class derived from CDravek (the game's application class)
// exists for the whole run. It owns the window, the devices (display, sound
// mixer, network layer), the resource manager, the list of screens and the
// current screen, the worker threads and the frame timer. The game adapts the
// engine through the 55 virtual operations below, in slot order.
//
// Threads that enter the frame:
//  - the main thread: the window procedure, the run loop and the draw step
//    (RenderFrame);
//  - the multimedia timer thread: FrameTimerCallback and the per-tick pass
//    (UpdateTick), which also switches screens (SelectEngine) when a screen
//    asks for it from its input handlers;
//  - the resource service and network threads (slots 3 and 2), and the game's
//    path-search thread, which only register themselves.
//
// Locks and shared state:
//  - every flag that one thread sets and another reads is a std::atomic
//    (inactive, in-tick, frame-due, in-draw, shutting-down, the two stop
//    flags, engine-active, pointer-drawn, re-creating, activated-once,
//    resource-thread-started); their order of effects is the order of the
//    stores in the code;
//  - the current screen is an atomic pointer: the tick and the draw step read
//    it only while engine-active is set, and SelectEngine clears engine-active
//    before it changes the pointer;
//  - the last reported mouse position is written by the tick under
//    m_mousePositionLock and read under it by the pointer drawing;
//  - the thread registry is filled lock-free (an atomic count reserves each
//    slot), so that a thread frozen by the assertion routine can never hold a
//    lock the shut-down needs;
//  - the six critical sections guard the resource manager's state (see below);
//  - everything else is touched by the main thread only, or written before the
//    timer starts and only read afterwards.
#pragma once

#include "mfc/Afx.h"
#include "mmsystem/MMSystem.h"
#include "win32/Win32.h"

#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "network/DkNetwork.h"
#include "sound/DkSound.h"
#include "video/DkVideo.h"

#include <atomic>
#include <cstdint>

class CEngineScreen;
class CResource;
struct CReverbPreset;

// The frame timer's process-wide values. The frame rate is 30 until the run
// loop reads "Maximum Frame Rate" (StartEngines); it is written on the main
// thread before the timer starts and only read afterwards.
extern DWORD g_dwFrameRate;
// GetTickCount of the last accepted tick, and the time between the last two
// timer calls (timer thread only).
extern DWORD g_dwLastTickTime;
extern DWORD g_dwTickInterval;

// The frame period in milliseconds for a frame rate (1000 / rate) and the
// skip threshold (period - 10): a timer call sooner than the threshold after
// the last accepted tick is dropped.
DWORD GetFramePeriod(DWORD dwFrameRate);
DWORD GetTickSkipThreshold(DWORD dwFrameRate);
// "Maximum Frame Rate" after its bounds: below 10 or above 60 (unsigned)
// gives 30.
DWORD BoundFrameRate(DWORD dwSetting);
// The multimedia timer period: max(minimum, 5), but not above the maximum.
UINT ChooseTimerPeriod(UINT wPeriodMin, UINT wPeriodMax);

// The desktop's colour planes times its bits per pixel, from the screen's
// device context.
int GetDesktopBitDepth();

// A value in 0 .. range - 1 (0 when range is below 2): (rand / 100) mod range
// plus the offset, clamped into that interval. All randomness of the engine
// and the game goes through it.
int32_t GetRandomInRange(int32_t nRange, int32_t nOffset);

// The periodic timer's callback: the tick with its skip and re-entry rules.
void FrameTimerCallback(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// The window procedure of the "DravekClass" window.
LRESULT DravekWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

class CDravek;
// The process-wide pointer to the one frame (set by the game's application
// object at the end of its construction, cleared when it is destroyed).
extern CDravek* g_pDravek;

// The frame's current display mode, or null without a frame or a mode.
CDisplayMode* CurrentDisplayMode();
// The video mode of the frame's current screen (whatever kind of screen it
// is), or null without a frame, a current screen or a mode: the screen's own
// mode, which need not be the display's current one.
CDisplayMode* CurrentScreenVideoMode();
// Services the frame's streamed music; nothing without a frame. Long work on
// a thread other than the main one calls it now and then so that the music
// goes on.
void ServiceFrameMusic();

// State of one mouse button in the per-tick pass.
struct CButtonState {
    // Set while the button is seen down.
    BOOL m_down;
    // Where the last press (not a double click) happened.
    POINT m_lastPress;
    // Ticks since the last press; starts at the double-click interval so the
    // first press is never a double click.
    DWORD m_ticksSincePress;
};

// One of the sixteen profiling counters (the display mode's counters overlay
// reads the percentage).
struct CProfileCounter {
    DWORD m_period;
    DWORD m_accumulator1;
    DWORD m_accumulator2;
    DWORD m_startMark;
    DWORD m_percentage;
};

class CDravek {
public:
    // Buttons by index in m_buttons.
    enum { BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_MIDDLE = 2 };
    // Size of the thread registry.
    enum { MAX_THREADS = 10 };
    enum { PROFILE_COUNTERS = 16 };

    CDravek();
    virtual ~CDravek();

    CDravek(const CDravek&) = delete;
    CDravek& operator=(const CDravek&) = delete;

    // ---- Virtual operations, in slot order ---------------------------------
    // 0: the draw step (main thread).
    virtual void RenderFrame();
    // 1: window class, version strings, main window, options.
    virtual BOOL InitApplication(HINSTANCE hInstance, int nCmdShow);
    // 2, 3: the worker-thread bodies. The engine has none: a derived class
    // must provide them (they are pure).
    virtual void NetworkThreadMain() = 0;
    virtual void ResourceThreadMain() = 0;
    // 4: a new resource object for a type (the caller owns it), or null.
    virtual CResource* CreateResourceObject(USHORT nType);
    // 5: the icon resource's name (empty: no icon).
    virtual CString GetIconResourceName();
    // 6: "Vshrn", the screenshot file-name prefix.
    virtual CString GetShortProductName();
    // 7: the type of a loose file's extension (case ignored), 0 when unknown.
    virtual USHORT GetResourceType(const CString& sExtension);
    // 8: the extension of a type, "RES" when unknown.
    virtual void GetResourceExtension(USHORT nType, CString& sExtension);
    // 9: creates the main window and starts the devices on it.
    virtual BOOL CreateMainWindow();
    // 10: shuts the mixer down and starts it again; true.
    virtual BOOL RestartSound();
    // 11: 0.
    virtual int GetTextOption();
    // 12: starts the display on the window, then the mixer.
    virtual BOOL StartDevices(HWND hWnd);
    // 13: the progress display, with the eleven values of the progress status.
    virtual void DrawProgress(BYTE bShow, DWORD dwValue1, DWORD dwProgress, DWORD dwTotal, BYTE bByte1,
                              DWORD dwValue2, BYTE bByte2, DWORD dwValue3, BYTE bWaiting, BYTE bByte3,
                              DWORD dwValue4);
    // 14.
    virtual void SetProgressRedraw(BOOL bRedraw);
    // 15.
    virtual void SendProgress();
    // 16: the disc prompt (show, draw, disc number, drive name, two flags,
    // drive ready flag).
    virtual void DrawDiscPrompt(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE bFlag1,
                                BYTE bFlag2, int nDriveReady);
    // 17.
    virtual void SetDiscPromptRedraw(BOOL bRedraw);
    // 18 to 25: network hooks (the network layer calls them only in a session).
    virtual void OnPlayersReset(CString& sText1, CString& sText2, CString& sText3);
    virtual void OnSessionLeft();
    virtual void OnSessionClosing();
    virtual void OnPlayerJoined(DWORD dwPlayerId, const CString& sName);
    virtual void OnPlayerStateChanged(DWORD dwPlayerId);
    virtual void OnMultiplayerLeave(DWORD dwPlayerId);
    virtual BOOL OnNetworkMessage(const BYTE* pData, DWORD dwSize);
    virtual bool ReservedNetworkQuery();
    // 26: the per-tick pass (timer thread); the timer's arguments are ignored.
    virtual void UpdateTick(UINT uTimerID = 0, UINT uMsg = 0, DWORD_PTR dwUser = 0, DWORD_PTR dw1 = 0,
                            DWORD_PTR dw2 = 0);
    // 27: flips both full-screen flags and answers the new value.
    virtual BOOL ToggleFullScreen();
    // 28: makes the screen current.
    virtual void SelectEngine(CEngineScreen* pScreen);
    // 29: ends the program; line -1 is an ordinary shut-down, any other line
    // an assertion (file and message may be null).
    virtual void ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage);
    // 30 to 33: file names.
    virtual CString GetIniFileName();
    virtual CString GetKeyFileName();
    virtual CString GetLogFileName();
    virtual CString GetErrorFileName();
    // 34, 35: "BitsPerPixel" of "Program Options".
    virtual void WriteBitsPerPixel(int nBitsPerPixel);
    virtual int ReadBitsPerPixel();
    // 36: 16.
    virtual int GetSoundChannelCount();
    // 37: 0 (hundredths of a decibel).
    virtual LONG GetMovieVolume();
    // 38.
    virtual void ReadOptions();
    // 39.
    virtual void ApplyVolumeSettings();
    // 40, 41: the close query's box style and text.
    virtual UINT GetCloseQueryStyle();
    virtual CString GetCloseQueryText();
    // 42: the game's name for the listing service (empty here).
    virtual CString GetListingGameName();
    // 43: empty; nothing calls it.
    virtual CString GetReservedText();
    // 44: the disc prompt's three texts.
    virtual void GetDiscPromptTexts(CString& sText1, CString& sText2, CString& sText3);
    // 45 to 48: texts of the frame's message boxes.
    virtual CString GetVideoModeErrorText();
    virtual CString GetDepthQueryText();
    virtual CString GetDepthWarningText();
    virtual CString GetExclusiveModeText();
    // 49: called by the mixer while it initialises.
    virtual void InitializeSoundSettings();
    // 50 to 53: reverb queries of the mixer.
    virtual int ChannelUsesReverb(int nChannel);
    virtual float GetChannelReverbMix(int nChannel, int nEnvironment);
    virtual int GetReverbEnvironment();
    // Fills the listener's reverb preset for an index of the application's
    // table of environments and answers the index it used (the index modulo
    // the table's rows); 0 here, the record untouched.
    virtual int GetReverbPreset(CReverbPreset* pPreset, int nIndex);
    // 54: whether sounds may get environmental reverb (the game's option);
    // the engine has no such option: false.
    virtual BOOL IsReverbEnabled();

    // ---- Run loop, engines and timer -----------------------------------------
    // The run loop: answers the quit message's code, or 0 when start-up fails.
    // It is BeginRun with the frame timer, the messages dispatched and the
    // due frames drawn until the quit message, then EndRun.
    int RunMessageLoop(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
    // The run loop's start-up, all that comes before its first message: the
    // logs, the command line, PreRun, the depth question in a window,
    // InitApplication, the main thread's handle and StartEngines. False when
    // the start-up ends the run (the logs are closed then). Without the frame
    // timer (bFrameTimer false) nothing ticks on its own: the caller then
    // calls FrameTimerCallback for each tick, dispatches the messages and
    // draws with DrawDueFrame itself, as a headless test driving the clock by
    // hand does.
    BOOL BeginRun(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow, BOOL bFrameTimer);
    // The run loop's end: the frame timer stopped and the logs closed.
    void EndRun();
    // The run loop's draw step: the frame the last tick made due is drawn,
    // unless the frame is shutting down. True when one was drawn.
    BOOL DrawDueFrame();
    // Starts the screens, the two worker threads and, with bFrameTimer, the
    // frame timer; 1. The frame rate is read either way. Once the frame is
    // shutting down it starts no thread and no timer.
    BOOL StartEngines(BOOL bFrameTimer = TRUE);
    // Every screen's OnStartup, then the starting screen.
    void InitializeEngines();
    // The empty hook before the run loop's depth test.
    virtual void PreRun() {}

    // ---- Input ----------------------------------------------------------------
    // Re-reads the buttons and the current screen's watched keys after an
    // interruption, and clears the inactive flag.
    void FlushInputState();

    // ---- Window -----------------------------------------------------------------
    void ReadVersionInfo(HINSTANCE hInstance);
    // The close query; answers the box's answer (IDYES when nothing asked).
    int QueryClose();
    // Full screen <-> window: tears down the window and devices and builds
    // them again. False when the window could not be built again (the program
    // then shuts down).
    BOOL RestartVideo();
    // The desktop's resolution or depth changed (window only).
    void OnDisplayChange();
    // Shuts the mixer down and releases the display's drawing objects.
    void StopDevices();
    // The window procedure's work, on the frame.
    LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // ---- Shut-down stages ---------------------------------------------------------
    void StopFrameTimer();
    void ShutDownEngines();
    void ShutDownDevices();

    // ---- Screens, threads, resources ------------------------------------------------
    // Appends a screen to the list; null is ignored.
    void AddEngine(CEngineScreen* pScreen);
    void SetStartingScreen(CEngineScreen* pScreen) { m_pStartingScreen = pScreen; }
    CEngineScreen* GetCurrentScreen() const { return m_pCurrentScreen.load(); }
    void NotifyGameStarted();
    void NotifyGameEnded();
    void UpdateStatistics();
    CWnd* GetMainWindow() { return &m_mainWindow; }

    // Records the calling thread; the eleventh is an assertion failure.
    void RegisterThread();
    // Suspends every registered thread but the caller.
    void SuspendThreads();
    // Terminates every registered thread but the caller; nothing calls it.
    void TerminateThreads(DWORD dwExitCode);

    // The drive aliases, read once from [Alias] while the resource thread has
    // not been started.
    void ReadAliases();
    // ReadAliases, then the key table; a bad key file is an assertion failure.
    void InitResources();

    // Sets the initial state (constructor step 4).
    void InitState();

    // ---- Members, in declaration order -------------------------------------------
    // Virtual keys polled as the left and the right button.
    DWORD m_leftButtonKey;
    DWORD m_rightButtonKey;
    // Left, right and middle, in that order.
    CButtonState m_buttons[3];
    // Double-click limits: ticks, and the rectangle's width and height.
    DWORD m_doubleClickInterval;
    LONG m_doubleClickWidth;
    LONG m_doubleClickHeight;
    // 1 while the current screen may be driven; cleared during a switch.
    std::atomic<LONG> m_engineActive;
    std::atomic<LONG> m_resourceThreadStarted;
    // The screens in the game's order (not owned), and the starting screen.
    CTypedPtrList<CPtrList, CEngineScreen*> m_screenList;
    CEngineScreen* m_pStartingScreen;
    CWnd m_mainWindow;
    HINSTANCE m_hInstance;
    // A real handle of the main thread (duplicated in the run loop).
    HANDLE m_hMainThread;
    UINT m_timerId;
    UINT m_timerPeriod;
    CString m_commandLine;
    // Set while the program must not process input or draw.
    std::atomic<LONG> m_inactive;
    // Both always equal.
    BOOL m_fullScreen;
    BOOL m_requestedFullScreen;
    // The client rectangle in screen coordinates.
    RECT m_clientRect;
    // Set while the window is destroyed and built again.
    std::atomic<LONG> m_recreating;
    // Set at the first activation; enables the edge mapping of the tick.
    std::atomic<LONG> m_activatedOnce;
    // VER_PLATFORM_WIN32_NT (2) for the NT family.
    DWORD m_platformId;
    CString m_privateBuild;
    CString m_productVersion;
    // The window title and the caption of the frame's message boxes.
    CString m_productName;
    // Caps Lock as last read on a key-down message; bit 0 is the toggle.
    SHORT m_capsLockState;
    // The desktop's full-screen client size (system metrics).
    LONG m_desktopWidth;
    LONG m_desktopHeight;
    // The window position ("Screen Position X"/"Y").
    LONG m_windowX;
    LONG m_windowY;
    // Values kept for other parts; zero or empty after construction.
    DWORD m_reservedValue1;
    DWORD m_reservedValue2;
    CString m_reservedText1;
    CString m_reservedText2;
    CString m_reservedText3;
    CString m_reservedText4;
    BYTE m_reservedByte;
    // The registered "QueryCancelAutoPlay" message.
    UINT m_queryCancelAutoPlayMessage;
    // The six critical sections the resource manager takes. Nesting order:
    // service, then resource-list, then read-progress.
    CRITICAL_SECTION m_resourceListLock;  // the manager's lists, flags and counts
    CRITICAL_SECTION m_readProgressLock;  // the partly loaded resource
    CRITICAL_SECTION m_serviceLock;       // the service thread against a demand
    CRITICAL_SECTION m_fileWriteLock;     // writing a file into a folder
    CRITICAL_SECTION m_archiveLock;       // archives, the disc wait, the disc cache
    CRITICAL_SECTION m_spareLock;         // nothing
    std::atomic<LONG> m_stopResourceThread;
    HANDLE m_hResourceThread;
    std::atomic<LONG> m_stopNetworkThread;
    HANDLE m_hNetworkThread;
    // Manual-reset; set with m_stopNetworkThread, so that the network thread's
    // idle wait ends at once instead of polling the flag. Made by the
    // constructor, closed by the destructor after the thread has ended.
    HANDLE m_hNetworkStopEvent;
    std::atomic<CEngineScreen*> m_pCurrentScreen;
    CAudioMixer m_audioMixer;
    CDimm m_dimm;
    CDisplay m_display;
    CNetwork m_network;
    CDriveAliasList m_driveAliasList;
    // Held by the tick while it stores a new mouse position and by the
    // pointer drawing while it reads it.
    CCriticalSection m_mousePositionLock;
    CProgressStatus m_progressStatus;
    // Cleared when the pointer moves inside the client area; set by the
    // display mode's pointer drawing.
    std::atomic<LONG> m_pointerDrawn;
    // Last reported position; -1, -1 when the pointer is outside.
    LONG m_mouseX;
    LONG m_mouseY;
    // Incremented once per active tick on the timer thread; read by drawing
    // (palette pulses, the cursor) on the main thread.
    std::atomic<DWORD> m_tickCount;
    std::atomic<LONG> m_inTick;
    std::atomic<LONG> m_shuttingDown;
    std::atomic<LONG> m_frameDue;
    // Auto-reset; set by the frame timer with m_frameDue, so that the idle run
    // loop wakes for the frame. Made by the constructor, closed by the
    // destructor after the timer has stopped.
    HANDLE m_hFrameEvent;
    std::atomic<LONG> m_inDraw;
    // Defaults for watched keys without their own values (ticks).
    DWORD m_keyRepeatDelay;
    DWORD m_keyRepeatRate;
    // The thread registry.
    std::atomic<DWORD> m_threadIds[MAX_THREADS];
    std::atomic<HANDLE> m_threadHandles[MAX_THREADS];
    std::atomic<uint16_t> m_threadCount;
    std::atomic<uint16_t> m_timerThreadRegistered;
    // Off after construction; nothing turns it on.
    DWORD m_diagnostics;
    // Cleared by the movie and start screens; read by the counters overlay.
    DWORD m_countersValue;
    CProfileCounter m_profileCounters[PROFILE_COUNTERS];
};
