/*
 * Asks the sound driver which reverb features it lets a program set, then sets them through
 * property-set calls. Probe comes first: it builds a small test buffer, takes its property-set
 * interface and fills m_flags. The three setters look at their bit there and answer FALSE while it
 * is clear. Listener reverb and the voice manager go through the test buffer's interface, a
 * buffer's mix through that buffer's own. After Release, Probe can start again.
 */
#include "sound/Reverb.h"

#include "frame/Dravek.h"

namespace {

// The property-set calls carry no instance data.
HRESULT SetProperty(LPKSPROPERTYSET pSet, REFGUID set, ULONG id, void* pData, ULONG nBytes)
{
    return pSet->Set(set, id, nullptr, 0, pData, nBytes);
}

// Whether the driver answered the support question and allows setting.
enum class Support { Unanswered, NotSettable, Settable };

// A failed query and an answer without the set bit are kept apart because Probe treats them
// differently: for the voice manager and the buffer mix a refusal ends the probe with 0, while no
// answer just leaves that bit clear.
Support QuerySettable(LPKSPROPERTYSET pSet, REFGUID set, ULONG id)
{
    ULONG support = 0;
    if (FAILED(pSet->QuerySupport(set, id, &support)))
        return Support::Unanswered;
    return (support & KSPROPERTY_SUPPORT_SET) != 0 ? Support::Settable : Support::NotSettable;
}

} // namespace

// ---- CEaxReverb -------------------------------------------------------------------

CEaxReverb::CEaxReverb()
    : m_pTestBuffer(nullptr), m_pPropertySet(nullptr), m_flags(0), m_voiceManagerMode(0), m_environmentIndex(0)
{
}

CEaxReverb::~CEaxReverb()
{
    Release();
}

// The test buffer and the interface outlive the call, so a later Probe reuses them and asks the
// driver again.
DWORD CEaxReverb::Probe(LPDIRECTSOUND pDirectSound)
{
    m_flags = 0;
    if (m_pTestBuffer == nullptr) {
        if (pDirectSound == nullptr)
            return 0;
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        // The rates must agree: one 16-bit channel takes 2 bytes a sample, so 22050 samples are
        // 44100 bytes a second. The 32 bytes below hold 16 samples.
        format.nSamplesPerSec = 22050;
        format.nAvgBytesPerSec = 44100;
        format.nBlockAlign = 2;
        format.wBitsPerSample = 16;
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(DSBUFFERDESC1);
        desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_STATIC;
        desc.dwBufferBytes = 32;
        desc.lpwfxFormat = &format;
        LPDIRECTSOUNDBUFFER pBuffer = nullptr;
        if (FAILED(pDirectSound->CreateSoundBuffer(&desc, &pBuffer, nullptr)) || pBuffer == nullptr)
            return 0;
        m_pTestBuffer = pBuffer;
    }
    if (m_pPropertySet == nullptr) {
        void* pInterface = nullptr;
        if (FAILED(m_pTestBuffer->QueryInterface(IID_IKsPropertySet, &pInterface)) || pInterface == nullptr)
            return 0;
        m_pPropertySet = static_cast<LPKSPROPERTYSET>(pInterface);
    }

    switch (QuerySettable(m_pPropertySet, DSPROPSETID_VoiceManager, DSPROPERTY_VMANAGER_MODE)) {
    case Support::NotSettable:
        m_flags = 0;
        return 0;
    case Support::Settable:
        // The bit goes in first, since SetVoiceManagerMode refuses while it is clear. The same
        // order holds for SetEnvironment below.
        m_flags |= VoiceManager;
        SetVoiceManagerMode(1);
        break;
    case Support::Unanswered:
        break;
    }

    if (QuerySettable(m_pPropertySet, DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL) == Support::Settable) {
        m_flags |= ListenerReverb;
        SetEnvironment(0);
    }

    switch (QuerySettable(m_pPropertySet, DSPROPSETID_EAXBUFFER_ReverbProperties, DSPROPERTY_EAXBUFFER_REVERBMIX)) {
    case Support::NotSettable:
        // A driver that cannot mix per buffer is of no use, whatever else it has.
        m_flags = 0;
        return 0;
    case Support::Settable:
        m_flags |= BufferMix;
        break;
    case Support::Unanswered:
        break;
    }
    return m_flags;
}

BOOL CEaxReverb::SetEnvironment(int nIndex)
{
    if ((m_flags & ListenerReverb) == 0 || m_pPropertySet == nullptr)
        return FALSE;
    // Without a frame the zeroed preset goes to the driver with the asked index. The index is
    // stored after the driver took the preset, so a failed call leaves the earlier one.
    CReverbPreset preset = {};
    int used = nIndex;
    if (CDravek* pFrame = g_pDravek)
        used = pFrame->GetReverbPreset(&preset, nIndex);
    if (FAILED(SetProperty(m_pPropertySet, DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL, &preset,
                           sizeof(preset))))
        return FALSE;
    m_environmentIndex = used;
    return TRUE;
}

BOOL CEaxReverb::SetBufferMix(LPDIRECTSOUNDBUFFER pBuffer, float fMix)
{
    if ((m_flags & BufferMix) == 0 || pBuffer == nullptr)
        return FALSE;
    // The second test asks for "not at least 0" so that a NaN ends as 0 too. For example 1.7 gives
    // 1.0 and -0.5 gives 0.0, while EAX_REVERBMIX_USEDISTANCE passes unchanged.
    if (fMix > 1.0f)
        fMix = 1.0f;
    else if (fMix != EAX_REVERBMIX_USEDISTANCE && !(fMix >= 0.0f))
        fMix = 0.0f;
    void* pInterface = nullptr;
    if (FAILED(pBuffer->QueryInterface(IID_IKsPropertySet, &pInterface)) || pInterface == nullptr)
        return FALSE;
    LPKSPROPERTYSET pSet = static_cast<LPKSPROPERTYSET>(pInterface);
    HRESULT hr = SetProperty(pSet, DSPROPSETID_EAXBUFFER_ReverbProperties, DSPROPERTY_EAXBUFFER_REVERBMIX, &fMix,
                             sizeof(fMix));
    pSet->Release();
    return SUCCEEDED(hr);
}

BOOL CEaxReverb::SetVoiceManagerMode(DWORD dwMode)
{
    if ((m_flags & VoiceManager) == 0 || m_pPropertySet == nullptr)
        return FALSE;
    if (FAILED(SetProperty(m_pPropertySet, DSPROPSETID_VoiceManager, DSPROPERTY_VMANAGER_MODE, &dwMode,
                           sizeof(dwMode))))
        return FALSE;
    m_voiceManagerMode = dwMode;
    return TRUE;
}

// The pointers are nulled as they are dropped, so a second call, such as the destructor's after an
// explicit one, does no harm.
void CEaxReverb::Release()
{
    if (m_pPropertySet != nullptr) {
        m_pPropertySet->Release();
        m_pPropertySet = nullptr;
    }
    if (m_pTestBuffer != nullptr) {
        m_pTestBuffer->Release();
        m_pTestBuffer = nullptr;
    }
    m_flags = 0;
}

// Reads the driver's present value, not the index stored by SetEnvironment.
int CEaxReverb::GetEnvironment() const
{
    DWORD value = 0;
    ULONG returned = 0;
    if (m_pPropertySet == nullptr ||
        FAILED(m_pPropertySet->Get(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ENVIRONMENT, nullptr, 0, &value,
                                   sizeof(value), &returned)))
        return -1;
    return static_cast<int>(value);
}

float CEaxReverb::GetListenerFloat(ULONG nProperty) const
{
    float value = 0.0f;
    ULONG returned = 0;
    if (m_pPropertySet == nullptr ||
        FAILED(m_pPropertySet->Get(DSPROPSETID_EAX_ReverbProperties, nProperty, nullptr, 0, &value, sizeof(value),
                                   &returned)))
        return 1e30f;
    return value;
}

float CEaxReverb::GetVolume() const
{
    return GetListenerFloat(DSPROPERTY_EAX_VOLUME);
}

float CEaxReverb::GetDecayTime() const
{
    return GetListenerFloat(DSPROPERTY_EAX_DECAYTIME);
}

float CEaxReverb::GetDamping() const
{
    return GetListenerFloat(DSPROPERTY_EAX_DAMPING);
}
