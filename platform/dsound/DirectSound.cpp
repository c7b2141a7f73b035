// The DirectSound device object: cooperative level, buffer creation,
// capabilities.
#include "dsound/DSoundImpl.h"

#include <new>

namespace platform::dsound {

namespace {

// IUnknown's identifier, kept local for the comparison in QueryInterface.
constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Each device owns one DeviceState, which it shares with the buffers it creates. The state's
// address is also the device's identity in the mixer.
class DirectSoundDevice final : public IDirectSound {
public:
    DirectSoundDevice() : m_state(std::make_shared<DeviceState>()) {}
    // The mixer compares this address with each buffer's Device() to stop and detach the buffers
    // that belong here. The member is destroyed only after this body, so the pointer is still
    // valid during the call.
    ~DirectSoundDevice() override { Mixer::Instance().DeviceDestroyed(m_state.get()); }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        // Both identifiers yield the same pointer, and the caller gets its own reference. For any
        // other identifier the out pointer stays null.
        if (riid == kIidUnknown || riid == IID_IDirectSound) {
            AddRef();
            *object = static_cast<IDirectSound*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return m_refs.fetch_add(1) + 1; }

    ULONG Release() override
    {
        // fetch_sub returns the count before the subtraction, so just one caller sees it reach
        // zero. The result is kept in a local because no member may be read after the delete.
        ULONG left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override
    {
        if (buffer == nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer != nullptr)
            return DSERR_NOAGGREGATION;
        if (desc == nullptr || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != sizeof(DSBUFFERDESC1)))
            return DSERR_INVALIDPARAM;
        // Only the fields common to both description sizes are read below.
        const DWORD flags = desc->dwFlags;

        if (flags & DSBCAPS_PRIMARYBUFFER) {
            // A primary is described by flags alone. A size, a format or frequency control is
            // refused here.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr || (flags & DSBCAPS_CTRLFREQUENCY))
                return DSERR_INVALIDPARAM;
            // One primary per device: a second request gets the same object.
            std::lock_guard<std::mutex> guard(m_state->lock);
            // TryAddRef takes the new caller's reference and may fail, in which case a new object
            // replaces the stored one. Holding the lock from this test to the assignment stops two
            // requests from each creating a primary. The flags of a repeated request are not
            // applied to the existing object.
            if (m_state->primary != nullptr && m_state->primary->TryAddRef()) {
                *buffer = m_state->primary;
                return DS_OK;
            }
            try {
                m_state->primary = new SoundBuffer(m_state, flags);
            } catch (const std::bad_alloc&) {
                return DSERR_OUTOFMEMORY;
            }
            *buffer = m_state->primary;
            return DS_OK;
        }

        // The format check comes first because the size rounding below divides by the format's
        // nBlockAlign.
        HRESULT hr = CheckPcmFormat(desc->lpwfxFormat, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX);
        if (FAILED(hr))
            return hr;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // The limits were tested on the requested size, before rounding down. For example, 1002
        // bytes with 4-byte frames become 1000.
        const WAVEFORMATEX& format = *desc->lpwfxFormat;
        // Whole frames only.
        const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % format.nBlockAlign;
        // If the buffer's allocation fails, the shared pointer frees the sample data and *buffer
        // stays null.
        try {
            auto data = std::make_shared<SampleData>();
            // Filled with silence: 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit
            // PCM is signed around 0.
            data->bytes.assign(bytes, format.wBitsPerSample == 8 ? uint8_t{0x80} : uint8_t{0});
            WAVEFORMATEX stored = format;
            // Only the fixed part of the record is copied, so the copy must not announce extra
            // bytes after it.
            stored.cbSize = 0;
            *buffer = new SoundBuffer(m_state, flags, stored, std::move(data));
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT GetCaps(LPDSCAPS caps) override
    {
        if (caps == nullptr || caps->dwSize != sizeof(DSCAPS))
            return DSERR_INVALIDPARAM;
        // A software device: every mix and every format in software, no
        // hardware voices, no 3D hardware.
        *caps = DSCAPS{};
        // The assignment above also cleared dwSize, so it is set again.
        caps->dwSize = sizeof(DSCAPS);
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                        DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwPrimaryBuffers = 1;
        caps->dwPlayCpuOverheadSwBuffers = 1;
        return DS_OK;
    }

    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override
    {
        if (duplicate == nullptr)
            return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        // The cast gives null both for a null argument and for another implementation of the
        // interface, so one test covers both.
        auto* source = dynamic_cast<SoundBuffer*>(original);
        if (source == nullptr)
            return DSERR_INVALIDPARAM;
        if (source->IsPrimary())
            return DSERR_INVALIDCALL;
        try {
            *duplicate = source->Duplicate();
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD level) override
    {
        // The four levels are the consecutive values 1 to 4, so a range test is enough. The window
        // is ignored.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->coopLevel = level;
        return DS_OK;
    }

    HRESULT Compact() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        // Relies on the levels rising in number: NORMAL (1) is refused, and 2 to 4 pass. There is
        // no memory to compact.
        return m_state->coopLevel >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED;
    }

    HRESULT GetSpeakerConfig(LPDWORD config) override
    {
        if (config == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_state->lock);
        *config = m_state->speakerConfig;
        return DS_OK;
    }

    HRESULT SetSpeakerConfig(DWORD config) override
    {
        // Remembered only: the output stays stereo.
        std::lock_guard<std::mutex> guard(m_state->lock);
        // No value is refused, and GetSpeakerConfig returns it unchanged.
        m_state->speakerConfig = config;
        return DS_OK;
    }

    // DirectSoundCreate hands out a device that is already set up, so every call is refused.
    HRESULT Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

private:
    // Starts at 1, the reference that DirectSoundCreate passes to its caller.
    std::atomic<ULONG> m_refs{1};
    const std::shared_ptr<DeviceState> m_state;
};

} // namespace

} // namespace platform::dsound

HRESULT DirectSoundCreate(LPCGUID deviceGuid, LPDIRECTSOUND* device, IUnknown* outer)
{
    if (device == nullptr)
        return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (outer != nullptr)
        return DSERR_NOAGGREGATION;
    if (deviceGuid != nullptr && *deviceGuid != GUID_NULL)
        return DSERR_NODRIVER;
    platform::dsound::Mixer& mixer = platform::dsound::Mixer::Instance();
    // The device is counted, and the output opened if necessary, before the object exists. The
    // object's destructor later takes the count back.
    if (!mixer.DeviceCreated())
        return DSERR_NODRIVER;
    try {
        *device = new platform::dsound::DirectSoundDevice();
    } catch (const std::bad_alloc&) {
        // A constructor that throws runs no destructor, so the count must be taken back here. Null
        // is passed because no device state remains.
        mixer.DeviceDestroyed(nullptr);
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}
