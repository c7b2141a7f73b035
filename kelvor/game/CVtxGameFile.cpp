// The saved-game file and the progress step of the long game operations.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"

namespace {

constexpr DWORD kRedrawInterval = 250;      // ms
constexpr DWORD kBroadcastInterval = 1000;  // ms

} // namespace

DWORD CVtxGame::AdvanceProgress(DWORD nAmount, BOOL bRestart)
{
    const DWORD dwNow = GetTickCount();
    if (bRestart) {
        // The next step redraws and broadcasts at once.
        m_progressTimeStamps[0] = dwNow - kRedrawInterval;
        m_progressTimeStamps[1] = dwNow - 5000;
    }
    if (g_pDravek == nullptr)
        return dwNow - m_progressTimeStamps[0];
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.m_progress += nAmount;
    if (dwNow - m_progressTimeStamps[1] >= kBroadcastInterval) {
        m_progressTimeStamps[1] = dwNow;
        if (g_pDravek->m_network.IsSessionActive() && g_pKelvorDravek != nullptr)
            g_pKelvorDravek->GetMessageLayer()->SendProgress(static_cast<int32_t>(cStatus.m_progress),
                                                             static_cast<int32_t>(cStatus.m_total));
    }
    const DWORD dwSinceRedraw = dwNow - m_progressTimeStamps[0];
    if (dwSinceRedraw >= kRedrawInterval) {
        g_pDravek->m_audioMixer.UpdateMusic();
        g_pDravek->m_frameDue.store(1);
        m_progressTimeStamps[0] = dwNow;
        Sleep(25);
    }
    return dwSinceRedraw;
}
