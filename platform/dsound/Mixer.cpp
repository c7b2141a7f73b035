// The software mixer: sums the playing buffers into the output stream.
#include "dsound/Mixer.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "dsound/DSoundImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::dsound {

// Turns attenuation into a linear gain where 65536 is full volume. Dividing by 2000 combines
// hundredths of a decibel with the 20 dB per factor of ten in amplitude: -2000 gives 0.1, or 6554,
// and -600 gives 32846.
int32_t GainForAttenuation(LONG hundredthsDb)
{
    // Needed for true silence, since the formula would round to 1 at -10000. Positive values are
    // held to full volume below.
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0;
    if (hundredthsDb >= 0)
        return 65536;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

namespace {

void AudioCallback(int16_t* out, int frames, void*)
{
    Mixer& mixer = Mixer::Instance();
    if (mixer.CallbackHeld()) {
        // A negative count becomes 0 before the conversion to size_t, which would otherwise make
        // it huge.
        std::fill(out, out + 2 * static_cast<size_t>(std::max(frames, 0)), int16_t{0});
        return;
    }
    mixer.Mix(out, frames);
}

// Limits a sum to the 16-bit range, so 40000 becomes 32767 instead of wrapping to a negative
// sample.
int16_t Saturate(int32_t v)
{
    return static_cast<int16_t>(std::clamp(v, int32_t{-32768}, int32_t{32767}));
}

} // namespace

Mixer& Mixer::Instance()
{
    static Mixer mixer;
    // Registered once the mixer is built, so it runs before the mixer's
    // destructor however the process ends (the return from main, or exit from
    // anywhere, such as a library's fatal-error handler): the audio thread has
    // stopped before what it reads goes.
    static const int closesAtExit = std::atexit([] { Instance().CloseOutputAtExit(); });
    (void)closesAtExit;
    return mixer;
}

// Once m_exiting is set, DeviceCreated and SetOutputRate no longer open the output. Clearing
// m_outputOpen keeps a later DeviceDestroyed from closing it twice.
void Mixer::CloseOutputAtExit()
{
    std::lock_guard<std::mutex> deviceGuard(m_deviceLock);
    if (m_outputOpen)
        backend::CloseAudio();
    m_outputOpen = false;
    m_exiting = true;
}

void Mixer::Register(SoundBuffer* buffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.push_back(buffer);
}

// Mix uses the buffers under the same lock, so once this returns it no longer touches the pointer.
// The lock is not recursive, so the caller must not hold it.
void Mixer::Unregister(SoundBuffer* buffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

bool Mixer::OpenOutput(uint32_t rate)
{
    return backend::OpenAudio(static_cast<int>(rate), 2, &AudioCallback, nullptr);
}

bool Mixer::DeviceCreated()
{
    // m_deviceLock covers opening and closing the output, and m_lock covers the buffers and the
    // device count. Where both are needed, m_deviceLock is taken first.
    std::lock_guard<std::mutex> deviceGuard(m_deviceLock);
    if (!m_outputOpen) {
        // A failure returns before the count is raised, so the caller has nothing to undo.
        if (m_exiting || !OpenOutput(m_outputRate.load()))
            return false;
        m_outputOpen = true;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_liveDevices;
    return true;
}

void Mixer::DeviceDestroyed(DeviceState* device)
{
    std::lock_guard<std::mutex> deviceGuard(m_deviceLock);
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (SoundBuffer* buffer : m_buffers) {
            if (buffer->Device() != device)
                continue;
            PlayState& state = buffer->State();
            state.playing = false;
            state.detached = true;
        }
        last = --m_liveDevices == 0;
        // With the last device gone the rate returns to the default. Buffers still registered
        // carry cursor fractions in units of the old rate, so these are converted in the same
        // locked step.
        if (last) {
            uint32_t old = m_outputRate.load();
            for (SoundBuffer* buffer : m_buffers)
                buffer->RescaleFraction(old, kDefaultRate);
            m_outputRate.store(kDefaultRate);
        }
    }
    // Closed after m_lock is released, because the audio callback takes that lock in Mix.
    // m_deviceLock is still held, so no new device can open the output in between.
    if (last && m_outputOpen) {
        backend::CloseAudio();
        m_outputOpen = false;
    }
}

bool Mixer::SetOutputRate(uint32_t rate)
{
    std::lock_guard<std::mutex> deviceGuard(m_deviceLock);
    uint32_t old = m_outputRate.load();
    if (rate == old)
        return true;
    if (m_exiting)
        return false;
    if (m_outputOpen) {
        backend::CloseAudio();
        m_outputOpen = false;
    }
    bool opened = OpenOutput(rate);
    uint32_t now = opened ? rate : old;
    // If the new rate cannot be opened, the old one is tried again. The result is still false
    // then, even if sound continues.
    m_outputOpen = opened || OpenOutput(old);
    {
        // Fractions and rate change together, so Mix never pairs one with the other's old value.
        // Half a frame is 11025 at 22050 Hz but 22050 at 44100 Hz.
        std::lock_guard<std::mutex> guard(m_lock);
        for (SoundBuffer* buffer : m_buffers)
            buffer->RescaleFraction(old, now);
        m_outputRate.store(now);
    }
    return opened;
}

void Mixer::Mix(int16_t* out, int frames)
{
    if (out == nullptr || frames <= 0)
        return;
    int32_t acc[2 * kBlockFrames];
    while (frames > 0) {
        // Mixing in blocks bounds the stack array and releases the lock between blocks. n equals
        // frames only in the last block, which the pause test below relies on.
        int n = std::min(frames, kBlockFrames);
        std::fill(acc, acc + 2 * n, 0);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            bool sounding = false;
            if (m_liveDevices > 0) {
                uint32_t rate = m_outputRate.load();
                for (SoundBuffer* buffer : m_buffers) {
                    if (!buffer->IsPrimary() && buffer->State().playing) {
                        buffer->MixInto(acc, n, rate);
                        // The flag is read again because a one-shot buffer may have reached its
                        // end inside MixInto.
                        sounding = sounding || buffer->State().playing;
                    }
                }
                m_framesMixed += static_cast<uint64_t>(n);
            }
            // Nothing left to play: the output stream sleeps until a Play
            // wakes it. Decided under the mixer lock, so a Play that comes
            // after it always finds the pause to lift.
            if (!sounding && n == frames)
                backend::PauseAudio(true);
        }
        // Saturation waits until all buffers are summed, so 30000 + 30000 - 40000 gives 20000
        // rather than a clipped partial sum. The accumulator is local, so no lock is needed.
        for (int i = 0; i < 2 * n; ++i)
            out[i] = Saturate(acc[i]);
        out += 2 * n;
        frames -= n;
    }
}

// To be called with m_lock held, so that a pause decided in Mix cannot land after this resume.
void Mixer::ResumeOutputLocked()
{
    backend::PauseAudio(false);
}

void Mixer::LoseAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Primary buffers are included. Sample data and play cursors are not touched here.
    for (SoundBuffer* buffer : m_buffers) {
        PlayState& state = buffer->State();
        state.lost = true;
        state.playing = false;
    }
}

} // namespace platform::dsound

namespace platform {

void MixFrames(int16_t* out, int frames)
{
    // Goes straight to Mix, past the hold test in AudioCallback, so it advances the buffers even
    // while the callback is held.
    dsound::Mixer::Instance().Mix(out, frames);
}

void HoldAudioCallback(bool hold)
{
    dsound::Mixer::Instance().HoldCallback(hold);
}

int MixerOutputRate()
{
    return static_cast<int>(dsound::Mixer::Instance().OutputRate());
}

} // namespace platform

namespace testhooks {

void LoseSoundBuffers()
{
    platform::dsound::Mixer::Instance().LoseAll();
}

} // namespace testhooks
