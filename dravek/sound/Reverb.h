// Environmental reverb of the mixer.
#pragma once

#include "mfc/Afx.h"
#include "dsound/DSound.h"

#include <cstdint>

// The listener's reverb preset, as the application fills it from its table of
// environments (the frame's GetReverbPreset): the driver's environment number,
// volume, decay time and damping. Laid out as the listener's 16-byte
// all-parameters property.
struct CReverbPreset {
    DWORD m_environment;
    float m_volume;
    float m_decayTime;
    float m_damping;
};
static_assert(sizeof(CReverbPreset) == 16);

// Environmental reverb through the driver's property sets, reached through a
// tiny 3D test buffer. Without the property-set interface (always so on this
// platform's device) every flag stays clear and sounds play without reverb.
//
// Threads: a member of the mixer; every call runs under the mixer's lock.
class CEaxReverb : public CObject {
public:
    // Capability bits of Probe's answer.
    enum { ListenerReverb = 0x1, BufferMix = 0x2, VoiceManager = 0x4 };

    CEaxReverb();
    // Release.
    ~CEaxReverb() override;

    CEaxReverb(const CEaxReverb&) = delete;
    CEaxReverb& operator=(const CEaxReverb&) = delete;

    // Finds out what the driver supports: the capability flags, 0 when the
    // property sets are unusable.
    DWORD Probe(LPDIRECTSOUND pDirectSound);
    // False without listener reverb; otherwise sets the listener's
    // environment from the application's preset of the index and stores the
    // index the application used.
    BOOL SetEnvironment(int nIndex);
    // False without buffer reverb mix; the mix is clamped (above 1.0 gives
    // 1.0; neither -1.0 nor 0 or more gives 0) and set through the buffer's
    // own property-set interface.
    BOOL SetBufferMix(LPDIRECTSOUNDBUFFER pBuffer, float fMix);
    // False without the voice manager; sets and stores the mode.
    BOOL SetVoiceManagerMode(DWORD dwMode);
    // Releases the property set and the test buffer; flags 0.
    void Release();

    // Listener property reads; the environment -1 and the three floats 1e30
    // when the read fails.
    int GetEnvironment() const;
    float GetVolume() const;
    float GetDecayTime() const;
    float GetDamping() const;

    DWORD GetFlags() const { return m_flags; }
    int GetEnvironmentIndex() const { return m_environmentIndex; }

    // ---- Members, in order ------------------------------------------------------------
    LPDIRECTSOUNDBUFFER m_pTestBuffer;
    LPKSPROPERTYSET m_pPropertySet;
    DWORD m_flags;
    DWORD m_voiceManagerMode;
    int32_t m_environmentIndex;

private:
    float GetListenerFloat(ULONG nProperty) const;
};
