// DirectSound buffers: the primary (the output's format) and the secondaries
// that the mixer plays.
//
// Lock hands out a staging copy of the locked range rather than the samples
// themselves, and Unlock writes the bytes back under the mixer lock, so the
// audio thread never reads samples while a game thread writes them.
#include "dsound/DSoundImpl.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace platform::dsound {

namespace {

constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The primary buffer's nominal size: its cursors run over this many bytes.
constexpr DWORD kPrimaryBytes = 16384;
// Output rates the primary accepts.
constexpr DWORD kMinOutputRate = 4000;
constexpr DWORD kMaxOutputRate = 96000;
// Staging copies larger than this are freed at Unlock rather than kept for
// the next Lock (a whole-sound fill happens once per buffer).
constexpr size_t kKeepStagingBytes = 65536;

WAVEFORMATEX OutputFormat(DWORD rate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    format.cbSize = 0;
    return format;
}

template <int Bits>
inline int32_t Fetch(const uint8_t* p)
{
    if constexpr (Bits == 8)
        return (static_cast<int32_t>(p[0]) - 128) * 256;
    else
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Linear interpolation between frame f and the next one (the first again for a
// looping buffer, f itself at the end of a one-shot one); frac is 0..32767.
template <int Bits, int Channels>
void MixTyped(const uint8_t* data, uint32_t frameCount, PlayState& st, int32_t* acc, int frames, uint32_t freq,
              uint32_t outRate)
{
    constexpr uint32_t frameBytes = static_cast<uint32_t>(Channels * Bits / 8);
    const uint32_t stepWhole = freq / outRate;
    const uint32_t stepRem = freq % outRate;
    // Rounded up, so that a fraction of exactly k/32768 is not read as k - 1.
    const uint64_t recip = ((uint64_t{32768} << 32) + outRate - 1) / outRate;
    const int32_t gl = st.gainLeft;
    const int32_t gr = st.gainRight;
    uint32_t f = st.frame;
    uint32_t rem = st.rem;
    for (int i = 0; i < frames; ++i) {
        uint32_t next = f + 1;
        if (next >= frameCount)
            next = st.looping ? 0 : f;
        const int32_t frac = static_cast<int32_t>((rem * recip) >> 32);
        const uint8_t* p0 = data + static_cast<size_t>(f) * frameBytes;
        const uint8_t* p1 = data + static_cast<size_t>(next) * frameBytes;
        if constexpr (Channels == 1) {
            int32_t a = Fetch<Bits>(p0);
            int32_t s = a + (((Fetch<Bits>(p1) - a) * frac) >> 15);
            acc[2 * i] += (s * gl) >> 16;
            acc[2 * i + 1] += (s * gr) >> 16;
        } else {
            constexpr int step = Bits / 8;
            int32_t a = Fetch<Bits>(p0);
            int32_t b = Fetch<Bits>(p0 + step);
            int32_t l = a + (((Fetch<Bits>(p1) - a) * frac) >> 15);
            int32_t r = b + (((Fetch<Bits>(p1 + step) - b) * frac) >> 15);
            acc[2 * i] += (l * gl) >> 16;
            acc[2 * i + 1] += (r * gr) >> 16;
        }
        f += stepWhole;
        rem += stepRem;
        if (rem >= outRate) {
            rem -= outRate;
            ++f;
        }
        if (f >= frameCount) {
            if (st.looping) {
                f %= frameCount;
            } else {
                st.playing = false;
                f = 0;
                rem = 0;
                break;
            }
        }
    }
    st.frame = f;
    st.rem = rem;
}

} // namespace

HRESULT CheckPcmFormat(const WAVEFORMATEX* format, DWORD minRate, DWORD maxRate)
{
    if (format == nullptr)
        return DSERR_INVALIDPARAM;
    if (format->wFormatTag != WAVE_FORMAT_PCM)
        return DSERR_BADFORMAT;
    if (format->nChannels == 0 || format->wBitsPerSample == 0 || format->wBitsPerSample % 8 != 0)
        return DSERR_INVALIDPARAM;
    if (format->nChannels > 2 || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
        return DSERR_BADFORMAT;
    if (format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8)
        return DSERR_INVALIDPARAM;
    if (format->nSamplesPerSec < minRate || format->nSamplesPerSec > maxRate)
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

SoundBuffer::SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags, const WAVEFORMATEX& format,
                         std::shared_ptr<SampleData> data)
    : m_device(std::move(device)),
      m_primary(false),
      m_flags(flags),
      m_format(format),
      m_bytes(static_cast<DWORD>(data->bytes.size())),
      m_frames(static_cast<uint32_t>(data->bytes.size() / format.nBlockAlign)),
      m_data(std::move(data))
{
    Mixer::Instance().Register(this);
}

SoundBuffer::SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags)
    : m_device(std::move(device)),
      m_primary(true),
      m_flags(flags),
      m_format(OutputFormat(Mixer::Instance().OutputRate())),
      m_bytes(kPrimaryBytes),
      m_frames(0)
{
    Mixer::Instance().Register(this);
}

SoundBuffer::~SoundBuffer()
{
    if (m_primary) {
        std::lock_guard<std::mutex> guard(m_device->lock);
        if (m_device->primary == this)
            m_device->primary = nullptr;
    }
    Mixer::Instance().Unregister(this);
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // No 3D buffer, listener or property sets: the device has none.
    if (riid == kIidUnknown || riid == IID_IDirectSoundBuffer) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG SoundBuffer::AddRef()
{
    return m_refs.fetch_add(1) + 1;
}

ULONG SoundBuffer::Release()
{
    ULONG left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps)
{
    if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    caps->dwFlags = (m_flags & ~DSBCAPS_LOCHARDWARE) | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = m_bytes;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

DWORD SoundBuffer::CurrentFrequencyLocked() const
{
    return m_state.frequency != DSBFREQUENCY_ORIGINAL ? m_state.frequency : m_format.nSamplesPerSec;
}

DWORD SoundBuffer::WriteCursorLocked(DWORD play) const
{
    if (!m_state.playing)
        return play;
    // One mixing block ahead: the data the mixer may already have taken.
    uint64_t outRate = Mixer::Instance().OutputRate();
    uint64_t lead = (uint64_t{Mixer::kBlockFrames} * CurrentFrequencyLocked() + outRate - 1) / outRate;
    return static_cast<DWORD>((play + lead * m_format.nBlockAlign) % m_bytes);
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor)
{
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> guard(mixer.Lock());
    DWORD play = 0;
    DWORD write = 0;
    if (m_primary) {
        uint64_t frames = m_bytes / m_format.nBlockAlign;
        play = static_cast<DWORD>(mixer.FramesMixedLocked() % frames) * m_format.nBlockAlign;
        write = static_cast<DWORD>((play + uint64_t{Mixer::kBlockFrames} * m_format.nBlockAlign) % m_bytes);
    } else {
        play = m_state.frame * m_format.nBlockAlign;
        write = WriteCursorLocked(play);
    }
    if (playCursor != nullptr)
        *playCursor = play;
    if (writeCursor != nullptr)
        *writeCursor = write;
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten)
{
    if (format == nullptr) {
        if (sizeWritten == nullptr)
            return DSERR_INVALIDPARAM;
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    // At least the PCM part (everything before cbSize).
    if (sizeAllocated < offsetof(WAVEFORMATEX, cbSize))
        return DSERR_INVALIDPARAM;
    DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
    {
        std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
        std::memcpy(format, &m_format, n);
    }
    if (sizeWritten != nullptr)
        *sizeWritten = n;
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume)
{
    if (volume == nullptr)
        return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    *volume = m_state.volume;
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan)
{
    if (pan == nullptr)
        return DSERR_INVALIDPARAM;
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    *pan = m_state.pan;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency)
{
    if (frequency == nullptr)
        return DSERR_INVALIDPARAM;
    if (m_primary || !(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    *frequency = CurrentFrequencyLocked();
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    DWORD s = 0;
    if (m_state.lost)
        s |= DSBSTATUS_BUFFERLOST;
    if (m_state.playing) {
        s |= DSBSTATUS_PLAYING;
        if (m_state.looping)
            s |= DSBSTATUS_LOOPING;
    }
    *status = s;
    return DS_OK;
}

HRESULT SoundBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC)
{
    return DSERR_ALREADYINITIALIZED;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                          LPDWORD bytes2, DWORD flags)
{
    if (audio1 == nullptr || bytes1 == nullptr || (audio2 != nullptr && bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    *audio1 = nullptr;
    *bytes1 = 0;
    if (audio2 != nullptr) {
        *audio2 = nullptr;
        *bytes2 = 0;
    }
    if (m_primary)
        return DSERR_INVALIDCALL;

    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    if (m_state.lost)
        return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR)
        offset = WriteCursorLocked(m_state.frame * m_format.nBlockAlign);
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = m_bytes;
    if (offset >= m_bytes || bytes == 0 || bytes > m_bytes)
        return DSERR_INVALIDPARAM;

    // Without a second pointer the caller gets only the part up to the end.
    DWORD n1 = std::min(bytes, m_bytes - offset);
    DWORD n2 = audio2 != nullptr ? bytes - n1 : 0;

    LockRecord* record = nullptr;
    for (auto& r : m_locks) {
        if (!r->active) {
            record = r.get();
            break;
        }
    }
    try {
        if (record == nullptr) {
            m_locks.push_back(std::make_unique<LockRecord>());
            record = m_locks.back().get();
        }
        const uint8_t* data = m_data->bytes.data();
        record->staging.assign(data + offset, data + offset + n1);
        record->staging.insert(record->staging.end(), data, data + n2);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    record->offset1 = offset;
    record->bytes1 = n1;
    record->bytes2 = n2;
    record->active = true;

    *audio1 = record->staging.data();
    *bytes1 = n1;
    if (n2 > 0) {
        *audio2 = record->staging.data() + n1;
        *bytes2 = n2;
    }
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2)
{
    if (audio1 == nullptr)
        return DSERR_INVALIDPARAM;
    std::vector<uint8_t> discard; // freed after the lock is released
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    LockRecord* record = nullptr;
    for (auto& r : m_locks) {
        if (r->active && r->staging.data() == audio1) {
            record = r.get();
            break;
        }
    }
    if (record == nullptr)
        return DSERR_INVALIDPARAM;
    if (bytes1 > record->bytes1 || bytes2 > record->bytes2)
        return DSERR_INVALIDPARAM;
    if (bytes2 > 0 && audio2 != record->staging.data() + record->bytes1)
        return DSERR_INVALIDPARAM;

    uint8_t* data = m_data->bytes.data();
    std::memcpy(data + record->offset1, record->staging.data(), bytes1);
    if (bytes2 > 0)
        std::memcpy(data, record->staging.data() + record->bytes1, bytes2);
    record->active = false;
    if (record->staging.capacity() > kKeepStagingBytes)
        discard.swap(record->staging);
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags)
{
    if (reserved != 0 || priority != 0)
        return DSERR_INVALIDPARAM;
    if (m_primary && !(flags & DSBPLAY_LOOPING))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    if (m_state.lost)
        return DSERR_BUFFERLOST;
    if (m_state.detached)
        return DSERR_UNINITIALIZED;
    m_state.playing = true;
    m_state.looping = (flags & DSBPLAY_LOOPING) != 0;
    if (!m_primary)
        Mixer::Instance().ResumeOutputLocked();
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position)
{
    if (m_primary)
        return DSERR_INVALIDCALL;
    if (position >= m_bytes)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.frame = position / m_format.nBlockAlign;
    m_state.rem = 0;
    return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX format)
{
    if (!m_primary)
        return DSERR_INVALIDCALL;
    HRESULT hr = CheckPcmFormat(format, kMinOutputRate, kMaxOutputRate);
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard<std::mutex> guard(m_device->lock);
        if (m_device->coopLevel < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
    }
    Mixer& mixer = Mixer::Instance();
    if (!mixer.SetOutputRate(format->nSamplesPerSec))
        return DSERR_GENERIC;
    WAVEFORMATEX stored = *format;
    stored.nAvgBytesPerSec = stored.nSamplesPerSec * stored.nBlockAlign;
    stored.cbSize = 0;
    std::lock_guard<std::mutex> guard(mixer.Lock());
    m_format = stored;
    return DS_OK;
}

void SoundBuffer::UpdateGainsLocked()
{
    // The far side of the pan is attenuated by |pan| on top of the volume.
    LONG left = m_state.volume + (m_state.pan > 0 ? -m_state.pan : 0);
    LONG right = m_state.volume + (m_state.pan < 0 ? m_state.pan : 0);
    m_state.gainLeft = GainForAttenuation(left);
    m_state.gainRight = GainForAttenuation(right);
}

HRESULT SoundBuffer::SetVolume(LONG volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.volume = volume;
    UpdateGainsLocked();
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan)
{
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.pan = pan;
    UpdateGainsLocked();
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency)
{
    if (m_primary || !(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.frequency = frequency;
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::Restore()
{
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    m_state.lost = false;
    return DS_OK;
}

SoundBuffer* SoundBuffer::Duplicate()
{
    auto* copy = new SoundBuffer(m_device, m_flags, m_format, m_data);
    std::lock_guard<std::mutex> guard(Mixer::Instance().Lock());
    PlayState& state = copy->m_state;
    state.volume = m_state.volume;
    state.pan = m_state.pan;
    state.frequency = m_state.frequency;
    state.gainLeft = m_state.gainLeft;
    state.gainRight = m_state.gainRight;
    state.detached = m_state.detached;
    return copy;
}

void SoundBuffer::MixInto(int32_t* acc, int frames, uint32_t outRate)
{
    const uint8_t* data = m_data->bytes.data();
    const uint32_t freq = CurrentFrequencyLocked();
    const bool stereo = m_format.nChannels == 2;
    if (m_format.wBitsPerSample == 16) {
        if (stereo)
            MixTyped<16, 2>(data, m_frames, m_state, acc, frames, freq, outRate);
        else
            MixTyped<16, 1>(data, m_frames, m_state, acc, frames, freq, outRate);
    } else {
        if (stereo)
            MixTyped<8, 2>(data, m_frames, m_state, acc, frames, freq, outRate);
        else
            MixTyped<8, 1>(data, m_frames, m_state, acc, frames, freq, outRate);
    }
}

void SoundBuffer::RescaleFraction(uint32_t oldRate, uint32_t newRate)
{
    if (oldRate == newRate || oldRate == 0)
        return;
    uint64_t rem = uint64_t{m_state.rem} * newRate / oldRate;
    m_state.rem = static_cast<uint32_t>(std::min<uint64_t>(rem, newRate - 1));
}

} // namespace platform::dsound
