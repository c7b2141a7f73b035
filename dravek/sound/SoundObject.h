// A playable sound of the engine and the holder of its sound resource.
#pragma once

#include "mfc/Afx.h"
#include "dsound/DSound.h"
#include "resource/DkDataTypes.h"

#include <cstdint>

class CAudioMixer;
class CGameArea;

// The sound resource of a sound object: its name, the CWavResource object
// and whether a load request is outstanding. Used on the thread of its owner.
class CSoundResourceHolder : public CTypedResourceHolder<CWavResource, 4> {
public:
    CSoundResourceHolder() = default;
    // Cancels an outstanding request and forgets the name.
    void Clear() { SetResourceName(CResourceName()); }
};

// One playable sound: the resource it names, how it is to be played (channel,
// priority, volume, pan, frequency, looping, range, position) and the
// DirectSound buffer it owns while it plays.
//
// Threads: used from the game tick on the timer thread and from screens on
// the main thread. A sound object has no lock of its own: every operation
// that reaches the mixer's lists, or the buffer a playing-buffer entry may
// take over, runs under the mixer's recursive lock (CAudioMixer::m_lock),
// which the mixer also holds whenever it calls back into a sound object.
class CSoundObject : public CObject {
public:
    // Channel modes as the channel reports them.
    enum { ModeNormal = 0, ModeQueue = 1, ModeSkipWhenBusy = 2, ModeInterrupt = 3 };

    CSoundObject();
    // Looks the name up (type 4) and requests it for background loading when
    // found; a range below 1 becomes 1; the rest is stored unchanged.
    CSoundObject(const CResourceName& name, int nRange, int nChannel, BOOL bLooping, int nPriority);
    // A fire-and-forget sound hands its buffer to its playing-buffer entry;
    // any other sound is stopped and its buffer released. Then the resource
    // holder is cleared.
    ~CSoundObject() override;

    CSoundObject(const CSoundObject&) = delete;
    CSoundObject& operator=(const CSoundObject&) = delete;

    // ---- Resource -------------------------------------------------------------------
    // Sets the sound resource by name (type 4). An empty name leaves the
    // object without a sound.
    void SetResRef(const CResourceName& name);
    const CResourceName& GetResRef() const { return m_resource.GetResourceName(); }
    // Forgets the sound: no resource, both variations 0.
    void Clear();

    // ---- Playing --------------------------------------------------------------------
    // Plays unpositioned through the channel rules.
    BOOL Play(BOOL bRestart);
    // Plays at a position of the current area. Out of range (or without a
    // listener) nothing starts and the answer is still true.
    BOOL PlayAt(int x, int y, int z, BOOL bRestart);
    // PlayAt with the stored position when positional, else Play; no restart.
    BOOL Replay();
    // Creates or reuses the buffer and starts it.
    BOOL Start(BOOL bRestart);
    // Leaves the mixer's looping list when looping, then StopBuffer.
    BOOL Stop();
    // Leaves the parked list, stops the buffer and tidies the mixer's lists;
    // keeps the looping registration.
    BOOL StopBuffer();
    // Releases the buffer and forgets it.
    void ReleaseBuffer();
    BOOL IsPlaying();
    DWORD GetStatus();
    // Play time in milliseconds; 0 when the resource is missing or unparsed.
    DWORD GetPlayTime();
    // The mixer's positional refresh of a looping or playing sound.
    BOOL UpdatePositionalVolume();

    // ---- Settings -------------------------------------------------------------------
    BOOL SetChannel(int nChannel, CGameArea* pArea);
    int SetPriority(int nValue);
    BOOL SetVolume(int nVolume);
    BOOL SetPan(int nPan);
    void SetFrequency(int nFrequency) { m_frequency = nFrequency; }
    BOOL SetLooping(int nLooping);
    void SetRange(int nRange) { m_range = nRange < 1 ? 1 : nRange; }
    BOOL SetFireAndForget(BOOL bOn);
    void SetPosition(int x, int y, int z);

    int GetFrequency() const { return m_frequency; }
    int GetPan() const { return m_pan; }
    int GetVolume() const { return m_volume; }
    int GetChannel() const { return m_channel; }
    int GetPriority() const { return m_priority; }
    int GetRange() const { return m_range; }
    int GetDistanceVolume() const { return m_distanceVolume; }
    BOOL IsLooping() const { return m_looping; }
    BOOL IsPositional() const { return m_positional; }
    BOOL IsFireAndForget() const { return m_fireAndForget; }
    CGameArea* GetArea() const { return m_pArea; }
    void SetArea(CGameArea* pArea) { m_pArea = pArea; }

    // ---- Buffer work (used by Start) ----------------------------------------------
    BOOL CreateBuffer();
    BOOL CreatePlainBuffer();
    BOOL CreateReverbBuffer(float fMix);
    BOOL FillBuffer();
    BOOL ApplyPitchVariance();
    // The attenuation written to DirectSound, in hundredths of a decibel,
    // with or without the distance factor.
    LONG ComputeAttenuation(BOOL bWithDistance) const;
    // Writes the attenuation (with distance for a positional sound that is
    // not 3D positioned) to the buffer.
    BOOL WriteAttenuation();
    // The effective volume of the sound's channel (0 without a mixer).
    int GetChannelVolume() const;

    // ---- Members, in order ---------------------------------------------------------
    CSoundResourceHolder m_resource;
    BOOL m_positional;
    int32_t m_bufferBytes;
    // Playback rate in units of 500 Hz.
    int32_t m_frequency;
    // Audible radius in area pixels, at least 1.
    int32_t m_range;
    // 0..100, from the last distance computation.
    int32_t m_distanceVolume;
    int32_t m_x;
    int32_t m_y;
    int32_t m_z;
    // -100 (left) .. 100 (right).
    int32_t m_pan;
    // 0..100.
    int32_t m_volume;
    BOOL m_frequencyTaken;
    int32_t m_channel;
    int32_t m_priority;
    BOOL m_looping;
    // Random frequency variation in units of 500 Hz; 0 for none.
    int32_t m_pitchVariance;
    BOOL m_3dPositioned;
    LPDIRECTSOUNDBUFFER m_pBuffer;
    BOOL m_fireAndForget;
    CGameArea* m_pArea;
    // The talk table's second variation setting; kept, not used by the sound.
    int32_t m_volumeVariance;
};
