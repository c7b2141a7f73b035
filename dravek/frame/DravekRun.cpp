// The run loop, the start of the engines, the frame timer and the draw step.
#include "frame/Dravek.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"

DWORD g_dwFrameRate = 30;
DWORD g_dwLastTickTime = 0;
DWORD g_dwTickInterval = 0;

DWORD GetFramePeriod(DWORD dwFrameRate)
{
    return dwFrameRate != 0 ? 1000 / dwFrameRate : 1000;
}

DWORD GetTickSkipThreshold(DWORD dwFrameRate)
{
    DWORD period = GetFramePeriod(dwFrameRate);
    return period > 10 ? period - 10 : 0;
}

DWORD BoundFrameRate(DWORD dwSetting)
{
    if (dwSetting < 10 || dwSetting > 60)
        return 30;
    return dwSetting;
}

UINT ChooseTimerPeriod(UINT wPeriodMin, UINT wPeriodMax)
{
    UINT period = wPeriodMin > 5 ? wPeriodMin : 5;
    return period < wPeriodMax ? period : wPeriodMax;
}

namespace {

// Entries of the two worker threads: each runs its slot on the frame it was
// started by.
DWORD ResourceThreadEntry(LPVOID parameter)
{
    static_cast<CDravek*>(parameter)->ResourceThreadMain();
    return 0;
}

DWORD NetworkThreadEntry(LPVOID parameter)
{
    static_cast<CDravek*>(parameter)->NetworkThreadMain();
    return 0;
}

// When nothing is waiting and no frame is due, the loop sleeps until a
// message arrives or the frame timer signals; the limit only bounds how long
// a wake that went missing could cost.
constexpr DWORD IdleWaitLimitMs = 100;

} // namespace

int CDravek::RunMessageLoop(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    if (!BeginRun(hInstance, lpCmdLine, nCmdShow, TRUE))
        return 0;

    MSG msg = {};
    int exitCode = 0;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                exitCode = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (!DrawDueFrame()) {
            MsgWaitForMultipleObjects(1, &m_hFrameEvent, FALSE, IdleWaitLimitMs, QS_ALLINPUT);
        }
    }

    EndRun();
    return exitCode;
}

BOOL CDravek::BeginRun(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow, BOOL bFrameTimer)
{
    m_queryCancelAutoPlayMessage = RegisterWindowMessageA("QueryCancelAutoPlay");
    OpenLogFiles();
    m_commandLine = lpCmdLine != nullptr ? lpCmdLine : "";
    PreRun();

    // Movies need a 16-bit desktop: in a window, ask before going on.
    if (!m_fullScreen) {
        int depth = GetDesktopBitDepth();
        if (depth != 16 && depth != 24 && depth != 32) {
            CString text = GetVideoModeErrorText();
            MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_OK);
            CloseLogFiles();
            return FALSE;
        }
        if (depth != 16) {
            CString text = GetDepthQueryText();
            if (MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_YESNO) != IDYES) {
                CloseLogFiles();
                return FALSE;
            }
        }
    }

    if (!InitApplication(hInstance, nCmdShow)) {
        CloseLogFiles();
        return FALSE;
    }

    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_hMainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    StartEngines(bFrameTimer);
    return TRUE;
}

void CDravek::EndRun()
{
    // Whatever ended the loop, no tick may outlive it.
    StopFrameTimer();
    CloseLogFiles();
}

BOOL CDravek::DrawDueFrame()
{
    if (m_shuttingDown.load() || m_frameDue.load() != 1)
        return FALSE;
    m_frameDue.store(0);
    m_inDraw.store(1);
    RenderFrame();
    m_inDraw.store(0);
    return TRUE;
}

BOOL CDravek::StartEngines(BOOL bFrameTimer)
{
    InitializeEngines();
    // A frame that is already shutting down (no starting screen, or a failure
    // while the screens started) starts nothing more.
    if (m_shuttingDown.load())
        return TRUE;

    DWORD threadId = 0;
    m_hResourceThread = CreateThread(nullptr, 0, ResourceThreadEntry, this, 0, &threadId);
    m_resourceThreadStarted.store(1);
    m_hNetworkThread = CreateThread(nullptr, 0, NetworkThreadEntry, this, 0, &threadId);

    CString ini = GetIniFileName();
    g_dwFrameRate = BoundFrameRate(GetPrivateProfileIntA("Program Options", "Maximum Frame Rate", 30, (LPCSTR)ini));
    // Without the timer the caller ticks at this rate by hand.
    if (!bFrameTimer)
        return TRUE;

    TIMECAPS caps = {1, 1000000};
    timeGetDevCaps(&caps, sizeof(caps));
    m_timerPeriod = ChooseTimerPeriod(caps.wPeriodMin, caps.wPeriodMax);
    timeBeginPeriod(m_timerPeriod);

    // A worker thread may have shut the frame down meanwhile.
    if (m_shuttingDown.load())
        return TRUE;
    m_timerId = timeSetEvent(GetFramePeriod(g_dwFrameRate), 5, FrameTimerCallback, 0, TIME_PERIODIC);
    if (m_shuttingDown.load())
        StopFrameTimer();
    return TRUE;
}

void CDravek::InitializeEngines()
{
    POSITION pos = m_screenList.GetHeadPosition();
    while (pos != nullptr)
        m_screenList.GetNext(pos)->OnStartup();

    if (m_pStartingScreen != nullptr) {
        SelectEngine(m_pStartingScreen);
        return;
    }
    WriteToLogFile(GetErrorFile(), CString("Dravek: CDravek::InitializeEngines: No starting engine."));
    FlushLogFile(GetErrorFile());
    ShutDown(-1, nullptr, nullptr);
}

void FrameTimerCallback(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2)
{
    CDravek* pFrame = g_pDravek;
    if (pFrame == nullptr)
        return;

    DWORD now = GetTickCount();
    g_dwTickInterval = now - g_dwLastTickTime;
    if (g_dwTickInterval < GetTickSkipThreshold(g_dwFrameRate))
        return;
    g_dwLastTickTime = now;

    if (pFrame->m_timerThreadRegistered.load() == 0) {
        pFrame->m_timerThreadRegistered.store(1);
        pFrame->RegisterThread();
        if (pFrame->m_platformId == VER_PLATFORM_WIN32_NT) {
            CString ini = pFrame->GetIniFileName();
            if (GetPrivateProfileIntA("Program Options", "NT Smooth Sound", 1, (LPCSTR)ini) != 0)
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        }
    }

    if (pFrame->m_inTick.load())
        return;
    pFrame->m_inTick.store(1);
    pFrame->UpdateTick(uTimerID, uMsg, dwUser, dw1, dw2);
    pFrame->m_inTick.store(0);
    pFrame->m_frameDue.store(1);
    // The main thread is woken for a draw only while the program is active:
    // an inactive program's draw step stops before the screens, so waking it
    // at every tick would spend a wake-up on a frame with nothing to draw.
    // The frame stays due and is drawn on the loop's next pass.
    if (pFrame->m_inactive.load() == 0)
        SetEvent(pFrame->m_hFrameEvent);
}

void CDravek::RenderFrame()
{
    // A pending colour-depth change or blitter re-initialisation first.
    if (m_display.IsBitDepthChangePending())
        m_display.ApplyBitDepthChange();
    else if (m_display.m_softwareBlitter.m_reInitialize.load())
        m_display.m_softwareBlitter.ReInitialize();

    CEngineScreen* pScreen = m_pCurrentScreen.load();
    if (!m_engineActive.load() || pScreen == nullptr || m_inactive.load())
        return;

    if (m_dimm.m_discPromptShowing.load()) {
        DrawDiscPrompt(1, 1, m_dimm.m_driveIndex, m_dimm.m_driveRoot, m_dimm.m_promptByte2, m_dimm.m_promptByte1,
                       m_dimm.m_driveReady);
        return;
    }
    if (m_progressStatus.m_showing) {
        const CProgressStatus& status = m_progressStatus;
        if (status.m_progress != 0 || status.m_total != 0) {
            BYTE waiting =
                (status.m_progress == status.m_total && m_network.IsSessionActive() && status.m_waitByte == 0) ? 1 : 0;
            DrawProgress(1, status.m_value1, status.m_progress, status.m_total, status.m_byte1, status.m_value2,
                         status.m_byte2, status.m_value3, waiting, status.m_byte3, status.m_value4);
        }
        return;
    }
    pScreen->Render();
}
