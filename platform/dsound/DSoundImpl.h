// Internals of the DirectSound stand-in, shared by its source files only.
#pragma once

#include "dsound/DirectSound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::dsound {

class SoundBuffer;

// What a device object shares with its buffers. The buffers keep it alive so
// that a buffer released after its device still finds valid state.
struct DeviceState {
    std::mutex lock; // guards coopLevel, primary and speakerConfig
    DWORD coopLevel = 0;
    SoundBuffer* primary = nullptr; // not counted: the primary clears it when it dies
    DWORD speakerConfig = DSSPEAKER_STEREO;
};

// The sample bytes of a buffer; a duplicate shares them with its original.
// Guarded by the mixer lock.
struct SampleData {
    std::vector<uint8_t> bytes;
};

// The play state of one buffer. Guarded by the mixer lock.
struct PlayState {
    bool playing = false;
    bool looping = false;
    bool lost = false;
    bool detached = false; // its device is gone: it never plays again
    uint32_t frame = 0;    // play cursor in whole frames
    uint32_t rem = 0;      // the cursor's fraction, in units of 1 / output rate
    LONG volume = 0;
    LONG pan = 0;
    DWORD frequency = 0; // 0: the format's own rate
    int32_t gainLeft = 65536;  // 1.0 is 65536
    int32_t gainRight = 65536;
};

// Gain factor (65536 = 1.0) for an attenuation in hundredths of a decibel;
// -10000 and below is silence.
int32_t GainForAttenuation(LONG hundredthsDb);

// Answers DS_OK for PCM of 1 or 2 channels and 8 or 16 bits with a block
// alignment and rate that agree, DSERR_BADFORMAT for a format the mixer does
// not play (another tag, more channels, other depths), DSERR_INVALIDPARAM for
// a record that contradicts itself or a rate outside the accepted range.
HRESULT CheckPcmFormat(const WAVEFORMATEX* format, DWORD minRate, DWORD maxRate);

class SoundBuffer final : public IDirectSoundBuffer {
public:
    // A secondary buffer: format checked by the caller, bytes a multiple of
    // the block alignment. data is shared with duplicates.
    SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags, const WAVEFORMATEX& format,
                std::shared_ptr<SampleData> data);
    // The primary buffer.
    SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags);
    ~SoundBuffer() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCaps(LPDSBCAPS caps) override;
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetPan(LPLONG pan) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Initialize(IDirectSound* device, LPCDSBUFFERDESC desc) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
    HRESULT Restore() override;

    // A new buffer sharing this one's samples, stopped at 0, with this one's
    // volume, pan and frequency.
    SoundBuffer* Duplicate();

    // Adds a reference unless the last one is already being dropped (the
    // device's primary pointer may still name a buffer on its way out).
    bool TryAddRef()
    {
        ULONG n = m_refs.load();
        while (n > 0)
            if (m_refs.compare_exchange_weak(n, n + 1))
                return true;
        return false;
    }

    bool IsPrimary() const { return m_primary; }
    DeviceState* Device() const { return m_device.get(); }

    // The mixer's side; all under the mixer lock.
    PlayState& State() { return m_state; }
    // Adds 'frames' frames of this buffer, resampled to outRate, to acc
    // (interleaved left/right) and advances the play cursor.
    void MixInto(int32_t* acc, int frames, uint32_t outRate);
    // Scales the cursor's fraction when the output rate changes.
    void RescaleFraction(uint32_t oldRate, uint32_t newRate);

private:
    struct LockRecord {
        std::vector<uint8_t> staging;
        DWORD offset1 = 0;
        DWORD bytes1 = 0;
        DWORD bytes2 = 0;
        bool active = false;
    };

    DWORD CurrentFrequencyLocked() const;
    DWORD WriteCursorLocked(DWORD play) const;
    void UpdateGainsLocked();

    std::atomic<ULONG> m_refs{1};
    const std::shared_ptr<DeviceState> m_device;
    const bool m_primary;
    const DWORD m_flags;
    // The format: fixed for a secondary; the primary's changes with SetFormat
    // under the mixer lock.
    WAVEFORMATEX m_format{};
    const DWORD m_bytes;          // buffer size in bytes
    const uint32_t m_frames;      // buffer size in frames
    std::shared_ptr<SampleData> m_data;

    // Guarded by the mixer lock.
    PlayState m_state;
    std::vector<std::unique_ptr<LockRecord>> m_locks;
};

// The mixer: one per process. Its lock guards the list of buffers and every
// buffer's play state, sample data and outstanding locks. The audio callback
// takes it once per block of at most kBlockFrames frames, so a game thread
// never waits long.
class Mixer {
public:
    static constexpr int kBlockFrames = 256;
    static constexpr uint32_t kDefaultRate = 22050;

    static Mixer& Instance();

    std::mutex& Lock() { return m_lock; }

    // Buffers enter at creation and leave at destruction.
    void Register(SoundBuffer* buffer);
    void Unregister(SoundBuffer* buffer);

    // A device object came to life: opens the audio output for the first one.
    // False when the output cannot be opened.
    bool DeviceCreated();
    // A device object died: its buffers stop for good; the last one closes
    // the output and returns the rate to the default.
    void DeviceDestroyed(DeviceState* device);

    // Changes the output rate, reopening the output. False when the output
    // cannot be opened at that rate (the old rate is kept).
    bool SetOutputRate(uint32_t rate);
    uint32_t OutputRate() const { return m_outputRate.load(); }
    // Output frames mixed since start; under the mixer lock.
    uint64_t FramesMixedLocked() const { return m_framesMixed; }

    // Mixes the next frames; when nothing plays any more it pauses the
    // output stream, so that the audio thread stops waking while all is
    // silent.
    void Mix(int16_t* out, int frames);
    // A secondary buffer starts playing: the paused output stream resumes
    // before Play returns, so no part of the sound is lost or late. Under the
    // mixer lock.
    void ResumeOutputLocked();
    // Closes the output for good as the process ends (see Instance).
    void CloseOutputAtExit();
    void HoldCallback(bool hold) { m_hold.store(hold); }
    bool CallbackHeld() const { return m_hold.load(); }
    void LoseAll();

private:
    Mixer() = default;
    bool OpenOutput(uint32_t rate);

    std::mutex m_lock; // the mixer lock (see above)
    std::vector<SoundBuffer*> m_buffers;
    uint64_t m_framesMixed = 0;
    int m_liveDevices = 0; // changed under both locks, read under either

    // Guards opening and closing the output and the device count's changes.
    // Taken before the mixer lock, and the mixer lock is never held while the
    // output is opened or closed (closing waits for the audio callback, which
    // takes the mixer lock).
    std::mutex m_deviceLock;
    bool m_outputOpen = false;
    bool m_exiting = false; // the process is ending: the output stays closed

    std::atomic<uint32_t> m_outputRate{kDefaultRate};
    std::atomic<bool> m_hold{false};
};

} // namespace platform::dsound
