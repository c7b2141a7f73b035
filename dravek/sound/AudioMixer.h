// Channels, voices and the sound and music mixer of the engine.
//
// Threads: the mixer is started, shut down and restarted on the main thread;
// UpdateMusic runs on the timer thread in every active tick. The music state
// (current song, section and position) is guarded by the mixer's music lock.
#pragma once

#include "mfc/Afx.h"
#include "sound/Reverb.h"
#include "sound/SoundObject.h"

#include <cstdint>

// One channel of the mixer. Guarded by the mixer's owner thread (set-up on the
// main thread before ticks run).
class CSoundChannel : public CObject {
public:
    CSoundChannel();
    ~CSoundChannel() override = default;

    // 0 normal, 1 queue, 2 skip when busy, 3 interrupt; other values ignored.
    void SetMode(int nMode);
    // Effective volume = setting x base volume / 100; values outside 0..100
    // are ignored.
    void SetVolume(int nVolume);
    // 0..100; values outside are ignored. Does not recompute the volume.
    void SetBaseVolume(int nVolume);

    int GetMode() const { return m_mode; }
    int GetVolume() const { return m_volume; }

    int32_t m_mode;
    int32_t m_volume;
    int32_t m_baseVolume;
};

// The sound and music mixer, a member of the frame.
class CAudioMixer : public CObject {
public:
    CAudioMixer();
    ~CAudioMixer() override;

    // Starts the mixer for the window with a voice limit and a channel count:
    // makes the channels (mode 0, volume 100) and calls the frame's slot 49
    // (InitializeSoundSettings) while it initialises. A failure leaves the
    // mixer without sound and is not reported.
    void StartUp(HWND hWnd, int nVoiceLimit, int nChannels);
    // Stops the music, deletes the channels and forgets the window; StartUp may
    // run again afterwards.
    void ShutDown();
    BOOL IsInitialized() const { return m_initialized; }

    // Services the music stream once when music is on and started.
    void UpdateMusic();
    // With bNow set stops the music at once and remembers the song as the
    // last one.
    void StopMusic(BOOL bNow);
    // Starts a song with a transition (1: at once).
    void StartSong(int nSong, int nTransition);
    // The song at the play position, -1 when none.
    int GetCurrentSong();
    // The section of the current song at the play position, -1 when none.
    int GetCurrentSection();
    // The position within that section.
    int GetSectionPosition();

    // The folder the music files are read from.
    void SetMusicFolder(const CString& sFolder);
    // Loads the song list (the game passes "songlist.txt"); answers whether
    // the file was found.
    BOOL LoadSongList(const CString& sFileName);
    // Stores the value (the game passes 1024, the pan width).
    void SetLimit(int nLimit);

    // Channel n, or null outside 0..highest channel.
    CSoundChannel* GetChannel(int n);
    int GetChannelCount() const { return m_highestChannel + 1; }

    // The current reverb environment and its setter (through the reverb member).
    int GetReverbEnvironment() const { return m_reverb.GetEnvironment(); }
    BOOL SetReverbEnvironment(int nEnvironment) { return m_reverb.SetEnvironment(nEnvironment); }

    HWND m_hWnd;
    BOOL m_initialized;
    int32_t m_voiceLimit;
    // Owned channel objects, m_highestChannel + 1 of them (-1: none).
    CSoundChannel** m_channels;
    int32_t m_highestChannel;
    // Pan width in pixels (SetLimit).
    int32_t m_limit;
    CEaxReverb m_reverb;

    // Music state, guarded by m_musicLock.
    CCriticalSection m_musicLock;
    CString m_musicFolder;
    CString m_songList;
    int32_t m_currentSong;     // -1 when none
    int32_t m_currentSection;  // -1 when none
    int32_t m_sectionPosition;
    int32_t m_lastSong;        // the song stopped last, -1 when none
    uint32_t m_musicUpdates;   // UpdateMusic calls, for tests and diagnostics
};
