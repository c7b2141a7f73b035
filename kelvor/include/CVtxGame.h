// The game-state object. So far it holds what the application frame relies
// on: the draw lock, the options record, the game-in-progress and
// session-changed flags, the multiplayer settings, the global variable table,
// the reverb rule tables the mixer's queries read, the current reverb
// environment, the path-search thread's start and stop, and what the
// interface reads: the world screen's pointer number, the visible-area index
// with the twelve area slots, and the party count. The rest of the
// game state (registry, clock, party, the full rule tables) comes with its
// own subsystem.
#pragma once

#include "CMultiplayerSettings.h"
#include "CVariableHash.h"
#include "sound/Reverb.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CGameArea;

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
    // [Game Options] "Environmental Audio" (default 1), read by the game
    // state's constructor.
    int32_t m_bEnvironmentalAudio = 1;
};

// The reverb rule tables in the small form the mixer's queries need: per
// channel whether it takes reverb and its mix factor; per preset the name of
// its environment, three values and its mix factor; and the environment
// names with their numbers. The rule-tables subsystem fills them from its 2DA
// and IDS tables; empty tables answer the defaults below.
struct CReverbChannelRow {
    int32_t m_bTakesReverb;
    float m_fMix;
};
struct CReverbPresetRow {
    CString m_sEnvironment;
    float m_fVolume;
    float m_fDecayTime;
    float m_fDamping;
    float m_fMix;
};
struct CReverbEnvironmentName {
    CString m_sName;
    int32_t m_nNumber;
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

    // Passes the volumes of the options to the frame's mixer: the music
    // volume to its music, the voice, ambient and sound-effect volumes to
    // their channels, then the playing sounds' volumes are updated.
    void ApplyVolumeSettings();

    CGameOptions& GetOptions() { return m_cOptions; }

    // The global variable table, and the value of "CHAPTER" in it (0 when
    // it does not exist).
    CVariableHash* GetVariables() { return &m_cVariables; }
    int32_t GetCurrentChapter();

    // Reverb rule-table queries: whether the channel takes reverb (the
    // channel's flag, 0 without a row); the channel's mix factor times the
    // preset's (0.0 without either row); the preset's row (index wrapped by
    // the row count) into the record, the environment number only when its
    // name is known; answers the row used (0 and nothing filled without
    // rows).
    int32_t GetChannelReverbFlag(int nChannel);
    float GetChannelReverbMix(int nChannel, int nPreset);
    int32_t GetReverbPreset(CReverbPreset& cPreset, int nIndex);

    // The draw lock: held by the frame's draw step around each draw and by a
    // save, so that they never overlap.
    CCriticalSection m_cDrawLock;

    CGameOptions m_cOptions;
    // Set when a game starts, cleared when it is destroyed; the frame reads it
    // on the main thread (slot 39) while the timer thread may change it.
    std::atomic<int32_t> m_bGameInProgress{0};
    // Set by the frame's player-joined hook (network thread), read by the
    // game's tick.
    std::atomic<int32_t> m_bSessionChanged{0};
    // The current reverb environment (the area's), read by the mixer.
    std::atomic<int32_t> m_nReverbEnvironment{0};

    CMultiplayerSettings m_cMultiplayerSettings;
    CVariableHash m_cVariables;

    // The reverb tables; filled at start-up, read only afterwards.
    std::vector<CReverbChannelRow> m_reverbChannels;
    std::vector<CReverbPresetRow> m_reverbPresets;
    std::vector<CReverbEnvironmentName> m_reverbEnvironments;

    int32_t m_nVolumeSettingsApplied = 0; // how often ApplyVolumeSettings ran

    // The tooltip delay is the options' m_nTooltips (ticks the pointer must
    // rest; 2147483647 turns tooltips off).

    enum { AreaSlotCount = 12 };
    // The area shown on screen: the slot of the visible-area index, or null
    // (an empty slot, or an index outside the twelve slots).
    CGameArea* GetVisibleArea() const
    {
        return m_visibleAreaIndex < AreaSlotCount ? m_areaSlots[m_visibleAreaIndex] : nullptr;
    }

    // Game-tick members (the timer thread changes and reads them; no lock):
    // the current pointer number of the world screen (the cursor sets 101
    // while it shows a tooltip; the area view refreshes the pointer from it),
    // the index of the visible area's slot, the loaded areas (not owned here
    // yet; an entry may be null) and the number of valid party ids.
    uint8_t m_cursor = 4;
    uint8_t m_visibleAreaIndex = 0;
    CGameArea* m_areaSlots[AreaSlotCount] = {};
    int16_t m_partyCount = 0;

private:
    static DWORD PathSearchThreadMain(LPVOID pParameter);

    HANDLE m_hPathSearchThread = nullptr;
    HANDLE m_hPathSearchStop = nullptr;   // manual-reset event that ends the thread
};
