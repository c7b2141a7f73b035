// The game-state object. So far it holds what the application frame relies
// on: the draw lock, the options record, the game-in-progress flag, the
// multiplayer settings and the path-search thread's start and stop. The game
// state itself (registry, clock, party, rule tables) comes with its own
// subsystem.
#pragma once

#include "CMultiplayerSettings.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

// The options of the game, read and written by the application's
// ReadOptions/WriteOptions. Guarded by nothing: written at start-up and by
// the options screen, read on the threads that use them (whole 32-bit values).
struct CGameOptions {
    int32_t m_nTooltips = 45;
    int32_t m_bTranslucentShadows = 1;
    int32_t m_nVolumeMovie = 80;
    int32_t m_nVolumeMusic = 30;
    int32_t m_nVolumeVoices = 80;
    int32_t m_nVolumeAmbients = 80;
    int32_t m_nVolumeSFX = 80;
};

class CVtxGame {
public:
    // Builds the game state; does not start the path-search thread.
    CVtxGame();
    // Ends the path-search thread when it was started.
    ~CVtxGame();
    CVtxGame(const CVtxGame&) = delete;
    CVtxGame& operator=(const CVtxGame&) = delete;

    // Starts the path-search thread, which registers with the frame and then
    // waits for its stop event. Answers FALSE when the thread or its event
    // cannot be created (the game then runs without it). A second call
    // while the thread runs does nothing and answers TRUE.
    BOOL StartPathSearchThread();
    BOOL IsPathSearchThreadStarted() const { return m_hPathSearchThread != nullptr; }

    // Passes the sound and music volumes of the options to the mixer. The
    // mixer has no volume controls yet, so this only counts the calls.
    void ApplyVolumeSettings();

    CGameOptions& GetOptions() { return m_cOptions; }

    // The draw lock: held by the frame's draw step around each draw and by a
    // save, so that they never overlap.
    CCriticalSection m_cDrawLock;

    CGameOptions m_cOptions;
    // Set when a game starts, cleared when it is destroyed; the frame reads it
    // on the main thread (slot 39) while the timer thread may change it.
    std::atomic<int32_t> m_bGameInProgress{0};

    CMultiplayerSettings m_cMultiplayerSettings;

    int32_t m_nVolumeSettingsApplied = 0; // how often ApplyVolumeSettings ran

private:
    static DWORD PathSearchThreadMain(LPVOID pParameter);

    HANDLE m_hPathSearchThread = nullptr;
    HANDLE m_hPathSearchStop = nullptr;   // manual-reset event that ends the thread
};
