// Channels, playing-buffer entries (voices) and the sound and music mixer of
// the engine.
//
// Threads: the mixer is called from the timer thread (the game tick, the area
// updates, the engine's per-tick pass with UpdateMusic) and from the main
// thread (screens, start-up and shutdown). Every list, the channels, the
// listener, the current area and the music state are guarded by the mixer's
// one recursive lock m_lock (CAudioMixer::Lock / MixerLock). The four re-entry
// guards stay: they keep a list walk from re-entering itself when a stop made
// inside the walk calls back into UpdatePlayingSounds on the same thread.
// Lock order: the mixer lock before the sound library's lock (UpdateMusic and
// the music operations call the library while holding the mixer lock; the
// library never calls back into the mixer).
#pragma once

#include "mfc/Afx.h"
#include "dsound/DSound.h"
#include "mmsystem/MMSystem.h"
#include "sound/Reverb.h"

#include <atomic>
#include <cstdint>

class CGameArea;
class CAudioMixer;
class CSoundObject;

// The square-root table of the positional volume: entry i is the integer part
// of the square root of i (entry 10000 = 100). Filled by the mixer's
// constructor.
constexpr int SOUND_SQRT_TABLE_SIZE = 10001;
extern uint8_t g_soundSqrtTable[SOUND_SQRT_TABLE_SIZE];

// The mixer every sound object plays through; each sound object's constructor
// refreshes it from the application frame. Atomic: sound objects are made on
// any thread (a talk-table fetch makes one).
extern std::atomic<CAudioMixer*> g_pSoundMixer;

// Channel modes.
constexpr int SOUND_CHANNEL_NORMAL = 0;     // sounds overlap freely
constexpr int SOUND_CHANNEL_QUEUE = 1;      // sounds play one after another
constexpr int SOUND_CHANNEL_SKIP = 2;       // a new sound is dropped while one plays
constexpr int SOUND_CHANNEL_INTERRUPT = 3;  // a new sound stops the playing ones

// Bits of CAudioMixer::m_flags.
constexpr DWORD SOUND_MIXER_SOUND_ENABLED = 0x1;
constexpr DWORD SOUND_MIXER_MUSIC_ENABLED = 0x2;

// Capability bits of the reverb (CAudioMixer::m_reverbFlags).
constexpr DWORD SOUND_REVERB_LISTENER = 0x1;
constexpr DWORD SOUND_REVERB_BUFFER_MIX = 0x2;
constexpr DWORD SOUND_REVERB_VOICE_MANAGER = 0x4;

// One channel of the mixer. Guarded by the mixer's lock.
class CSoundChannel : public CObject {
public:
    CSoundChannel();
    // Empties the queue without touching the sounds.
    ~CSoundChannel() override;

    // 0 normal, 1 queue, 2 skip when busy, 3 interrupt; other values ignored.
    void SetMode(int nMode);
    // Effective volume = setting x base volume / 100; values outside 0..100
    // are ignored.
    void SetVolume(int nVolume);
    // 0..100; values outside are ignored. Does not recompute the volume.
    void SetBaseVolume(int nVolume);

    int GetMode() const { return m_mode; }
    int GetVolume() const { return m_volume; }
    int GetBaseVolume() const { return m_baseVolume; }

    int32_t m_mode;
    int32_t m_volume;      // effective volume 0..100
    int32_t m_baseVolume;  // 0..100
    // Waiting sound objects (not owned); the head is the one playing now.
    CPtrList m_queue;
};

// A playing-buffer entry of the mixer's playing list. Guarded by the mixer's
// lock. With a sound object it asks the object; once the object was destroyed
// as fire-and-forget it owns the buffer and answers from its own copies.
class CSoundVoice : public CObject {
public:
    CSoundVoice();
    // Releases: the sound's buffer, or the entry's own buffer.
    ~CSoundVoice() override;

    // Stores the sound and, when not null, copies its channel and priority.
    void Attach(CSoundObject* pSound);
    BOOL IsPlaying();
    int GetChannel() const;
    int GetPriority() const;
    BOOL IsLooping() const;
    BOOL UpdatePositionalVolume();
    // The sound's Stop; without a sound stops the own buffer and tidies the
    // mixer's lists. True without a sound.
    BOOL Stop();
    // The sound's ReleaseBuffer, or releases the own buffer.
    void Release();

    CSoundObject* m_pSound;        // null once the object was destroyed
    LPDIRECTSOUNDBUFFER m_pBuffer; // owned; used only while m_pSound is null
    int32_t m_channel;             // -1 at construction
    int32_t m_priority;            // INT32_MAX at construction
};

// The sound and music mixer, a member of the frame.
class CAudioMixer : public CObject {
public:
    CAudioMixer();
    ~CAudioMixer() override;

    // ---- Device --------------------------------------------------------------
    // Creates the channels (0 .. nChannels, one more than sounds use), the
    // DirectSound device and its primary buffer, starts the streaming library
    // and the music manager, the CD device, the application's sound settings
    // and the reverb. A failing step leaves the mixer unavailable.
    void StartUp(HWND hWnd, int nVoiceLimit, int nChannels);
    // Closes the CD, deletes the channels, stops the music system and releases
    // DirectSound; the mixer becomes unavailable.
    void ShutDown();
    BOOL IsAvailable() const { return m_bAvailable; }
    // The same as IsAvailable (the frame's name).
    BOOL IsInitialized() const { return m_bAvailable; }
    void ReleaseDirectSound();
    void CreateChannels(int nChannels);

    // ---- Voices and lists ----------------------------------------------------------
    // Room for a sound of the priority: tidies the playing list and, at the
    // voice limit, evicts the lowest priority strictly below it.
    BOOL CanPlay(int nPriority);
    void AddPlayingSound(CSoundObject* pSound);
    void DetachSound(CSoundObject* pSound);
    BOOL HasPlayingEntry(CSoundObject* pSound);
    // The entry of the sound in the playing list, or null.
    CSoundVoice* FindVoice(CSoundObject* pSound);
    void RegisterLoopingSound(CSoundObject* pSound);
    void UnregisterLoopingSound(CSoundObject* pSound);
    BOOL IsLooping(CSoundObject* pSound);
    BOOL IsParked(CSoundObject* pSound);
    void Park(CSoundObject* pSound);
    void Unpark(CSoundObject* pSound);
    void UpdatePlayingSounds();
    void RefreshPositionalSounds();
    void ServiceQueues();
    void StopChannel(int nChannel);
    BOOL IsChannelBusy(int nChannel);
    BOOL StopAllSounds();
    BOOL EnableSound(BOOL bOn);
    BOOL IsSoundEnabled() const { return (m_flags.load() & SOUND_MIXER_SOUND_ENABLED) != 0; }
    BOOL IsMusicEnabled() const { return (m_flags.load() & SOUND_MIXER_MUSIC_ENABLED) != 0; }

    // ---- Listener, area, channels ------------------------------------------------
    void SetListenPosition(int x, int y, int z);
    void GetListenPosition(int* x, int* y, int* z);
    // Stores the current area and tidies the lists (UpdatePlayingSounds).
    void SetCurrentArea(CGameArea* pArea);
    CGameArea* GetCurrentArea() const { return m_pCurrentArea; }
    // The marker stored on an area's deactivation: matches no area.
    static CGameArea* NoAreaMarker();
    void SetPanWidth(int nPixels);
    int GetPanWidth() const { return m_panWidth; }
    int GetChannelMode(int nChannel);
    void SetVoiceLimit(int n);
    int GetVoiceLimit() const { return m_voiceLimit; }
    // The effective volume of a channel; 0 outside 0 .. highest index.
    int GetChannelVolume(int nChannel);
    CSoundObject* FindPlayingSound(CSoundObject* pSound);
    int GetUserSetting() const { return m_userSetting; }
    void SetUserSetting(int n) { m_userSetting = n; }
    // Channel 1 .. highest index (channel 0 refused); mode 0..3, else 0.
    void SetChannelMode(int nChannel, int nMode);
    void SetChannelVolume(int nChannel, int nVolume);
    // Channel n, or null outside 0 .. highest index.
    CSoundChannel* GetChannel(int n);
    // The channel count the mixer was started with (0 when not started);
    // the highest channel index equals it.
    int GetChannelCount() const { return m_highestChannel < 0 ? 0 : m_highestChannel; }
    int GetPlayingCount();

    // ---- Reverb ---------------------------------------------------------------------
    // Probes the reverb, stores its flags and applies the current environment.
    void InitReverb();
    void ReleaseReverb();
    // The current environment index (survives a restart through the frame).
    int GetReverbEnvironment() const { return m_environment; }
    // Stores the index and applies it when listener reverb exists; answers
    // whether it was applied.
    BOOL SetReverbEnvironment(int nEnvironment);

    // ---- Music control (MixerMusic.cpp) --------------------------------------------
    void SetMusicFolder(const CString& sFolder);
    BOOL LoadSongList(const CString& sFileName);
    BOOL LoadSongs(int nCount, const char* const* pNames);
    void StartSong(int nSong, int nKind);
    void StartSongSection(int nSong, int nSection, int nKind);
    void StartSongAt(int nSong, int nSection, int nPosition, int nKind);
    void StopMusic(BOOL bNow);
    BOOL EnableMusic(BOOL bOn);
    void SetMusicVolume(int nPercent);
    int GetMusicVolume();
    int GetCurrentSong();
    int GetCurrentSection();
    int GetSectionPosition();
    BOOL IsMusicSilent();
    BOOL IsMusicFading();
    void UpdateMusic();
    void SetStoredMusicState(int nSong, int nSection, int nPosition, int nExtra);
    void GetStoredMusicState(int* pSong, int* pSection, int* pPosition, int* pExtra);
    void SetSongSlot(int nSlot, int nSong);
    void PlaySongSlot(int nSlot, BOOL bNow);
    void WaitForMusicFade();
    BOOL IsMusicStarted() const { return m_bMusicStarted.load(); }
    // The song the mixer last asked for (-1 none) and the one before.
    int GetRequestedSong();
    int GetLastSong();
    int GetSongCount() const { return m_songCount; }
    CString GetMusicFolder();

    // ---- CD audio, MIDI and wave streaming (MixerCd.cpp) -----------------------------
    // Opens the CD-audio device of every auxiliary device with CD technology.
    void OpenCd();
    void CloseCd();
    void StopCd();
    void SetCdPosition(int nTrack, int nMinutes, int nSeconds, int nFrames);
    void GetCdPosition(int* pTrack, int* pMinutes, int* pSeconds, int* pFrames);
    void PlayCd();
    void PauseCd();
    void ResumeCd();
    BOOL SetCdVolume(int nVolume);
    int GetCdVolume();
    BOOL PlayMidiFile(const char* pPath);
    BOOL StopMidi();
    BOOL ResumeMidi();
    BOOL CloseMidi();
    BOOL RestartMidi();
    BOOL FindWaveFile(const CString& sName);
    BOOL LoadWaveStream();

    // ---- State ---------------------------------------------------------------------
    // The mixer's one recursive lock.
    CCriticalSection m_lock;

    LPDIRECTSOUND m_pDirectSound;        // owned
    LPDIRECTSOUNDBUFFER m_pPrimary;      // owned
    BOOL m_bAvailable;
    CSoundChannel** m_channels;          // m_highestChannel + 1 objects
    int32_t m_highestChannel;            // -1 when none
    CPtrList m_playing;                  // CSoundVoice*, owned, newest at the head
    CPtrList m_looping;                  // CSoundObject*, not owned
    CPtrList m_parked;                   // CSoundObject*, not owned
    std::atomic<DWORD> m_flags;          // SOUND_MIXER_* bits
    // Re-entry guards of the list walks.
    BOOL m_bTidying;
    BOOL m_bStopping;
    BOOL m_bServicingQueues;
    BOOL m_bRemovingLooping;
    HWND m_hWnd;
    int32_t m_voiceLimit;
    int32_t m_panWidth;
    int32_t m_listenX;                   // below 0: no listener
    int32_t m_listenY;
    int32_t m_listenZ;
    CGameArea* m_pCurrentArea;           // compared for identity only
    int32_t m_userSetting;

    // CD audio (MixerCd.cpp).
    UINT m_cdAuxDevice;
    MCIDEVICEID m_cdDevice;              // 0: not open
    int32_t m_cdTrack;
    int32_t m_cdMinutes;
    int32_t m_cdSeconds;
    int32_t m_cdFrames;
    BOOL m_bCdAvailable;
    int32_t m_cdVolume;
    CString m_wavePath;
    // What was sent to the multimedia command interface: the number of CD
    // commands and the last MIDI command string (diagnostics).
    uint32_t m_cdCommandCount;
    CString m_lastMciString;

    // Reverb.
    CEaxReverb m_reverb;
    DWORD m_reverbFlags;
    int32_t m_environment;
    LPDIRECTSOUND3DLISTENER m_pListener; // owned; null without listener reverb

    // Music state.
    std::atomic<BOOL> m_bMusicStarted;
    CString m_musicFolder;               // never ends in '/' or '\'
    int32_t m_songCount;
    int32_t m_currentSong;               // -1 none
    int32_t m_lastSong;                  // -1 none
    int32_t m_songSlots[10];
    int32_t m_storedSong;
    int32_t m_storedSection;
    int32_t m_storedPosition;
    int32_t m_storedExtra;
};

// Holds the mixer's lock for a scope.
class MixerLock {
public:
    explicit MixerLock(CAudioMixer* pMixer) : m_pMixer(pMixer)
    {
        if (m_pMixer != nullptr)
            m_pMixer->m_lock.Lock();
    }
    ~MixerLock()
    {
        if (m_pMixer != nullptr)
            m_pMixer->m_lock.Unlock();
    }
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;

private:
    CAudioMixer* m_pMixer;
};
