// The movie and credits screen: plays movies (resource type 2) straight
// from their archives through the movie player, one player step per drawn
// frame, ends a movie on a click or a key press, plays queued movies in turn
// and then returns to the screen it came from, restoring the music.
//
// Threads: Render and the player's callbacks run on the main thread; input
// and UpdateAsync on the frame-timer thread. They share only the
// end-requested and finished flags (atomic).
#pragma once

#include "app/CKelvorDravek.h"
#include "screen/CGameScreen.h"

#include <atomic>
#include <cstdint>

class CFile;

// A movie waiting in the projector's queue.
class CProjectorMovie {
public:
    CResourceName m_name;
    BOOL m_clear = TRUE;
    BOOL m_inGame = TRUE;
};

class CKelvorProjector : public CGameScreen {
public:
    static constexpr uint16_t kMovieType = 2;
    static constexpr int KeyCount = 80;

    // Display mode 0 and no movie.
    CKelvorProjector();
    // Empties the queue.
    ~CKelvorProjector() override;

    // Plays the movie now, dropping the queue; outside the game the music is
    // lowered to three quarters, in the game the area's music is silenced.
    // An empty name does nothing.
    void PlayMovie(const CResourceName& cName, BOOL bClear, BOOL bEndsGame, BOOL bInGame);
    // Plays the movie after the ones before it.
    void QueueMovie(const CResourceName& cName, BOOL bClear, BOOL bInGame);
    // Switches to the projector for one movie; a movie that cannot be played
    // re-activates the calling screen.
    void StartMovie(const CResourceName& cName, BOOL bClear, BOOL bInGame);

    void OnActivate() override;
    void OnDeactivate() override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDown(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override { return KeyCount; }
    CKeyInfo* GetKeyMap() override { return m_keyMap; }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    DWORD* GetKeyRepeatBuffer() override { return m_keyRepeat; }
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    BOOL KeepsAreaMusic() override { return 1; }

    uint32_t m_movieLocator = 0;
    CFile* m_pMovieFile = nullptr;          // lent by the resource manager; null when none
    CKeyInfo m_keyMap[KeyCount];
    BYTE m_keyBuffer[KeyCount] = {};
    DWORD m_keyRepeat[KeyCount] = {};
    CTypedPtrList<CPtrList, CProjectorMovie*> m_queue;   // owned, front first
    BOOL m_clear = TRUE;
    BOOL m_inGame = TRUE;
    BOOL m_endsGame = FALSE;
    int32_t m_savedMusicVolume = 30;
    BOOL m_areaMusicSilenced = FALSE;
    int16_t m_savedSongType = -1;
    std::atomic<BOOL> m_endRequested{FALSE};
    std::atomic<BOOL> m_finished{FALSE};
    CResourceName m_movieName;              // the movie StartMovie chose
    // Set for the movies the world screen must come back from (the light
    // changes and the protagonist's death): they cannot be skipped. Cleared
    // when the last queued movie has ended.
    BYTE m_returnToWorld = 0;

private:
    void EmptyQueue();
    // The movie ended (its end, an error, a click or a key): the next
    // queued one, or finished.
    void OnMovieEnded();
    // Re-activation of a screen in place (the movie starts afresh, or the
    // calling screen restores what PlayMovie changed).
    static void Reactivate(CEngineScreen* pScreen);
    void InstallPlayerCallbacks();
};
