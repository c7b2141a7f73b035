#include "CVtxGame.h"

#include "CPathSearch.h"
#include "Dravek.h"

CVtxGame::CVtxGame()
{
    // The path search's node limit is read with the game state, so that the
    // value written back at shut-down is the one in force.
    if (g_pDravek != nullptr)
        CPathSearch::ReadNodeLimit(g_pDravek->GetIniFileName());
}

CVtxGame::~CVtxGame()
{
    if (m_hPathSearchThread != nullptr) {
        SetEvent(m_hPathSearchStop);
        WaitForSingleObject(m_hPathSearchThread, INFINITE);
        CloseHandle(m_hPathSearchThread);
        m_hPathSearchThread = nullptr;
    }
    if (m_hPathSearchStop != nullptr) {
        CloseHandle(m_hPathSearchStop);
        m_hPathSearchStop = nullptr;
    }
}

BOOL CVtxGame::StartPathSearchThread()
{
    if (m_hPathSearchThread != nullptr)
        return TRUE;
    if (m_hPathSearchStop == nullptr)
        m_hPathSearchStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_hPathSearchStop == nullptr)
        return FALSE;
    m_hPathSearchThread = CreateThread(nullptr, 0, &CVtxGame::PathSearchThreadMain, this, 0, nullptr);
    return m_hPathSearchThread != nullptr;
}

// The path-search thread: registers with the frame and serves path requests
// until its stop event is set. There are no requests yet, so it only waits.
DWORD CVtxGame::PathSearchThreadMain(LPVOID pParameter)
{
    CVtxGame* pGame = static_cast<CVtxGame*>(pParameter);
    if (g_pDravek != nullptr)
        g_pDravek->RegisterThread();
    WaitForSingleObject(pGame->m_hPathSearchStop, INFINITE);
    return 0;
}

void CVtxGame::ApplyVolumeSettings()
{
    ++m_nVolumeSettingsApplied;
}
