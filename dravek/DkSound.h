// Sound objects, channels, reverb and the mixer of the engine.
//
// For now these hold what the frame, the game's application object and the
// talk tables use of them: the mixer's start-up and shut-down, its music
// control answered from its own state (no device is opened and no music is
// streamed yet), the channels' mode and volume, the reverb environment and the
// sound object's resource name and variation settings.
//
// Threads: the mixer is started, shut down and restarted on the main thread;
// UpdateMusic runs on the timer thread in every active tick. The music state
// (current song, section and position) is guarded by the mixer's music lock.
#pragma once

#include "mfc/Afx.h"
#include "DkDataTypes.h"

#include <cstdint>

class CAudioMixer;

// One playable sound. Held by talk-table results and later by every part of
// the game that makes a noise. Not shared between threads on its own: its
// owner guards it.
class CSoundObject : public CObject {
public:
    CSoundObject();
    ~CSoundObject() override;

    // Sets the sound resource by name (type 4). An empty name leaves the
    // object without a sound.
    void SetResRef(const CResourceName& name);
    const CResourceName& GetResRef() const { return m_resRef; }
    // Forgets the sound: empty name, both variations 0.
    void Clear();

    // The sound resource's name (resource type 4); empty for no sound.
    CResourceName m_resRef;
    // Random frequency variation, in units of 500 Hz: the playback frequency
    // becomes base + variation x (r - 50) / 50 for r in 0..99, kept in 1..100.
    int32_t m_pitchVariance;
    // The second variation setting; kept, not used by the sound itself.
    int32_t m_volumeVariance;
};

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

// Environmental reverb of the mixer. Without reverb hardware (always, here)
// setting an environment answers false.
class CEaxReverb : public CObject {
public:
    CEaxReverb();
    ~CEaxReverb() override = default;

    // Sets the listener's reverb environment, asking the frame's slot 53 for
    // the preset; false without hardware reverb. The environment number is
    // remembered either way.
    BOOL SetEnvironment(int nEnvironment);
    int GetEnvironment() const { return m_environment; }

    BOOL m_available;
    int32_t m_environment;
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
