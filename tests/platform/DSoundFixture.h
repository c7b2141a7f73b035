// A DirectSound device at the priority level with its primary buffer, the
// audio callback held so that only MixFrames by hand moves the buffers, and
// helpers to make, fill and mix buffers.
#pragma once

#include "dsound/DSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The default for buffers made here, so that volume, pan and frequency can be set unless a test
// passes its own flags.
constexpr DWORD kAllControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

inline WAVEFORMATEX PcmFormat(WORD channels, WORD bits, DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    // The two derived fields must agree with the others, or creation refuses the format. Stereo at
    // 16 bits and 22050 Hz gives 2 * 16 / 8 = 4 bytes a frame and 88200 bytes a second.
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

// SetUp builds the device and its primary, tests make buffers and move time forward through Mix,
// and TearDown releases what is left. Cursors are exact because nothing else mixes meanwhile.
class DSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held before the device exists, so its own callback cannot advance a cursor.
        platform::HoldAudioCallback(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_NE(m_ds, nullptr);
        // Setting the primary's format below needs this level.
        ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &m_primary, nullptr), DS_OK);
        WAVEFORMATEX out = PcmFormat(2, 16, 22050);
        ASSERT_EQ(m_primary->SetFormat(&out), DS_OK);
    }

    // This also runs when SetUp stopped at a failed assertion, hence the null checks.
    void TearDown() override
    {
        for (IDirectSoundBuffer* b : m_buffers)
            b->Release();
        if (m_primary != nullptr)
            m_primary->Release();
        if (m_ds != nullptr)
            m_ds->Release();
        platform::HoldAudioCallback(false);
    }

    // A secondary buffer of 'bytes' bytes; released by TearDown.
    IDirectSoundBuffer* MakeBuffer(WORD channels, WORD bits, DWORD rate, DWORD bytes, DWORD flags = kAllControls)
    {
        WAVEFORMATEX f = PcmFormat(channels, bits, rate);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so callers may receive
        // null.
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (b != nullptr)
            m_buffers.push_back(b);
        return b;
    }

    // Writes bytes over the whole buffer through Lock and Unlock.
    static void Fill(IDirectSoundBuffer* b, const void* bytes, DWORD size)
    {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        // From offset 0 the whole buffer is one region, so size must equal the buffer's size.
        ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(n1, size);
        ASSERT_EQ(n2, 0u);
        std::memcpy(p1, bytes, size);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    // A 16-bit mono buffer holding the given samples.
    IDirectSoundBuffer* MakeMono16(const std::vector<int16_t>& samples, DWORD rate = 22050,
                                   DWORD flags = kAllControls)
    {
        DWORD bytes = static_cast<DWORD>(samples.size() * 2);
        IDirectSoundBuffer* b = MakeBuffer(1, 16, rate, bytes, flags);
        if (b != nullptr)
            Fill(b, samples.data(), bytes);
        return b;
    }

    static std::vector<int16_t> Mix(int frames)
    {
        // The filler 0x5555 shows up any sample the mixer fails to write, silence included.
        std::vector<int16_t> out(2 * static_cast<size_t>(frames), int16_t{0x5555});
        platform::MixFrames(out.data(), frames);
        return out;
    }

    static DWORD PlayCursor(IDirectSoundBuffer* b)
    {
        DWORD play = 0xFFFFFFFFu;
        DWORD write = 0xFFFFFFFFu;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }

    static DWORD Status(IDirectSoundBuffer* b)
    {
        DWORD s = 0xFFFFFFFFu;
        EXPECT_EQ(b->GetStatus(&s), DS_OK);
        return s;
    }

    IDirectSound* m_ds = nullptr;
    IDirectSoundBuffer* m_primary = nullptr;
    // One reference is held for each entry; a test that releases a buffer early must also remove
    // it.
    std::vector<IDirectSoundBuffer*> m_buffers;
};
