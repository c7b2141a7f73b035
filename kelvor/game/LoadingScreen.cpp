/*
 * Shows and hides a progress display through g_pKelvorDravek, and holds the calling thread by
 * polling flags in g_pDravek until a requested frame is finished. Open zeroes the progress that
 * FillAndClose later raises to the total. While the global pointer a function checks is null, it
 * does nothing.
 */
#include "game/LoadingScreen.h"

#include "app/CKelvorDravek.h"
#include "frame/Dravek.h"

namespace loadingscreen {

void WaitForFrameWithoutEngine(DWORD nSleepMs, BOOL bMusic)
{
    if (g_pDravek == nullptr)
        return;
    // Testing both flags also waits out a frame whose due flag is already cleared but whose
    // drawing continues.
    while ((g_pDravek->m_frameDue.load() != 0 || g_pDravek->m_inDraw.load() != 0) &&
           !g_pDravek->m_shuttingDown.load()) {
        if (bMusic)
            ServiceFrameMusic();
        Sleep(nSleepMs);
    }
}

void WaitForFrame(DWORD nSleepMs, BOOL bMusic)
{
    if (g_pDravek != nullptr && g_pDravek->m_engineActive.load())
        WaitForFrameWithoutEngine(nSleepMs, bMusic);
}

void WaitForDrawnFrame(DWORD nSleepMs, BOOL bMusic)
{
    if (g_pDravek == nullptr)
        return;
    // Must precede the wait, which returns at once when neither flag is set.
    g_pDravek->m_frameDue.store(1);
    WaitForFrame(nSleepMs, bMusic);
}

void WaitForDrawnFrameWithoutEngine(DWORD nSleepMs, BOOL bMusic)
{
    if (g_pDravek == nullptr)
        return;
    g_pDravek->m_frameDue.store(1);
    WaitForFrameWithoutEngine(nSleepMs, bMusic);
}

void Open(DWORD nKind, DWORD nPicture, DWORD nTotal)
{
    if (g_pKelvorDravek == nullptr)
        return;
    g_pKelvorDravek->DrawProgress(1, nKind, 0, 0, 1, nPicture, 0, 0, 0, 0, 255);
    CProgressStatus& status = g_pKelvorDravek->m_progressStatus;
    status.m_progress = 0;
    status.m_total = nTotal;
    status.m_byte2 = 0;
}

void Close()
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->DrawProgress(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255);
}

void FillAndClose(DWORD nSleepMs, BOOL bMusic)
{
    if (g_pDravek == nullptr)
        return;
    CProgressStatus& status = g_pDravek->m_progressStatus;
    status.m_progress = status.m_total;
    status.m_byte2 = 1;
    // Waiting before Close lets the full bar, say 40 of 40, be drawn; without an active engine it
    // closes immediately.
    WaitForDrawnFrame(nSleepMs, bMusic);
    Close();
}

} // namespace loadingscreen
