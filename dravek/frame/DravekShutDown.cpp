// Shut-down: stop drawing and ticking, release the screens, stop the worker
// threads and the devices, show the assertion box when an assertion caused it,
// keep the window position and post the quit message. Runs on whichever
// thread asks (the main thread for window messages, the timer thread when a
// screen asks from its update, any thread for an assertion).
#include "frame/Dravek.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"

void CDravek::ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    // Once set, never cleared: no frame is drawn and no screen is ticked.
    m_shuttingDown.store(1);
    m_inactive.store(1);

    StopFrameTimer();
    ShutDownEngines();
    ShutDownDevices();

    if (nLine != -1)
        ShowAssertionBox(nLine, szFile, szMessage);

    HWND hWnd = m_mainWindow.GetSafeHwnd();
    RECT rect;
    if (hWnd != nullptr && GetWindowRect(hWnd, &rect)) {
        m_windowX = rect.left;
        m_windowY = rect.top;
    }
    // The window itself goes away with the process (or its own destruction).
    m_mainWindow.Detach();
    PostQuitMessage(0);
}

void CDravek::StopFrameTimer()
{
    if (m_timerId != 0)
        m_timerId = timeKillEvent(m_timerId);
    if (m_timerPeriod != 0) {
        timeEndPeriod(m_timerPeriod);
        m_timerPeriod = 0;
    }
}

void CDravek::ShutDownEngines()
{
    while (!m_screenList.IsEmpty()) {
        CEngineScreen* pScreen = m_screenList.GetHead();
        pScreen->OnShutdown();
        m_screenList.RemoveHead();
    }
}

namespace {

// Resumes a worker thread until it runs (previous suspend count 0 or 1, or a
// failure), so that it sees its stop flag and ends.
void ReleaseWorkerThread(HANDLE hThread)
{
    if (hThread == nullptr)
        return;
    for (;;) {
        DWORD previous = ResumeThread(hThread);
        if (previous == static_cast<DWORD>(-1) || previous <= 1)
            return;
    }
}

} // namespace

void CDravek::ShutDownDevices()
{
    m_stopResourceThread.store(1);
    ReleaseWorkerThread(m_hResourceThread);
    m_stopNetworkThread.store(1);
    SetEvent(m_hNetworkStopEvent);
    ReleaseWorkerThread(m_hNetworkThread);

    m_audioMixer.ShutDown();
    m_display.ReleaseDirectDraw();
    m_display.DeleteDisplayModes();

    uint16_t count = m_threadCount.load();
    for (uint16_t i = 0; i < count && i < MAX_THREADS; ++i) {
        HANDLE h = m_threadHandles[i].exchange(nullptr);
        if (h != nullptr)
            CloseHandle(h);
    }
}
