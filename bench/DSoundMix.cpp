// Mixing 16 voices of 22050 Hz 16-bit sound into one second of output.
#include "dsound/DSound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Measures the software mixer by asking it directly for one second of output per iteration, with
// the audio callback held meanwhile. Sixteen looping buffers are filled and started before the
// timed loop, each with its own tone, volume and pan, and the argument decides whether they also
// need resampling. Buffers are released before the device object, and the callback is let go last.
void MixSixteenVoices(benchmark::State& state)
{
    const bool resample = state.range(0) != 0;
    platform::HoldAudioCallback(true);
    IDirectSound* ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) {
        state.SkipWithError("no sound device");
        return;
    }
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);

    // Two seconds of a tone per voice, mono and stereo alternating.
    std::vector<IDirectSoundBuffer*> voices;
    for (int v = 0; v < 16; ++v) {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = static_cast<WORD>(1 + v % 2);
        f.wBitsPerSample = 16;
        f.nSamplesPerSec = 22050;
        f.nBlockAlign = static_cast<WORD>(2 * f.nChannels);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
        // 88200 bytes for a mono voice, 176400 for a stereo one.
        desc.dwBufferBytes = 2 * 22050 * f.nBlockAlign;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        if (ds->CreateSoundBuffer(&desc, &b, nullptr) != DS_OK) {
            state.SkipWithError("buffer creation failed");
            // The voices made so far are still released below, since the skipped state runs no
            // iterations.
            break;
        }
        void* p1 = nullptr;
        DWORD n1 = 0;
        b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        auto* s = static_cast<int16_t*>(p1);
        // Counts 16-bit samples, not frames, so in a stereo buffer neighbouring values go to left
        // and right.
        for (DWORD i = 0; i < n1 / 2; ++i)
            s[i] = static_cast<int16_t>(8000 * std::sin(0.01 * (v + 1) * i));
        b->Unlock(p1, n1, nullptr, 0);
        b->SetVolume(-100 * v);
        b->SetPan(-5000 + 625 * v);
        // Rates run from 22000 down to 14500, so no voice matches the 22050 output.
        if (resample)
            b->SetFrequency(22000 - 500 * v);
        b->Play(0, 0, DSBPLAY_LOOPING);
        voices.push_back(b);
    }

    std::vector<int16_t> out(2 * 22050);
    for (auto _ : state) {
        platform::MixFrames(out.data(), 22050);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one frame of one voice, 352800 per iteration.
    state.SetItemsProcessed(state.iterations() * 22050 * 16);

    for (IDirectSoundBuffer* b : voices)
        b->Release();
    ds->Release();
    platform::HoldAudioCallback(false);
}

// 0: every voice at the output rate; 1: every voice at its own rate.
BENCHMARK(MixSixteenVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
