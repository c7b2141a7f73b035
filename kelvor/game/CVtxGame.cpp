#include "game/CVtxGame.h"

#include "area/CPathSearch.h"
#include "frame/Dravek.h"

#include <cstring>

// ---------------------------------------------------------------------------
// CVtxGame

CVtxGame::CVtxGame()
{
    g_pObjectRegistry = &m_objectRegistry;
    // The path search's node limit is read with the game state, so that the
    // value written back at shut-down is the one in force.
    if (g_pDravek != nullptr) {
        const CString sIni = g_pDravek->GetIniFileName();
        CPathSearch::ReadNodeLimit(sIni);
        m_options.m_environmentalAudio =
            static_cast<int32_t>(GetPrivateProfileIntA("Game Options", "Environmental Audio", 1, sIni));
    }
}

CVtxGame::~CVtxGame()
{
    if (g_pObjectRegistry == &m_objectRegistry)
        g_pObjectRegistry = nullptr;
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
    if (g_pDravek == nullptr)
        return;
    CAudioMixer& cMixer = g_pDravek->m_audioMixer;
    cMixer.SetMusicVolume(m_options.m_musicVolume);

    // Which of the three sound settings each of the 21 channels follows.
    static constexpr int kVoices[] = {0, 6, 8, 9, 10, 11, 12, 13};
    static constexpr int kAmbients[] = {1, 16, 17};
    static constexpr int kEffects[] = {2, 3, 4, 5, 7, 14, 15, 18, 19, 20};
    auto setVolume = [&cMixer](int nChannel, int32_t nVolume) {
        if (CSoundChannel* pChannel = cMixer.GetChannel(nChannel))
            pChannel->SetVolume(nVolume);
    };
    for (int nChannel : kVoices)
        setVolume(nChannel, m_options.m_voiceVolume);
    for (int nChannel : kAmbients)
        setVolume(nChannel, m_options.m_ambientVolume);
    for (int nChannel : kEffects)
        setVolume(nChannel, m_options.m_soundEffectVolume);
    cMixer.UpdatePlayingSounds();
}

int32_t CVtxGame::GetCurrentChapter()
{
    const CGameVariable* pVariable = GetVariables()->FindVariable("CHAPTER");
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}
